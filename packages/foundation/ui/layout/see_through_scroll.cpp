/*
 * Switches off the background fill of a scroll area, its viewport and, if there is one, its
 * content widget.
 */
#include "foundation/ui/layout/see_through_scroll.h"

#include <QScrollArea>

namespace foundation {

void seeThroughScroll(QScrollArea* area)
{
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    if (QWidget* content = area->widget()) {
        content->setAutoFillBackground(false);
    }
}

} // namespace foundation
