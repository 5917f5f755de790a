#include "app/module_features.h"

#include "analytics/dashboard/ui/plimo_dashboard_page.h"
#include "analytics/ui/plimo_users_feature.h"
#include "finance/ui/finance_feature.h"
#include "marketing/ui/marketing_feature.h"
#include "projects/ui/plimo_configuration_feature.h"
#include "tenancy/ui/management_page.h"

namespace app {

void registerModuleFeatures(workspace::ModuleRegistry& registry, const ModuleFeatureServices& services)
{
    // A feature joins with one call, which makes its repositories over
    // `services` and registers its pages with their traits.
    finance::registerFinanceFeature(registry, services);
    analytics::registerDashboardFeature(registry, services);
    analytics::registerPlimoUsersFeature(registry, services);
    marketing::registerMarketingFeature(registry, services);
    projects::registerPlimoConfigurationFeature(registry, services);
    tenancy::registerTenancyFeature(registry, services);
}

} // namespace app
