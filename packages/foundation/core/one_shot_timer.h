#pragma once

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace foundation {

// Runs a call once after a delay unless cancelled first. Behaviour that
// waits seconds takes one of these, so tests can run its schedule at once.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    // Replaces any call still waiting.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
    virtual bool active() const = 0;
};

class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer();
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override;
    void cancel() override;
    bool active() const override;

private:
    QTimer timer_;
    std::function<void()> fire_;
};

// Milliseconds on a monotonic clock; only differences mean anything.
using MonotonicClock = std::function<std::chrono::milliseconds()>;
MonotonicClock steadyClock();

} // namespace foundation
