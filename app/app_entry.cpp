#include "app/app_entry.h"

#include "app/feature_library.h"
#include "app/ui/app_root.h"
#include "app/desktop/desktop_window.h"
#include "app/desktop/ui/qt_desktop_window.h"
#include "app/session/development_trust.h"
#include "app/updates/native_client_update_service.h"

#include "authentication/secret_storage.h"
#include "authentication/session_store.h"
#include "foundation/core/network_backend.h"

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
    // The trust store loads the TLS back end, which only a connection needs.
    foundation::setBeforeFirstRequest([] { app::installDevelopmentTrust(); });
    app::NativeClientUpdateService::setHostMessenger(hostMessenger);

    app::CorvaneAppEnvironment environment = app::CorvaneAppEnvironment::standard();
    environment.registerFeatures = app::registerFeaturesFromLibrary;
    environment.makeWorkspace = app::makeWorkspaceFromLibrary;
    auto windowController =
        app::initializeDesktopWindow(mainWindow, *environment.preferences, environment.configuration.environment);
    auto sessionStore = std::make_shared<authentication::SecureSessionStore>(
        environment.configuration,
        std::make_shared<authentication::KeychainSecretStorage>(environment.configuration.appName),
        environment.preferences);
    // Made inside the window: moving a built tree into it later would restyle
    // every widget of the sign-in view once more before the first frame.
    auto* root = new app::CorvaneApp(std::move(sessionStore), std::move(windowController), std::move(environment),
                                     mainWindow);
    mainWindow->setCentralWidget(root);
    return 0;
}
