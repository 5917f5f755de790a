/*
 * Breaks items into lines by width and places them. One routine, arrange(), does this both for
 * heightForWidth(), as a dry run, and for setGeometry(), so the height promised to the parent
 * layout matches what is placed. The layout owns its items, and empty (hidden) ones take neither
 * room nor spacing.
 */
#include "foundation/ui/layout/flow_layout.h"

#include <algorithm>

#include <QWidget>

namespace foundation {

FlowLayout::FlowLayout(QWidget* parent, int spacing, int lineSpacing)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() answers null once the list is empty, which ends the loop. Deleting a layout item
    // leaves its widget alone.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
    // Items added to a shown row must be placed too, not only at the next resize.
    invalidate();
}

int FlowLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // value() gives null for an index out of range, which callers that walk a QLayout rely on to
    // stop.
    return items_.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // Lines break by width only, so a rectangle of height 0 is enough to measure.
    return arrange(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::sizeHint() const
{
    // The preferred size puts everything on one line: items of 50x20 and 70x30 with spacing 12
    // give 132x30.
    int w = 0;
    int h = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize s = item->sizeHint();
        w += (w > 0 ? spacing_ : 0) + s.width();
        h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem* item : items_) {
        // A line may hold a single item, so the widest minimum is enough; the extra height of
        // wrapped lines comes from heightForWidth().
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Line {
        QList<QLayoutItem*> items;
        QList<QSize> sizes;
        int width = 0;
        int height = 0;
    };
    QList<Line> lines(1);
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        QSize s = item->sizeHint();
        // An item that wraps itself (a nested group) and is wider than a line
        // takes the line's width and the height it needs there, rather than
        // running past the end where its parent clips it.
        if (s.width() > area.width() && item->hasHeightForWidth()) {
            const int width = std::max(0, area.width());
            s = QSize(width, item->heightForWidth(width));
        }
        Line& line = lines.last();
        // In a width of 200 with spacing 12, two items of 90 need 192 and share a line; a third of
        // 50 would need 254 and wraps. An item too wide for any line still goes onto an empty one.
        const int needed = line.width + (line.items.isEmpty() ? 0 : spacing_) + s.width();
        if (!line.items.isEmpty() && needed > area.width()) {
            lines.append(Line{});
        }
        Line& target = lines.last();
        target.width += (target.items.isEmpty() ? 0 : spacing_) + s.width();
        target.height = std::max(target.height, s.height());
        target.items.append(item);
        target.sizes.append(s);
    }
    int y = area.y();
    for (const Line& line : lines) {
        if (line.items.isEmpty()) {
            continue;
        }
        int x = area.x();
        if (alignment_ & Qt::AlignRight) {
            // QRect::right() is the last pixel inside the rectangle, hence the + 1.
            x = area.right() + 1 - line.width;
        } else if (alignment_ & Qt::AlignHCenter) {
            x = area.x() + (area.width() - line.width) / 2;
        }
        // Justified lines share their free width between the items' gaps.
        const int gaps = static_cast<int>(line.items.size()) - 1;
        const int free = (alignment_ & Qt::AlignJustify) && gaps > 0 ? std::max(0, area.width() - line.width) : 0;
        int index = 0;
        for (QLayoutItem* item : line.items) {
            const QSize s = line.sizes.at(index);
            if (apply) {
                item->setGeometry(QRect(QPoint(x, y + (line.height - s.height()) / 2), s));
            }
            x += s.width() + spacing_;
            if (gaps > 0) {
                // The difference of two rounded running totals, so no pixel is lost: 10 free
                // pixels over 3 gaps give 3, 3 and 4.
                x += free * (index + 1) / gaps - free * index / gaps;
            }
            ++index;
        }
        y += line.height + lineSpacing_;
    }
    // The spacing added after the last line is taken off again; without visible items only the
    // margins remain.
    const int used = y - area.y() - (y > area.y() ? lineSpacing_ : 0);
    const QMargins m = contentsMargins();
    return used + m.top() + m.bottom();
}

} // namespace foundation
