/*
 * Builds JSON answers in the shapes the repository reads and wires a real client to a loopback
 * server. Tests pass data from builders such as page() or model() through ok() or refused() and
 * register the result on the server. Json is the ordered variant, so dumped text keeps the order
 * in which keys were written and can be compared literally.
 */
#pragma once

// Small configuration data sets shared by the projects tests.

#include "projects/data/plimo_configuration_repository.h"

#include "foundation/core/api_client.h"

#include "support/loopback_server.h"

#include <nlohmann/json.hpp>

#include <string>

namespace plimotest {

using Json = nlohmann::ordered_json;

inline Json model(const std::string& id, const std::string& provider, const std::string& modelId,
                  const std::string& status = "ENABLED", Json capabilities = Json::array({"CHAT"}),
                  const std::string& reasoning = "OPTIONAL")
{
    return Json{{"id", id},
                {"provider", provider},
                {"model_id", modelId},
                {"model_name", provider + " " + modelId},
                {"capabilities", std::move(capabilities)},
                {"reasoning", reasoning},
                {"web_search", "UNSUPPORTED"},
                {"status", status}};
}

inline Json node(const std::string& provider, const std::string& modelId, int attempts = 1)
{
    return Json{{"provider", provider},   {"model_id", modelId}, {"attempts", attempts},
                {"reasoning", false},     {"web_search", false}, {"temperature", nullptr},
                {"top_p", nullptr},       {"max_output_tokens", 65535}};
}

// A negative total stands for the number of items given: two items and -1 report 2. The count is
// taken before items is moved from, as its size can't be relied on afterwards.
inline Json page(Json items, long long total = -1, bool publishing = true, long long number = 1, long long size = 20)
{
    const long long count = total < 0 ? static_cast<long long>(items.size()) : total;
    return Json{{"items", std::move(items)},
                {"total", count},
                {"page", number},
                {"page_size", size},
                {"publishing_available", publishing}};
}

inline testsupport::Answer ok(const Json& data)
{
    return testsupport::Answer::envelope(data.dump());
}

inline testsupport::Answer refused(int status, int code, const std::string& message)
{
    return testsupport::Answer::json(status, Json{{"code", code}, {"message", message}, {"data", nullptr}}.dump());
}

inline Json bodyOf(const testsupport::RecordedRequest& request)
{
    return Json::parse(request.body);
}

// Declaration order matters: api reads the server's origin and repository takes api, so they are
// built in that order and destroyed in reverse.
struct ServerFixture {
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    projects::RemotePlimoConfigurationRepository repository{api};
};

} // namespace plimotest
