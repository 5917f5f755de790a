#include "app/module_features.h"

#include "analytics/dashboard/ui/plimo_dashboard_page.h"
#include "finance/ui/finance_feature.h"
#include "marketing/ui/marketing_feature.h"

namespace app {

void registerModuleFeatures(workspace::ModuleRegistry& registry, const ModuleFeatureServices& services)
{
    // A feature joins with one call, which makes its repositories over
    // `services` and registers its pages with their traits.
    finance::registerFinanceFeature(registry, services);
    analytics::registerDashboardFeature(registry, services);
    marketing::registerMarketingFeature(registry, services);
}

} // namespace app
