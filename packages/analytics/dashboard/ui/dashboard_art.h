#pragma once

// The dashboard's packaged pictures, its figure font and small paint helpers.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QWidget;

namespace analytics {

// ":/analytics/images/<name>.png", drawn at `size` logical pixels.
QPixmap dashboardPicture(const QString& name, int size, qreal devicePixelRatio = 1);
// ":/analytics/svg/<file>" filled with one colour.
QPixmap tintedSvg(const QString& file, const QColor& color, int size, qreal devicePixelRatio = 1);

// Large figures: "DIN Alternate" when installed, else a close sans face.
QFont figureFont(int pixelSize, bool bold = true);
// A plain font of the given pixel size and weight.
QFont dashboardFont(int pixelSize, QFont::Weight weight = QFont::Normal);

bool dashboardIsLight(const QWidget* context);

} // namespace analytics
