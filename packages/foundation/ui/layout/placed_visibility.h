#pragma once

class QWidget;

namespace foundation {

// setVisible for a widget that may not have its parent yet, such as a table
// cell or a part a constructor builds before it is put in a layout. Shown
// without a parent, a widget becomes a window of its own (on Windows a native
// window flashing on the desktop), so it is only kept hidden, or left to show
// with the parent it is given. A table shows its new cells once placed and
// keeps those hidden here hidden.
void setVisibleWhenPlaced(QWidget* widget, bool visible);

} // namespace foundation
