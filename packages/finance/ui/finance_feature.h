#pragma once

// The finance package in the workspace: the catalogue pages and the traits
// of the ledger's modules.

#include "workspace/module_registry.h"

#include <functional>

namespace finance {

inline const QString kCategoryModule = QStringLiteral("FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT");
inline const QString kChannelAccountModule = QStringLiteral("FINANCE_MANAGEMENT-CHANNEL_ACCOUNT");
inline const QString kAlipaySyncModule = QStringLiteral("FINANCE_MANAGEMENT-ALIPAY_SYNC");
inline const QString kBusinessFlowModule = QStringLiteral("FINANCE_MANAGEMENT-BUSINESS_FLOW");
// The name under which the workspace keeps one icon catalogue per tenant.
inline const QString kIconCatalogObject = QStringLiteral("finance-icon-catalog");

class RemoteFinanceRepository;

// The feature's one finance repository, made on first use over the API client.
using FinanceRepositoryAccess = std::function<RemoteFinanceRepository&()>;

// Registers the pages and traits and answers the repository they share, so
// the shell's finance badge reads through the same one.
FinanceRepositoryAccess registerFinanceFeature(workspace::ModuleRegistry& registry,
                                               const workspace::ModuleFeatureServices& services);

} // namespace finance
