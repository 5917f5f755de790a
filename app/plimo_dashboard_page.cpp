/*
 * Joins the dashboard's view model and view into one workspace page and starts loading as soon as
 * both exist.
 */
#include "app/plimo_dashboard_page.h"

#include "analytics/dashboard/dashboard_view_model.h"
#include "analytics/dashboard/ui/dashboard_view.h"

#include <QVBoxLayout>

namespace app {

PlimoDashboardPage::PlimoDashboardPage(analytics::DashboardRepository& repository,
                                       const authorization::AccessSnapshot& snapshot, QWidget* parent)
    : ModuleHostPage(parent)
{
    setObjectName(QStringLiteral("plimo-dashboard-page"));
    // The read right is taken from the snapshot once, here; a later change of rights doesn't reach
    // this model through the page.
    model_ = new analytics::DashboardViewModel(repository, snapshot.allows(kResource + QStringLiteral(".READ")), {},
                                               this);
    view_ = new analytics::DashboardView(model_, headerSlot());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    QCoro::connect(model_->initialize(), this, [] {});
}

PlimoDashboardPage::~PlimoDashboardPage()
{
    // Runs before the QObject base deletes the children, so the model is still alive here.
    model_->dispose();
}

} // namespace app
