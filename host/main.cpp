#include "app/app_entry.h"
#include "foundation/core/method_channel.h"
#include "host/client_updates_host.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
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

    // No update library on this platform: the app is told updates are not configured.
    host::NoUpdateBackend updateBackend;
    host::ClientUpdatesHost clientUpdates(*messengers.first, updateBackend, QStringLiteral(CORVANE_CLIENT_VERSION),
                                          [&window] { window.close(); });
    QObject::connect(&window, &QObject::destroyed, &clientUpdates, [&clientUpdates] { clientUpdates.shutDown(); });

    if (corvaneAppStart(&window, messengers.second.get(), argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv) != 0) {
        return 1;
    }
    window.show();
    return QApplication::exec();
}
