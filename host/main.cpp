#include "host/host_start.h"

#include "foundation/core/allocator_arenas.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before any thread allocates.
    foundation::limitAllocatorArenas();
    // The update library's start-up runs before anything else in the process.
    host::processUpdater().start();

    QApplication application(argc, argv);
    const std::unique_ptr<host::HostProgram> program = host::startHost(argc, argv);
    if (program == nullptr) {
        return 1;
    }
    return QApplication::exec();
}
