#pragma once

// The one place where feature subsystems join the workspace.

#include "app/module_registry.h"

namespace foundation {
class ApiClient;
class FilePickers;
class Preferences;
} // namespace foundation

namespace app {

// What the composition root owns and a feature may build its repositories
// over; every member lives as long as the process.
struct ModuleFeatureServices {
    foundation::ApiClient* api = nullptr;
    SessionViewModel* session = nullptr;
    foundation::FilePickers* pickers = nullptr;
    foundation::Preferences* preferences = nullptr;
};

// Called once by the composition root. A feature subsystem adds one call here,
// which makes its repositories once over `services` and registers its pages
// and badges; nothing else in the shell changes.
void registerModuleFeatures(ModuleRegistry& registry, const ModuleFeatureServices& services);

} // namespace app
