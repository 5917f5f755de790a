/*
 * Runs the drawer as a bare overlay card whose position comes from one placement function reading
 * a shared progress value. The overlay calls that function to lay the card out, and an animation
 * moves the value from 0 to 1 while placing the card through the same function, so a layout during
 * the slide agrees with it. With no slide time, progress starts at 1 and no animation is made.
 */
#include "foundation/ui/dialog/side_drawer.h"

#include <QEasingCurve>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <memory>

namespace foundation {

QCoro::Task<std::any> showSideDrawer(QWidget* context, AppDialogBuilder builder, SideDrawerOptions options)
{
    // How far the drawer is in: 0 outside the window, 1 in place.
    auto progress = std::make_shared<qreal>(options.slideMilliseconds > 0 ? 0.0 : 1.0);
    const int width = options.width;
    const auto place = [progress, width](const QRect& area, QWidget*) {
        // QRect::right() is the last pixel inside the area, hence the + 1. At width 420 and
        // progress 0.5, 210 px show and the rest lies past the right edge.
        const int shown = qRound(width * *progress);
        return QRect(area.right() + 1 - shown, area.top(), width, area.height());
    };
    const int duration = options.slideMilliseconds;
    AppDialogBuilder slidingBuilder = [builder = std::move(builder), progress, place, duration]() -> QWidget* {
        QWidget* content = builder ? builder() : nullptr;
        if (content == nullptr || duration <= 0) {
            return content;
        }
        QPointer<QWidget> guarded(content);
        // The builder has not yet returned the content, so its layer is looked up one event loop
        // turn later.
        QTimer::singleShot(0, content, [guarded, progress, place, duration] {
            OverlayLayer* layer = guarded ? OverlayLayer::containing(guarded) : nullptr;
            if (layer == nullptr) {
                return;
            }
            auto* slide = new QVariantAnimation(layer);
            slide->setDuration(duration);
            slide->setEasingCurve(QEasingCurve::OutCubic);
            slide->setStartValue(0.0);
            slide->setEndValue(1.0);
            QObject::connect(slide, &QVariantAnimation::valueChanged, layer, [layer, progress, place](const QVariant& v) {
                *progress = v.toReal();
                layer->card()->setGeometry(place(layer->rect(), layer->card()));
            });
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        });
        return content;
    };
    co_return co_await showAppOverlayAny(context, std::move(slidingBuilder),
                                         OverlayOptions{.barrierColor = options.barrierColor,
                                                        .barrierDismissible = options.barrierDismissible,
                                                        .bareCard = true,
                                                        .place = place});
}

} // namespace foundation
