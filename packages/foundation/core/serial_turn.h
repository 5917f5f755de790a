#pragma once

#include "foundation/core/async_latch.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>

namespace foundation {

// A first-come first-served turn: one holder at a time (or `holders`), the
// others wait in line. A freed turn passes straight to the next in line, which
// resumes queued on the context object (never inside the holder that just let
// go), and not at all once the context is gone. UI thread only.
class SerialTurn {
    struct State {
        QPointer<QObject> context;
        int free = 1;
        std::deque<std::coroutine_handle<>> waiting;
        ~State()
        {
            for (auto waiter : waiting) {
                detail::park(waiter);
            }
        }
    };

public:
    explicit SerialTurn(QObject* context, int holders = 1);

    // Holding the turn; letting go of it passes the turn on.
    class Hold {
    public:
        Hold() = default;
        explicit Hold(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Hold(Hold&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { release(); }
        void release();

    private:
        std::shared_ptr<State> state_;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> waiter) { state->waiting.push_back(waiter); }
        Hold await_resume() noexcept { return Hold(state); }
    };
    Awaiter acquire() const { return Awaiter{state_}; }

    // Whether every turn is taken.
    bool held() const noexcept { return state_->free == 0; }
    int freeTurns() const noexcept { return state_->free; }
    std::size_t waiting() const noexcept { return state_->waiting.size(); }

    // Runs operation in its turn; its failure reaches the caller, and the
    // turn passes on either way.
    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> operation)
    {
        Awaiter turn = acquire();
        const Hold hold = co_await turn;
        if constexpr (std::is_void_v<T>) {
            co_await operation();
        } else {
            co_return co_await operation();
        }
    }

private:
    std::shared_ptr<State> state_;
};

} // namespace foundation
