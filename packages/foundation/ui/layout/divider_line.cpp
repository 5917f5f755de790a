/*
 * Paints a one-pixel rule and looks its colour up at every paint, so a line without a colour of
 * its own follows the theme around it.
 */
#include "foundation/ui/layout/divider_line.h"

#include "foundation/ui/theme/app_theme.h"

#include <QPainter>

namespace foundation {

DividerLine::DividerLine(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation)
{
    // A press on the line reaches the widget beneath it, as if the line were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // As a QFrame line: stretches along, fixed across.
    setSizePolicy(orientation == Qt::Horizontal
                      ? QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed, QSizePolicy::Line)
                      : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum, QSizePolicy::Line));
}

void DividerLine::setColor(std::optional<QColor> color)
{
    if (color == color_) {
        return;
    }
    color_ = std::move(color);
    update();
}

QColor DividerLine::color() const { return color_.value_or(AppTheme::forWidget(this).divider()); }

// -1 states no wish for the length. With 3 pixels across, the integer division in paintEvent()
// picks pixel 1.
QSize DividerLine::sizeHint() const { return orientation_ == Qt::Horizontal ? QSize(-1, 3) : QSize(3, -1); }

void DividerLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The middle pixel row (or column), where a plain QFrame line draws.
    if (orientation_ == Qt::Horizontal) {
        p.fillRect(QRect(0, height() / 2, width(), 1), color());
    } else {
        p.fillRect(QRect(width() / 2, 0, 1, height()), color());
    }
}

} // namespace foundation
