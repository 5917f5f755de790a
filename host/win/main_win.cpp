#include "host/host_start.h"
#include "host/win/win_process.h"
#include "host/win/windows_host_window.h"

#include <QApplication>
#include <QString>

#include <objbase.h>

#include <string>
#include <vector>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    // The update library's start-up runs before anything else in the process.
    host::processUpdater().start();
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0 && IsDebuggerPresent() != 0) {
        host::win::openDebugConsole();
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    host::win::setApplicationIdentity();

    // Without its plugins beside the program the client has no window.
    const std::wstring plugins = host::win::pluginFolder(host::win::executableFolder());
    if (plugins.empty()) {
        return 1;
    }
    QCoreApplication::setLibraryPaths({QString::fromStdWString(plugins)});

    // The arguments as UTF-8, the program name first as Qt expects it.
    std::vector<std::string> arguments = host::win::argumentsFromCommandLine();
    arguments.insert(arguments.begin(), "corvane");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());

    int code = 1;
    {
        QApplication application(argc, argv.data());
        host::win::WindowsHostWindow hostWindow;
        host::HostWindowSteps steps;
        steps.prepare = [&hostWindow](QMainWindow& window) { return hostWindow.prepare(window); };
        steps.show = [&hostWindow](QMainWindow& window) { hostWindow.show(window); };
        if (std::unique_ptr<host::HostProgram> program = host::startHost(argc, argv.data(), steps)) {
            hostWindow.setChannel(program->clientUpdates());
            code = QApplication::exec();
        }
    }
    CoUninitialize();
    return code;
}
