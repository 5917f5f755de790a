#include "app/app_entry.h"

#include "app/development_trust.h"
#include "app/updates/native_client_update_service.h"

#include <QMainWindow>
#include <QWidget>

extern "C" int corvaneAppStart(QWidget* window, foundation::BinaryMessenger* hostMessenger, int /*argc*/,
                               char** /*argv*/)
{
    auto* mainWindow = qobject_cast<QMainWindow*>(window);
    if (mainWindow == nullptr) {
        return 1;
    }
    app::installDevelopmentTrust();
    app::NativeClientUpdateService::setHostMessenger(hostMessenger);
    auto* root = new QWidget(mainWindow);
    root->setObjectName(QStringLiteral("app-root"));
    mainWindow->setCentralWidget(root);
    return 0;
}
