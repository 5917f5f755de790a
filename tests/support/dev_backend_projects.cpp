/*
 * Serves a configuration of models, fallback chains and price versions from memory, starting from
 * fixed sample data. Each route first checks the account; writes then check the body's shape and
 * the publishing switch, and all but reordering also check the administrator password. The
 * handlers work on one shared state under its mutex. Most changes carry the values the caller last
 * saw, and a mismatch is answered with 409 instead of overwriting someone else's change.
 */
#include "support/dev_backend_projects.h"

#include "support/dev_backend_features.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

// The trailing slash matters: handlers cut this length off a request path, so what remains starts
// directly with a segment such as "models".
const std::string kBase = "/api/projects/plimo/";

// The environment is read once, on the first call; after that only setDevPlimoPublishing changes
// the value. It is one switch for the whole process, not one per backend, and is atomic because
// handlers read it without the state's lock.
std::atomic<bool>& publishing()
{
    static std::atomic<bool> value{[] {
        const char* readonly = std::getenv("CORVANE_DEV_PLIMO_READONLY");
        return readonly == nullptr || std::string(readonly) != "1";
    }()};
    return value;
}

// Prices stay decimal strings, so "8.75" is answered exactly as given. The key is the cost type in
// lower case, such as "cache_read" for "CACHE_READ".
Json rates(const char* input, const char* cached, const char* output)
{
    Json out = Json::array();
    for (const auto& [type, price] : {std::pair{"INPUT", input}, {"CACHE_READ", cached}, {"OUTPUT", output}}) {
        std::string key = type;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        out.push_back({{"key", key},
                       {"cost_type", type},
                       {"unit", "TOKEN"},
                       {"modality", "ALL"},
                       {"unit_size", "1000000"},
                       {"unit_price", price}});
    }
    return out;
}

Json priceConfig(const Json& capabilities, const char* input, const char* cached, const char* output)
{
    return {{"calendar_valid_through", nullptr},
            {"rules", Json::array({{{"key", "standard"},
                                    {"when", {{"capability", capabilities}, {"service_tier", {"STANDARD"}}}},
                                    {"schedule", nullptr},
                                    {"rates", rates(input, cached, output)}}})}};
}

// Midnight in the business zone on the first of the month `months` away from
// this one, as the server writes an instant.
Json monthStart(int months)
{
    // The zone is eight hours ahead of UTC, which can move the month. At 17:00 UTC on 31 May it is
    // already 1 June there, so an offset of 0 gives 31 May, 16:00 UTC.
    const QTimeZone zone(8 * 3600);
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
    // Going to day 1 before adding months avoids the shortening that a day such as the 31st would
    // need in a shorter month.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(months);
    return QDateTime(first, QTime(0, 0), zone).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

// The mutex guards all four fields, but the methods do not take it, so callers must hold it before
// using them. New prices and new chains draw ids from the same counter. It starts above the seeded
// model and chain ids; the six seeded prices take 5000 to 5005, so the next item gets 5006.
struct State {
    std::mutex mutex;
    std::vector<Json> models;
    std::vector<Json> chains;
    std::vector<Json> prices;
    long long nextId = 5000;

    State()
    {
        struct Seed {
            const char* provider;
            const char* modelId;
            const char* name;
            std::vector<const char*> capabilities;
            const char* reasoning;
            const char* status;
            bool files;
        };
        const std::vector<Seed> seeds{
            {"openai", "gpt-4o", "GPT-4o 通用对话", {"CHAT"}, "OPTIONAL", "ENABLED", true},
            {"openai", "o3", "o3 深度推理", {"CHAT"}, "MUST", "ENABLED", true},
            {"openai", "gpt-image-1", "GPT 图像生成", {"IMAGE_GENERATION"}, "UNSUPPORTED", "ENABLED", false},
            {"deepseek", "deepseek-chat", "深度求索对话", {"CHAT"}, "UNSUPPORTED", "ENABLED", false},
            {"deepseek", "deepseek-reasoner", "深度求索推理", {"CHAT"}, "MUST", "ENABLED", false},
            {"qwen", "qwen-max", "通义千问旗舰", {"CHAT"}, "OPTIONAL", "ENABLED", true},
            {"qwen", "qwen-turbo", "通义千问极速", {"CHAT"}, "UNSUPPORTED", "DISABLED", false},
            {"qwen", "wanx-video", "通义万相视频", {"VIDEO_GENERATION"}, "UNSUPPORTED", "ENABLED", true},
            {"moonshot", "kimi-k2", "月之暗面 K2", {"CHAT"}, "OPTIONAL", "ENABLED", true},
            {"zhipu", "glm-4-plus", "智谱清言增强版", {"CHAT", "IMAGE_GENERATION"}, "OPTIONAL", "ENABLED", true},
            {"zhipu", "glm-3-turbo", "智谱清言旧版", {"CHAT"}, "UNSUPPORTED", "DEPRECATED", false},
            {"minimax", "abab-6.5", "海螺对话", {"CHAT"}, "OPTIONAL", "ENABLED", false},
        };
        // Ids follow the position in the seed list: gpt-4o is 1001, o3 is 1002 and kimi-k2 is
        // 1009. The prices below refer to these numbers, so inserting or moving a seed would
        // attach them to other models.
        long long id = 1001;
        for (const Seed& s : seeds) {
            Json capabilities = Json::array();
            for (const char* c : s.capabilities) {
                capabilities.push_back(c);
            }
            Json attachment = s.files ? Json{{"FILE_TYPES", {"DOCUMENT", "IMAGE"}},
                                             {"MAX_FILE_COUNTS", 10},
                                             {"MAX_FILE_BYTES", 20971520},
                                             {"MAX_ALL_FILE_BYTES", 104857600}}
                                      : Json{{"FILE_TYPES", Json::array()},
                                             {"MAX_FILE_COUNTS", 0},
                                             {"MAX_FILE_BYTES", nullptr},
                                             {"MAX_ALL_FILE_BYTES", nullptr}};
            models.push_back({{"id", std::to_string(id++)},
                              {"provider", s.provider},
                              {"model_id", s.modelId},
                              {"model_name", s.name},
                              {"capabilities", capabilities},
                              {"reasoning", s.reasoning},
                              {"web_search", "UNSUPPORTED"},
                              {"attachment", attachment},
                              {"status", s.status}});
        }
        // A node names its model by provider and model_id, not by id. Deleting a model looks for
        // this same pair in the chains.
        auto node = [](const char* provider, const char* modelId, int attempts, bool reasoning) {
            return Json{{"provider", provider}, {"model_id", modelId},   {"attempts", attempts},
                        {"reasoning", reasoning}, {"web_search", false}, {"temperature", nullptr},
                        {"top_p", nullptr},     {"max_output_tokens", 65535}};
        };
        chains.push_back({{"id", "2001"},
                          {"name", "默认对话链"},
                          {"status", "ACTIVE"},
                          {"route_plan", {node("openai", "gpt-4o", 3, false), node("deepseek", "deepseek-chat", 2, false),
                                          node("qwen", "qwen-max", 2, false)}}});
        chains.push_back({{"id", "2002"},
                          {"name", "推理优先链"},
                          {"status", "ACTIVE"},
                          {"route_plan", {node("openai", "o3", 2, true), node("deepseek", "deepseek-reasoner", 2, true)}}});
        chains.push_back({{"id", "2003"},
                          {"name", "夜间低成本链"},
                          {"status", "DISABLED"},
                          {"route_plan", {node("minimax", "abab-6.5", 5, false)}}});
        // gpt-4o: two past versions, one in force and one scheduled from next
        // month, whatever today is; o3 and kimi one in force each; the rest
        // have no price yet.
        const Json chat = Json::array({"CHAT"});
        prices.push_back(version("1001", "DISABLED", monthStart(-18), monthStart(-12), priceConfig(chat, "20", "10", "80")));
        prices.push_back(version("1001", "DISABLED", monthStart(-12), monthStart(-6), priceConfig(chat, "18", "9", "72")));
        // Ends exactly where the scheduled version starts, as revise would leave it, so the
        // periods join without a gap.
        prices.push_back(
            version("1001", "ENABLED", monthStart(-6), monthStart(1), priceConfig(chat, "17.5", "8.75", "70")));
        prices.push_back(version("1001", "SCHEDULED", monthStart(1), nullptr, priceConfig(chat, "15", "7.5", "60")));
        prices.push_back(version("1002", "ENABLED", monthStart(-10), nullptr, priceConfig(chat, "70", "17.5", "280")));
        prices.push_back(version("1009", "ENABLED", monthStart(-8), nullptr, priceConfig(chat, "4", "1", "16")));
    }

    // Uses up an id and builds the record but does not store it; the caller has to append it to
    // prices.
    Json version(const std::string& modelId, const std::string& status, Json from, Json to, Json config)
    {
        const std::string id = std::to_string(nextId++);
        return {{"id", id},          {"model_id_ref", modelId},    {"status", status},
                {"name", "价格版本 " + id}, {"effective_from", std::move(from)}, {"effective_to", std::move(to)},
                {"timezone", "Asia/Shanghai"}, {"price_config", std::move(config)}};
    }

    // Everything other than "models" selects the chains, so callers must have settled the segment
    // beforehand.
    std::vector<Json>& listOf(const std::string& segment) { return segment == "models" ? models : chains; }
};


std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Models keep their name under "model_name" and chains under "name"; this lets searching and
// sorting treat both alike.
std::string nameOf(const Json& item)
{
    const auto it = item.find("model_name");
    return it != item.end() && it->is_string() ? it->get<std::string>() : item.value("name", "");
}

// The editable view of a model, without its id. A missing field becomes null, so the same eight
// keys are there to compare whatever the stored record holds.
Json definitionOf(const Json& item)
{
    Json out = Json::object();
    for (const char* key : {"provider", "model_id", "model_name", "capabilities", "reasoning", "web_search",
                            "attachment", "status"}) {
        out[key] = item.contains(key) ? item[key] : Json(nullptr);
    }
    return out;
}

// The current UTC time in the same layout as monthStart. The time is cut to whole seconds, so the
// fraction is a fixed ".000".
std::string nowText()
{
    const auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
    return std::string(buffer) + ".000Z";
}

// Filters, then sorts, then cuts out a page. It works on copies, so sorting a view leaves the
// stored order, which reorder maintains, as it was.
Answer listAnswer(State& s, const RecordedRequest& request, const std::string& segment)
{
    std::lock_guard lock(s.mutex);
    const std::string keyword = lower(request.queryValue("keyword").value_or(""));
    std::vector<Json> rows;
    for (const Json& item : s.listOf(segment)) {
        // A chain has no provider or model_id of its own, so those parts are empty and a keyword
        // can match only its name.
        const std::string haystack =
            lower(nameOf(item) + " " + item.value("provider", "") + " " + item.value("model_id", ""));
        if (keyword.empty() || haystack.find(keyword) != std::string::npos) {
            rows.push_back(item);
        }
    }
    if (const auto by = request.queryValue("sort_by")) {
        // Only "asc" sorts upwards; a missing or different sort_order sorts downwards.
        const bool ascending = request.queryValue("sort_order") == "asc";
        std::stable_sort(rows.begin(), rows.end(), [&](const Json& a, const Json& b) {
            // Any sort_by other than "provider" sorts by name. Rows with equal values keep their
            // configured order in both directions, because the sort is stable.
            const std::string x = *by == "provider" ? a.value("provider", "") : nameOf(a);
            const std::string y = *by == "provider" ? b.value("provider", "") : nameOf(b);
            return ascending ? x < y : y < x;
        });
    }
    // Text that is not a number parses as 0 and is raised to 1, as are negative values, so the
    // first index cannot go below zero because of them.
    const long long page = std::max(1LL, std::atoll(request.queryValue("page").value_or("1").c_str()));
    const long long size = std::max(1LL, std::atoll(request.queryValue("page_size").value_or("20").c_str()));
    Json items = Json::array();
    // With 12 rows, page 3 at size 5 gives indexes 10 and 11. A page beyond the end gives an empty
    // list, not an error.
    for (long long i = (page - 1) * size; i < static_cast<long long>(rows.size()) && i < page * size; ++i) {
        items.push_back(rows[static_cast<std::size_t>(i)]);
    }
    return devOk({{"items", items},
                  {"total", rows.size()},
                  {"page", page},
                  {"page_size", size},
                  {"publishing_available", publishing().load()}});
}

// The configuration of a password-confirmed write, or the refusal to send.
std::optional<Answer> refuseWrite(const std::optional<Json>& body)
{
    // An empty result means the write may go on, and the caller can then read "configuration" as
    // an object. The order decides the answer: with publishing off, even a wrong password gets 503
    // and not 403.
    if (!body || !body->contains("configuration") || !(*body)["configuration"].is_object()) {
        return devFailure(400, 40000, "请求格式不正确");
    }
    if (!publishing().load()) {
        return devFailure(503, 50301, "配置发布服务暂不可用");
    }
    if (body->value("admin_password", "") != kDevPlimoAdminPassword) {
        return devFailure(403, 40301, "管理员密码错误");
    }
    return std::nullopt;
}

// The pointer leads into the vector itself, so it holds only while the lock is kept and until the
// vector grows or loses an element.
Json* findById(std::vector<Json>& items, const std::string& id)
{
    for (Json& item : items) {
        if (item["id"] == id) {
            return &item;
        }
    }
    return nullptr;
}

// The common answer when the values a caller expected no longer match the stored ones.
Answer stale()
{
    return devFailure(409, 40901, "配置已被其他人修改，请刷新后重试");
}

// Applies one action to one model or chain. The expected values are compared under the same lock
// as the change, so no other write can come between the two. An unknown id is answered before an
// unknown action.
Answer itemWrite(State& s, const std::string& segment, const std::string& id, const std::string& action, const Json& config)
{
    std::lock_guard lock(s.mutex);
    auto& items = s.listOf(segment);
    Json* item = findById(items, id);
    if (item == nullptr) {
        return devFailure(404, 40400, "配置不存在");
    }
    if (action == "status") {
        // If a page still shows a chain as ACTIVE after someone else disabled it, its
        // expected_status no longer matches and the request gets 409.
        if ((*item)["status"] != config.value("expected_status", "")) {
            return stale();
        }
        (*item)["status"] = config.value("status", "");
        return devOk(nullptr);
    }
    if (action == "delete") {
        if (segment == "models") {
            const std::string provider = (*item)["provider"];
            const std::string modelId = (*item)["model_id"];
            // Every chain is searched whatever its status: the disabled chain 2003 still keeps
            // abab-6.5 from being deleted. The answer names the first chain found.
            for (const Json& chain : s.chains) {
                for (const Json& node : chain["route_plan"]) {
                    if (node["provider"] == provider && node["model_id"] == modelId) {
                        return devFailure(409, 10012, "该模型仍被降级链「" + chain["name"].get<std::string>() +
                                                          "」使用，无法删除");
                    }
                }
            }
        } else if ((*item)["status"] == "ACTIVE") {
            return devFailure(409, 10013, "降级链正在启用中，请先停用再删除");
        }
        // The distance from the start of the vector turns the pointer into an index. After the
        // erase the pointer no longer leads to this item, so nothing below may use it.
        items.erase(items.begin() + (item - items.data()));
        return devOk(nullptr);
    }
    if (action == "edit") {
        if (segment == "models") {
            // The whole definition is compared, so a change to any of its fields since the caller
            // loaded it, the status included, makes the edit stale.
            if (!config.contains("expected_definition") || config["expected_definition"] != definitionOf(*item)) {
                return stale();
            }
            // Merges key by key: fields that the new definition leaves out keep their stored
            // values.
            for (const auto& [key, value] : config["definition"].items()) {
                (*item)[key] = value;
            }
        } else {
            // An expected route plan that was not sent counts as null, which does not equal a
            // stored list, so leaving it out is answered as stale.
            if (config.value("expected_name", "") != nameOf(*item) ||
                config.value("expected_route_plan", Json()) != (*item)["route_plan"]) {
                return stale();
            }
            (*item)["name"] = config["name"];
            (*item)["route_plan"] = config["route_plan"];
        }
        return devOk(nullptr);
    }
    return devFailure(404, 40400, "接口不存在");
}

// The two id lists stand at the top level of the body, not inside a "configuration" object, so
// this makes its own shape and publishing checks instead of calling refuseWrite.
Answer reorder(State& s, const RecordedRequest& request, const std::string& segment)
{
    const auto body = devBody(request);
    if (!body || !(*body)["previous_ids"].is_array() || !(*body)["ordered_ids"].is_array()) {
        return devFailure(400, 40000, "请求格式不正确");
    }
    if (!publishing().load()) {
        return devFailure(503, 50301, "配置发布服务暂不可用");
    }
    std::lock_guard lock(s.mutex);
    auto& items = s.listOf(segment);
    const auto ids = [&](const char* key) {
        std::vector<std::string> out;
        for (const Json& id : (*body)[key]) {
            // An id that is not a string becomes empty text instead of being dropped, so the list
            // keeps its length and the other ids their places.
            out.push_back(id.is_string() ? id.get<std::string>() : std::string());
        }
        return out;
    };
    if (!devReorderInPlace(items, ids("previous_ids"), ids("ordered_ids"), [](const Json& item) { return devText(item, "id"); })) {
        return stale();
    }
    return devOk(nullptr);
}

// A known model without prices gets an empty list; only an unknown model gets 404. Versions come
// in the order they were added.
Answer prices(State& s, const std::string& modelId)
{
    std::lock_guard lock(s.mutex);
    if (findById(s.models, modelId) == nullptr) {
        return devFailure(404, 40400, "模型不存在");
    }
    Json list = Json::array();
    for (const Json& version : s.prices) {
        if (version["model_id_ref"] == modelId) {
            Json shown = version;
            // The link to the model serves only this store's lookups, so it is removed from the
            // copy that is answered.
            shown.erase("model_id_ref");
            list.push_back(shown);
        }
    }
    return devOk(list);
}

// Adds a new price version for a model, either at once or from a later time. A model that already
// has a scheduled version is refused, so this adds no second one; cancelScheduled has to remove
// the first.
Answer revise(State& s, const std::string& modelId, const Json& config)
{
    std::lock_guard lock(s.mutex);
    if (findById(s.models, modelId) == nullptr) {
        return devFailure(404, 40400, "模型不存在");
    }
    Json* current = nullptr;
    for (Json& version : s.prices) {
        if (version["model_id_ref"] == modelId && version["status"] == "SCHEDULED") {
            return devFailure(409, 40904, "已有预约中的价格");
        }
        if (version["model_id_ref"] == modelId && version["status"] == "ENABLED") {
            current = &version;
        }
    }
    // The caller must name the version in force only if it has no end. For o3 as seeded that is
    // "5004"; for a model without a price it is null, which an omitted field also counts as.
    const Json expected = current && (*current)["effective_to"].is_null() ? (*current)["id"] : Json(nullptr);
    if (config.value("expected_active_price_id", Json()) != expected) {
        return stale();
    }
    if (!config["price_config"].is_object()) {
        return devFailure(422, 42200, "价格配置不正确");
    }
    // The mere presence of effective_from makes the change a scheduled one.
    const bool scheduled = config.contains("effective_from");
    // Taken once, so the old version ends at the very instant the new one starts.
    const std::string now = nowText();
    Json next = s.version(modelId, scheduled ? "SCHEDULED" : "ENABLED",
                          scheduled ? config["effective_from"] : Json(now), nullptr, config["price_config"]);
    next["timezone"] = config.value("timezone", "Asia/Shanghai");
    if (current != nullptr) {
        // Scheduling keeps the current version in force and only gives it an end. Revising o3 from
        // a later time leaves 5004 ENABLED until then; revising it at once makes 5004 DISABLED
        // with its end set to now.
        if (scheduled) {
            (*current)["effective_to"] = config["effective_from"];
        } else {
            (*current)["status"] = "DISABLED";
            (*current)["effective_to"] = now;
        }
    }
    // Must come after the last use of current, since growing the vector can move its elements and
    // leave that pointer dangling.
    s.prices.push_back(std::move(next));
    return devOk(nullptr);
}

// Removes a scheduled version and reopens the one it would have replaced. Cancelling the seeded
// 5003 sets the end of 5002 back to null. An id that is unknown or not scheduled gets 409, so a
// repeated cancel does too.
Answer cancelScheduled(State& s, const std::string& priceId)
{
    std::lock_guard lock(s.mutex);
    for (auto it = s.prices.begin(); it != s.prices.end(); ++it) {
        if ((*it)["id"] == priceId && (*it)["status"] == "SCHEDULED") {
            // Copied before the erase, which invalidates the iterator it is read through.
            const Json model = (*it)["model_id_ref"];
            s.prices.erase(it);
            for (Json& version : s.prices) {
                if (version["model_id_ref"] == model && version["status"] == "ENABLED") {
                    version["effective_to"] = nullptr;
                }
            }
            return devOk(nullptr);
        }
    }
    return devFailure(409, 40905, "没有可取消的预约价格");
}

Answer createChain(State& s, const Json& config)
{
    // Needs no lock, because only the request is looked at. An empty route plan is refused.
    if (!config["name"].is_string() || !config["route_plan"].is_array() || config["route_plan"].empty()) {
        return devFailure(422, 42200, "降级链配置不正确");
    }
    std::lock_guard lock(s.mutex);
    // A new chain starts disabled, so it takes a separate status write to activate it.
    s.chains.push_back({{"id", std::to_string(s.nextId++)},
                        {"name", config["name"]},
                        {"status", "DISABLED"},
                        {"route_plan", config["route_plan"]}});
    return devOk(nullptr);
}

// "models/1001/prices" gives three parts. Empty parts are kept, so "models/1001/" also gives
// three, the last one empty, and an empty path gives a single empty part.
std::vector<std::string> split(const std::string& path)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        out.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

} // namespace

// Affects all backends in the process and stays until it is set again, so a test that turns
// publishing off has to restore it. Reads go on working and report the value as
// publishing_available.
void setDevPlimoPublishing(bool available)
{
    publishing().store(available);
}

void mountDevProjects(DevRoutes& server, DevBackend& backend)
{
    // Wraps a handler so that it runs only for a request with a known account. The handler is
    // copied into the wrapper, but the backend is held by reference and must outlive the routes.
    auto guarded = [&backend](auto handler) {
        return [&backend, handler](const RecordedRequest& request) {
            if (!backend.accountOf(request)) {
                return devUnauthorised();
            }
            return handler(request);
        };
    };
    // Each backend keeps its own data, so tests start from the same set.
    auto state = std::make_shared<State>();
    backend.keep(
        "plimo.configuration",
        [state] {
            std::lock_guard lock(state->mutex);
            // The counter is saved along with the lists, so ids handed out after a restore do not
            // repeat those already in them.
            return Json{{"models", state->models},
                        {"chains", state->chains},
                        {"prices", state->prices},
                        {"next_id", state->nextId}};
        },
        [state](const Json& in) {
            // The lists are read in full before the lock is taken, so a missing or malformed one
            // throws before the stored data changes.
            auto models = in.at("models").get<std::vector<Json>>();
            auto chains = in.at("chains").get<std::vector<Json>>();
            auto prices = in.at("prices").get<std::vector<Json>>();
            std::lock_guard lock(state->mutex);
            state->models = std::move(models);
            state->chains = std::move(chains);
            state->prices = std::move(prices);
            state->nextId = in.at("next_id").get<long long>();
        });
    // These words are both the URL segments and the names listOf chooses by.
    for (const std::string segment : {"models", "route-chains"}) {
        server.on("GET", kBase + segment,
                  guarded([state, segment](const RecordedRequest& r) { return listAnswer(*state, r, segment); }));
        server.on("PUT", kBase + segment + "/order",
                  guarded([state, segment](const RecordedRequest& r) { return reorder(*state, r, segment); }));
    }
    // A chain that does not exist yet has no id for the path, so creation has a route of its own
    // beside the id and action paths below.
    server.on("POST", kBase + "route-chains", guarded([state](const RecordedRequest& r) {
                  const auto body = devBody(r);
                  if (auto refusal = refuseWrite(body)) {
                      return *refusal;
                  }
                  return createChain(*state, (*body)["configuration"]);
              }));
    server.onPrefix("GET", kBase + "models/", guarded([state](const RecordedRequest& r) {
                        const auto parts = split(r.path.substr(kBase.size()));
                        if (parts.size() == 3 && parts[2] == "prices") {
                            return prices(*state, parts[1]);
                        }
                        return devFailure(404, 40400, "接口不存在");
                    }));
    // Takes the writes shaped as kind, id and action: "models/1001/price" goes to revise,
    // "route-chains/2001/edit" to itemWrite and "prices/5003/disable" to cancelScheduled. The
    // refusal checks come first, so an unknown path sent with a wrong password gets 403 and not
    // 404.
    server.onPrefix("POST", kBase, guarded([state](const RecordedRequest& r) {
                        const auto parts = split(r.path.substr(kBase.size()));
                        const auto body = devBody(r);
                        if (auto refusal = refuseWrite(body)) {
                            return *refusal;
                        }
                        const Json& config = (*body)["configuration"];
                        if (parts.size() == 3 && (parts[0] == "models" || parts[0] == "route-chains")) {
                            // Has to be tested before the general case, because itemWrite knows no
                            // "price" action and would answer 404.
                            if (parts[0] == "models" && parts[2] == "price") {
                                return revise(*state, parts[1], config);
                            }
                            return itemWrite(*state, parts[0] == "models" ? "models" : "route-chains", parts[1], parts[2],
                                             config);
                        }
                        if (parts.size() == 3 && parts[0] == "prices" && parts[2] == "disable") {
                            return cancelScheduled(*state, parts[1]);
                        }
                        return devFailure(404, 40400, "接口不存在");
                    }));
}

} // namespace testsupport
