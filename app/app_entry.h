#pragma once

class QWidget;

namespace foundation {
class BinaryMessenger;
}

#if defined(CORVANE_APP_BUILDING)
#define CORVANE_APP_EXPORT __attribute__((visibility("default")))
#else
#define CORVANE_APP_EXPORT
#endif

extern "C" {
// The one entry of the app library: the host hands over its main window and
// the messenger of the channels it serves (the client updates); the app
// builds its root widget into the window and keeps the messenger for the life
// of the process. Arguments after the program name are passed through and
// ignored.
CORVANE_APP_EXPORT int corvaneAppStart(QWidget* window, foundation::BinaryMessenger* hostMessenger, int argc,
                                       char** argv);
}
