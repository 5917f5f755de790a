#pragma once

// The one place where feature packages join the workspace.

#include "workspace/module_registry.h"

namespace app {

using ModuleFeatureServices = workspace::ModuleFeatureServices;

// Called once by the composition root. A feature package adds one call here,
// which makes its repositories once over `services` and registers its pages,
// their traits and its badges; nothing else in the shell changes.
void registerModuleFeatures(workspace::ModuleRegistry& registry, const ModuleFeatureServices& services);

} // namespace app
