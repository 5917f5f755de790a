#include "app/app_entry.h"

#include <QMainWindow>
#include <QWidget>

extern "C" int corvaneAppStart(QWidget* window, int /*argc*/, char** /*argv*/)
{
    auto* mainWindow = qobject_cast<QMainWindow*>(window);
    if (mainWindow == nullptr) {
        return 1;
    }
    auto* root = new QWidget(mainWindow);
    root->setObjectName(QStringLiteral("app-root"));
    mainWindow->setCentralWidget(root);
    return 0;
}
