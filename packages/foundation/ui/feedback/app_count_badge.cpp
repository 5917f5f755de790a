#include "foundation/ui/feedback/app_count_badge.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/table/table_value.h"
#include "foundation/ui/theme/app_theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace foundation {

CountBadgePill::CountBadgePill(QWidget* parent) : QWidget(parent)
{
    // Clicks go to whatever lies under the pill.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountBadgePill::setCount(int count)
{
    count_ = count;
    setAccessibleName(QString::number(count) + QStringLiteral(" 条待处理"));
    updateGeometry();
    resize(sizeHint());
    update();
}

void CountBadgePill::setBadgeHeight(qreal height)
{
    height_ = height;
    updateGeometry();
    resize(sizeHint());
    update();
}

QFont CountBadgePill::badgeFont() const
{
    QFont font = AppTheme::font(std::max(1, static_cast<int>(std::lround(height_ * 10 / 14))), 600);
    return font;
}

QSize CountBadgePill::sizeHint() const
{
    const qreal padding = height_ * 4 / 14;
    // Remembered: a page of rows lays its badges out again on every sync.
    const qreal textWidth = cachedTextAdvance(badgeFont(), text());
    const qreal width = std::max(height_, textWidth + 2 * padding);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height_)));
}

void CountBadgePill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(AppCountBadge::fill));
    const qreal radius = height_ / 7;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setPen(Qt::white);
    painter.setFont(badgeFont());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

AppCountBadge::AppCountBadge(QWidget* parent) : QWidget(parent), pill_(new CountBadgePill(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sync();
}

AppCountBadge::~AppCountBadge()
{
    // Over a button the pill lives in our parent; it goes with us.
    if (pill_ && pill_->parentWidget() != this) {
        delete pill_.data();
    }
}

void AppCountBadge::setCount(int count)
{
    pill_->setCount(count);
    sync();
}

void AppCountBadge::setButton(AppButton* button)
{
    if (button_ == button) {
        return;
    }
    if (button_) {
        button_->deleteLater();
        button_->hide();
    }
    button_ = button;
    if (button_) {
        button_->setParent(this);
        button_->move(0, 0);
        button_->show();
    }
    sync();
}

void AppCountBadge::setBadgeHeight(qreal height)
{
    pill_->setBadgeHeight(height);
    sync();
}

void AppCountBadge::setOffset(QPointF offset)
{
    offset_ = offset;
    place();
}

void AppCountBadge::setKey(const QString& key) { pill_->setObjectName(key); }

QSize AppCountBadge::sizeHint() const
{
    if (button_) {
        return button_->sizeHint().expandedTo(button_->minimumSize()).boundedTo(button_->maximumSize());
    }
    return pill_ && pill_->count() >= 1 ? pill_->sizeHint() : QSize(0, 0);
}

QSize AppCountBadge::minimumSizeHint() const
{
    return button_ ? button_->minimumSizeHint() : sizeHint();
}

void AppCountBadge::sync()
{
    if (!pill_) {
        return;
    }
    // Alone the pill is our own content; over a button it floats in our
    // parent, above the button, so the button's bounds do not cut it off.
    QWidget* host = button_ && parentWidget() ? parentWidget() : this;
    // Alone the badge is all pill, and the pill never takes the pointer.
    setAttribute(Qt::WA_TransparentForMouseEvents, !button_);
    if (pill_->parentWidget() != host) {
        pill_->setParent(host);
    }
    if (button_) {
        // The stack is as large as the button and takes its layout behaviour.
        setMinimumSize(button_->minimumSize());
        setMaximumSize(button_->maximumSize());
        setSizePolicy(button_->sizePolicy());
        button_->setGeometry(rect());
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFixedSize(sizeHint());
    }
    updateGeometry();
    place();
}

void AppCountBadge::place()
{
    if (!pill_) {
        return;
    }
    if (button_) {
        // The pill's top-right corner at offset from the button's top-right corner.
        const QPoint origin = pill_->parentWidget() == this ? QPoint(0, 0) : pos();
        const int right = static_cast<int>(std::lround(width() - offset_.x()));
        const int top = static_cast<int>(std::lround(offset_.y()));
        pill_->move(origin + QPoint(right - pill_->width(), top));
    } else {
        pill_->move(0, 0);
    }
    const bool shown = pill_->count() >= 1;
    pill_->setVisible(shown && (pill_->parentWidget() == this || !isHidden()));
    pill_->raise();
}

void AppCountBadge::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (button_) {
        button_->resize(size());
    }
    place();
}

bool AppCountBadge::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
        sync();
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
        if (pill_) {
            place();
        }
        break;
    case QEvent::LayoutRequest:
        // The button's size or its limits changed.
        if (button_) {
            sync();
        }
        break;
    default:
        break;
    }
    return handled;
}

} // namespace foundation

#include "moc_app_count_badge.cpp"
