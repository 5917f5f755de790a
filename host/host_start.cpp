/*
 * Builds the window and the host's end of the update channel, then starts the app and shows the
 * window.
 */
#include "host/host_start.h"

#include "app/app_entry.h"

#include <QApplication>

namespace host {

// Built on the first call, the library before the updater that uses it, and destroyed in the
// reverse order.
ClientUpdater& processUpdater()
{
    static UnconfiguredUpdateLibrary library;
    static ClientUpdater updater(library);
    return updater;
}

HostProgram::HostProgram() : messengers_(foundation::LocalMessenger::linkedPair()) {}

HostProgram::~HostProgram() = default;

std::unique_ptr<HostProgram> startHost(int argc, char** argv, const HostWindowSteps& steps)
{
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setOrganizationName(QStringLiteral("Tellwick"));

    auto program = std::make_unique<HostProgram>();
    QMainWindow& window = program->window_;
    window.setWindowTitle(QStringLiteral("Corvane"));
    window.resize(1280, 720);
    window.move(10, 10);

    WindowPosts posts = steps.prepare ? steps.prepare(window) : WindowPosts{};
    // Made before the app starts, so the host's end is there for its first call. The captured
    // window lives inside the heap-allocated program, so the reference survives returning the
    // pointer.
    program->clientUpdates_ = std::make_unique<QtClientUpdateChannel>(
        *program->messengers_.first, processUpdater(), CORVANE_UPDATE_FEED_URL, [&window] { window.close(); },
        std::move(posts));

    // With argc 3 the app gets 2 arguments; with argc 0 it gets none and argv is not advanced.
    if (corvaneAppStart(&window, program->messengers_.second.get(), argc > 0 ? argc - 1 : 0,
                        argc > 0 ? argv + 1 : argv) != 0) {
        return nullptr;
    }
    if (steps.show) {
        steps.show(window);
    } else {
        window.show();
    }
    return program;
}

} // namespace host
