#pragma once

// The Plimo configuration endpoints of the development backend.

#include "support/dev_backend.h"

namespace testsupport {

// The administrator password that the configuration writes accept.
inline constexpr const char* kDevPlimoAdminPassword = "246810";

void mountDevProjects(LoopbackServer& server, DevBackend& backend);

// Whether the lists answer publishing_available true (the default; the
// environment variable CORVANE_DEV_PLIMO_READONLY=1 starts with false).
void setDevPlimoPublishing(bool available);

} // namespace testsupport
