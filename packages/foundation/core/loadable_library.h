#pragma once

// Libraries the program loads when a feature first needs them, not at start:
// they are installed beside the shared object that holds this code, and only
// that file is loaded, never one found on a search path.

#include <QString>
#include <QtGlobal>

namespace foundation {

// The platform's file name of the library `stem` ("corvane_features":
// libcorvane_features.so, corvane_features.dll) beside the shared object that
// holds this code; empty when that folder cannot be told.
QString loadableLibraryPath(const QString& stem);

// The entry `name` of the library `stem`, loaded from loadableLibraryPath once
// and kept for the life of the process (what it gave out stays in use); none
// when the library or the entry is missing, and the reason is logged.
QFunctionPointer loadableEntry(const QString& stem, const char* name);

} // namespace foundation
