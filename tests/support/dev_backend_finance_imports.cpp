// Statement import of the development backend. A job is opened, takes its
// zip payload (checked: "rows.json" with one row per announced entry, and
// every proof it names under "proofs/"), runs row by row on the clock of its
// status reads (so no thread outlives the backend), publishes its progress
// as server events, and can be stopped through "STOPPING", which withdraws
// what it created and restores what it replaced.

#include "support/dev_backend_finance_imports.h"

#include "support/dev_backend_features.h"
#include "support/dev_backend_finance_flows.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// How long the server takes per row and per proof file.
constexpr std::chrono::milliseconds kRowTime{120};
// Proof time starts to count only once the time for all rows is over; see advance for the sums.
constexpr std::chrono::milliseconds kProofTime{80};
// How long a stopped job stays in STOPPING before a later call may withdraw its work.
constexpr std::chrono::milliseconds kStopTime{600};

// One import, moved only by requests: UPLOADING until a valid payload arrives, READY until it is
// run, then RUNNING until all rows and proofs are through, then DONE. A stop takes a running job
// through STOPPING to CANCELLED; a job that has not run goes straight to CANCELLED.
struct Job {
    std::string id;
    std::string state = "UPLOADING";
    // The row count announced on opening. The payload must bring exactly this many rows, which is
    // what lets the run index rows by position up to total.
    long long total = 0;
    std::map<long long, std::string> replacements;  // entry index → flow it may overwrite
    bool templateV2 = false;
    std::vector<Json> rows;
    long long proofTotal = 0;
    // Rows already handled, and so also the index of the next one; it counts duplicates that were
    // skipped as well.
    long long position = 0;
    long long proofPosition = 0;
    // Set when READY turns to RUNNING and meaningless before that; progress is measured from here
    // on a steady clock, so changes to the system time do not affect it.
    Clock::time_point runStarted;
    // Has a meaning only in STOPPING.
    Clock::time_point stopAt;
    // What the run did so far, to report or to withdraw.
    std::vector<std::string> createdIds;
    std::vector<std::pair<std::string, Json>> replacedBefore;  // flow id → the flow before
    // This list and the two below hold row indexes counted from 0, not flow ids. A row can stand
    // in unlinked and in replaced at once.
    std::vector<long long> duplicates;
    std::vector<long long> replaced;
    std::vector<long long> unlinked;
};

// What all import handlers of one backend share. It refers to the ledger without owning it, so the
// ledger has to outlive the store.
struct ImportStore {
    explicit ImportStore(DevLedger& ledger) : ledger(ledger) {}
    DevLedger& ledger;
    std::mutex mutex;  // taken before the ledger's, never after
    std::map<std::string, Job> jobs;
    std::vector<std::string> imported;  // ids of the flows imports wrote, oldest first
    // The next made-up asset id for a proof; it runs on across jobs, so no two proofs of this
    // store share an id.
    long long nextAsset = 880001;
    // How many of the next signed-in requests are to be dropped unanswered.
    int drops = 0;
};

std::mutex storesMutex;
// Callers hold storesMutex. The pointers are weak, so this map does not keep a store alive: the
// route handlers own it, and once they are gone the entry merely expires until a new mount
// overwrites it.
std::map<const DevBackend*, std::weak_ptr<ImportStore>>& stores()
{
    static std::map<const DevBackend*, std::weak_ptr<ImportStore>> all;
    return all;
}

// Null both for a backend that never mounted the imports and for one whose handlers are gone. The
// caller's shared pointer then keeps the store alive for as long as it is used.
std::shared_ptr<ImportStore> storeOf(DevBackend& backend)
{
    std::lock_guard lock(storesMutex);
    auto found = stores().find(&backend);
    return found == stores().end() ? nullptr : found->second.lock();
}

// The key the client checks duplicates by: type, channel, the own side's
// merchant (or bank account), the transaction number and any refund number.
std::string dedupeKey(const Json& flow)
{
    const std::string type = devText(flow, "finance_type");
    const std::string channel = devText(flow, "payment_channel");
    const std::string transNo = devText(flow, "channel_trans_no");
    // Without these three parts a flow cannot be told from others; the empty key means "not
    // comparable", and recordedUnder never matches it.
    if (type.empty() || channel.empty() || transNo.empty()) {
        return {};
    }
    // The own side receives income and pays an outcome. An ALIPAY outcome with payer_id "2088" and
    // number "T1" gives "OUTCOME:ALIPAY:2088:T1", and with refund "R1" it ends in ":T1:R1"; a BANK
    // income takes payee_account instead.
    const bool income = type == "INCOME";
    const bool platform = channel == "ALIPAY" || channel == "WXPAY";
    const std::string own = platform ? devText(flow, income ? "payee_id" : "payer_id")
                                     : devText(flow, income ? "payee_account" : "payer_account");
    std::string key = type + ":" + channel + ":" + own + ":" + transNo;
    if (const std::string refund = devText(flow, "channel_refund_no"); !refund.empty()) {
        key += ":" + refund;
    }
    return key;
}

Json statusOf(const Job& job)
{
    Json status{{"state", job.state}, {"position", job.position}, {"proof_position", job.proofPosition},
                {"proof_total", job.proofTotal}};
    // The result appears only once the job is done, because the lists still grow while rows are
    // being imported. "created" is a count, the other three are lists of row indexes.
    if (job.state == "DONE") {
        status["result"] = Json{{"created", job.createdIds.size()},
                                {"duplicates", job.duplicates},
                                {"replaced", job.replaced},
                                {"unlinked", job.unlinked}};
    }
    if (job.state == "CANCELLED") {
        status["message"] = "导入已终止，本次新增和覆盖的记录已撤回";
    }
    return status;
}

// The ledger's flow that holds a duplicate key, if any.
std::string recordedUnder(ImportStore& store, const std::string& key)
{
    if (key.empty()) {
        return {};
    }
    // Reads the ledger anew on each call, so a row also meets the flows that earlier rows of the
    // same run have just written. The first match wins.
    for (const Json& flow : store.ledger.flows()) {
        if (devText(flow, "dedupe_key") == key) {
            return devText(flow, "id");
        }
    }
    return {};
}

// One row of rows.json becomes a flow of the ledger, shaped as its detail answers.
void importRow(ImportStore& store, Job& job, long long index)
{
    const Json& row = job.rows[std::size_t(index)];
    Json flow = row.value("flow", Json::object());
    const std::string key = dedupeKey(flow);
    const std::string existing = recordedUnder(store, key);
    // A recorded key stops the row unless its index was confirmed for replacement. The flow to
    // overwrite is the one found under the key; a confirmed row whose key is not recorded is
    // simply created.
    if (!existing.empty() && !job.replacements.count(index)) {
        job.duplicates.push_back(index);
        return;
    }
    // The payload's proof references are exchanged for server-side asset ids, one for one: two
    // invoices become "880001" and "880002" on a fresh store. A missing or malformed list becomes
    // an empty array, so the stored flow has all three fields.
    for (const char* field : {"invoice_asset_ids", "payment_asset_ids", "reimbursement_asset_ids"}) {
        Json ids = Json::array();
        for (std::size_t i = 0; flow.contains(field) && flow[field].is_array() && i < flow[field].size(); ++i) {
            ids.push_back(std::to_string(store.nextAsset++));
        }
        flow[field] = ids;
    }
    const bool income = devText(flow, "finance_type") == "INCOME";
    // Despite its name this is the time of payment; created_at and updated_at below take it rather
    // than the clock.
    const std::string now = devText(flow, "paid_at");
    flow["tenant_id"] = DevLedger::tenantId;
    // Rows name their category by code; the stored flow carries it whole.
    flow["category_id"] = nullptr;
    // The code stands in as the name first, so a category the ledger does not know still shows
    // something; fillCategoryFrom then overwrites it for a known one.
    flow["category_name"] = flow.value("category_code", Json(nullptr));
    flow["icon_asset_id"] = nullptr;
    flow["icon_url"] = "";
    store.ledger.fillCategoryFrom(flow);
    // Absent or non-string values become empty strings. This has to come before own_name and
    // own_number, which are copied from these fields.
    for (const char* field : {"payer_name", "payer_account", "payer_id", "payer_bank_name", "payee_name",
                              "payee_account", "payee_id", "payee_bank_name", "channel_trans_no", "channel_refund_no",
                              "remark"}) {
        if (!flow.contains(field) || !flow[field].is_string()) {
            flow[field] = "";
        }
    }
    flow["own_name"] = flow[income ? "payee_name" : "payer_name"];
    flow["own_number"] = flow[income ? "payee_account" : "payer_account"];
    flow["dedupe_key"] = key;
    flow["created_at"] = now;
    flow["updated_at"] = now;
    flow["parent_ids"] = Json::array();
    flow["parent_transaction_nos"] = row.contains("parent_transaction_nos") ? row["parent_transaction_nos"] : Json::array();
    DevLedger::stampNew(flow);
    // Parents are sought among the flows stored so far, including those of earlier rows in this
    // run. One matching transaction number is enough; a parent that comes later in the statement
    // does not count, and the row is reported as unlinked.
    if (row.contains("parent_transaction_nos") && row["parent_transaction_nos"].is_array()) {
        bool found = false;
        for (const Json& other : store.ledger.flows()) {
            for (const Json& no : row["parent_transaction_nos"]) {
                found = found || (no.is_string() && devText(other, "channel_trans_no") == no.get<std::string>());
            }
        }
        if (!found) {
            job.unlinked.push_back(index);
        }
    }
    if (!existing.empty()) {
        // The earlier version is saved before it is overwritten, as rollBack has nothing else to
        // restore it from.
        if (auto before = store.ledger.find(existing)) {
            job.replacedBefore.emplace_back(existing, *before);
        }
        // The flow keeps the id it had, so whatever refers to it by that id still finds it.
        flow["id"] = existing;
        store.ledger.replace(existing, flow);
        job.replaced.push_back(index);
        // A flow may be overwritten by several imports but is listed once, at the place of its
        // first import.
        if (std::find(store.imported.begin(), store.imported.end(), existing) == store.imported.end()) {
            store.imported.push_back(existing);
        }
        return;
    }
    // Any id the payload carried is dropped, so that the ledger assigns one of its own.
    flow.erase("id");
    const std::string id = store.ledger.add(flow);
    job.createdIds.push_back(id);
    store.imported.push_back(id);
}

// Withdraws what a run created and puts back what it replaced.
void rollBack(ImportStore& store, Job& job)
{
    for (const std::string& id : job.createdIds) {
        store.ledger.remove(id);
        std::erase(store.imported, id);
    }
    // Backwards, so that the oldest version is written last: if one run changed a flow from A to B
    // and then to C, the saved versions are A and B, and restoring B first and A second ends at A.
    for (auto it = job.replacedBefore.rbegin(); it != job.replacedBefore.rend(); ++it) {
        store.ledger.replace(it->first, it->second);
    }
    // Emptied so that a further call would have nothing left to undo.
    job.createdIds.clear();
    job.replacedBefore.clear();
}

// Brings a job up to the clock and answers the events it has to publish.
std::vector<std::pair<std::string, Json>> advance(ImportStore& store, Job& job)
{
    std::vector<std::pair<std::string, Json>> events;
    const auto now = Clock::now();
    // The withdrawal waits for the first call at or after stopAt. Until then a stopping job
    // imports nothing more, because only RUNNING passes the next test.
    if (job.state == "STOPPING" && now >= job.stopAt) {
        rollBack(store, job);
        job.state = "CANCELLED";
    }
    if (job.state != "RUNNING") {
        return events;
    }
    // With 10 rows and 3 proofs, 500 ms give 4 rows (500 / 120, rounded down). The rows end at
    // 1200 ms, 1300 ms give the first proof (100 / 80), and the job is done from 1440 ms on. Both
    // counts are capped at their totals.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - job.runStarted);
    const long long rowsDue = std::min<long long>(job.total, elapsed / kRowTime);
    const auto rowTime = kRowTime * job.total;
    const long long proofsDue =
        elapsed <= rowTime ? 0 : std::min<long long>(job.proofTotal, (elapsed - rowTime) / kProofTime);
    if (rowsDue > job.position) {
        while (job.position < rowsDue) {
            importRow(store, job, job.position);
            ++job.position;
        }
        events.emplace_back("finance.import.progress",
                            Json{{"jobId", job.id}, {"position", std::to_string(job.position)}, {"total", std::to_string(job.total)}});
    }
    if (proofsDue > job.proofPosition) {
        job.proofPosition = proofsDue;
        events.emplace_back("finance.import.proof.progress", Json{{"jobId", job.id},
                                                                  {"position", std::to_string(job.proofPosition)},
                                                                  {"total", std::to_string(job.proofTotal)}});
    }
    // Tested on each pass and not only after progress; a job without proofs is done in the same
    // call that imports its last row.
    if (job.position == job.total && job.proofPosition == job.proofTotal) {
        job.state = "DONE";
    }
    return events;
}

// The payload: a zip of "rows.json" and "proofs/<n>.<ext>"; none when it is not one.
std::optional<std::pair<std::vector<Json>, long long>> readPayload(const std::string& bytes, std::string& problem)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the bytes with the caller: libzip reads them in place and does not free them,
    // so they must live until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        // After a failed open the source still belongs to this function; after a successful one
        // the archive owns it and zip_close releases it.
        if (source != nullptr) {
            zip_source_free(source);
        }
        zip_error_fini(&error);
        problem = "导入数据不是有效的压缩包";
        return std::nullopt;
    }
    std::optional<std::string> rowsText;
    std::set<std::string> proofs;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0) {
            continue;
        }
        const std::string name = stat.name;
        if (name.rfind("proofs/", 0) == 0) {
            const std::string file = name.substr(7);
            // Only the part before the first dot is kept, so "proofs/12.jpg" is known as "12"
            // whatever its extension. As this is a set, two files with the same number count as
            // one proof.
            proofs.insert(file.substr(0, file.find('.')));
            continue;
        }
        if (name == "rows.json") {
            std::string content(std::size_t(stat.size), '\0');
            zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
            if (file != nullptr) {
                zip_fread(file, content.data(), stat.size);
                zip_fclose(file);
                rowsText = content;
            }
        }
    }
    zip_close(archive);
    zip_error_fini(&error);
    if (!rowsText) {
        problem = "导入数据缺少 rows.json";
        return std::nullopt;
    }
    // With exceptions off, broken JSON gives a discarded value, which is no array and so fails the
    // same test as a wrong type.
    Json rows = Json::parse(*rowsText, nullptr, false);
    if (!rows.is_array()) {
        problem = "rows.json 格式不正确";
        return std::nullopt;
    }
    for (const Json& row : rows) {
        if (!row.is_object() || !row.contains("flow") || !row["flow"].is_object()) {
            problem = "rows.json 格式不正确";
            return std::nullopt;
        }
        for (const char* field : {"invoice_asset_ids", "payment_asset_ids", "reimbursement_asset_ids"}) {
            const Json& flow = row["flow"];
            for (std::size_t k = 0; flow.contains(field) && flow[field].is_array() && k < flow[field].size(); ++k) {
                // References are compared in their JSON form: the number 12 dumps as 12 and
                // matches "proofs/12.jpg", whereas the string "12" would keep its quotes and match
                // nothing.
                if (!proofs.count(flow[field][k].dump())) {
                    problem = "导入数据缺少凭证文件 " + flow[field][k].dump();
                    return std::nullopt;
                }
            }
        }
    }
    return std::make_pair(std::vector<Json>(rows.begin(), rows.end()), (long long)proofs.size());
}

} // namespace

// Sets the number of drops rather than adding to it, so 0 switches them off. It does nothing when
// no imports are mounted.
void devDropImportConnections(DevBackend& backend, int count)
{
    if (auto store = storeOf(backend)) {
        std::lock_guard lock(store->mutex);
        store->drops = count;
    }
}

// Reads each flow from the ledger as it stands now, with any later edits; ids that are no longer
// in the ledger are left out.
std::vector<nlohmann::ordered_json> devImportedFlows(DevBackend& backend)
{
    auto store = storeOf(backend);
    if (!store) {
        return {};
    }
    std::lock_guard lock(store->mutex);
    std::vector<nlohmann::ordered_json> flows;
    for (const std::string& id : store->imported) {
        if (auto flow = store->ledger.find(id)) {
            flows.push_back(*flow);
        }
    }
    return flows;
}

// Empty when no imports are mounted or no flow carries the key any longer.
std::string devRecordedImportFlowId(DevBackend& backend)
{
    auto store = storeOf(backend);
    if (!store) {
        return {};
    }
    std::lock_guard lock(store->mutex);
    return recordedUnder(*store, kDevRecordedImportKey);
}

// Runs after the ledger has been seeded, since it marks two of the stored flows. The handlers
// added here share ownership of the store and thereby decide how long it lives.
void mountDevFinanceImports(DevRoutes& server, DevBackend& backend)
{
    auto store = std::make_shared<ImportStore>(devLedger(backend));
    // Two flows of the demo ledger came from earlier statements: their keys are recorded.
    store->ledger.update([](std::vector<Json>& flows) {
        // Marks the first flow of the type and channel that has no key yet, so an existing key is
        // not overwritten; without such a flow nothing happens. It works on the vector passed in,
        // because calling the ledger from inside update would wait on the lock already held.
        const auto tag = [&](const char* type, const char* channel, const char* key) {
            for (Json& flow : flows) {
                if (devText(flow, "finance_type") == type && devText(flow, "payment_channel") == channel &&
                    devText(flow, "dedupe_key").empty()) {
                    flow["dedupe_key"] = key;
                    return;
                }
            }
        };
        tag("OUTCOME", "ALIPAY", kDevRecordedImportKey);
        tag("INCOME", "WXPAY", kDevRecordedIncomeKey);
    });
    {
        std::lock_guard lock(storesMutex);
        stores()[&backend] = store;
    }
    DevBackend* owner = &backend;
    // Every handler: signed in, and one of the switched-on drops spent first.
    const auto guarded = [store, owner](auto handler) {
        return [store, owner, handler](const RecordedRequest& request) -> Answer {
            if (!owner->accountOf(request)) {
                return devUnauthorised();
            }
            {
                // The lock ends with this block, before the handler runs: handlers take the same
                // mutex, which is not recursive, and would otherwise deadlock. Requests that are
                // not signed in were turned away earlier and use up no drop.
                std::lock_guard lock(store->mutex);
                if (store->drops > 0) {
                    --store->drops;
                    return Answer::dropped();
                }
            }
            return handler(request);
        };
    };

    server.on("POST", "/api/finance/flows/id", guarded([store](const RecordedRequest&) {
        return devOk(store->ledger.nextId());
    }));

    server.on("POST", "/api/finance/flows/import/check", guarded([store](const RecordedRequest& request) {
        const auto body = devBody(request);
        if (!body || !body->contains("rows") || !(*body)["rows"].is_array()) {
            return devFailure(400, 400, "查重参数无效");
        }
        std::lock_guard lock(store->mutex);
        std::map<std::string, std::string> recorded;
        for (const Json& flow : store->ledger.flows()) {
            if (const std::string key = devText(flow, "dedupe_key"); !key.empty()) {
                // emplace keeps the first flow for a key, which agrees with the match
                // recordedUnder makes during the run.
                recorded.emplace(key, devText(flow, "id"));
            }
        }
        Json answer = Json::array();
        for (const Json& row : (*body)["rows"]) {
            const std::string key = row.is_object() ? devText(row, "dedupe_key") : std::string();
            const auto found = key.empty() ? recorded.end() : recorded.find(key);
            // One entry per row in the order asked, null where nothing is recorded, so the caller
            // can match answers to rows by position.
            answer.push_back(found == recorded.end() ? Json(nullptr) : Json(found->second));
        }
        return devOk(answer);
    }));

    server.on("POST", "/api/finance/flows/import/alipay-accounts", guarded([](const RecordedRequest& request) {
        const auto body = devBody(request);
        if (!body || !body->contains("logins") || !(*body)["logins"].is_array()) {
            return devFailure(400, 400, "登录账号参数无效");
        }
        Json answer = Json::array();
        for (const Json& login : (*body)["logins"]) {
            // One login can stand for several accounts, and both entries are then answered. An
            // unknown login adds nothing, so entries are matched by login_account and not by
            // position.
            if (login == kDevAmbiguousAlipayLogin) {
                answer.push_back({{"login_account", login}, {"account_no", "2088102177000002"},
                                  {"updated_at", "2025-01-01T00:00:00Z"}});
                answer.push_back({{"login_account", login}, {"account_no", "2088102177000003"},
                                  {"updated_at", "2025-03-01T00:00:00Z"}});
            } else if (login == kDevAlipayLogin) {
                answer.push_back({{"login_account", login}, {"account_no", kDevAlipayAccountNo},
                                  {"updated_at", "2025-01-01T00:00:00Z"}});
            }
        }
        return devOk(answer);
    }));

    const std::string prefix = "/api/finance/imports/";
    // "<id>" or "<id>/<action>" after the prefix.
    const auto split = [prefix](const RecordedRequest& request) {
        // "77/run" becomes "77" and "run"; a bare "77" gives an empty action, which the handlers
        // take to mean the job itself.
        const std::string rest = request.path.substr(prefix.size());
        const auto slash = rest.find('/');
        return std::make_pair(rest.substr(0, slash), slash == std::string::npos ? std::string() : rest.substr(slash + 1));
    };
    const auto publishAll = [owner](const std::vector<std::pair<std::string, Json>>& events) {
        for (const auto& [name, data] : events) {
            owner->publish(name, data);
        }
    };

    server.onPrefix("PUT", prefix, guarded([store, split](const RecordedRequest& request) {
        const auto [id, action] = split(request);
        std::lock_guard lock(store->mutex);
        if (action.empty()) {
            const auto body = devBody(request);
            if (!body || !(*body)["total"].is_number_integer() || (*body)["total"].get<long long>() <= 0) {
                return devFailure(400, 400, "导入任务参数无效");
            }
            // Opening is repeatable: a known id answers the job's present status, and the total
            // and replacements sent with the repeat are ignored.
            auto existing = store->jobs.find(id);
            if (existing != store->jobs.end()) {
                return devOk(statusOf(existing->second));
            }
            Job job;
            job.id = id;
            job.total = (*body)["total"].get<long long>();
            job.templateV2 = body->value("template_version", 1) == 2;
            if (body->contains("confirmed_replacements") && (*body)["confirmed_replacements"].is_object()) {
                for (const auto& [index, flowId] : (*body)["confirmed_replacements"].items()) {
                    // JSON object keys are strings, so {"3": "730005"} allows the row with index 3
                    // to overwrite its recorded duplicate.
                    job.replacements[std::stoll(index)] = flowId.is_string() ? flowId.get<std::string>() : std::string();
                }
            }
            store->jobs[id] = job;
            return devOk(statusOf(job));
        }
        if (action != "payload") {
            return devFailure(404, 404, "接口不存在");
        }
        auto found = store->jobs.find(id);
        if (found == store->jobs.end()) {
            return devFailure(404, 404, "导入任务不存在");
        }
        Job& job = found->second;
        // A payload is accepted once. One that fails the checks below leaves the job in UPLOADING,
        // so it can be sent again.
        if (job.state != "UPLOADING") {
            return devFailure(409, 409, "导入任务已收到数据");
        }
        std::string problem;
        const auto payload = readPayload(request.body, problem);
        if (!payload) {
            return devFailure(400, 400, problem);
        }
        // A shorter list would make the run read past the end of the rows, and a longer one would
        // leave rows out.
        if ((long long)payload->first.size() != job.total) {
            return devFailure(422, 422, "导入行数与任务不一致");
        }
        job.rows = payload->first;
        job.proofTotal = payload->second;
        job.state = "READY";
        return devOk(nullptr);
    }));

    server.onPrefix("POST", prefix, guarded([store, split, publishAll](const RecordedRequest& request) {
        const auto [id, action] = split(request);
        std::vector<std::pair<std::string, Json>> events;
        Json status;
        {
            std::lock_guard lock(store->mutex);
            auto found = store->jobs.find(id);
            if (action != "run" || found == store->jobs.end()) {
                return devFailure(404, 404, "导入任务不存在");
            }
            Job& job = found->second;
            if (job.state == "UPLOADING") {
                return devFailure(409, 409, "导入数据尚未上传");
            }
            // Only the first run starts the clock. A repeated call on a running job just advances
            // it, and one on a finished or cancelled job answers its status.
            if (job.state == "READY") {
                job.state = "RUNNING";
                job.runStarted = Clock::now();
            }
            events = advance(*store, job);
            status = statusOf(job);
        }
        // Events are gathered under the lock and published after its release, so the store's mutex
        // is not held while they go out.
        publishAll(events);
        return devOk(status);
    }));

    server.onPrefix("GET", prefix, guarded([store, split, publishAll](const RecordedRequest& request) {
        const auto [id, action] = split(request);
        std::vector<std::pair<std::string, Json>> events;
        Json status;
        {
            std::lock_guard lock(store->mutex);
            auto found = store->jobs.find(id);
            if (!action.empty() || found == store->jobs.end()) {
                return devFailure(404, 404, "导入任务不存在");
            }
            // Reading the status is what drives a running job forward and what completes a pending
            // stop.
            events = advance(*store, found->second);
            status = statusOf(found->second);
        }
        publishAll(events);
        return devOk(status);
    }));

    server.onPrefix("DELETE", prefix, guarded([store, split](const RecordedRequest& request) {
        const auto [id, action] = split(request);
        std::lock_guard lock(store->mutex);
        auto found = store->jobs.find(id);
        if (!action.empty()) {
            return devFailure(404, 404, "接口不存在");
        }
        // Stopping a job that is not known here is answered as a success with the state UNKNOWN
        // rather than as an error.
        if (found == store->jobs.end()) {
            return devOk(Json{{"state", "UNKNOWN"}, {"position", 0}, {"message", "导入会话已失效"}});
        }
        Job& job = found->second;
        // Brings the job up to date first: rows already due are still written, and a job that
        // completes by this becomes DONE and stays so, with its result in the answer.
        advance(*store, job);
        // Nothing has been written to the ledger in these states, so the job can be cancelled at
        // once without a rollback.
        if (job.state == "UPLOADING" || job.state == "READY") {
            job.state = "CANCELLED";
        } else if (job.state == "RUNNING") {
            job.state = "STOPPING";
            // Set only on leaving RUNNING, so asking again while the job is stopping does not push
            // the moment back.
            job.stopAt = Clock::now() + kStopTime;
        }
        return devOk(statusOf(job));
    }));
}

} // namespace testsupport
