#pragma once

#include "projects/ui/plimo_configuration_view.h"
#include "projects/view_models/plimo_configuration_view_model.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace foundation {
template <class T>
class AppSegmentedTabs;
}

namespace projects {

// The Plimo management page: one list model per kind over one shared cache
// of model lists, and the list screen of the chosen kind under two tabs.
class PlimoManagementPage : public QWidget {
    Q_OBJECT
public:
    PlimoManagementPage(PlimoConfigurationRepository& repository, bool canRead, bool canWrite, QWidget* heading,
                        PlimoModelPriceModel::Clock now = {}, QWidget* parent = nullptr);
    ~PlimoManagementPage() override;

    PlimoConfigurationViewModel* viewModel(PlimoConfigurationKind kind) const;
    PlimoConfigurationView* view() const noexcept { return view_; }
    PlimoConfigurationKind kind() const noexcept { return kind_; }
    void showKind(PlimoConfigurationKind kind);
    foundation::AppSegmentedTabs<PlimoConfigurationKind>* tabs() const noexcept { return tabs_; }
    PlimoModelCache& cache() noexcept { return cache_; }

private:
    PlimoModelCache cache_;
    PlimoConfigurationViewModel* models_;
    PlimoConfigurationViewModel* chains_;
    PlimoModelPriceModel::Clock now_;
    PlimoConfigurationKind kind_ = PlimoConfigurationKind::models;
    QWidget* title_;
    foundation::AppSegmentedTabs<PlimoConfigurationKind>* tabs_;
    QPointer<PlimoConfigurationView> view_;
};

} // namespace projects
