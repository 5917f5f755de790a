#pragma once

// Work that the first frame does not need (the keychain read, the trust
// store) waits until just after it, so the window shows sooner.

#include <functional>

class QWidget;

namespace app {

// Runs `work` on the event-loop turn after `widget` first paints; at once on
// the next turn when the widget is not shown by then (tests, no display).
void runAfterFirstFrame(QWidget* widget, std::function<void()> work);

} // namespace app
