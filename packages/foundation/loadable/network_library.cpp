// The network library: the backend over Qt Network behind one C entry, loaded
// by the program's library with its first request (network_backend_loaded.cpp).

#include "foundation/core/qt_network_backend.h"

extern "C" __attribute__((visibility("default"))) foundation::NetworkBackend* corvaneNetworkBackend()
{
    return &foundation::qtNetworkBackend();
}
