#pragma once

// The Plimo users module in the workspace: its page and the badge that counts
// users with missing AI content.

#include "workspace/module_registry.h"

namespace analytics {

inline const QString kPlimoUsersResource = QStringLiteral("USER_MANAGEMENT_PLIMO");

void registerPlimoUsersFeature(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services);

} // namespace analytics
