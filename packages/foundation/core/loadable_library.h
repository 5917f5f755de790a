#pragma once

// Libraries the program loads when a feature first needs them, not at start:
// they are installed beside the shared object that holds this code, and only
// that file is loaded, never one found on a search path.

#include <QString>

namespace foundation {

// The platform's file name of the library `stem` ("corvane_features":
// libcorvane_features.so, corvane_features.dll) beside the shared object that
// holds this code; empty when that folder cannot be told.
QString loadableLibraryPath(const QString& stem);

} // namespace foundation
