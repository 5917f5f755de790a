/*
 * Registers the feature packages' pages and the finance badge with the workspace's registry.
 * Finance goes first because its registration returns the repository access that the badge factory
 * captures.
 */
#include "app/module_features.h"

#include "app/workspace/finance_pending_workspace_badge.h"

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
    const finance::FinanceRepositoryAccess finance = finance::registerFinanceFeature(registry, services);
    // The badge belongs to the business flow module and needs that module's code followed by
    // `.WRITE`. The lambda holds its own copy of `finance`, so it stays usable after this function
    // returns, and calls it only when a badge is made.
    registry.registerBadge({finance::kBusinessFlowModule, finance::kBusinessFlowModule + QStringLiteral(".WRITE"),
                            [finance](const workspace::WorkspaceBadgeContext&) -> std::unique_ptr<workspace::WorkspaceBadge> {
                                return std::make_unique<FinancePendingWorkspaceBadge>(finance());
                            }});
    analytics::registerDashboardFeature(registry, services);
    analytics::registerPlimoUsersFeature(registry, services);
    marketing::registerMarketingFeature(registry, services);
    projects::registerPlimoConfigurationFeature(registry, services);
    tenancy::registerTenancyFeature(registry, services);
}

} // namespace app
