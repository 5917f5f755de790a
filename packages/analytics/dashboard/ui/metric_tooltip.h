#pragma once

// The hover bubble that explains a figure. It wraps a child; while the
// pointer is over the child a bubble lives in the child's window (the
// overlay), never takes the pointer, and sits beside the child, or below or
// above it when neither side has room. Shared by every strip of key figures.

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <limits>
#include <optional>

namespace analytics {

// Where the bubble goes, as a pure function of the overlay, the anchor and
// the pointer. Unlimited widths are infinity.
struct TooltipPosition {
    static constexpr double kUnlimited = std::numeric_limits<double>::infinity();
    static constexpr double kEdge = 12;       // kept clear of the overlay's edges
    static constexpr double kSideBySide = 220;  // from this width on, title and text stand side by side

    QRectF anchor;                  // the child, in overlay coordinates
    std::optional<double> pointer;  // the pointer's height; none when anchored
    double sideWidth = kUnlimited;

    // Following the pointer: unlimited. Anchored: the wider free side less 8
    // and 12, or unlimited when that leaves less than 96.
    static double sideWidthFor(bool anchored, const QRectF& anchor, double overlayWidth);

    // The largest bubble: the overlay less 12 on each side, no wider than sideWidth.
    QSizeF maximumSize(const QSizeF& overlay) const;
    QPointF position(const QSizeF& overlay, const QSizeF& bubble) const;
    bool shouldRelayout(const TooltipPosition& old) const;

    friend bool operator==(const TooltipPosition&, const TooltipPosition&) = default;
};

class MetricTooltipBubble;

class MetricTooltip : public QWidget {
    Q_OBJECT
public:
    MetricTooltip(bool anchored, QString title, QString text, QWidget* child, QWidget* parent = nullptr);
    ~MetricTooltip() override;

    void setTexts(const QString& title, const QString& text);
    bool anchored() const noexcept { return anchored_; }
    const QString& title() const noexcept { return title_; }
    const QString& text() const noexcept { return text_; }
    QWidget* child() const noexcept { return child_; }
    // The bubble while the pointer is over the child, else null.
    MetricTooltipBubble* bubble() const { return bubble_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void show(const QPointF& global);
    void move(const QPointF& global);
    void hideBubble();
    void layoutBubble();
    void watch(QWidget* widget);

    bool anchored_;
    QString title_;
    QString text_;
    QWidget* child_;
    QPointer<MetricTooltipBubble> bubble_;
    double pointerY_ = 0;  // in overlay coordinates
};

// The bubble itself: title and a tinted box with the wrapping text.
class MetricTooltipBubble : public QWidget {
    Q_OBJECT
public:
    MetricTooltipBubble(QString title, QString text, QWidget* overlay);

    // Sizes the bubble for the largest size it may take and the layout that
    // sideWidth asks for.
    void fit(const QSizeF& maximum, double sideWidth);
    bool sideBySide() const noexcept { return sideBySide_; }
    const QString& title() const noexcept { return title_; }
    const QString& text() const noexcept { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString text_;
    bool sideBySide_ = true;
    QRectF titleRect_;
    QRectF boxRect_;
    QRectF textRect_;
};

} // namespace analytics
