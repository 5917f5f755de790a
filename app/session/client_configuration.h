#pragma once

#include "authentication/client_configuration.h"

namespace app {

// The configuration this build was made with (set through CMake cache variables).
const authentication::ClientConfiguration& clientConfiguration();

} // namespace app
