#pragma once

// The development backend's feature endpoints. Each feature keeps its data
// set and handlers in a file of its own (dev_backend_<feature>.cpp) and adds
// one call to mountDevFeatures, so features never edit each other's handlers.

#include "support/dev_backend.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

void mountDevFeatures(DevRoutes& server, DevBackend& backend);

// The demo company's roles as the staff screens and the role screens both see
// them: each role's status and the accounts bound to it. The role screens own
// the roles; a staff account's roles are bound and read here, so a binding or
// a switched-off role shows alike on both sides.
class DevRoleBook {
public:
    void setStatus(const std::string& role, const std::string& status)
    {
        std::lock_guard lock(mutex_);
        statuses_[role] = status;
    }
    std::string status(const std::string& role) const
    {
        std::lock_guard lock(mutex_);
        const auto found = statuses_.find(role);
        return found == statuses_.end() ? std::string("ENABLED") : found->second;
    }
    bool bound(const std::string& role, const std::string& user) const
    {
        std::lock_guard lock(mutex_);
        const auto found = users_.find(role);
        return found != users_.end() && found->second.count(user) > 0;
    }
    void bind(const std::string& role, const std::string& user, bool bound)
    {
        std::lock_guard lock(mutex_);
        if (bound) {
            users_[role].insert(user);
        } else {
            users_[role].erase(user);
        }
    }
    // Replaces every binding of one account.
    void setRoles(const std::string& user, const std::vector<std::string>& roles)
    {
        std::lock_guard lock(mutex_);
        for (auto& [role, users] : users_) {
            users.erase(user);
        }
        for (const std::string& role : roles) {
            users_[role].insert(user);
        }
    }
    void remove(const std::string& role)
    {
        std::lock_guard lock(mutex_);
        statuses_.erase(role);
        users_.erase(role);
    }
    // Statuses and bindings as a document of the backend's state file, and back.
    nlohmann::ordered_json state() const
    {
        std::lock_guard lock(mutex_);
        return {{"statuses", statuses_}, {"users", users_}};
    }
    void restoreState(const nlohmann::ordered_json& in)
    {
        auto statuses = in.at("statuses").get<std::map<std::string, std::string>>();
        auto users = in.at("users").get<std::map<std::string, std::set<std::string>>>();
        std::lock_guard lock(mutex_);
        statuses_ = std::move(statuses);
        users_ = std::move(users);
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> statuses_;
    std::map<std::string, std::set<std::string>> users_;
};

// The features' own endpoints, one function per dev_backend_<feature>.cpp.
void mountDevDashboard(DevRoutes& server, DevBackend& backend);
void mountDevMarketing(DevRoutes& server, DevBackend& backend);
// The administrator password of the development data's privileged actions.
inline constexpr const char* kDevPlimoAdminPassword = "246810";
void mountDevPlimoUsers(DevRoutes& server, DevBackend& backend);
// Staff accounts with their roles, departments and positions.
void mountDevTenancy(DevRoutes& server, DevBackend& backend, std::shared_ptr<DevRoleBook> roles);
// The platform's companies, the module catalogue and the module grants.
void mountDevCompanies(DevRoutes& server, DevBackend& backend);
void mountDevTenancyRoles(DevRoutes& server, DevBackend& backend, std::shared_ptr<DevRoleBook> roles);
// The own profile, the avatar and the company logo, with the pictures served back.
void mountDevProfile(DevRoutes& server, DevBackend& backend);
void mountDevFinance(DevRoutes& server, DevBackend& backend);
// Payment-channel accounts with their bill-sync settings.
// Stored proofs of the demo ledger, and a flow with three raw records and related flows.
void mountDevFinanceDetail(DevRoutes& server, DevBackend& backend);
void mountDevFinanceAccounts(DevRoutes& server, DevBackend& backend);
// Frequent counterparty accounts and the flow filters' channel-account choices.
void mountDevFinanceFrequent(DevRoutes& server, DevBackend& backend);
void mountDevFinanceEntry(DevRoutes& server, DevBackend& backend);
// A year of daily income and expense targets, read by range and saved by day.
void mountDevFinanceTargets(DevRoutes& server, DevBackend& backend);
// Statement import: duplicate check, Alipay logins and the import jobs.
void mountDevFinanceImports(DevRoutes& server, DevBackend& backend);

// The server's envelope around data, and its failure form.
Answer devOk(const nlohmann::ordered_json& data);
Answer devFailure(int status, int code, const std::string& message);
// The "登录已失效" answer for a request without a valid token.
Answer devUnauthorised();
// The request body when it is a JSON object.
std::optional<nlohmann::ordered_json> devBody(const RecordedRequest& request);
// A member's text, or "" when it is missing or not a string.
std::string devText(const nlohmann::ordered_json& object, const char* key);

// Puts the rows `shown` back into their own places in `list`, in the order
// `ordered`, as a reorder of one page does; false, with nothing changed, when
// `ordered` is not exactly the shown rows or one of them is not in the list.
template <class Row, class IdOf>
bool devReorderInPlace(std::vector<Row>& list, const std::vector<std::string>& shown,
                       const std::vector<std::string>& ordered, IdOf idOf)
{
    if (std::multiset<std::string>(shown.begin(), shown.end()) !=
        std::multiset<std::string>(ordered.begin(), ordered.end())) {
        return false;
    }
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (std::find(shown.begin(), shown.end(), idOf(list[i])) != shown.end()) {
            places.push_back(i);
        }
    }
    if (places.size() != ordered.size()) {
        return false;
    }
    std::vector<Row> moved;
    for (const std::string& id : ordered) {
        moved.push_back(*std::find_if(list.begin(), list.end(), [&](const Row& row) { return idOf(row) == id; }));
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        list[places[i]] = std::move(moved[i]);
    }
    return true;
}

} // namespace testsupport
