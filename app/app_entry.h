#pragma once

class QWidget;

#if defined(CORVANE_APP_BUILDING)
#define CORVANE_APP_EXPORT __attribute__((visibility("default")))
#else
#define CORVANE_APP_EXPORT
#endif

extern "C" {
// The one entry of the app library: the host hands over its main window and
// the app builds its root widget into it. Arguments after the program name are
// passed through and ignored.
CORVANE_APP_EXPORT int corvaneAppStart(QWidget* window, int argc, char** argv);
}
