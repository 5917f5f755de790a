#pragma once

#include "foundation/core/detached_task.h"

#include <QPointer>
#include <QWidget>

namespace foundation {

// Shows a failure in the error toast above context, or logs it where no
// window with a toast host is up.
void showFailure(QWidget* context, const QString& message);

// startDetached for a widget: the task's failure goes to the error toast above it.
template <typename T>
void startDetachedWithToast(QCoro::Task<T>&& task, QWidget* context)
{
    QPointer<QWidget> widget(context);
    startDetached(std::move(task), context, [widget](const QString& message) { showFailure(widget, message); });
}

} // namespace foundation
