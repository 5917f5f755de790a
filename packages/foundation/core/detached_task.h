#pragma once

#include "foundation/core/async_latch.h"
#include "foundation/core/validation.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace foundation {

// Takes the user's text of a failure that no caller awaits.
using FailureReport = std::function<void(const QString& message)>;

// Where such a failure goes when nobody is left to show it.
void logDetachedFailure(const QString& message);

namespace detail {

template <typename T>
QCoro::Task<void> runDetached(QCoro::Task<T> task, QPointer<QObject> context, FailureReport report)
{
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            static_cast<void>(co_await std::move(task));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    const QString message = failureMessage(failure);
    if (context && report) {
        try {
            report(message);
            co_return;
        } catch (...) {
            // Nobody awaits this coroutine: a failing report goes to the log as well.
        }
    }
    logDetachedFailure(message);
}

} // namespace detail

// Lets a started task run to its end with nobody awaiting it. Its failure goes
// to report while context lives, and to the log once context is gone or when
// there is no report: never to nothing.
template <typename T>
void startDetached(QCoro::Task<T>&& task, QObject* context, FailureReport report = {})
{
    QCoro::Task<void> running = detail::runDetached(std::move(task), detail::requireContext(context), std::move(report));
    static_cast<void>(running);
}

} // namespace foundation
