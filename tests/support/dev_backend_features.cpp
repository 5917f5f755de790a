/*
 * Mounts every feature's routes on the one development server and gives the handlers their shared
 * reply and request helpers. Replies go out in one envelope of code, message and data; the readers
 * turn a malformed body or member into an empty result, so handlers can answer with a failure
 * instead of throwing.
 */
#include "support/dev_backend_features.h"

#include "support/dev_backend_finance_flows.h"
#include "support/dev_backend_projects.h"

namespace testsupport {

Answer devOk(const nlohmann::ordered_json& data)
{
    nlohmann::ordered_json envelope = {{"code", 200}, {"message", "ok"}, {"data", data}};
    return Answer::json(200, envelope.dump());
}

Answer devFailure(int status, int code, const std::string& message)
{
    // The HTTP status and the envelope's own code are separate arguments, so they may differ; data
    // is null on failure.
    nlohmann::ordered_json envelope = {{"code", code}, {"message", message}, {"data", nullptr}};
    return Answer::json(status, envelope.dump());
}

Answer devUnauthorised()
{
    return devFailure(401, 401, "登录已失效，请重新登录");
}

std::optional<nlohmann::ordered_json> devBody(const RecordedRequest& request)
{
    // Text that does not parse, an empty body included, and valid JSON that is no object, such as
    // [1], both end as nullopt.
    try {
        auto value = nlohmann::ordered_json::parse(request.body);
        if (value.is_object()) {
            return value;
        }
    } catch (const nlohmann::ordered_json::parse_error&) {
    }
    return std::nullopt;
}

std::string devText(const nlohmann::ordered_json& object, const char* key)
{
    // A JSON null counts as not a string, so it reads as "".
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void mountDevFeatures(DevRoutes& server, DevBackend& backend)
{
    // One line per feature; the staff and role screens share their roles.
    const auto roles = std::make_shared<DevRoleBook>();
    mountDevDashboard(server, backend);
    mountDevMarketing(server, backend);
    mountDevPlimoUsers(server, backend);
    mountDevProjects(server, backend);
    mountDevTenancy(server, backend, roles);
    mountDevCompanies(server, backend);
    mountDevTenancyRoles(server, backend, roles);
    mountDevProfile(server, backend);
    mountDevFinance(server, backend);
    mountDevFinanceFlows(server, backend);
    mountDevFinanceDetail(server, backend);
    mountDevFinanceAccounts(server, backend);
    mountDevFinanceFrequent(server, backend);
    mountDevFinanceEntry(server, backend);
    mountDevFinanceTargets(server, backend);
    mountDevFinanceImports(server, backend);
}

} // namespace testsupport
