#pragma once

// The finance package in the workspace: the catalogue pages and the traits
// of the ledger's modules.

#include "workspace/module_registry.h"

namespace finance {

inline const QString kCategoryModule = QStringLiteral("FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT");
inline const QString kChannelAccountModule = QStringLiteral("FINANCE_MANAGEMENT-CHANNEL_ACCOUNT");
inline const QString kAlipaySyncModule = QStringLiteral("FINANCE_MANAGEMENT-ALIPAY_SYNC");
inline const QString kBusinessFlowModule = QStringLiteral("FINANCE_MANAGEMENT-BUSINESS_FLOW");
// The name under which the workspace keeps one icon catalogue per tenant.
inline const QString kIconCatalogObject = QStringLiteral("finance-icon-catalog");

void registerFinanceFeature(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services);

} // namespace finance
