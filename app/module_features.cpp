#include "app/module_features.h"

#include "analytics/dashboard/ui/plimo_dashboard_page.h"
#include "analytics/ui/plimo_users_feature.h"
#include "marketing/ui/marketing_feature.h"
#include "projects/ui/plimo_configuration_feature.h"
#include "tenancy/ui/management_page.h"

namespace app {

namespace {

// The ledger's modules before the finance package joins: the catalogues and
// the statement sync are opened from inside the ledger, the flows, loans and
// dividends share one tab bar, and the loan and dividend placeholders stay
// while the workspace refreshes. The finance package replaces this call with
// its own, which registers its pages under the same traits.
void registerFinanceModules(workspace::ModuleRegistry& registry)
{
    using workspace::ModuleTraits;
    ModuleTraits catalogue;
    catalogue.hiddenFromSidebar = true;
    catalogue.openedFromPage = true;
    registry.registerModule({QStringLiteral("FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT"),
                             QStringLiteral("FINANCE_MANAGEMENT-CHANNEL_ACCOUNT")},
                            catalogue);
    ModuleTraits sync;
    sync.hiddenFromSidebar = true;
    registry.registerModule({QStringLiteral("FINANCE_MANAGEMENT-ALIPAY_SYNC")}, sync);
    ModuleTraits flows;
    flows.tabGroup = QStringLiteral("finance-flows");
    registry.registerModule({QStringLiteral("FINANCE_MANAGEMENT-BUSINESS_FLOW")}, flows);
    flows.unregistered = ModuleTraits::Unregistered::keptPlaceholder;
    registry.registerModule({QStringLiteral("FINANCE_MANAGEMENT-INVESTMENT_LOAN"),
                             QStringLiteral("FINANCE_MANAGEMENT-INCOME_DIVIDEND")},
                            flows);
}

} // namespace

void registerModuleFeatures(workspace::ModuleRegistry& registry, const ModuleFeatureServices& services)
{
    // A feature joins with one call, which makes its repositories over
    // `services` and registers its pages with their traits.
    registerFinanceModules(registry);
    analytics::registerDashboardFeature(registry, services);
    analytics::registerPlimoUsersFeature(registry, services);
    marketing::registerMarketingFeature(registry, services);
    projects::registerPlimoConfigurationFeature(registry, services);
    tenancy::registerTenancyFeature(registry, services);
}

} // namespace app
