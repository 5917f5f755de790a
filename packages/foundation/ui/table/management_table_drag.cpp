/*
 * Reorders rows by dragging: press remembers a row, move turns it into a drag after enough
 * vertical travel, and release reports the result through onReorder. Meanwhile a picture of the
 * row follows the pointer and the other rows slide to open a gap at gap_. A timer repeats the last
 * pointer position, so the list scrolls under a pointer held still. The dragged row is known by
 * both index_ and key_; once they disagree, drops are refused and a parameter change ends the
 * drag.
 */
#include "foundation/ui/theme/kit_colors.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_table_parts.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace foundation::table_detail {

namespace {
constexpr int kAutoScrollStep = 20;  // pixels per step, the speed factor
constexpr int kSlideMs = 180;
} // namespace

TableDrag::TableDrag(ManagementTable* table) : QObject(table), table_(table)
{
    // With kAutoScrollStep this gives about 20 / 0.016 = 1250 pixels a second.
    scroll_.setInterval(16);
    connect(&scroll_, &QTimer::timeout, this, &TableDrag::autoScrollStep);
}

bool TableDrag::press(TableRow* row, QPoint local, QPoint global)
{
    if (!table_->reorderActive() || active_ || row->index >= table_->params_.rowCount) {
        return false;
    }
    if (const std::optional<int> handle = table_->params_.dragHandleColumn) {
        const auto& edges = table_->edges_;
        const size_t h = static_cast<size_t>(*handle);
        // Column h spans edges[h] up to, not including, edges[h + 1]: with edges 0, 40, 200 and
        // handle 0, x = 39 grabs and x = 40 does not.
        if (*handle < 0 || h + 1 >= edges.size() || local.x() < edges[h] || local.x() >= edges[h + 1]) {
            return false;
        }
    }
    pressRow_ = row;
    pressGlobal_ = global;
    grabOffset_ = local;
    return true;
}

bool TableDrag::move(TableRow* row, QPoint global)
{
    if (active_) {
        follow(global);
        return true;
    }
    if (pressRow_ != row || row == nullptr) {
        return false;
    }
    // Sideways travel does not count, so a horizontal movement starts no drag.
    if (std::abs(global.y() - pressGlobal_.y()) >= QApplication::startDragDistance()) {
        start(row, global);
    }
    return true;
}

bool TableDrag::release(TableRow* row, QPoint global)
{
    if (!active_) {
        const bool pressed = pressRow_ == row && row != nullptr;
        pressRow_ = nullptr;
        return pressed;
    }
    // Target, permission and callback are taken before end(), which clears the state they depend
    // on. The callback runs last and from a copy, so it may set new table parameters without
    // meeting a live drag.
    const int to = targetAt(global);
    const bool accepted = to >= 0 && accepts(to);
    const int from = index_;
    const auto onReorder = table_->params_.onReorder;
    end();
    if (accepted && from != to && onReorder) {
        onReorder(from, to);
    }
    return true;
}

void TableDrag::start(TableRow* row, QPoint global)
{
    scroll_.stop();
    active_ = true;
    key_ = row->key;
    index_ = row->index;
    gap_ = index_;
    height_ = row->height();

    // The picture belongs to the window, so the scroll area does not clip it.
    QWidget* overlay = table_->window();
    auto* copy = new QLabel(overlay);
    copy->setObjectName(QStringLiteral("management-drag-feedback"));
    copy->setAttribute(Qt::WA_TransparentForMouseEvents);
    copy->setAccessibleName({});
    // Sized in device pixels: a row of 800 x 40 at ratio 2 needs 1600 x 80.
    QPixmap picture(row->size() * row->devicePixelRatioF());
    picture.setDevicePixelRatio(row->devicePixelRatioF());
    picture.fill(kitColors(table_).surface);
    {
        QPainter painter(&picture);
        row->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    copy->setPixmap(picture);
    copy->resize(row->size());
    auto* shadow = new QGraphicsDropShadowEffect(copy);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 90));
    copy->setGraphicsEffect(shadow);
    feedback_ = copy;
    copy->show();
    copy->raise();

    // Must follow render(), which needs the row as it normally looks.
    row->setHiddenForDrag(true);
    row->setCursor(Qt::ClosedHandCursor);
    follow(global);
}

void TableDrag::follow(QPoint global)
{
    lastGlobal_ = global;
    if (feedback_ != nullptr) {
        QWidget* overlay = feedback_->parentWidget();
        // x stays at the canvas edge. Grabbed 12 pixels below its top with the pointer at 300, the
        // picture sits at 288.
        const int x = table_->canvas_->mapTo(overlay, QPoint(0, 0)).x();
        const int y = overlay->mapFromGlobal(global).y() - grabOffset_.y();
        feedback_->move(x, y);
    }
    const int to = targetAt(global);
    if (to >= 0) {
        // A refused target closes the gap; outside the viewport it stays where it was.
        moveGap(accepts(to) ? to : index_);
    }
    if (autoScrollDirection(global) != 0) {
        // Starting a running timer resets its interval, so frequent mouse moves would hold back
        // the scroll step.
        if (!scroll_.isActive()) {
            scroll_.start();
        }
    } else {
        scroll_.stop();
    }
}

int TableDrag::targetAt(QPoint global) const
{
    QWidget* viewport = table_->body_->viewport();
    // The canvas reaches beyond the viewport, so rows scrolled out of sight are ruled out first.
    if (!viewport->rect().contains(viewport->mapFromGlobal(global))) {
        return -1;
    }
    return table_->rowAt(table_->canvas_->mapFromGlobal(global).y());
}

bool TableDrag::accepts(int to) const
{
    const ManagementTableParams& p = table_->params_;
    if (!active_ || !table_->reorderActive() || index_ >= p.rowCount || table_->keyOf(index_) != key_) {
        return false;
    }
    if (p.canMove) {
        const std::optional<bool> allowed = p.canMove(index_, to);
        // No answer from canMove counts as permission.
        if (allowed.has_value() && !*allowed) {
            return false;
        }
    }
    return true;
}

void TableDrag::moveGap(int gap)
{
    if (!active_ || gap == gap_) {
        return;
    }
    gap_ = gap;
    applyOffsets(true);
}

// With index_ 1, gap_ 3 and height 40, rows 2 and 3 move by -40; with gap_ 0, row 0 moves by +40.
int TableDrag::offsetOf(int row) const
{
    if (!active_ || gap_ < 0 || row == index_) {
        return 0;
    }
    if (index_ < row && row <= gap_) {
        return -height_;
    }
    if (gap_ <= row && row < index_) {
        return height_;
    }
    return 0;
}

void TableDrag::applyOffsets(bool animate)
{
    for (TableRow* row : std::as_const(table_->rows_)) {
        // Measured from the resting place, not the current position, so shifts never add up.
        const QPoint target = row->base + QPoint(0, offsetOf(row->index));
        if (!animate) {
            if (row->slide != nullptr) {
                // A running slide would overwrite the move below.
                row->slide->stop();
            }
            row->move(target);
            continue;
        }
        if (row->slide == nullptr) {
            row->slide = new QPropertyAnimation(row, "pos", row);
            row->slide->setDuration(kSlideMs);
            row->slide->setEasingCurve(QEasingCurve::OutCubic);
        }
        if (row->slide->state() == QAbstractAnimation::Running && row->slide->endValue().toPoint() == target) {
            continue;
        }
        row->slide->stop();
        if (row->pos() == target) {
            continue;
        }
        // Starting at the current position keeps a row that turns back midway from jumping.
        row->slide->setStartValue(row->pos());
        row->slide->setEndValue(target);
        row->slide->start();
    }
}

int TableDrag::autoScrollDirection(QPoint global) const
{
    QWidget* viewport = table_->body_->viewport();
    const QPoint at = viewport->mapFromGlobal(global);
    // Reaches 12 pixels above and 11 below the pointer: in a viewport 400 high, scrolling starts
    // at y = 11 or less and at y = 390 or more.
    const QRect probe(at.x(), at.y() - 12, 1, 24);
    const QScrollBar* bar = table_->body_->verticalScrollBar();
    if (probe.top() < 0 && bar->value() > bar->minimum()) {
        return -1;
    }
    if (probe.bottom() > viewport->height() && bar->value() < bar->maximum()) {
        return 1;
    }
    return 0;
}

void TableDrag::autoScrollStep()
{
    const int direction = active_ ? autoScrollDirection(lastGlobal_) : 0;
    if (direction == 0) {
        scroll_.stop();
        return;
    }
    QScrollBar* bar = table_->body_->verticalScrollBar();
    bar->setValue(bar->value() + direction * kAutoScrollStep);
    // The rows moved under a still pointer, so the target must be found again.
    follow(lastGlobal_);
}

void TableDrag::parametersChanged(const ManagementTableParams& old)
{
    const ManagementTableParams& p = table_->params_;
    if (!table_->reorderActive()) {
        pressRow_ = nullptr;
    }
    if (!active_) {
        return;
    }
    // params_ already holds the new values. The drag survives only if the same key still sits at
    // index_ and the layout checks match; otherwise it ends without onReorder.
    const bool keeps = table_->reorderActive() && p.rowCount == old.rowCount && p.showIndex == old.showIndex &&
                       p.dragHandleColumn == old.dragHandleColumn && index_ < p.rowCount &&
                       table_->keyOf(index_) == key_;
    if (!keeps) {
        end();
    }
}

void TableDrag::stop()
{
    // Halts scrolling alone; the drag stays active.
    scroll_.stop();
}

void TableDrag::end()
{
    scroll_.stop();
    pressRow_ = nullptr;
    if (feedback_ != nullptr) {
        feedback_->hide();
        feedback_->deleteLater();
        feedback_ = nullptr;
    }
    if (!active_) {
        return;
    }
    // Looked up by key, as the row may be gone by now.
    if (TableRow* row = table_->rows_.value(key_)) {
        row->setHiddenForDrag(false);
        if (table_->params_.dragHandleColumn.has_value() || !table_->reorderActive()) {
            row->unsetCursor();
        } else {
            row->setCursor(Qt::OpenHandCursor);
        }
    }
    active_ = false;
    key_.clear();
    index_ = -1;
    gap_ = -1;
    // Must come after active_ is cleared: offsetOf then gives 0 and the rows return to their
    // places.
    applyOffsets(false);
}

} // namespace foundation::table_detail
