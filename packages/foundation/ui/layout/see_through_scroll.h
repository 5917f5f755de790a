#pragma once

class QScrollArea;

namespace foundation {

// Lets what is behind a scroll area show through it: its viewport and its
// widget fill no background. Done without a style sheet: a sheet of the
// area's own is matched against every widget inside it, and moving the area
// into another window restyles all of them. Call it after setWidget(), which
// makes the widget fill its background.
void seeThroughScroll(QScrollArea* area);

} // namespace foundation
