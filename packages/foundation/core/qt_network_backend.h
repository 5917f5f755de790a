#pragma once

#include "foundation/core/network_backend.h"

namespace foundation {

// The backend over Qt Network.
NetworkBackend& qtNetworkBackend();

} // namespace foundation
