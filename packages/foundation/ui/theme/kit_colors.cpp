/*
 * Resolves a widget's look through WorkspaceAppearance and returns a set of fixed colours for it,
 * filled anew on each call.
 */
#include "foundation/ui/theme/kit_colors.h"

#include "foundation/ui/theme/workspace_appearance.h"

#include <QWidget>

namespace foundation {

bool kitIsLight(const QWidget* context)
{
    return WorkspaceAppearance::isLight(context);
}

KitColors kitColors(const QWidget* context)
{
    const bool light = kitIsLight(context);
    KitColors c;
    // text, mutedText, surface, surfaceHighest and outline equal the values in AppPalette::build,
    // so a change in one place needs the same change in the other to keep them equal.
    c.text = QColor::fromRgba(light ? 0xFF222222 : 0xFFFFFFFF);
    c.mutedText = QColor::fromRgba(light ? 0x80222222 : 0x99FFFFFF);
    c.surface = QColor::fromRgba(light ? 0xFFFFFFFF : 0xFF2A2A2A);
    c.surfaceHighest = QColor::fromRgba(light ? 0xFFEEEEEE : 0xFF333333);
    c.outline = QColor::fromRgba(light ? 0xFFDDDDDD : 0xFF444444);
    c.barrier = QColor::fromRgba(0x8A000000);
    c.panel = QColor::fromRgba(light ? 0xFFF3F3F3 : 0xFF2A2A2A);
    c.panelBorder = QColor::fromRgba(light ? 0xFFDDDDDD : 0xFF444444);
    c.panelShadow = QColor::fromRgba(light ? 0x00000000 : 0xCC000000);
    return c;
}

} // namespace foundation
