#pragma once

// The development backend's feature endpoints. Each feature keeps its data
// set and handlers in a file of its own (dev_backend_<feature>.cpp) and adds
// one call to mountDevFeatures, so features never edit each other's handlers.

#include "support/dev_backend.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace testsupport {

void mountDevFeatures(LoopbackServer& server, DevBackend& backend);

// The features' own endpoints, one function per dev_backend_<feature>.cpp.
void mountDevDashboard(LoopbackServer& server, DevBackend& backend);
void mountDevMarketing(LoopbackServer& server, DevBackend& backend);
void mountDevFinance(LoopbackServer& server, DevBackend& backend);

// The server's envelope around data, and its failure form.
Answer devOk(const nlohmann::ordered_json& data);
Answer devFailure(int status, int code, const std::string& message);
// The "登录已失效" answer for a request without a valid token.
Answer devUnauthorised();
// The request body when it is a JSON object.
std::optional<nlohmann::ordered_json> devBody(const RecordedRequest& request);

} // namespace testsupport
