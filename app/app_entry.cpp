#include "app/app_entry.h"

#include "app/ui/app_root.h"
#include "app/desktop/desktop_window.h"
#include "app/desktop/ui/qt_desktop_window.h"
#include "app/session/development_trust.h"
#include "app/updates/native_client_update_service.h"

#include "authentication/secret_storage.h"
#include "authentication/session_store.h"

#include <QMainWindow>
#include <QWidget>

extern "C" int corvaneAppStart(QWidget* window, foundation::BinaryMessenger* hostMessenger, int /*argc*/,
                               char** /*argv*/)
{
    // The host made the application object and the window; the app fills it.
    auto* mainWindow = qobject_cast<QMainWindow*>(window);
    if (mainWindow == nullptr) {
        return 1;
    }
    app::installDevelopmentTrust();
    app::NativeClientUpdateService::setHostMessenger(hostMessenger);

    app::CorvaneAppEnvironment environment = app::CorvaneAppEnvironment::standard();
    auto windowController =
        app::initializeDesktopWindow(mainWindow, *environment.preferences, environment.configuration.environment);
    auto sessionStore = std::make_shared<authentication::SecureSessionStore>(
        environment.configuration,
        std::make_shared<authentication::KeychainSecretStorage>(environment.configuration.appName),
        environment.preferences);
    auto* root = new app::CorvaneApp(std::move(sessionStore), std::move(windowController), std::move(environment));
    mainWindow->setCentralWidget(root);
    return 0;
}
