#pragma once

// The one source of the app's menu look for the current appearance: menu
// surface, entries, triggers, table-cell menus and chevrons. Every drop-down
// and menu overlay of the kit takes its look from here.

#include "foundation/ui/button/button_style.h"

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace foundation {

struct MenuShape {
    qreal radius = 10;
    BorderSide border;
};

struct MenuStyle {
    QColor background;
    QColor shadow;
    qreal elevation = 12;
    int padding = 4;
    MenuShape shape;
    // The menu opens below its anchor, aligned to its bottom-left corner.
    Qt::Corner anchorCorner = Qt::BottomLeftCorner;
};

class AppMenuStyle {
public:
    explicit AppMenuStyle(bool light, std::optional<QFont> labelStyle = std::nullopt);
    static AppMenuStyle of(const QWidget* context);

    bool light() const { return light_; }
    // The label-large style: 14, weight 500.
    QFont labelStyle() const { return labelStyle_; }

    QColor menuSurface() const;
    QColor menuText() const;
    QColor shadow() const;
    MenuShape shape() const;
    MenuStyle menuStyle() const;
    QColor selectedBackground() const;
    QColor hoverBackground() const;
    QColor triggerText() const;
    QColor triggerBackground() const;
    QColor chevronColor(bool enabled) const;

    qreal interactionOpacity(InteractionStates states) const;
    // A style that keeps menu texts at their natural line height: family and
    // size from `base` (else the label style), weight from `base` or regular.
    QFont naturalTextStyle(const std::optional<QFont>& base = std::nullopt,
                           std::optional<qreal> fontSize = std::nullopt) const;
    ButtonStyle itemStyle(bool selected = false, const std::optional<QFont>& textStyle = std::nullopt) const;
    ButtonStyle tableItemStyle(const QColor& surface, bool selected,
                               const std::optional<QFont>& textStyle = std::nullopt) const;
    ButtonStyle triggerStyle() const;
    // Size of an entry, the same whether it is drawn regular or bold.
    QSize measureItem(const QString& text, const std::optional<QFont>& textStyle = std::nullopt) const;

private:
    bool light_;
    QFont labelStyle_;
};

} // namespace foundation
