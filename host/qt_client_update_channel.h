#pragma once

// Serves the client-update channel over the app's method channel in the Qt
// program: worker answers and progress come back to the main thread as
// queued calls, the way window messages do on Windows.

#include "foundation/core/method_channel.h"
#include "host/portable/client_update_channel.h"

#include <QObject>

#include <functional>
#include <memory>

namespace host {

// Where the workers' progress and close go instead of queued calls: on
// Windows, window messages posted to the main window, which hands the
// progress back through deliverProgress. Both are called on worker threads.
struct WindowPosts {
    std::function<void(std::uintptr_t wParam)> progress;
    std::function<void()> close;
};

class QtClientUpdateChannel final : public QObject {
public:
    static const QString channelName;

    // `closeWindow` runs on the main thread after an installation was registered.
    QtClientUpdateChannel(foundation::BinaryMessenger& messenger, ClientUpdater& updater, std::string feedUrl,
                          std::function<void()> closeWindow, WindowPosts posts = {});
    // Stops serving calls, marks the updater as shutting down, then releases the channel.
    ~QtClientUpdateChannel() override;

    // The progress message's wParam, on the main thread.
    void deliverProgress(std::uintptr_t wParam);

private:
    class Platform;

    void handle(const foundation::MethodCall& call, foundation::MethodResult result);
    void sendToApp(std::optional<std::uint32_t> percent);

    foundation::MethodChannel channel_;
    std::function<void()> closeWindow_;
    std::shared_ptr<Platform> platform_;
    std::unique_ptr<ClientUpdateChannel> updates_;
};

} // namespace host
