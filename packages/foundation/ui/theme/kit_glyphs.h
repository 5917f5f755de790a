#pragma once

// The few line glyphs the kit draws itself (close, search, page arrows), so
// no icon file is needed for them. As icons they are masks: AppButton tints
// them in its foreground colour.

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

namespace foundation {

enum class KitGlyph { Close, Search, ChevronLeft, ChevronRight, Refresh };

// Paints `glyph` centred in `box`.
void paintKitGlyph(QPainter& painter, KitGlyph glyph, const QRectF& box, const QColor& color);

// `glyph` as an icon of `side` logical pixels.
QIcon kitGlyphIcon(KitGlyph glyph, int side = 20);

} // namespace foundation
