/*
 * Computes the colours, fonts and sizes of menus, their entries and their trigger buttons for a
 * light or a dark theme. An object holds a theme flag and a label font, and its methods derive
 * their results from these without changing them. The ButtonStyle results carry closures that are
 * called later with a button's interaction states; they capture copies and so do not depend on the
 * object that made them. itemStyle is the base that tableItemStyle adjusts, and naturalTextStyle
 * supplies the font for both drawing and measuring an entry.
 */
#include "foundation/ui/menu/app_menu_style.h"

#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QFontMetricsF>

#include <cmath>

namespace foundation {

AppMenuStyle::AppMenuStyle(bool light, std::optional<QFont> labelStyle)
    : light_(light), labelStyle_(labelStyle.value_or(AppTheme::font(14, 500)))
{
}

// The theme is read once, here. After a theme change a new object is needed, since the old one
// keeps its flag.
AppMenuStyle AppMenuStyle::of(const QWidget* context) { return AppMenuStyle(WorkspaceAppearance::isLight(context)); }

QColor AppMenuStyle::menuSurface() const { return QColor::fromRgba(light_ ? 0xFFE8E8E8 : 0xFF181818); }

QColor AppMenuStyle::menuText() const { return QColor::fromRgba(light_ ? 0xFF222222 : 0xFFFFFFFF); }

QColor AppMenuStyle::shadow() const { return withAlpha(Qt::black, 0.32); }

MenuShape AppMenuStyle::shape() const
{
    return MenuShape{10, BorderSide{light_ ? withAlpha(Qt::black, 0.12) : withAlpha(Qt::white, 0.14), 1}};
}

MenuStyle AppMenuStyle::menuStyle() const
{
    MenuStyle style;
    style.background = menuSurface();
    style.shadow = shadow();
    style.shape = shape();
    return style;
}

QColor AppMenuStyle::selectedBackground() const
{
    return blendOver(withAlpha(Qt::white, light_ ? 0.3 : 0.06), menuSurface());
}

QColor AppMenuStyle::hoverBackground() const
{
    return blendOver(withAlpha(Qt::white, light_ ? 0.5 : 0.12), menuSurface());
}

QColor AppMenuStyle::triggerText() const { return menuText(); }

// fromRgba reads the top byte as alpha, so the dark value, with 0x80 of 0xFF, is a
// half-transparent black.
QColor AppMenuStyle::triggerBackground() const { return QColor::fromRgba(light_ ? 0xFFFFFFFF : 0x80000000); }

QColor AppMenuStyle::chevronColor(bool enabled) const
{
    const QColor chevron = QColor::fromRgba(light_ ? 0xFF444444 : 0xFFFFFFFF);
    return enabled ? chevron : withAlpha(chevron, 0.3);
}

qreal AppMenuStyle::interactionOpacity(InteractionStates states) const
{
    // The order sets the priority: a disabled entry gets no highlight even when hovered, and a
    // pressed one, which is usually hovered too, gets the stronger value. Zero tells itemStyle to
    // add no highlight.
    if (states.testFlag(InteractionState::Disabled)) {
        return 0;
    }
    if (states.testFlag(InteractionState::Pressed)) {
        return light_ ? 0.7 : 0.18;
    }
    if (states.testFlag(InteractionState::Focused) || states.testFlag(InteractionState::Hovered)) {
        return light_ ? 0.5 : 0.12;
    }
    return 0;
}

QFont AppMenuStyle::naturalTextStyle(const std::optional<QFont>& base, std::optional<qreal> fontSize) const
{
    QFont font;
    const QFont& family = base ? *base : labelStyle_;
    font.setFamilies(family.families().isEmpty() ? QStringList{family.family()} : family.families());
    qreal size = 14;
    // An explicit size wins, then the base font's, then the label font's, then 14. pixelSize() is
    // -1 for a font set in points, so such a font is passed over. A size of 13.5 rounds to 14.
    if (fontSize) {
        size = *fontSize;
    } else if (base && base->pixelSize() > 0) {
        size = base->pixelSize();
    } else if (labelStyle_.pixelSize() > 0) {
        size = labelStyle_.pixelSize();
    }
    font.setPixelSize(static_cast<int>(std::lround(size)));
    // Without a base font the weight is Normal; the label font's own weight is not carried over.
    font.setWeight(base ? base->weight() : QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, (base ? *base : labelStyle_).letterSpacing());
    if (base) {
        font.setWordSpacing(base->wordSpacing());
    }
    return font;
}

ButtonStyle AppMenuStyle::itemStyle(bool selected, const std::optional<QFont>& textStyle) const
{
    QFont text = naturalTextStyle(textStyle);
    text.setWeight(selected ? QFont::Bold : (textStyle ? text.weight() : QFont::Normal));
    // The background closure works on this copy because the object may be a temporary, such as the
    // one returned by of().
    const AppMenuStyle self = *this;
    const QColor surface = menuSurface();
    const QColor selectedBg = selectedBackground();
    const QColor ink = menuText();

    ButtonStyle style;
    style.textStyle = [text](InteractionStates) { return text; };
    style.background = [=](InteractionStates s) {
        if (s.testFlag(InteractionState::Disabled)) {
            return QColor(0, 0, 0, 0);
        }
        const qreal o = self.interactionOpacity(s);
        if (o > 0) {
            // The highlight goes over the selected colour on a selected entry, so it still differs
            // from a plain one while hovered. An idle, unselected entry stays transparent and
            // shows the menu surface.
            return blendOver(withAlpha(Qt::white, o), selected ? selectedBg : surface);
        }
        return selected ? selectedBg : QColor(0, 0, 0, 0);
    };
    style.foreground = [=](InteractionStates s) {
        if (s.testFlag(InteractionState::Disabled)) {
            return withAlpha(ink, 0.38);
        }
        return withAlpha(ink, selected ? 1.0 : 0.8);
    };
    style.iconColor = style.foreground;
    // The background already shows hover and press, so the overlay adds nothing to it.
    style.overlay = ButtonStyle::all(QColor(0, 0, 0, 0));
    style.side = [](InteractionStates) { return std::optional<BorderSide>(); };
    style.shape = ButtonShape{ButtonShape::Rounded, 0};
    style.padding = QMargins(11, 5, 11, 5);
    style.minimumSize = QSize(0, 32);
    style.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    return style;
}

ButtonStyle AppMenuStyle::tableItemStyle(const QColor& surface, bool selected, const std::optional<QFont>& textStyle) const
{
    // False is passed even for a selected row, so selection does not turn its text bold; the
    // background below marks it instead.
    ButtonStyle style = itemStyle(false, textStyle);
    const QColor ink = menuText();
    const bool light = light_;
    style.foreground = ButtonStyle::all(ink);
    style.iconColor = style.foreground;
    style.background = [=](InteractionStates s) {
        if (s.testFlag(InteractionState::Disabled)) {
            return surface;
        }
        const bool active = selected || s.testFlag(InteractionState::Hovered) ||
                            s.testFlag(InteractionState::Focused) || s.testFlag(InteractionState::Pressed);
        // A selected row looks the same as a hovered, focused or pressed one.
        return active ? blendOver(withAlpha(Qt::black, light ? 0.08 : 0.35), surface) : surface;
    };
    return style;
}

ButtonStyle AppMenuStyle::triggerStyle() const
{
    const AppMenuStyle self = *this;
    ButtonStyle style;
    style.foreground = ButtonStyle::all(triggerText());
    style.iconColor = style.foreground;
    style.background = ButtonStyle::all(triggerBackground());
    style.overlay = [self](InteractionStates s) {
        // Only a press adds a layer. interactionOpacity tests Disabled first, so a disabled
        // trigger gets an opacity of 0 here.
        return s.testFlag(InteractionState::Pressed) ? withAlpha(Qt::white, self.interactionOpacity(s))
                                                     : QColor(0, 0, 0, 0);
    };
    style.side = [](InteractionStates) { return std::optional<BorderSide>(); };
    style.padding = QMargins(15, 0, 15, 0);
    style.shape = ButtonShape{ButtonShape::Rounded, 8};
    return style;
}

QSize AppMenuStyle::measureItem(const QString& text, const std::optional<QFont>& textStyle) const
{
    QFont font = naturalTextStyle(textStyle);
    qreal width = 0;
    qreal height = 0;
    // Measured in both weights because itemStyle makes a selected entry bold; the larger result
    // keeps the size the same when the selection moves.
    for (const QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
        font.setWeight(weight);
        const QFontMetricsF metrics(font);
        // 42 pixels are added to the text, 22 of them equal to itemStyle's side paddings of 11
        // each: a text 60.4 wide gives 102.4, rounded up to 103.
        width = std::max(width, std::ceil(metrics.horizontalAdvance(text) + 22 + 8 + 12));
        // The floor of 32 matches itemStyle's minimum height: a font 17 high gives 27 and so 32,
        // while one of 24.2 gives 35.
        height = std::max(height, std::max<qreal>(32, std::ceil(metrics.height() + 10)));
    }
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

} // namespace foundation
