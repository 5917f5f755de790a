#include "app/app_entry.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setOrganizationName(QStringLiteral("Tellwick"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Corvane"));
    window.resize(1280, 720);
    window.move(10, 10);
    if (corvaneAppStart(&window, argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv) != 0) {
        return 1;
    }
    window.show();
    return QApplication::exec();
}
