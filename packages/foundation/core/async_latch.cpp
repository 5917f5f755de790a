#include "foundation/core/async_latch.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace foundation::detail {

namespace {

// Resumes its waiter once, or parks it when the posted call dies unrun with its context.
class QueuedResume {
public:
    explicit QueuedResume(std::coroutine_handle<> waiter) : waiter_(waiter) {}
    QueuedResume(const QueuedResume&) = delete;
    QueuedResume& operator=(const QueuedResume&) = delete;
    ~QueuedResume()
    {
        if (waiter_) {
            park(waiter_);
        }
    }
    void resume() { std::exchange(waiter_, nullptr).resume(); }

private:
    std::coroutine_handle<> waiter_;
};

} // namespace

void park(std::coroutine_handle<> waiter)
{
    static std::mutex mutex;
    static auto* parked = new std::vector<std::coroutine_handle<>>();  // never freed on purpose
    std::lock_guard lock(mutex);
    parked->push_back(waiter);
}

void resumeQueued(QObject* context, std::coroutine_handle<> waiter)
{
    if (context == nullptr) {
        park(waiter);
        return;
    }
    // A posted call dies with its context, so a waiter whose owner went away stays suspended.
    auto resume = std::make_shared<QueuedResume>(waiter);
    QMetaObject::invokeMethod(context, [resume] { resume->resume(); }, Qt::QueuedConnection);
}

QObject* requireContext(QObject* context)
{
    if (context == nullptr) {
        throw std::invalid_argument("an awaitable resumes on a context object");
    }
    return context;
}

} // namespace foundation::detail
