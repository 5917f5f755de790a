#pragma once

// The red pill with a number that marks pending work. Alone it is a small
// widget that its caller places; over a button it is a stack of the button
// and the pill, the pill's top-right corner at `offset` from the button's.
// The pill never takes the pointer, and it is not clipped by the button: it
// floats over the stack's parent so it may stick out of the button.
//
//   auto* badge = new AppCountBadge(parent);
//   badge->setButton(withdrawButton);   // taken over
//   badge->setBadgeHeight(16);
//   badge->setKey("withdraw-badge-" + id);
//   badge->setCount(pending);           // below 1: no pill

#include "foundation/ui/button/app_button.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace foundation {

// The pill itself; it paints its count and reports "N 条待处理".
class CountBadgePill : public QWidget {
    Q_OBJECT
public:
    explicit CountBadgePill(QWidget* parent = nullptr);
    void setCount(int count);
    void setBadgeHeight(qreal height);
    int count() const { return count_; }
    QString text() const { return QString::number(count_); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont badgeFont() const;
    int count_ = 0;
    qreal height_ = 14;
};

class AppCountBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb fill = 0xFFFF6161;

    explicit AppCountBadge(QWidget* parent = nullptr);
    ~AppCountBadge() override;

    void setCount(int count);
    // The button the badge sits on, taken over; null: the badge alone.
    void setButton(AppButton* button);
    void setBadgeHeight(qreal height);
    // Right edge offset.x() from the button's right edge, top offset.y() below its top.
    void setOffset(QPointF offset);
    // The pill's objectName.
    void setKey(const QString& key);

    int count() const { return pill_ ? pill_->count() : 0; }
    AppButton* button() const { return button_; }
    // The pill, shown only for a count of 1 or more.
    CountBadgePill* pill() const { return pill_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void place();

    QPointer<CountBadgePill> pill_;
    QPointer<AppButton> button_;
    QPointF offset_{0, 2};
};

} // namespace foundation
