#pragma once

// One-shot timers on a virtual clock: advance() fires every timer that falls
// due, in time order, as the event loop would, so schedules of seconds or
// minutes run at once in tests. A test may also fire one timer by hand and
// read back every delay a timer was started with.

#include "foundation/core/one_shot_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace testsupport {

class VirtualTimers {
    struct Clock;

public:
    class Timer final : public foundation::OneShotTimer {
    public:
        explicit Timer(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}
        ~Timer() override
        {
            std::erase(clock_->timers, this);
            if (clock_->newest == this) {
                clock_->newest = nullptr;
            }
        }
        void start(std::chrono::milliseconds delay, std::function<void()> fire) override
        {
            delays_.push_back(delay);
            clock_->delays.push_back(delay);
            due_ = clock_->now + delay;
            order_ = ++clock_->starts;
            fire_ = std::move(fire);
        }
        void cancel() override
        {
            ++clock_->cancels;
            fire_ = nullptr;
        }
        bool active() const override { return bool(fire_); }

        // Every delay it was started with, in order.
        const std::vector<std::chrono::milliseconds>& delays() const { return delays_; }
        // The delay of the running shot; none while it is not running.
        std::optional<std::chrono::milliseconds> pendingDelay() const
        {
            return active() ? std::optional(delays_.back()) : std::nullopt;
        }
        // Fires it now, out of the clock's order, as if its time had come.
        void fire()
        {
            if (!fireIfRunning()) {
                ADD_FAILURE() << "the timer is not running";
            }
        }
        // The same for a timer that may not be running; true when it fired.
        bool fireIfRunning()
        {
            if (!fire_) {
                return false;
            }
            clock_->now = std::max(clock_->now, due_);
            std::exchange(fire_, nullptr)();
            return true;
        }

    private:
        friend class VirtualTimers;
        std::shared_ptr<Clock> clock_;
        std::vector<std::chrono::milliseconds> delays_;
        std::chrono::milliseconds due_{0};
        std::uint64_t order_ = 0;
        std::function<void()> fire_;
    };

    std::unique_ptr<Timer> make()
    {
        auto timer = std::make_unique<Timer>(clock_);
        clock_->timers.push_back(timer.get());
        clock_->newest = timer.get();
        ++clock_->made;
        return timer;
    }

    std::chrono::milliseconds now() const { return clock_->now; }
    // How many timers were made, and the last one made while it lives.
    int made() const { return clock_->made; }
    Timer* last() const { return clock_->newest; }
    // How many times any of them was cancelled.
    int cancels() const { return clock_->cancels; }
    // Every delay any of them was started with, in order, and the last one (zero before any).
    const std::vector<std::chrono::milliseconds>& delays() const { return clock_->delays; }
    std::chrono::milliseconds lastDelay() const
    {
        return clock_->delays.empty() ? std::chrono::milliseconds(0) : clock_->delays.back();
    }

    // Moves the clock forward, firing due timers one by one (a fired timer may start again).
    void advance(std::chrono::milliseconds span)
    {
        const auto end = clock_->now + span;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : clock_->timers) {
                if (t->fire_ && t->due_ <= end &&
                    (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->order_ < next->order_))) {
                    next = t;
                }
            }
            if (!next) {
                break;
            }
            clock_->now = std::max(clock_->now, next->due_);
            auto fire = std::exchange(next->fire_, nullptr);
            fire();
        }
        clock_->now = end;
    }

private:
    struct Clock {
        std::vector<Timer*> timers;  // alive, in the order they were made
        Timer* newest = nullptr;
        std::chrono::milliseconds now{0};
        std::uint64_t starts = 0;
        int made = 0;
        int cancels = 0;
        std::vector<std::chrono::milliseconds> delays;
    };

    std::shared_ptr<Clock> clock_ = std::make_shared<Clock>();
};

} // namespace testsupport
