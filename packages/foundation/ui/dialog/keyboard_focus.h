#pragma once

// The one keyboard rule of the kit, for every dialog and page: Tab moves in
// reading order, a control reached by the keyboard shows a focus ring, the
// focus never falls to an unrelated control when the focused one goes away,
// and Enter or Space right after a dialog's confirm does not start a second
// action. Installed once for the application with the overlay stack.

#include <QList>

class QWidget;

namespace foundation {

// Installs the application-wide filter; calling it again does nothing.
void installKeyboardFocusRules();

// Marks `home` as where the focus goes when a focused control inside it
// disappears (its row was removed, it was disabled): a table or list.
void setFocusHome(QWidget* home);
// The nearest focus home holding `widget`: a marked list, else the dialog
// layer, else the page frame; none outside all of them.
QWidget* focusHomeOf(const QWidget* widget);

// Gives the focus to `home` for `opener`, which is disabled for now (its
// action runs): the focus moves on to the opener once it is enabled again,
// unless it went elsewhere meanwhile.
void parkFocus(QWidget* opener, QWidget* home);
// The control the focus parked at `home` is waiting for, if any.
QWidget* parkedOpener(const QWidget* home);

// The first shown focus home of `scope` outside every dialog and inside no
// other home: the page's frame.
QWidget* outermostFocusHome(QWidget* scope);

// The last widget of `window` that held the focus, even after the focus was cleared.
QWidget* lastFocusIn(const QWidget* window);

// True for a widget the user types into (text, number, drop-down).
bool isInputField(const QWidget* widget);
// Marks a kit widget that takes typed input or a choice as an input field.
void markInputField(QWidget* widget);
// Marks the button that confirms a dialog: the opening focus of a dialog without field.
void markConfirmButton(QWidget* button);

// The widgets of `scope` that Tab reaches, in reading order: the children of
// every container top to bottom, a line at a time left to right. `current`
// is kept in the list even when it would not be reached.
QList<QWidget*> readingOrder(QWidget* scope, const QWidget* current = nullptr);

// Moves the focus to the next (or previous) control of `scope` in reading
// order, wrapping at the ends (from outside it: to its first or last);
// false when nothing in `scope` takes the focus.
bool moveFocusInReadingOrder(QWidget* scope, bool next);

// Where a dialog opens its focus: its first input field, else its confirm
// button, else its first control other than the header's close; none when
// nothing in `card` takes the focus.
QWidget* openingFocus(QWidget* card);

// Enter, Return and Space are dropped until the event loop has run the work
// queued by the confirm that called this: a held or repeated key must not
// reach the control the focus returned to before that control reacted.
void holdActivationKeys();

// True while the focus of `widget` came from the keyboard (or from the kit
// placing it), not from a click: a focus ring is shown.
bool hasKeyboardFocus(const QWidget* widget);

} // namespace foundation
