#include "foundation/core/async_latch.h"

#include <stdexcept>

namespace foundation::detail {

void resumeQueued(QObject* context, std::coroutine_handle<> waiter)
{
    if (context == nullptr) {
        return;
    }
    // A posted call dies with its context, so a waiter whose owner went away stays suspended.
    QMetaObject::invokeMethod(context, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

QObject* requireContext(QObject* context)
{
    if (context == nullptr) {
        throw std::invalid_argument("an awaitable resumes on a context object");
    }
    return context;
}

} // namespace foundation::detail
