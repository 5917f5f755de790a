/*
 * Lays a snapshot of a widget over that widget and fades it from opaque to clear, then deletes
 * itself. start() must be called before the new look is installed, since it grabs what is on
 * screen at that moment. The animation drives the opacity that paintEvent() uses, and an event
 * filter on the root keeps the overlay fitted and on top.
 */
#include "app/theme/ui/theme_cross_fade.h"

#include <QEvent>
#include <QPainter>

namespace app {

ThemeCrossFade* ThemeCrossFade::running(const QWidget* root)
{
    return root != nullptr ? root->findChild<ThemeCrossFade*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ThemeCrossFade* ThemeCrossFade::start(QWidget* root)
{
    if (root == nullptr || !root->isVisible() || root->size().isEmpty()) {
        return nullptr;
    }
    ThemeCrossFade* previous = running(root);
    // The picture includes a fade still running, so the look never jumps.
    QPixmap picture = root->grab();
    // Removed after the grab, which still needs it, and before its successor exists, so running()
    // does not find the old fade.
    delete previous;
    return new ThemeCrossFade(root, std::move(picture));
}

ThemeCrossFade::ThemeCrossFade(QWidget* root, QPixmap picture) : QWidget(root), picture_(std::move(picture))
{
    setObjectName(QStringLiteral("theme-cross-fade"));
    // Clicks go through to the widgets underneath while the fade runs.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(root->rect());
    root->installEventFilter(this);
    animation_.setDuration(durationMs);
    animation_.setStartValue(1.0);
    animation_.setEndValue(0.0);
    animation_.setEasingCurve(QEasingCurve::Linear);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toReal();
        update();
    });
    connect(&animation_, &QVariantAnimation::finished, this, &QObject::deleteLater);
    raise();
    show();
    animation_.start();
}

void ThemeCrossFade::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(opacity_);
    // Drawn into the current rect, so the picture stretches to cover the root if it is resized
    // during the fade.
    painter.drawPixmap(rect(), picture_);
}

bool ThemeCrossFade::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            // A child added later would otherwise be stacked above the picture.
            raise();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app

#include "moc_theme_cross_fade.cpp"
