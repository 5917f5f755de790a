#pragma once

#include <QColor>

class QWidget;

namespace foundation {

// The few theme colours the tables, pager, toolbar and dialogs draw with,
// resolved for the appearance that applies at `context`.
struct KitColors {
    QColor text;            // on surface
    QColor mutedText;       // on surface variant
    QColor surface;
    QColor surfaceHighest;  // header rows
    QColor outline;
    QColor barrier;         // behind dialogs
    QColor panel;           // page frame background
    QColor panelBorder;
    QColor panelShadow;     // transparent when the frame has no shadow
};

bool kitIsLight(const QWidget* context);
KitColors kitColors(const QWidget* context);

} // namespace foundation
