#pragma once

// The Plimo configuration endpoints of the development backend.

#include "support/dev_backend_features.h"

namespace testsupport {

// The configuration writes accept the administrator password kDevPlimoAdminPassword.

void mountDevProjects(DevRoutes& server, DevBackend& backend);

// Whether the lists answer publishing_available true (the default; the
// environment variable CORVANE_DEV_PLIMO_READONLY=1 starts with false).
void setDevPlimoPublishing(bool available);

} // namespace testsupport
