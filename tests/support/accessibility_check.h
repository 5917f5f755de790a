/*
 * Walks a shown window's accessible tree and its widget tree, and reports what a keyboard or
 * screen-reader user would miss. accessibilityProblems makes two passes: a recursive one over
 * accessible nodes that looks for missing names, then a flat one over widgets that looks for
 * missing tab focus and roles. The dump walks the same accessible tree and leaves out invisible
 * nodes in the same way, so both describe the same nodes. Nothing is kept between calls; results
 * gather in a list or string handed down the recursion.
 */
#pragma once

// What a screen reader is given, read in-process through QAccessible: a
// check of a shown screen (every interactive node has a name and a role,
// every widget that reacts to a click takes the keyboard focus) and a dump
// of the tree (role, name, value, states) for a person to read.

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QList>
#include <QMetaEnum>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace testsupport {

// Equality compares both texts, so two problems match only when place and wording are the same.
struct AccessibilityProblem {
    QString where; // the widget's objectName path and class
    QString what;
    bool operator==(const AccessibilityProblem&) const = default;
};

inline QString accessibleRoleName(QAccessible::Role role)
{
    // valueToKey gives null for a number the enum does not name, such as a custom role; 70000 then
    // reads "role70000".
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key != nullptr ? QString::fromLatin1(key) : QStringLiteral("role%1").arg(int(role));
}

// Roles a user operates; each needs a name of its own.
inline bool interactiveRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::Link:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
        return true;
    default:
        return false;
    }
}

// Roles that say nothing about what a click does.
inline bool roleless(QAccessible::Role role)
{
    return role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Grouping ||
           role == QAccessible::Pane || role == QAccessible::StaticText || role == QAccessible::Graphic ||
           role == QAccessible::Separator;
}

inline QString widgetPath(const QObject* object)
{
    QStringList names;
    // Climbs from the object to its ancestors, skipping unnamed ones, and stops at three names.
    // Prepending puts the outermost first: "save" inside "bar" inside "page" inside "main" gives
    // "page/bar/save", without "main".
    for (const QObject* o = object; o != nullptr; o = o->parent()) {
        if (!o->objectName().isEmpty()) {
            names.prepend(o->objectName());
        }
        if (names.size() == 3) {
            break;
        }
    }
    QString path = names.join(QLatin1Char('/'));
    path += QStringLiteral(" (%1)").arg(QString::fromLatin1(object->metaObject()->className()));
    // The caption tells apart buttons that have no objectName of their own.
    if (const auto* button = qobject_cast<const QAbstractButton*>(object); button && !button->text().isEmpty()) {
        path += QStringLiteral(" \"%1\"").arg(button->text());
    }
    return path;
}

// Items of a view often have no QObject, so they are placed by role and nearest ancestor that has
// one, as in "ListItem of page/names (QListView)". The recursion ends at such an ancestor or at a
// node without a parent, shown as "?".
inline QString nodeWhere(QAccessibleInterface* node)
{
    if (QObject* object = node->object()) {
        return widgetPath(object);
    }
    QAccessibleInterface* parent = node->parent();
    return QStringLiteral("%1 of %2").arg(accessibleRoleName(node->role()),
                                         parent != nullptr ? nodeWhere(parent) : QStringLiteral("?"));
}

// Whether the user can click `widget`: a button, or a widget that shows the
// click cursor.
inline bool clickable(const QWidget* widget)
{
    if (qobject_cast<const QAbstractButton*>(widget) != nullptr) {
        return true;
    }
    // The attribute has to be tested too: cursor() falls back to the parent's cursor, so without
    // it every plain child of a clickable widget would count as clickable.
    return widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::PointingHandCursor;
}

// A part of a bigger button that shows the click cursor over it, where a
// click is the button's click.
inline bool insideButton(const QWidget* widget)
{
    if (qobject_cast<const QAbstractButton*>(widget) != nullptr) {
        return false;
    }
    // The nearest button above decides, and the climb ends at the window. The part is excused only
    // if that button can be reached by Tab and the part neither takes focus nor sets a role of its
    // own.
    for (const QWidget* w = widget->parentWidget(); w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            return (button->focusPolicy() & Qt::TabFocus) && widget->focusPolicy() == Qt::NoFocus &&
                   !widget->property("corvaneAccessibleRole").isValid();
        }
    }
    return false;
}

// Visits a node before its children. An invisible node ends the walk there, so nothing beneath it
// is reported; the depth limit of 64 keeps a tree that loops back on itself from recursing without
// end.
inline void collectNodeProblems(QAccessibleInterface* node, QList<AccessibilityProblem>& problems, int depth)
{
    if (node == nullptr || !node->isValid() || depth > 64) {
        return;
    }
    const QAccessible::State state = node->state();
    if (state.invisible) {
        return;
    }
    // A name of spaces alone counts as missing, since it is trimmed first.
    if (interactiveRole(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
        problems.append({nodeWhere(node), QStringLiteral("%1 without a name").arg(accessibleRoleName(node->role()))});
    }
    const int count = node->childCount();
    for (int i = 0; i < count; ++i) {
        collectNodeProblems(node->child(i), problems, depth + 1);
    }
}

// The problems of the screen shown under `root` (popups and other windows
// are screens of their own).
inline QList<AccessibilityProblem> accessibilityProblems(QWidget* root)
{
    QList<AccessibilityProblem> problems;
    collectNodeProblems(QAccessible::queryAccessibleInterface(root), problems, 0);
    // findChildren returns descendants only, so the root is added by hand to be checked as well.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || !widget->isEnabled() || !clickable(widget) || insideButton(widget)) {
            continue;
        }
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        if (node == nullptr || node->state().invisible) {
            continue; // left out on purpose: what it does is said elsewhere
        }
        // A widget with a focus proxy passes focus on, and a proxy may have its own, so the policy
        // that counts is the one at the end of the chain.
        const QWidget* focusTaker = widget;
        while (focusTaker->focusProxy() != nullptr) {
            focusTaker = focusTaker->focusProxy();
        }
        // Tests the Tab bit alone: StrongFocus contains it and passes, while ClickFocus does not
        // and is reported.
        if (!(focusTaker->focusPolicy() & Qt::TabFocus)) {
            problems.append({widgetPath(widget), QStringLiteral("reacts to a click but takes no keyboard focus")});
        }
        // Independent of the focus check, so one widget can be reported twice.
        if (roleless(node->role())) {
            problems.append({widgetPath(widget), QStringLiteral("reacts to a click but has no role (%1)")
                                                     .arg(accessibleRoleName(node->role()))});
        }
    }
    return problems;
}

// Names are added in a fixed order, so equal states give equal text in two dumps. Invisible is not
// among them because dumpNode skips such nodes.
inline QString accessibleStates(const QAccessible::State& s)
{
    QStringList on;
    const auto add = [&on](bool set, const char* name) {
        if (set) {
            on.append(QString::fromLatin1(name));
        }
    };
    add(s.disabled, "disabled");
    add(s.focusable, "focusable");
    add(s.focused, "focused");
    add(s.checkable, "checkable");
    add(s.checked, "checked");
    add(s.checkStateMixed, "mixed");
    add(s.selectable, "selectable");
    add(s.selected, "selected");
    add(s.pressed, "pressed");
    add(s.readOnly, "read-only");
    add(s.expandable, "expandable");
    add(s.expanded, "expanded");
    add(s.hasPopup, "has-popup");
    add(s.modal, "modal");
    add(s.offscreen, "offscreen");
    add(s.passwordEdit, "password");
    return on.join(QLatin1Char(' '));
}

// Writes one line per node, parents before children, indented two spaces per level. The name is
// printed even when empty, so a missing one shows as "".
inline void dumpNode(QAccessibleInterface* node, QString& out, int depth)
{
    if (node == nullptr || !node->isValid() || depth > 64 || node->state().invisible) {
        return;
    }
    QString line = QString(depth * 2, QLatin1Char(' ')) + accessibleRoleName(node->role());
    const QString name = node->text(QAccessible::Name);
    line += QStringLiteral(" \"%1\"").arg(name);
    const QString value = node->text(QAccessible::Value);
    if (!value.isEmpty()) {
        line += QStringLiteral(" value=\"%1\"").arg(value);
    }
    QString description = node->text(QAccessible::Description);
    if (!description.isEmpty()) {
        // Cuts a description of 61 characters or more to its first 60 plus an ellipsis.
        if (description.size() > 60) {
            description = description.left(60) + QStringLiteral("…");
        }
        line += QStringLiteral(" description=\"%1\"").arg(description.replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
    if (QAccessibleTableInterface* table = node->tableInterface()) {
        line += QStringLiteral(" table=%1x%2").arg(table->rowCount()).arg(table->columnCount());
    }
    const QString states = accessibleStates(node->state());
    if (!states.isEmpty()) {
        line += QStringLiteral(" [%1]").arg(states);
    }
    if (QObject* object = node->object(); object != nullptr && !object->objectName().isEmpty()) {
        line += QStringLiteral(" #") + object->objectName();
    }
    // Names and values may hold line breaks; turning them into spaces keeps each node on its own
    // line.
    out += line.replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
    const int count = node->childCount();
    for (int i = 0; i < count; ++i) {
        dumpNode(node->child(i), out, depth + 1);
    }
}

// The result is empty when the root has no accessible interface or is invisible.
inline QString accessibilityDump(QWidget* root)
{
    QString out;
    dumpNode(QAccessible::queryAccessibleInterface(root), out, 0);
    return out;
}

} // namespace testsupport
