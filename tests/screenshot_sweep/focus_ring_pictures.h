#pragma once

// A picture of a page with the keyboard focus on the first action of its
// main table's rows, so the focus ring can be looked at in both looks.

#include "foundation/ui/dialog/keyboard_focus.h"
#include "foundation/ui/table/management_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QTest>
#include <QWidget>

#include <functional>

namespace sweep {

// The first action in view in the rows of the first shown table of `page`.
inline QAbstractButton* firstRowAction(QWidget* page)
{
    for (auto* table : page->findChildren<foundation::ManagementTable*>()) {
        if (!table->isVisible()) {
            continue;
        }
        for (QWidget* w : foundation::readingOrder(table)) {
            auto* button = qobject_cast<QAbstractButton*>(w);
            // Wholly in view: a row's action scrolled out to the right shows no ring.
            if (button != nullptr && button->isEnabled() && (button->focusPolicy() & Qt::TabFocus) &&
                !table->header()->isAncestorOf(button) && button->visibleRegion().boundingRect() == button->rect()) {
                return button;
            }
        }
    }
    return nullptr;
}

// Puts the focus on that action as Tab would and takes `pictures` (a stem
// in both looks) of it; pages without such a table get none.
inline void focusRingPictures(QWidget* page, const QString& stem, const std::function<void(const QString&)>& pictures)
{
    QAbstractButton* action = page != nullptr ? firstRowAction(page) : nullptr;
    if (action == nullptr) {
        return;
    }
    // Focus is only given inside the active window.
    page->window()->activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(page->window()));
    // As a keyboard user gets there: the ring is for focus that follows keys.
    QTest::keyClick(page->window(), Qt::Key_Shift);
    action->setFocus(Qt::TabFocusReason);
    pictures(stem + QStringLiteral("-focus"));
    if (action->hasFocus()) {
        action->clearFocus();
    }
    // Back to pointer use, as the rest of the sweep drives the screens: a
    // press the kit's focus rule sees, on a widget that does nothing with it.
    QWidget inert;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&inert, &press);
}

} // namespace sweep
