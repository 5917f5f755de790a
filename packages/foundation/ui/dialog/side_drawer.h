#pragma once

// A drawer at the window's right edge: one layer of the overlay stack that
// slides in, full height, over a barrier. The content paints its own surface.

#include "foundation/ui/dialog/app_dialog.h"

#include <QColor>

#include <any>
#include <optional>

namespace foundation {

struct SideDrawerOptions {
    int width = 420;
    // None: the toolkit's usual dimming barrier.
    std::optional<QColor> barrierColor;
    bool barrierDismissible = true;
    int slideMilliseconds = 220;
};

// Answers what closeAppDialog passed from inside the drawer, or none.
QCoro::Task<std::any> showSideDrawer(QWidget* context, AppDialogBuilder builder, SideDrawerOptions options = {});

} // namespace foundation
