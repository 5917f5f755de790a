/*
 * Lays a barrier, a highlight frame and a status bubble over a child widget, so that a double
 * click picks a control in the child instead of operating it. The barrier hands the click to
 * pick(), which finds the deepest widget there, looks up its source, frames it and copies the
 * source text. followSelection() then keeps the frame on the widget as it moves, until it
 * disappears. Timers and pending copies carry the generation they started with, and any that no
 * longer match generation_ drop out without touching the display.
 */
#include "foundation/ui/developer/source_element_picker.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace foundation {

namespace {
// The overlay's own look is fixed: it belongs to the developer, not the theme.
constexpr QRgb kHighlightFill = 0x3360C9FF;
constexpr QRgb kHighlightBorder = 0xFF007DBB;
constexpr int kFollowIntervalMs = 16;  // about one frame

QCoro::Task<bool> writeSystemClipboard(QString text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        co_return false;
    }
    clipboard->setText(text);
    // Success is judged by reading the clipboard back, because setText() itself reports nothing.
    co_return clipboard->text() == text;
}
} // namespace

// Catches every pointer event over the workspace except over the pass-through
// control, which a hole in its mask leaves reachable.
class SourceElementPicker::Barrier : public QWidget {
public:
    explicit Barrier(SourceElementPicker* picker) : QWidget(picker), picker_(picker)
    {
        setObjectName(QStringLiteral("source-picker-barrier"));
        setCursor(Qt::CrossCursor);
        setMouseTracking(true);
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        event->accept();
        // The click arrives in the barrier's coordinates while pick() expects the picker's. The
        // returned task is not awaited: it runs at once up to its first suspension and finishes on
        // its own.
        picker_->pick(mapTo(picker_, event->position().toPoint()));
    }

private:
    SourceElementPicker* picker_;
};

class SourceElementPicker::Highlight : public QWidget {
public:
    explicit Highlight(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("source-picker-highlight"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(kHighlightFill));
        QPen pen(QColor::fromRgba(kHighlightBorder), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole stroke
        // inside the widget instead of clipping its outer half.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

SourceElementPicker::SourceElementPicker(QWidget* child, SourceLookup lookup, QWidget* parent)
    : QWidget(parent),
      child_(child),
      lookup_(std::move(lookup)),
      clipboard_(writeSystemClipboard),
      barrier_(new Barrier(this)),
      highlightBox_(new Highlight(this)),
      bubble_(new QLabel(this))
{
    // Reparenting puts the child above the overlays already created as its siblings, so
    // setPickerEnabled() has to raise them before they can work.
    child_->setParent(this);
    bubble_->setObjectName(QStringLiteral("source-picker-status"));
    bubble_->setAttribute(Qt::WA_TransparentForMouseEvents);
    bubble_->setStyleSheet(QStringLiteral("QLabel { background: #222222; color: white; border-radius: 8px;"
                                          " padding: 8px 12px; font-size: 13px; }"));
    bubble_->setText(message_);
    barrier_->hide();
    highlightBox_->hide();
    bubble_->hide();
}

void SourceElementPicker::setPassThrough(QWidget* control)
{
    // passThrough_ is a QPointer, so a control destroyed in the meantime reads as null here and is
    // not touched.
    if (passThrough_ != nullptr) {
        passThrough_->removeEventFilter(this);
    }
    passThrough_ = control;
    if (control != nullptr) {
        control->installEventFilter(this);
    }
    updateBarrierMask();
}

void SourceElementPicker::setClipboardWriter(ClipboardWriter writer)
{
    clipboard_ = std::move(writer);
}

void SourceElementPicker::setPickerEnabled(bool enabled)
{
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    // Runs on both switching on and switching off, so no earlier pick can write into the new
    // state.
    reset();
    barrier_->setVisible(enabled);
    bubble_->setVisible(enabled);
    if (enabled) {
        layoutOverlays();
        // The order of these calls sets the stacking: the barrier over the child, the frame over
        // the barrier, the text on top.
        barrier_->raise();
        highlightBox_->raise();
        bubble_->raise();
    }
}

void SourceElementPicker::reset()
{
    ++generation_;
    lastPosition_.reset();
    setHighlight(std::nullopt);
    setMessage(kHint);
}

void SourceElementPicker::setMessage(const QString& message)
{
    if (message == message_) {
        return;
    }
    message_ = message;
    bubble_->setText(message);
    layoutOverlays();
    emit statusChanged(message);
}

void SourceElementPicker::setHighlight(std::optional<QRect> rect)
{
    highlight_ = rect;
    if (rect.has_value() && enabled_) {
        highlightBox_->setGeometry(*rect);
        highlightBox_->show();
        highlightBox_->raise();
        // Raising the frame has just put it above the bubble, so the bubble goes back on top.
        bubble_->raise();
    } else {
        highlightBox_->hide();
    }
}

std::optional<QRect> SourceElementPicker::boundsOf(const QWidget* target) const
{
    // A null target comes from a tracked widget that was destroyed. The ancestor test also
    // protects mapTo() below, which needs the picker to be an ancestor of the target.
    if (target == nullptr || !target->isVisibleTo(child_) || (target != child_ && !child_->isAncestorOf(target))) {
        return std::nullopt;
    }
    return QRect(target->mapTo(this, QPoint(0, 0)), target->size());
}

std::optional<QString> SourceElementPicker::sourceAt(const QWidget* root, const QWidget* target) const
{
    // The walk stops before root, so a target equal to root yields no source. A pick on the
    // child's empty area therefore shows kNoSource.
    for (const QWidget* w = target; w != nullptr && w != root; w = w->parentWidget()) {
        if (auto source = lookup_(w)) {
            return source;
        }
    }
    return std::nullopt;
}

QCoro::Task<void> SourceElementPicker::pick(QPoint position)
{
    lastPosition_ = position;
    const QPoint inChild = child_->mapFrom(this, position);
    QWidget* target = child_->rect().contains(inChild) ? child_->childAt(inChild) : nullptr;
    // childAt() answers null over the child's bare background, in which case the child itself is
    // the target. Outside the child's rectangle the target stays null.
    if (target == nullptr && child_->rect().contains(inChild)) {
        target = child_;
    }
    // Taking a new number ends the follow loop of the previous pick and makes its unfinished copy
    // stale.
    const unsigned generation = ++generation_;
    const std::optional<QString> source = target != nullptr ? sourceAt(child_, target) : std::nullopt;
    setHighlight(target != nullptr ? boundsOf(target) : std::nullopt);
    setMessage(source.value_or(kNoSource));
    if (target != nullptr) {
        followSelection(QPointer<QWidget>(target), generation);
    }
    if (!source.has_value()) {
        co_return;
    }
    // The picker may be destroyed while the clipboard writer is suspended, so self has to be
    // tested before any member is read.
    QPointer<SourceElementPicker> self(this);
    const bool copied = co_await clipboard_(*source);
    if (!self || !self->enabled_ || self->generation_ != generation) {
        co_return;
    }
    setMessage((copied ? QStringLiteral("已复制 ") : QStringLiteral("复制失败 ")) + *source);
}

void SourceElementPicker::followSelection(QPointer<QWidget> target, unsigned generation)
{
    // Passing this as the context object cancels the shot when the picker is destroyed. The target
    // may die separately, so it is held as a QPointer.
    QTimer::singleShot(kFollowIntervalMs, this, [this, target, generation] {
        if (!enabled_ || generation_ != generation) {
            return;
        }
        const auto bounds = boundsOf(target.data());
        if (!bounds.has_value()) {
            // The target is gone or hidden. The new generation also stops a copy still under way
            // from replacing the hint with its result.
            ++generation_;
            setHighlight(std::nullopt);
            setMessage(kHint);
            return;
        }
        if (bounds != highlight_) {
            setHighlight(bounds);
        }
        // Each shot schedules the next one, so a pick has one chain of timers that ends at the
        // first failed check.
        followSelection(target, generation);
    });
}

void SourceElementPicker::layoutOverlays()
{
    child_->setGeometry(rect());
    barrier_->setGeometry(rect());
    constexpr int margin = 16;
    bubble_->adjustSize();
    // The text width is capped to leave a margin on both sides. In a picker 400 wide, a 500 wide
    // text gets 400 - 32 = 368 and starts at x = 16.
    const int width = std::min(bubble_->sizeHint().width(), std::max(0, this->width() - 2 * margin));
    bubble_->setGeometry((this->width() - width) / 2, this->height() - margin - bubble_->sizeHint().height(), width,
                         bubble_->sizeHint().height());
    // Must follow the barrier's new geometry, since the mask is built from its rectangle.
    updateBarrierMask();
}

void SourceElementPicker::updateBarrierMask()
{
    QRegion region(barrier_->rect());
    if (passThrough_ != nullptr && passThrough_->isVisible() && isAncestorOf(passThrough_)) {
        // Points outside a widget's mask do not receive its mouse events, so clicks in this hole
        // reach the control below.
        region -= QRegion(QRect(passThrough_->mapTo(this, QPoint(0, 0)), passThrough_->size()));
    }
    barrier_->setMask(region);
}

void SourceElementPicker::resizeEvent(QResizeEvent*)
{
    layoutOverlays();
}

bool SourceElementPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == passThrough_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show ||
         event->type() == QEvent::Hide)) {
        updateBarrierMask();
    }
    // The event is only observed: the base filter returns false, and the control still handles it.
    return QWidget::eventFilter(watched, event);
}

} // namespace foundation

#include "moc_source_element_picker.cpp"
