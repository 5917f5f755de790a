#pragma once

// Small pieces the marketing screens share.

#include "foundation/ui/feedback/detached_task_toast.h"
#include "foundation/ui/table/table_pagination.h"

#include <QLabel>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace marketing {

// Runs an action started by a click for as long as its owner lives; its
// failure goes to the error toast of a widget owner, else to the log.
inline void run(QObject* owner, QCoro::Task<void> task)
{
    if (auto* widget = qobject_cast<QWidget*>(owner)) {
        foundation::startDetachedWithToast(std::move(task), widget);
    } else {
        foundation::startDetached(std::move(task), owner);
    }
}

// A selectable text cell, reusing the label a table built last time.
inline QLabel* textCell(QWidget* previous, const QString& text)
{
    auto* label = qobject_cast<QLabel*>(previous);
    if (label == nullptr) {
        label = new QLabel;
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    label->setText(text);
    return label;
}

// The pager of a paged model's page: moves and size changes go to the model.
template <typename Model>
foundation::TablePaginationParams pagerFor(QObject* owner, Model* model, std::int64_t page, std::int64_t pageSize,
                                           std::int64_t total)
{
    foundation::TablePaginationParams pager;
    pager.page = static_cast<int>(page);
    pager.pageSize = static_cast<int>(pageSize);
    pager.total = static_cast<int>(total);
    pager.busy = model->loading() || model->mutating();
    QPointer<Model> guarded(model);
    pager.onPageChanged = [owner, guarded](int n) {
        if (guarded) {
            run(owner, guarded->goToPage(n));
        }
    };
    pager.onPageSizeChanged = [owner, guarded](int n) {
        if (guarded) {
            run(owner, guarded->changePageSize(n));
        }
    };
    return pager;
}

} // namespace marketing
