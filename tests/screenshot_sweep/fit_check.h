#pragma once

// Whether every control of a screen can be reached at the window's size:
// inside the window and its dialog, not under a sibling drawn over it (a
// footer, a header, another field), and, inside a scrolled body, brought into
// the part of the body that shows by scrolling. A table's state and action
// columns must lie inside the table as it is shown, and no page, canvas or
// body scrolls sideways (a table may: its action columns stay pinned).

#include <QString>
#include <QStringList>

class QWidget;

namespace sweep {

// One line per fault, naming the widget; empty when everything fits.
QStringList fitProblems(QWidget* scope);

// "dialog > QLabel「标题」": a widget as a person finds it on the screen.
QString describeWidget(const QWidget* widget);

} // namespace sweep
