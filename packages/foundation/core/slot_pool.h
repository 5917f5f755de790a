#pragma once

#include <QTimer>

#include <coroutine>
#include <deque>
#include <memory>
#include <stdexcept>
#include <utility>

namespace foundation {

// At most `size` holders at a time; the others wait in the order they asked.
// A freed slot passes straight to the first waiter, resumed on the next
// event-loop turn so that a release never runs foreign code inline. UI thread only.
class SlotPool {
    struct Core {
        int free = 0;
        std::deque<std::coroutine_handle<>> waiters;

        void release()
        {
            if (waiters.empty()) {
                ++free;
                return;
            }
            const auto next = waiters.front();
            waiters.pop_front();
            QTimer::singleShot(0, [next] { next.resume(); });
        }
    };

public:
    explicit SlotPool(int size) : core_(std::make_shared<Core>())
    {
        if (size < 1) {
            throw std::invalid_argument("SlotPool needs at least one slot");
        }
        core_->free = size;
    }

    // Held while the work runs; the slot frees when it goes.
    class Slot {
    public:
        Slot() = default;
        explicit Slot(std::shared_ptr<Core> core) : core_(std::move(core)) {}
        Slot(Slot&& other) noexcept : core_(std::exchange(other.core_, nullptr)) {}
        Slot& operator=(Slot&& other) noexcept
        {
            if (this != &other) {
                reset();
                core_ = std::exchange(other.core_, nullptr);
            }
            return *this;
        }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { reset(); }

        void reset()
        {
            if (auto core = std::exchange(core_, nullptr)) {
                core->release();
            }
        }

    private:
        std::shared_ptr<Core> core_;
    };

    struct Awaiter {
        std::shared_ptr<Core> core;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> waiter)
        {
            if (core->free > 0) {
                --core->free;
                return false;  // go on at once
            }
            core->waiters.push_back(waiter);
            return true;
        }
        Slot await_resume() { return Slot(core); }
    };

    // co_await pool.acquire() gives a Slot.
    Awaiter acquire() { return Awaiter{core_}; }

    int freeSlots() const { return core_->free; }
    std::size_t waiting() const { return core_->waiters.size(); }

private:
    std::shared_ptr<Core> core_;
};

} // namespace foundation
