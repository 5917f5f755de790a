#include "foundation/ui/layout/placed_visibility.h"

#include <QWidget>

namespace foundation {

void setVisibleWhenPlaced(QWidget* widget, bool visible)
{
    if (!visible) {
        widget->hide();
    } else if (widget->parentWidget() != nullptr) {
        widget->show();
    } else {
        // No longer hidden on purpose: it shows with its parent.
        widget->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    }
}

} // namespace foundation
