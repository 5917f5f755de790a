/*
 * Declares a page that creates its own view model and view and lends them out through plain
 * pointers.
 */
#pragma once

// The workspace page of the Plimo operating dashboard.

#include "app/module_pages.h"

#include "authorization/access_snapshot.h"

namespace analytics {
class DashboardRepository;
class DashboardView;
class DashboardViewModel;
} // namespace analytics

namespace app {

class PlimoDashboardPage : public ModuleHostPage {
    Q_OBJECT
public:
    // The constructor appends `.READ` to this code, giving the right `DATA_ANALYSIS_PLIMO.READ`.
    static inline const QString kResource = QStringLiteral("DATA_ANALYSIS_PLIMO");

    PlimoDashboardPage(analytics::DashboardRepository& repository, const authorization::AccessSnapshot& snapshot,
                       QWidget* parent = nullptr);
    ~PlimoDashboardPage() override;

    // The page remains the model's parent, so callers must not delete it or use it after the page
    // is gone.
    analytics::DashboardViewModel* viewModel() const noexcept { return model_; }
    analytics::DashboardView* view() const noexcept { return view_; }

private:
    analytics::DashboardViewModel* model_;
    analytics::DashboardView* view_;
};

} // namespace app
