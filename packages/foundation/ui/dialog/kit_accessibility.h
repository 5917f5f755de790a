#pragma once

// What the kit tells assistive technology beyond Qt's defaults: overlay
// layers are dialogs, purely decorative parts are hidden, and kit controls
// report the role, selection and value a user knows them by.

#include <QAccessible>

#include <functional>

class QWidget;

namespace foundation {

// Installs the kit's accessibility factory once for the application.
void installKitAccessibility();
// Hides `widget` from assistive technology (its information is carried elsewhere).
void hideFromAccessibility(QWidget* widget);

// Exposes `widget` as what it is to the user (a tab, a list item, a combo
// box) instead of what it is built from. A checkable button under such a
// role reports its checked state as "selected" and is no check box; its
// press action clicks it, any other widget's press action is Space.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);
bool hasAccessibleRole(const QWidget* widget);
// The selected state of a widget whose look shows the selection.
void setAccessibleSelected(QWidget* widget, bool selected);
// The current value a combo box or similar reads out (its shown choice).
void setAccessibleValue(QWidget* widget, const QString& value);
// Makes a widget that reacts to a click reachable by Tab and worked by Enter
// or Space as well: `activate` runs as the click does.
void activateOnKeys(QWidget* widget, std::function<void()> activate);

} // namespace foundation
