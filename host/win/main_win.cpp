#include "host/portable/client_updater.h"
#include "host/win/host_window.h"
#include "host/win/win_process.h"

#include <objbase.h>

#ifndef CORVANE_UPDATE_FEED_URL
#error "CORVANE_UPDATE_FEED_URL must be set by the build"
#endif

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    // The update library is not part of this build: the stand-in makes no
    // source, so updates are not configured.
    static host::UnconfiguredUpdateLibrary updateLibrary;
    static host::ClientUpdater updater(updateLibrary);
    updater.start();

    static host::win::AbsentEngine engine;
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0 && IsDebuggerPresent() != 0) {
        host::win::openDebugConsole(engine);
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    host::win::setApplicationIdentity();

    auto project = host::win::engineProject(host::win::executableFolder(), host::win::argumentsFromCommandLine());
    auto* window = new host::win::HostWindow(engine, std::move(project), updater, CORVANE_UPDATE_FEED_URL);
    if (!window->create(L"Corvane", POINT{10, 10}, SIZE{1280, 720})) {
        delete window;
        return 1;
    }
    window->setQuitOnClose(true);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    delete window;
    return 0;
}
