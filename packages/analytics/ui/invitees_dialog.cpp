/*
 * Shows a paged table of a user's invitees in a dialog and owns the model for as long as the
 * dialog is shown. The show function starts the first load while building the dialog, and the
 * resource body turns the model's records into a page through buildPage(). The pager's callbacks
 * send page and size changes back to the model, whose new records update the existing page instead
 * of replacing it. Once the dialog closes or fails, the model is disposed and then deleted from
 * the event loop.
 */
#include "analytics/ui/invitees_dialog.h"

#include "foundation/core/detached_task.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/detached_task_toast.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_pagination.h"
#include "foundation/ui/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace analytics {

namespace {

// An absent source equals none of the literals, so it ends at the last text together with any
// unknown value.
QString sourceText(const std::optional<QString>& source)
{
    if (source == QLatin1String("KOL_INVITE")) {
        return QStringLiteral("KOL邀请");
    }
    if (source == QLatin1String("USER_INVITE")) {
        return QStringLiteral("用户邀请");
    }
    if (source == QLatin1String("ORGANIC")) {
        return QStringLiteral("自然访问");
    }
    return QStringLiteral("暂无记录");
}

// Reuses the previous label and changes just its text. A null or different widget fails the cast
// and leads to a new label with the fixed settings.
QWidget* textCell(QWidget* previous, const QString& text)
{
    auto* label = qobject_cast<QLabel*>(previous);
    if (label == nullptr) {
        label = new QLabel;
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setTextFormat(Qt::PlainText);
        label->setFont(foundation::AppTheme::font(13));
    }
    label->setText(text);
    return label;
}

} // namespace

// The order of these values is the column index used by buildPage(); keep it in step with the
// headers and column widths there.
QStringList InviteesDialog::cellValues(const UserInvitee& invitee)
{
    return {invitee.nickname, sourceText(invitee.sourceType), userTime(invitee.boundAt)};
}

InviteesDialog::InviteesDialog(PlimoUserInviteesViewModel* model, int windowHeight, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("invitees-dialog"));
    // Leaves 80 of the window's height free within the limits 200 and 650: a window of 900 gives
    // 650, one of 600 gives 520, and one of 250 gives 200 rather than 170.
    setFixedSize(1100, std::max(200, std::min(windowHeight - 80, 650)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    auto* title = foundation::AppDialogHeader::titleText(QStringLiteral("邀请用户"));
    title->setFont(foundation::AppTheme::font(20, 500));
    layout->addWidget(new foundation::AppDialogHeader(title, nullptr, [this] { foundation::closeAppDialog(this); }));
    auto* body = foundation::ResourceBody::of<UserRecords<UserInvitee>>(
        model, [this](const UserRecords<UserInvitee>& records, QWidget* previous) { return buildPage(records, previous); });
    body->setObjectName(QStringLiteral("invitees-body"));
    layout->addWidget(body, 1);
}

QWidget* InviteesDialog::buildPage(const UserRecords<UserInvitee>& records, QWidget* previous)
{
    // The records are flattened to strings first, and each callback below captures its own copy,
    // so none refers to the records after this method returns.
    std::vector<QStringList> rows;
    for (const auto& invitee : records.data) {
        rows.push_back(cellValues(invitee));
    }
    foundation::ManagementTableParams table;
    table.headers = {QStringLiteral("昵称"), QStringLiteral("来源"), QStringLiteral("邀请时间")};
    // Given a column, returns the function that yields that column's text for a row.
    auto measured = [rows](int column) {
        return [rows, column](int row) -> std::optional<QString> { return rows[static_cast<std::size_t>(row)][column]; };
    };
    table.columns = {foundation::TableColumn::growing(160, std::numeric_limits<double>::infinity(), measured(0)),
                     foundation::TableColumn::growing(72, 260, measured(1)),
                     foundation::TableColumn::growing(72, 260, measured(2))};
    table.rowCount = static_cast<int>(rows.size());
    table.cellBuilder = [rows](int row, int column, QWidget* prev) {
        return textCell(prev, rows[static_cast<std::size_t>(row)][column]);
    };
    foundation::TablePaginationParams pager;
    pager.page = static_cast<int>(model_->page());
    pager.pageSize = model_->pageSize();
    // The 64-bit total is capped before narrowing: 3,000,000,000 becomes 2,147,483,647 instead of
    // a wrapped value.
    pager.total = static_cast<int>(std::min<std::int64_t>(records.total, std::numeric_limits<int>::max()));
    pager.busy = model_->loading();
    // The pager keeps its callbacks beyond this call, so they hold a pointer that turns null once
    // the model is deleted.
    QPointer<PlimoUserInviteesViewModel> model(model_);
    pager.onPageChanged = [model](int page) {
        if (model) {
            foundation::startDetached(model->goToPage(page), model.data());
        }
    };
    pager.onPageSizeChanged = [model](int size) {
        if (model) {
            foundation::startDetached(model->changePageSize(size), model.data());
        }
    };

    // Without a previous page the widgets are created; otherwise the same table and pager receive
    // the new parameters.
    QWidget* page = previous;
    if (page == nullptr) {
        page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* grid = new foundation::ManagementTable(table);
        grid->setObjectName(QStringLiteral("invitees-table"));
        column->addWidget(grid, 1);
        auto* pagination = new foundation::TablePagination(pager);
        pagination->setObjectName(QStringLiteral("invitees-pagination"));
        column->addWidget(pagination);
        return page;
    }
    // The lookup goes by type and object name, so the names must match those set at creation
    // above.
    page->findChild<foundation::ManagementTable*>(QStringLiteral("invitees-table"))->sync(table);
    page->findChild<foundation::TablePagination*>(QStringLiteral("invitees-pagination"))->setParams(pager);
    return page;
}

QCoro::Task<void> showPlimoUserInvitees(QWidget* context, std::unique_ptr<PlimoUserInviteesViewModel> model)
{
    PlimoUserInviteesViewModel* shown = model.get();
    // Without a window the assumed 730 gives the dialog its full 650.
    const int windowHeight = context != nullptr && context->window() != nullptr ? context->window()->height() : 730;
    std::exception_ptr failure;
    try {
        co_await foundation::showAppDialogAny(context, [shown, windowHeight]() -> QWidget* {
            auto* dialog = new InviteesDialog(shown, windowHeight);
            // Started with the dialog already built, so the load runs while the dialog is on show.
            foundation::startDetachedWithToast(shown->refresh(), dialog);
            return dialog;
        });
    } catch (...) {
        // Kept rather than passed on at once, so that the model is cleaned up on both paths.
        failure = std::current_exception();
    }
    model->dispose();
    // Ownership moves to the event loop: release() keeps the unique_ptr from deleting the model as
    // well, and deletion waits until control returns to the loop.
    model.release()->deleteLater();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace analytics
