#include "host/host_start.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::unique_ptr<host::HostProgram> program = host::startHost(argc, argv);
    if (program == nullptr) {
        return 1;
    }
    return QApplication::exec();
}
