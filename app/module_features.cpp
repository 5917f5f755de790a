#include "app/module_features.h"

#include "app/plimo_dashboard_page.h"

#include "analytics/dashboard/dashboard_api_service.h"
#include "analytics/dashboard/dashboard_repository.h"

#include <memory>

namespace app {

namespace {

void registerDashboardFeature(ModuleRegistry& registry, const ModuleFeatureServices& services)
{
    if (services.api == nullptr) {
        return;
    }
    // One service and repository for the life of the application, shared by every page made.
    struct Dashboard {
        explicit Dashboard(foundation::ApiClient& api) : service(api), repository(service) {}
        analytics::DashboardApiService service;
        analytics::RemoteDashboardRepository repository;
    };
    auto dashboard = std::make_shared<Dashboard>(*services.api);
    registry.registerPage({PlimoDashboardPage::kResource}, [dashboard](const ModulePageContext& context) -> ModuleHostPage* {
        return new PlimoDashboardPage(dashboard->repository, context.snapshot);
    });
}

} // namespace

void registerModuleFeatures(ModuleRegistry& registry, const ModuleFeatureServices& services)
{
    registerDashboardFeature(registry, services);
}

} // namespace app
