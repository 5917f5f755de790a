#pragma once

#include "foundation/core/method_channel.h"
#include "host/portable/client_updater.h"
#include "host/qt_client_update_channel.h"

#include <QMainWindow>

#include <functional>
#include <memory>

namespace host {

// What a platform's host adds to the start-up; every step may be empty.
struct HostWindowSteps {
    // The window is made and placed, the app not started: where the update
    // workers post (none: queued calls to the main thread).
    std::function<WindowPosts(QMainWindow&)> prepare;
    // In place of a plain show().
    std::function<void(QMainWindow&)> show;
};

// What the program builds around the app: the main window, the messengers
// between host and app, and the client-update host. Kept for the life of
// the process; everything goes in the reverse order it was made.
class HostProgram {
public:
    HostProgram();
    ~HostProgram();
    HostProgram(const HostProgram&) = delete;
    HostProgram& operator=(const HostProgram&) = delete;

    QMainWindow& window() noexcept { return window_; }
    QtClientUpdateChannel* clientUpdates() noexcept { return clientUpdates_.get(); }

private:
    friend std::unique_ptr<HostProgram> startHost(int argc, char** argv, const HostWindowSteps& steps);

    // Host and app meet only over these, so only bytes cross between them.
    // Made before the window so that they outlive everything the app builds.
    foundation::LocalMessenger::Pair messengers_;
    QMainWindow window_;
    std::unique_ptr<QtClientUpdateChannel> clientUpdates_;
};

// The process's one update worker. No update library on this platform: the
// stand-in makes no source, so the app is told updates are not configured.
ClientUpdater& processUpdater();

// The program's start-up, after the QApplication is made: names the
// application, builds the window, starts the app in it with the arguments
// after the program name, and shows it. Null when the app did not start.
std::unique_ptr<HostProgram> startHost(int argc, char** argv, const HostWindowSteps& steps = {});

} // namespace host
