#pragma once

#include <QObject>

namespace foundation {

// The change notifier of every view model. It goes quiet once disposed, so
// asynchronous work that ends after its screen closed notifies nobody, and it
// coalesces notifications: however many fields one step sets, listeners get
// one changed() per event-loop turn.
class DisposeGuard : public QObject {
    Q_OBJECT
public:
    explicit DisposeGuard(QObject* parent = nullptr);
    ~DisposeGuard() override;

    bool disposed() const noexcept { return disposed_; }

    // Schedules changed() for the end of the current event-loop turn; does
    // nothing once disposed.
    void notifyListeners();

    // Final: nothing is notified afterwards, not even a notification that was
    // already scheduled, and the listeners are let go. Calling it twice is harmless.
    virtual void dispose();

signals:
    void changed();

private:
    void deliverChange();

    bool disposed_ = false;
    bool changePending_ = false;
};

} // namespace foundation
