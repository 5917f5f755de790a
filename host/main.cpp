#include "app/app_entry.h"
#include "foundation/core/method_channel.h"
#include "host/portable/client_updater.h"
#include "host/qt_client_update_channel.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    // No update library on this platform: the stand-in makes no source, so the
    // app is told that updates are not configured.
    static host::UnconfiguredUpdateLibrary updateLibrary;
    static host::ClientUpdater updater(updateLibrary);
    updater.start();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setOrganizationName(QStringLiteral("Tellwick"));

    // Host and app meet only over this messenger, so only bytes cross between
    // them. Made before the window so that it outlives everything the app builds.
    auto messengers = foundation::LocalMessenger::linkedPair();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Corvane"));
    window.resize(1280, 720);
    window.move(10, 10);

    host::QtClientUpdateChannel clientUpdates(*messengers.first, updater, CORVANE_UPDATE_FEED_URL,
                                              [&window] { window.close(); });

    if (corvaneAppStart(&window, messengers.second.get(), argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv) != 0) {
        return 1;
    }
    window.show();
    return QApplication::exec();
}
