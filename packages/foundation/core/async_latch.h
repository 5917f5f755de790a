#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace foundation {

namespace detail {

// Resumes a suspended coroutine from the event loop of context's thread, so
// it never runs inside the call that woke it; when context is gone by then,
// nothing runs.
void resumeQueued(QObject* context, std::coroutine_handle<> waiter);

// Throws std::invalid_argument for a null context.
QObject* requireContext(QObject* context);

// Keeps a waiter that will never resume (its owner went away) for the rest of
// the process instead of dropping it: its frame stays valid, nothing runs in
// it, and leak checkers see it as kept rather than lost.
void park(std::coroutine_handle<> waiter);

template <typename T>
struct LatchValue {
    std::optional<T> value;
    T get() const { return *value; }
};
template <>
struct LatchValue<void> {
    void get() const {}
};

} // namespace detail

// Opens once, with a value or a failure; any number of coroutines await it.
// Waiters resume queued on the context object, in the order they started
// waiting, and not at all once the context is gone. Copies share one state,
// so the latch object itself may go while its waiters still wait. UI thread only.
template <typename T = void>
class AsyncLatch {
    struct State {
        QPointer<QObject> context;
        bool open = false;
        detail::LatchValue<T> result;
        std::exception_ptr failure;
        std::vector<std::coroutine_handle<>> waiters;
        ~State()
        {
            for (auto waiter : waiters) {
                detail::park(waiter);
            }
        }
    };

public:
    explicit AsyncLatch(QObject* context) : state_(std::make_shared<State>())
    {
        state_->context = detail::requireContext(context);
    }

    bool isOpen() const noexcept { return state_->open; }
    // Whether both are copies of one latch.
    bool sameAs(const AsyncLatch& other) const noexcept { return state_ == other.state_; }

    template <typename... Value>
    void open(Value&&... value)
    {
        if (state_->open) {
            return;
        }
        if constexpr (!std::is_void_v<T>) {
            state_->result.value.emplace(std::forward<Value>(value)...);
        }
        settle();
    }

    // Every waiter, and every later one, gets the failure thrown at its co_await.
    void fail(std::exception_ptr failure)
    {
        if (state_->open) {
            return;
        }
        state_->failure = std::move(failure);
        settle();
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->open; }
        void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
        T await_resume() const
        {
            if (state->failure) {
                std::rethrow_exception(state->failure);
            }
            return state->result.get();
        }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    void settle()
    {
        state_->open = true;
        for (auto waiter : std::exchange(state_->waiters, {})) {
            detail::resumeQueued(state_->context, waiter);
        }
    }

    std::shared_ptr<State> state_;
};

} // namespace foundation
