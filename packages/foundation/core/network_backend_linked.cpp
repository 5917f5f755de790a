// The backend of a program that links the network in. A shared program
// library defines networkBackend() itself (foundation/loadable/), so this
// unit, and the network code it names, stays out of it.
#include "foundation/core/network_backend.h"
#include "foundation/core/qt_network_backend.h"

namespace foundation {

NetworkBackend& networkBackend()
{
    return qtNetworkBackend();
}

} // namespace foundation
