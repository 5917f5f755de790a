#pragma once

// The workspace page of the Plimo operating dashboard, and the call that
// joins the dashboard to the workspace.

#include "workspace/module_registry.h"
#include "workspace/ui/module_pages.h"

#include "authorization/access_snapshot.h"

namespace analytics {

class DashboardRepository;
class DashboardView;
class DashboardViewModel;

class PlimoDashboardPage : public workspace::ModuleHostPage {
    Q_OBJECT
public:
    static inline const QString kResource = QStringLiteral("DATA_ANALYSIS_PLIMO");

    PlimoDashboardPage(DashboardRepository& repository, const authorization::AccessSnapshot& snapshot,
                       QWidget* parent = nullptr);
    ~PlimoDashboardPage() override;

    DashboardViewModel* viewModel() const noexcept { return model_; }
    DashboardView* view() const noexcept { return view_; }

private:
    DashboardViewModel* model_;
    DashboardView* view_;
};

// Makes the one dashboard service and repository over services.api and
// registers the page of "DATA_ANALYSIS_PLIMO".
void registerDashboardFeature(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services);

} // namespace analytics
