#pragma once

// Plimo configuration in the workspace: the management page of models and route chains.

#include "workspace/module_registry.h"

namespace projects {

inline const QString kPlimoConfigurationResource = QStringLiteral("DEVELOP_MANAGEMENT_PLIMO");

void registerPlimoConfigurationFeature(workspace::ModuleRegistry& registry,
                                       const workspace::ModuleFeatureServices& services);

} // namespace projects
