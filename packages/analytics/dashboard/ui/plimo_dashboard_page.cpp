/*
 * Builds the dashboard page and registers it with the workspace. The page makes a view model over
 * the shared repository, puts a view on top of it and starts the model's loading as a detached
 * task. Registration captures the service and repository in the page factory, so pages made later
 * read through the same pair.
 */
#include "analytics/dashboard/ui/plimo_dashboard_page.h"

#include "analytics/dashboard/dashboard_api_service.h"
#include "analytics/dashboard/dashboard_repository.h"
#include "analytics/dashboard/dashboard_view_model.h"
#include "analytics/dashboard/ui/dashboard_view.h"

#include "foundation/ui/feedback/detached_task_toast.h"

#include <QVBoxLayout>

#include <memory>

namespace analytics {

PlimoDashboardPage::PlimoDashboardPage(DashboardRepository& repository, const authorization::AccessSnapshot& snapshot,
                                       QWidget* parent)
    : ModuleHostPage(parent)
{
    setObjectName(QStringLiteral("plimo-dashboard-page"));
    // Read access is settled here as one flag, the snapshot's answer for
    // "DATA_ANALYSIS_PLIMO.READ".
    model_ = new DashboardViewModel(repository, snapshot.allows(kResource + QStringLiteral(".READ")), {}, this);
    view_ = new DashboardView(model_, headerSlot());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    foundation::startDetachedWithToast(model_->initialize(), this);
}

PlimoDashboardPage::~PlimoDashboardPage()
{
    // Runs while model and view still exist; as children of the page they are deleted later, in
    // the base destructor.
    model_->dispose();
}

void registerDashboardFeature(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services)
{
    if (services.api == nullptr) {
        return;
    }
    // One service and repository for the life of the application, shared by every page made.
    struct Dashboard {
        // repository is built from service, so service must stay declared first.
        explicit Dashboard(foundation::ApiClient& api) : service(api), repository(service) {}
        DashboardApiService service;
        RemoteDashboardRepository repository;
    };
    auto dashboard = std::make_shared<Dashboard>(*services.api);
    registry.registerPage({PlimoDashboardPage::kResource},
                          [dashboard](const workspace::ModulePageContext& context) -> workspace::ModuleHostPage* {
                              return new PlimoDashboardPage(dashboard->repository, context.snapshot);
                          });
}

} // namespace analytics
