#pragma once

// Growth marketing in the workspace: the KOL page and the pending-withdraw badge.

#include "workspace/module_registry.h"

namespace marketing {

inline const QString kMarketingResource = QStringLiteral("INCREMENT_MARKETING_PLIMO");

void registerMarketingFeature(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services);

} // namespace marketing
