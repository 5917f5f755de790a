/*
 * Declares the list screen for one configuration kind and the text helpers behind its cells. The
 * view draws its state from a view model that it references but does not own, and sync() carries
 * that state into the widgets. The coroutine methods are started by row and toolbar callbacks and
 * report their results as toasts.
 */
#pragma once

#include "projects/view_models/plimo_configuration_view_model.h"
#include "projects/view_models/plimo_model_price_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;

namespace foundation {
class ManagementTable;
class ManagementToolbar;
class ResourceBody;
class TablePagination;
} // namespace foundation

namespace projects {

// The texts of the list's cells; a member that fails its strict read shows "—".
QString plimoCapabilitiesText(const PlimoConfigurationItem& item);
QString plimoSupportLabel(const QString& value);
QString plimoAttachmentLabel(const PlimoConfigurationItem& item);
QString plimoNodesText(const PlimoConfigurationItem& item);
QString plimoStatusLabel(PlimoConfigurationKind kind, const QString& status);

// The list screen of one configuration kind.
class PlimoConfigurationView : public QWidget {
    Q_OBJECT
public:
    PlimoConfigurationView(PlimoConfigurationViewModel& viewModel, QWidget* title,
                           PlimoModelPriceModel::Clock now = {}, QWidget* parent = nullptr);

    PlimoConfigurationViewModel& viewModel() const noexcept { return viewModel_; }
    foundation::ManagementToolbar* toolbar() const noexcept { return toolbar_; }
    foundation::ManagementTable* table() const noexcept { return table_; }
    foundation::TablePagination* pagination() const noexcept { return pager_; }
    QLabel* notice() const noexcept { return notice_; }

    void sync();

    QCoro::Task<void> openEditor(std::optional<PlimoConfigurationItem> item);
    QCoro::Task<void> changeStatus(PlimoConfigurationItem item, QString status);
    QCoro::Task<void> deleteItem(PlimoConfigurationItem item);
    QCoro::Task<void> copyChain(PlimoConfigurationItem item);

private:
    // Returns the body widget, made anew when previous is null and refilled otherwise.
    QWidget* buildBody(QWidget* previous);
    QWidget* cell(int row, int column, QWidget* previous);
    QWidget* statusCell(const PlimoConfigurationItem& item, QWidget* previous);
    QWidget* actionsCell(const PlimoConfigurationItem& item);
    // The password, or none when the change must not go on.
    QCoro::Task<std::optional<QString>> askPassword();

    PlimoConfigurationViewModel& viewModel_;
    // Tracks the object behind viewModel_ and turns null when it is destroyed; test it before
    // using the reference after a suspension.
    QPointer<PlimoConfigurationViewModel> guard_;
    // Not read by the view itself, just handed on to each editor it opens.
    PlimoModelPriceModel::Clock now_;
    // The rows behind the current cells, replaced by buildBody() before the table is synced.
    PlimoConfigurationItems shown_;
    foundation::ManagementToolbar* toolbar_ = nullptr;
    foundation::ResourceBody* body_ = nullptr;
    // Null until buildBody() first runs, as are table_ and pager_.
    QLabel* notice_ = nullptr;
    foundation::ManagementTable* table_ = nullptr;
    foundation::TablePagination* pager_ = nullptr;
};

} // namespace projects
