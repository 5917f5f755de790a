/*
 * Paints the header cells, rows and body background of the management table and takes their mouse
 * input. SortHeader works out which sort the next click asks for and passes it to onSort; its own
 * arrow changes only when set() is called again. TableRow draws its fill and grid lines from the
 * table's column edges and offers the mouse events of body rows to the table's drag object.
 * TableCanvas lies under the rows, and its painting also starts the timer that lets the table
 * build further rows.
 */
#include "foundation/ui/table/management_table_parts.h"
#include "foundation/ui/dialog/keyboard_focus.h"

#include "foundation/ui/table/management_table.h"

#include "foundation/ui/theme/kit_colors.h"
#include "foundation/ui/table/table_value.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace foundation::table_detail {

// ----- header cells ---------------------------------------------------------

SortHeader::SortHeader(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    // column_ and next_ are read at click time, so set() can give this header another column
    // without a new connection.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onSort) {
            onSort(column_, next_);
        }
    });
}

void SortHeader::set(int column, const QString& text, bool current, bool ascending)
{
    column_ = column;
    current_ = current;
    ascending_ = ascending;
    // Clicks cycle through three requests: a column not sorted now asks for descending (false), a
    // descending one for ascending (true), and an ascending one for nullopt, the default order.
    next_ = current ? (ascending ? std::nullopt : std::optional<bool>(true)) : std::optional<bool>(false);
    setText(text);
    setObjectName(QStringLiteral("table-sort-%1").arg(column));
    setToolTip(next_.has_value()
                   ? QStringLiteral("点击按") + text + (*next_ ? QStringLiteral("升序") : QStringLiteral("降序")) +
                         QStringLiteral("排列")
                   : QStringLiteral("点击恢复默认排序"));
    setAccessibleName(text);
    setAccessibleDescription(current ? (ascending ? QStringLiteral("升序") : QStringLiteral("降序"))
                                     : QStringLiteral("默认排序"));
    // The size hint depends on the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize SortHeader::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The 4 is the gap before the arrows and the 16 their box; paintEvent() uses the same numbers,
    // so change them together.
    return {metrics.horizontalAdvance(text()) + 4 + 16, std::max(16, metrics.height())};
}

// Much smaller than sizeHint(), so a narrow column can squeeze the header; at 20 wide the text
// gets no room and only the arrows remain.
QSize SortHeader::minimumSizeHint() const
{
    return {20, 16};
}

void SortHeader::paintEvent(QPaintEvent*)
{
    const KitColors colors = kitColors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The arrow box follows the text until the right edge stops it: at width 60, a text 100 wide
    // gives iconX 44 and leaves 40 for the elided text.
    const int iconX = std::min(width() - 16, QFontMetrics(font()).horizontalAdvance(text()) + 4);
    const QRect textRect(0, 0, std::max(0, iconX - 4), height());
    p.setPen(colors.text);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
    const QColor iconColor = current_ ? colors.text : colors.mutedText;
    const QPointF c(iconX + 8, height() / 2.0);
    auto arrow = [&](bool up, double dy) {
        QPainterPath path;
        // The sign flips the triangle about its centre: y grows downwards, so up puts the tip 3
        // above and the base 2 below.
        const double s = up ? -1 : 1;
        path.moveTo(c.x() - 4, c.y() + dy - 2 * s);
        path.lineTo(c.x() + 4, c.y() + dy - 2 * s);
        path.lineTo(c.x(), c.y() + dy + 3 * s);
        path.closeSubpath();
        p.fillPath(path, iconColor);
    };
    if (current_) {
        arrow(ascending_, 0);
    } else {
        // Offsets of 3 each way leave a gap of 2 between the bases of the two triangles.
        arrow(true, -3);
        arrow(false, 3);
    }
    if (hasKeyboardFocus(this)) {  // not for a click, nor for the first focus of a window just shown
        QColor focus = colors.text;
        focus.setAlphaF(0.12);
        p.fillRect(rect(), focus);
    }
}

// ----- rows -----------------------------------------------------------------

TableRow::TableRow(ManagementTable* table, bool header, QWidget* parent)
    : QWidget(parent), table_(table), header_(header)
{
    // A body row without a colour paints no fill, so the canvas's surface and tint show through
    // it.
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(header ? QStringLiteral("management-table-header") : QString());
}

void TableRow::setBackground(std::optional<QColor> color)
{
    if (background_ != color) {
        background_ = color;
        update();
    }
}

void TableRow::setDisabledLook(bool disabled)
{
    if (disabled == disabledLook_) {
        return;
    }
    disabledLook_ = disabled;
    applyOpacity();
    // The tint is the canvas's, under the row.
    if (QWidget* canvas = parentWidget()) {
        canvas->update(geometry());
    }
}

void TableRow::setHiddenForDrag(bool hidden)
{
    if (hidden == hiddenForDrag_) {
        return;
    }
    hiddenForDrag_ = hidden;
    applyOpacity();
}

void TableRow::applyOpacity()
{
    // Hiding for a drag wins over the disabled look. Zero opacity, unlike hide(), keeps the widget
    // visible to Qt, so it can go on receiving the mouse moves of its press.
    const double opacity = hiddenForDrag_ ? 0.0 : (disabledLook_ ? 0.68 : 1.0);
    if (opacity == 1.0) {
        // Qt deletes the effect when it is replaced by null, so a later change has to create a new
        // one.
        setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (effect == nullptr) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    }
    if (parentWidget() != nullptr) {
        parentWidget()->update(geometry());
    }
}

void TableRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The header's fill is read from the look when painted, so a theme switch
    // repaints it in the new look with the new text colour.
    const KitColors colors = kitColors(this);
    if (header_) {
        p.fillRect(rect(), colors.surfaceHighest);
    } else if (background_.has_value()) {
        p.fillRect(rect(), *background_);
    }
    const QColor outline = colors.outline;
    // One device pixel wide, on the device pixel just inside each edge: a
    // logical pixel at 125 % or 150 % would cover one or two of them by where
    // the edge falls.
    const QTransform device = p.deviceTransform();
    const qreal ratio = device.m11() > 0 ? device.m11() : devicePixelRatioF();
    const qreal line = 1.0 / ratio;
    const auto inside = [ratio](int edge, qreal origin) {
        return (std::round(origin + edge * ratio) - 1 - origin) / ratio;
    };
    p.fillRect(QRectF(0, inside(height(), device.dy()), width(), line), outline);
    const std::vector<int>& edges = table_->edges_;
    // The first and last edges get no line. Writing i + 1 < size() also keeps an empty list from
    // wrapping the unsigned subtraction.
    for (size_t i = 1; i + 1 < edges.size(); ++i) {
        p.fillRect(QRectF(inside(edges[i], device.dx()), 0, line, height()), outline);
    }
}

void TableRow::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on a body row reaches the drag. Whatever the drag declines is ignored, so
    // Qt passes it on to the parent widget.
    if (!header_ && event->button() == Qt::LeftButton && table_->drag_->press(this, event->position().toPoint(),
                                                                              event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    event->ignore();
}

void TableRow::mouseMoveEvent(QMouseEvent* event)
{
    if (!header_ && table_->drag_->move(this, event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    event->ignore();
}

void TableRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!header_ && table_->drag_->release(this, event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    event->ignore();
}

TableCanvas::TableCanvas(ManagementTable* table, QWidget* parent) : QWidget(parent), table_(table)
{
    setObjectName(QStringLiteral("management-table-body"));
    setAutoFillBackground(false);
    // Growing as rows are built: only the area a resize adds needs painting,
    // not the rows already in view.
    setAttribute(Qt::WA_StaticContents);
}

void TableCanvas::paintEvent(QPaintEvent* event)
{
    // Sliced building goes on after each painted frame, so the frame a
    // change asked for is never held up by rows out of view.
    if (table_->slicing() && (table_->pendingRows_ > 0 || table_->discarded_ != nullptr) && !table_->sliceTimer_.isActive()) {
        // Only an idle timer is started, because start() on a running QTimer begins its wait again
        // and frequent repaints could keep putting the next slice off.
        table_->sliceTimer_.start();
    }
    QPainter p(this);
    p.fillRect(event->rect(), kitColors(this).surface);
    const QColor tint = QColor::fromRgbF(0, 0, 0, 0.12);
    // Qt paints children after their parent, so this tint ends up beneath the row's cells.
    for (TableRow* row : std::as_const(table_->rows_)) {
        if (row->disabledLook() && row->isVisible()) {
            p.fillRect(row->geometry(), tint);
        }
    }
}

} // namespace foundation::table_detail

#include "moc_management_table_parts.cpp"
