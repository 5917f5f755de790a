/*
 * Shows one of two configuration lists, models or chains, beneath a row that holds an optional
 * heading and the tab strip. Both view models are created up front over the same cache_ and stay
 * through tab changes, while the view is rebuilt for the chosen kind. A tab press goes to
 * showKind(), which carries the title row from the old view into the new one.
 */
#include "projects/ui/plimo_management_page.h"

#include "foundation/ui/button/app_segmented_tabs.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace projects {

PlimoManagementPage::PlimoManagementPage(PlimoConfigurationRepository& repository, bool canRead, bool canWrite,
                                         QWidget* heading, PlimoModelPriceModel::Clock now, QWidget* parent)
    : QWidget(parent),
      models_(new PlimoConfigurationViewModel(repository, PlimoConfigurationKind::models, cache_, canRead, canWrite, this)),
      chains_(new PlimoConfigurationViewModel(repository, PlimoConfigurationKind::chains, cache_, canRead, canWrite, this)),
      now_(std::move(now))
{
    setObjectName(QStringLiteral("plimo-management-page"));
    title_ = new QWidget;
    auto* row = new QHBoxLayout(title_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    if (heading != nullptr) {
        row->addWidget(heading);
    }
    tabs_ = new foundation::AppSegmentedTabs<PlimoConfigurationKind>;
    tabs_->setObjectName(QStringLiteral("plimo-management-tabs"));
    foundation::SegmentedTabsLook look;
    look.width = 240;
    look.height = 36;
    tabs_->setLook(look);
    tabs_->setItems({{PlimoConfigurationKind::models, plimoKindLabel(PlimoConfigurationKind::models)},
                     {PlimoConfigurationKind::chains, plimoKindLabel(PlimoConfigurationKind::chains)}});
    tabs_->setOnChanged([this](const PlimoConfigurationKind& kind) { showKind(kind); });
    row->addWidget(tabs_);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    kind_ = PlimoConfigurationKind::chains;  // so that the first showKind builds
    showKind(PlimoConfigurationKind::models);
    static_cast<void>(models_->initialize());
    static_cast<void>(chains_->initialize());
}

// The view models are children, so QObject deletes them after cache_, a plain member, is already
// gone. Disposing them here happens while cache_ still exists.
PlimoManagementPage::~PlimoManagementPage()
{
    cache_.clear();
    models_->dispose();
    chains_->dispose();
}

PlimoConfigurationViewModel* PlimoManagementPage::viewModel(PlimoConfigurationKind kind) const
{
    return kind == PlimoConfigurationKind::models ? models_ : chains_;
}

void PlimoManagementPage::showKind(PlimoConfigurationKind kind)
{
    if (kind == kind_ && view_) {
        return;
    }
    kind_ = kind;
    tabs_->setSelected(kind);
    if (view_) {
        // The title row moves to the new view; the old one goes.
        title_->setParent(this);
        view_->hide();
        // Deferred because the call can come from the tab strip's own callback, and that strip sat
        // inside this view until a moment ago.
        view_->deleteLater();
    }
    view_ = new PlimoConfigurationView(*viewModel(kind), title_, now_, this);
    layout()->addWidget(view_);
    // Reparenting a widget hides it, so the row has to be shown again after the move.
    title_->show();
}

} // namespace projects
