/*
 * Draws a row of joined segments and reports which one was clicked, without changing the selection
 * on its own. A click runs the handler in chosen_ with the segment's index; AppSegmentedTabs turns
 * that index back into an item value and drops clicks on the value already selected. The new
 * selection returns through setSelectedIndex, which updates the accessible state and repaints.
 * While painting, segments read the look, the selection and the count from their owner.
 */
#include "foundation/ui/button/app_segmented_tabs.h"

#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/theme/app_theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace foundation {

namespace {

// One clickable cell of the row. Its index stays valid for life, since setLabels adds and removes
// segments only at the end.
class Segment : public QAbstractButton {
public:
    Segment(SegmentedTabs* owner, int index) : QAbstractButton(owner), owner_(owner), index_(index)
    {
        setFocusPolicy(Qt::StrongFocus);
        // Repaints the segment when the pointer enters or leaves, which the hover tint in
        // paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        setAccessibleRole(this, QAccessible::PageTab);
        setAccessibleSelected(this, false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = AppTheme::forWidget(this);
        const SegmentedTabsLook& look = owner_->look();
        const bool selected = owner_->selectedIndex() == index_;
        const bool first = index_ == 0;
        const bool last = index_ == owner_->count() - 1;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);

        // Only the outer corners of the row are rounded.
        const QRectF box = QRectF(rect());
        const qreal r = look.radius;
        // Runs clockwise from the top left. A lone segment is both first and last, so all four of
        // its corners are rounded.
        QPainterPath path;
        path.moveTo(box.left() + (first ? r : 0), box.top());
        path.lineTo(box.right() - (last ? r : 0), box.top());
        if (last) {
            path.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
        }
        path.lineTo(box.right(), box.bottom() - (last ? r : 0));
        if (last) {
            path.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
        }
        path.lineTo(box.left() + (first ? r : 0), box.bottom());
        if (first) {
            path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - r));
        }
        path.lineTo(box.left(), box.top() + (first ? r : 0));
        if (first) {
            path.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
        }
        path.closeSubpath();

        QColor background;
        QColor ink;
        if (look.backgroundColor) {
            background = selected ? look.selectedBackgroundColor.value_or(*look.backgroundColor) : *look.backgroundColor;
            ink = theme.text();
        } else {
            background = selected ? theme.colors().secondary : QColor(0, 0, 0, 0);
            ink = selected ? theme.colors().onSecondary : theme.colors().onSurface;
        }
        if (look.foregroundColor) {
            ink = *look.foregroundColor;
        }
        p.fillPath(path, background);
        if (!owner_->isReadOnly() && (underMouse() || isDown())) {
            p.fillPath(path, withAlpha(ink, isDown() ? 0.12 : 0.08));
        }
        if (hasFocus()) {
            p.fillPath(path, withAlpha(ink, 0.1));
        }
        // The divider belongs to the segment on its right, so neighbours do not draw it twice. The
        // half-pixel offset puts the 1-pixel line exactly on the first pixel column.
        if (!look.backgroundColor && !first) {
            p.setPen(QPen(theme.colors().outline, 1));
            p.drawLine(QPointF(box.left() + 0.5, box.top()), QPointF(box.left() + 0.5, box.bottom()));
        }

        // Without a font size, both weights of the look are ignored and the text is 14 and Medium.
        // With one, the fraction is cut off: 13.5 gives 13.
        QFont font = AppTheme::font(look.fontSize ? static_cast<int>(*look.fontSize) : 14,
                                    selected ? look.selectedFontWeight : look.fontWeight);
        if (!look.fontSize) {
            font.setWeight(QFont::Medium);
        }
        p.setFont(font);
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        // Arrows move the focus, not the selection. At either end segment() returns null and the
        // key is still consumed.
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
            if (QAbstractButton* next = owner_->segment(index_ + (event->key() == Qt::Key_Left ? -1 : 1))) {
                next->setFocus(Qt::TabFocusReason);
            }
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    SegmentedTabs* owner_;
    int index_;
};

} // namespace

SegmentedTabs::SegmentedTabs(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(look_.width, look_.height);
    setAccessibleRole(this, QAccessible::PageTabList);
}

void SegmentedTabs::setLook(const SegmentedTabsLook& look)
{
    look_ = look;
    setFixedSize(look.width, look.height);
    // Needed even when the size stays the same: setting or clearing backgroundColor changes the
    // inset, and no resize event would follow.
    layoutSegments();
    update();
}

QAbstractButton* SegmentedTabs::segment(int index) const
{
    return index >= 0 && index < segments_.size() ? segments_[index] : nullptr;
}

QSize SegmentedTabs::sizeHint() const { return QSize(look_.width, look_.height); }

// Going from three labels to two deletes segment 2 and retitles 0 and 1. The selected index is
// kept as it is, so the caller has to set the matching one afterwards, as
// AppSegmentedTabs::setItems does.
void SegmentedTabs::setLabels(const QStringList& labels)
{
    labels_ = labels;
    while (segments_.size() > labels.size()) {
        delete segments_.takeLast();
    }
    for (int i = 0; i < labels.size(); ++i) {
        // True just when label i has no segment yet, as the list grows by one on each such pass.
        if (i == segments_.size()) {
            auto* segment = new Segment(this, i);
            segment->setObjectName(QStringLiteral("segment-%1").arg(i));
            connect(segment, &QAbstractButton::clicked, this, [this, i] {
                if (chosen_) {
                    chosen_(i);
                }
            });
            // A child added to an already visible parent stays hidden until it is shown.
            segment->show();
            segments_.append(segment);
        }
        segments_[i]->setText(labels[i]);
        segments_[i]->setAccessibleName(labels[i]);
        setAccessibleSelected(segments_[i], i == selected_);
    }
    layoutSegments();
}

void SegmentedTabs::setSelectedIndex(int index)
{
    // An index that matches no segment, such as -1, leaves them all unselected.
    if (selected_ != index) {
        selected_ = index;
        for (int i = 0; i < segments_.size(); ++i) {
            setAccessibleSelected(segments_[i], i == selected_);
            segments_[i]->update();
        }
    }
}

void SegmentedTabs::layoutSegments()
{
    const int n = static_cast<int>(segments_.size());
    if (n == 0) {
        return;
    }
    // Inside the outline when there is one.
    const int inset = look_.backgroundColor ? 0 : 1;
    const int w = width() - 2 * inset;
    for (int i = 0; i < n; ++i) {
        // Both edges come from the same formula, so rounding leaves no gaps. For a width of 200,
        // inset 1 and four segments, w is 198 and the edges are 1, 50, 100, 149 and 199, giving
        // widths of 49, 50, 49 and 50.
        const int left = inset + w * i / n;
        const int right = inset + w * (i + 1) / n;
        segments_[i]->setGeometry(left, inset, right - left, height() - 2 * inset);
    }
}

void SegmentedTabs::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSegments();
}

void SegmentedTabs::paintEvent(QPaintEvent*)
{
    if (look_.backgroundColor) {
        return;
    }
    // The outline of the whole switch; the segments draw their dividers.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::forWidget(this).colors().outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look_.radius, look_.radius);
}

} // namespace foundation

#include "moc_app_segmented_tabs.cpp"
