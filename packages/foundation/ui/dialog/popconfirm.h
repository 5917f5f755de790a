#pragma once

// A small confirmation that pops up beside the control that asked for it,
// without dimming the page. A layer of the window's overlay stack like every
// dialog: a click outside it or Esc answers false.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace foundation {

// Where the pop-up goes, from the asking control's box in window coordinates,
// measured once when it opens.
struct PopconfirmLayout {
    QRect anchor;

    // At most the window less 8 px on every side; no minimum.
    static QSize maximumSize(QSize window);
    // Centred over the anchor and ending 8 px above it, or starting 8 px below
    // it when there is no room above; never nearer than 8 px to the sides.
    QPoint position(QSize window, QSize popup) const;
    bool shouldRelayout(const PopconfirmLayout& old) const { return anchor != old.anchor; }
};

struct PopconfirmOptions {
    QString cancelLabel = QStringLiteral("取消");
    // The confirm button is "danger" when set, else "primary".
    bool danger = true;
};

// True only when the confirm button was pressed.
QCoro::Task<bool> showPopconfirm(QWidget* context, QString message, QString confirmLabel,
                                 PopconfirmOptions options = {});

} // namespace foundation
