#pragma once

// One-shot timers on a virtual clock: advance() fires every timer that falls
// due, in time order, as the event loop would, so schedules of seconds or
// minutes run at once in tests.

#include "foundation/core/one_shot_timer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace testsupport {

class VirtualTimers {
public:
    class Timer final : public foundation::OneShotTimer {
    public:
        explicit Timer(VirtualTimers& owner) : owner_(owner) {}
        ~Timer() override { std::erase(owner_.timers_, this); }
        void start(std::chrono::milliseconds delay, std::function<void()> fire) override
        {
            due_ = owner_.now_ + delay;
            order_ = ++owner_.starts_;
            fire_ = std::move(fire);
        }
        void cancel() override { fire_ = nullptr; }
        bool active() const override { return bool(fire_); }

    private:
        friend class VirtualTimers;
        VirtualTimers& owner_;
        std::chrono::milliseconds due_{0};
        std::uint64_t order_ = 0;
        std::function<void()> fire_;
    };

    std::unique_ptr<foundation::OneShotTimer> make()
    {
        auto timer = std::make_unique<Timer>(*this);
        timers_.push_back(timer.get());
        return timer;
    }

    std::chrono::milliseconds now() const { return now_; }

    // Moves the clock forward, firing due timers one by one (a fired timer may start again).
    void advance(std::chrono::milliseconds span)
    {
        const auto end = now_ + span;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : timers_) {
                if (t->fire_ && t->due_ <= end &&
                    (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->order_ < next->order_))) {
                    next = t;
                }
            }
            if (!next) {
                break;
            }
            now_ = std::max(now_, next->due_);
            auto fire = std::exchange(next->fire_, nullptr);
            fire();
        }
        now_ = end;
    }

private:
    std::vector<Timer*> timers_;
    std::chrono::milliseconds now_{0};
    std::uint64_t starts_ = 0;
};

} // namespace testsupport
