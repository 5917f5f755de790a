#pragma once

// The few line glyphs the kit draws itself (close, search, page arrows), so
// no icon file is needed for them. As icons they are masks: AppButton tints
// them in its foreground colour.

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>

class QPainter;
class QRectF;

namespace foundation {

enum class KitGlyph { Close, Search, ChevronLeft, ChevronRight, Refresh };

// Paints `glyph` centred in `box`.
void paintKitGlyph(QPainter& painter, KitGlyph glyph, const QRectF& box, const QColor& color);

// `glyph` as an icon of `side` logical pixels; the same icon every time.
QIcon kitGlyphIcon(KitGlyph glyph, int side = 20);

// The icon kept under `key` for the life of the application, made by `make`
// the first time. An icon leaves every pixmap it hands out in the process's
// pixmap cache under its own identity, so a drawn icon made anew for each
// button fills that cache with copies of one picture; drawn icons are shared
// instead.
QIcon sharedIcon(const QString& key, const std::function<QIcon()>& make);

} // namespace foundation
