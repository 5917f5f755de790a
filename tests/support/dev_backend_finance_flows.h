#pragma once

// The development backend's demo ledger: the flows of the current year that
// the lists, the overview, the trend, the detail and the pending count read.
// Other finance endpoints (entry, detail extras, import) work on the same
// flows through devLedger(backend).

#include "support/dev_backend.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class DevLedger {
public:
    using Json = nlohmann::ordered_json;
    // Answers a GET under "/api/finance/flows/" that is not a flow's own
    // path (a flow's previews, say), or none to pass it on.
    using FlowRoute = std::function<std::optional<Answer>(const RecordedRequest&)>;

    // Each flow is the object the detail endpoint answers, with "id" and
    // "paid_at" (UTC, "…Z") set; every call takes the ledger's lock.
    std::string add(Json flow);  // gives it an id when it has none; answers the id
    std::optional<Json> find(const std::string& id) const;
    bool replace(const std::string& id, Json flow);
    bool remove(const std::string& id);
    std::vector<Json> flows() const;
    // Runs change over the stored flows under the lock.
    void update(const std::function<void(std::vector<Json>&)>& change);
    std::string nextId();

    void onFlowGet(FlowRoute route);
    std::vector<FlowRoute> flowRoutes() const;

    // The catalogues that flows refer to, registered by their own mounts and
    // kept across a seed: a category by id or code as {"id", "code", "name",
    // "icon_asset_id", "icon_url"}, a channel account by id as its list answers it.
    using Lookup = std::function<std::optional<Json>(const std::string& key)>;
    void setCategoryLookup(Lookup lookup);
    void setAccountLookup(Lookup lookup);
    std::optional<Json> category(const std::string& idOrCode) const;
    std::optional<Json> channelAccount(const std::string& id) const;
    // Fills in what the server derives from the flow's category (by id, else
    // by code): its id, code, name and icon. Unknown: the flow keeps its own.
    void fillCategoryFrom(Json& flow) const;
    // Links the flow to the own channel account `id`, as the server does when
    // a flow names one: the account, and the own side's name and number from
    // it. False when there is no such account.
    bool linkAccount(Json& flow, const std::string& id) const;

    // The demo data, replacing whatever is stored, and no routes.
    void seed(const std::string& origin);
    // The stored flows as one document of the backend's state file, and back.
    Json state() const;
    void restoreState(const Json& state);
    std::string origin() const;

    // What a flow starts with, however it came in: no children, no refund, no
    // channel record, and the demo user as the one who entered and last changed it.
    static void stampNew(Json& flow);
    // No category, or a status not filled in.
    static bool pending(const Json& flow);
    // "YYYY-MM-DD" of a flow's paid_at in the business zone.
    static std::string businessDate(const Json& flow);
    // The business year that holds most flows: the demo flows cover the weeks
    // before today, so early in January most of them are last year's.
    int busiestYear() const;
    static constexpr const char* tenantId = "20001";

private:
    mutable std::mutex mutex_;
    std::vector<Json> flows_;
    std::vector<FlowRoute> routes_;
    Lookup categories_;
    Lookup accounts_;
    std::string origin_;
    long long nextId_ = 730001;
};

// One ledger per backend, made on first use.
DevLedger& devLedger(DevBackend& backend);

// Seeds the ledger afresh; the other finance mounts that use the ledger come
// after it in mountDevFeatures.
void mountDevFinanceFlows(DevRoutes& server, DevBackend& backend);

} // namespace testsupport
