#include "app/desktop/ui/first_frame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace app {

namespace {

class FirstPaint final : public QObject {
public:
    FirstPaint(QWidget* widget, std::function<void()> work) : QObject(widget), work_(std::move(work))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            watched->removeEventFilter(this);
            // After the paint has reached the screen, not inside it.
            QTimer::singleShot(0, this, [this] { finish(); });
        }
        return false;
    }

    void finish()
    {
        auto work = std::exchange(work_, nullptr);
        deleteLater();
        if (work) {
            work();
        }
    }

private:
    std::function<void()> work_;
    bool done_ = false;
};

} // namespace

void runAfterFirstFrame(QWidget* widget, std::function<void()> work)
{
    auto* waiter = new FirstPaint(widget, std::move(work));
    QPointer<QWidget> guarded(widget);
    QTimer::singleShot(0, waiter, [waiter, guarded] {
        // Not shown yet: nothing will paint soon, so nothing waits for it.
        if (guarded == nullptr || !guarded->isVisible()) {
            waiter->finish();
        }
    });
}

} // namespace app
