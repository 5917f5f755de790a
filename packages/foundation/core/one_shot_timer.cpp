/*
 * Wraps a single-shot QTimer around one stored call, which is moved out before it runs.
 */
#include "foundation/core/one_shot_timer.h"

#include <utility>

namespace foundation {

QtOneShotTimer::QtOneShotTimer()
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // The call may start the timer anew, so take it out first.
        auto fire = std::exchange(fire_, {});
        if (fire) {
            fire();
        }
    });
}

void QtOneShotTimer::start(std::chrono::milliseconds delay, std::function<void()> fire)
{
    // Starting a running QTimer restarts its countdown, so the earlier call and its delay are both
    // replaced.
    fire_ = std::move(fire);
    timer_.start(delay);
}

void QtOneShotTimer::cancel()
{
    timer_.stop();
    // Also releases whatever the waiting call captured.
    fire_ = {};
}

bool QtOneShotTimer::active() const { return timer_.isActive(); }

MonotonicClock steadyClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}

} // namespace foundation
