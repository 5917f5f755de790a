// The backend of the program's shared library: the network library beside it,
// loaded with the first request, so start-up maps none of Qt Network and what
// it pulls in. It replaces the linked one (core/network_backend_linked.cpp).

#include "foundation/core/loadable_library.h"
#include "foundation/core/network_backend.h"

#include <QtGlobal>

namespace foundation {

NetworkBackend& networkBackend()
{
    static NetworkBackend* const backend = [] {
        using Entry = NetworkBackend* (*)();
        const auto entry = reinterpret_cast<Entry>(loadableEntry(QStringLiteral("corvane_network"), "corvaneNetworkBackend"));
        NetworkBackend* const loaded = entry != nullptr ? entry() : nullptr;
        if (loaded == nullptr) {
            // Installed beside the program's library; without it nothing can be reached.
            qFatal("The network library is missing beside the program");
        }
        return loaded;
    }();
    return *backend;
}

} // namespace foundation
