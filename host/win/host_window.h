#pragma once

// The main window: the engine's view fills it, it serves the client-update
// channel, and it turns the workers' progress messages into channel calls.

#include "host/portable/client_update_channel.h"
#include "host/win/win32_window.h"

#include <memory>

namespace host::win {

// The update channel over the engine's messenger; posts are window messages.
class WindowsClientUpdateChannel {
public:
    WindowsClientUpdateChannel(EngineViewController& engine, HWND mainWindow, ClientUpdater& updater,
                               std::string feedUrl);
    // Stops serving calls, marks the updater as shutting down, releases the channel.
    ~WindowsClientUpdateChannel();

    void sendProgress(std::uint32_t value) { updates_->sendProgress(value); }

private:
    std::unique_ptr<EngineMethodChannel> channel_;
    std::unique_ptr<ClientUpdateChannel> updates_;
};

class HostWindow final : public Win32Window {
public:
    HostWindow(EngineEmbedding& engine, EngineProject project, ClientUpdater& updater, std::string feedUrl);
    ~HostWindow() override;

protected:
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onCreate() override;
    void onDestroy() override;

private:
    EngineProject project_;
    ClientUpdater& updater_;
    std::string feedUrl_;
    std::unique_ptr<EngineViewController> viewController_;
    std::unique_ptr<WindowsClientUpdateChannel> updateChannel_;
};

} // namespace host::win
