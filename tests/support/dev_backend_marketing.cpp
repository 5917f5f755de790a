// Growth marketing of the development backend: about 25 KOLs (one without a
// rate, one whose account is gone), candidates, invitees with their orders,
// withdraw requests over Alipay, e-mail and WeChat accounts, and a payout
// that turns PAYING, then WITHDRAWN, announcing each change on the stream.

#include "support/dev_backend_features.h"
#include "support/dev_backend_png.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

const std::string root = "/api/growth-marketing/plimo";

struct Request {
    std::string id;
    std::string kolId;
    double amount = 0;
    std::string channel;
    std::string payeeName;
    std::string payeeAccount;
    std::string status;  // PENDING, PAYING, WITHDRAWN, REJECTED, FAILED
    std::string requestedAt;
    std::optional<Clock::time_point> payingSince;
};

struct Kol {
    std::string id;
    std::string nickname;
    std::optional<int> rate;
    std::string status = "ENABLED";
    bool accountPresent = true;
    int invited = 0;
    double commission = 0;
    double withdrawn = 0;
};

struct Marketing {
    std::mutex mutex;
    std::vector<Kol> kols;
    std::vector<std::pair<std::string, std::string>> candidates;
    std::vector<Request> requests;
    std::string origin;
};

const char* nicknames[] = {"小鹿酱", "阿狸", "晴天", "木子李", "柚子", "南风", "橙橙", "大白", "七七", "星河",
                           "阿杰", "小满", "一一", "糖果", "老王", "青柠", "暖阳", "米粒", "北北", "可乐",
                           "小雨", "阿飞", "若溪", "豆豆", "安安"};

std::string pad(int n, int width)
{
    std::string text = std::to_string(n);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), '0') + text;
}

std::shared_ptr<Marketing> seed()
{
    auto data = std::make_shared<Marketing>();
    for (int i = 0; i < 25; ++i) {
        Kol kol;
        kol.id = std::to_string(70001 + i);
        kol.nickname = nicknames[i];
        kol.rate = i == 3 ? std::nullopt : std::optional<int>(10 + (i * 7) % 31);
        kol.status = i % 6 == 5 ? "DISABLED" : "ENABLED";
        kol.accountPresent = i != 7;
        kol.invited = 3 + (i * 13) % 40;
        kol.commission = 120.5 + i * 88.25;
        kol.withdrawn = (i % 3) * 50.0;
        data->kols.push_back(kol);
    }
    for (int i = 0; i < 14; ++i) {
        data->candidates.emplace_back(std::to_string(81001 + i), std::string("候选用户") + std::to_string(i + 1));
    }
    // The first KOL has requests over every kind of account; two others one each.
    data->requests = {
        {"90001", "70001", 200, "ALIPAY", "王芳", "13800138000", "PENDING", "2026-12-29T02:10:00Z", {}},
        {"90002", "70001", 88.8, "ALIPAY", "王芳", "wangfang@example.com", "PENDING", "2026-12-30T06:30:00Z", {}},
        {"90003", "70001", 50, "WECHAT", "王芳", "wxid_wangfang", "PENDING", "2026-12-30T09:45:00Z", {}},
        {"90004", "70001", 120, "ALIPAY", "王芳", "13800138000", "WITHDRAWN", "2026-12-01T03:00:00Z", {}},
        {"90005", "70001", 30, "ALIPAY", "王芳", "13800138000", "REJECTED", "2026-11-20T03:00:00Z", {}},
        {"90006", "70002", 66, "ALIPAY", "李娜", "13900139000", "PENDING", "2026-12-30T01:00:00Z", {}},
        {"90007", "70005", 300, "ALIPAY", "赵磊", "13700137000", "PENDING", "2026-12-28T08:00:00Z", {}},
    };
    return data;
}

Json money(double value)
{
    return value;
}

int pendingOf(const Marketing& data, const std::string& kolId)
{
    int n = 0;
    for (const auto& r : data.requests) {
        n += r.kolId == kolId && r.status == "PENDING" ? 1 : 0;
    }
    return n;
}

Json kolJson(const Marketing& data, const Kol& kol)
{
    return {{"user_id", kol.id},
            {"nickname", kol.nickname},
            {"commission_amount", money(kol.commission)},
            {"withdrawn_amount", money(kol.withdrawn)},
            {"balance", money(kol.commission - kol.withdrawn)},
            {"commission_rate", kol.rate ? Json(*kol.rate) : Json(nullptr)},
            {"invited_users", kol.invited},
            {"status", kol.status},
            {"account_present", kol.accountPresent},
            {"pending_withdraw_requests", pendingOf(data, kol.id)}};
}

Json requestJson(const Request& r)
{
    Json j = {{"id", r.id},
              {"kol_user_id", r.kolId},
              {"kol_nickname", nullptr},
              {"amount", r.amount},
              {"payment_channel", r.channel},
              {"payee_name", r.payeeName},
              {"payee_account", r.payeeAccount},
              {"payee_nickname", r.channel == "ALIPAY" ? Json("芳芳") : Json(nullptr)},
              {"requested_at", r.requestedAt},
              {"status", r.status},
              {"handler_name", r.status == "WITHDRAWN" ? Json("演示用户") : Json(nullptr)}};
    return j;
}

Json page(const Json& items, long long total, long long pageNo, long long pageSize)
{
    return {{"items", items}, {"total", total}, {"page_no", pageNo}, {"page_size", pageSize}};
}

long long number(const RecordedRequest& request, const char* key, long long fallback)
{
    const auto value = request.queryValue(key);
    try {
        return value ? std::stoll(*value) : fallback;
    } catch (...) {
        return fallback;
    }
}

std::string segment(const std::string& path, std::size_t index)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        start = path.find('/', start);
        if (start == std::string::npos) {
            return {};
        }
        ++start;
    }
    const auto end = path.find('/', start);
    return path.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A plain-coloured screenshot.
std::string screenshotPng(int n)
{
    const DevRgb rgb{static_cast<unsigned char>(n == 1 ? 0x9c : 0x8f), static_cast<unsigned char>(n == 1 ? 0xc8 : 0xd8),
                     static_cast<unsigned char>(n == 1 ? 0xff : 0xb0)};
    return devPng(120, 80, [rgb](std::uint32_t, std::uint32_t) { return rgb; });
}

} // namespace

void mountDevMarketing(LoopbackServer& server, DevBackend& backend)
{
    auto data = seed();
    data->origin = server.origin();
    DevBackend* events = &backend;
    const auto guard = [&backend](const RecordedRequest& request) { return backend.accountOf(request).has_value(); };

    // A payout becomes WITHDRAWN two seconds after it started, seen at the next read.
    const auto settlePayouts = [data, events] {
        std::vector<std::string> changed;
        for (auto& r : data->requests) {
            if (r.status == "PAYING" && r.payingSince && Clock::now() - *r.payingSince >= std::chrono::seconds(2)) {
                r.status = "WITHDRAWN";
                for (auto& kol : data->kols) {
                    if (kol.id == r.kolId) {
                        kol.withdrawn += r.amount;
                    }
                }
                changed.push_back(r.kolId);
            }
        }
        for (const auto& id : changed) {
            events->publish("marketing.withdraw.changed", {{"kolUserId", id}});
        }
    };

    server.on("GET", root + "/kols", [data, guard, settlePayouts](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        std::lock_guard lock(data->mutex);
        settlePayouts();
        const std::string keyword = request.queryValue("nickname").value_or("");
        std::vector<Json> rows;
        for (const auto& kol : data->kols) {
            if (keyword.empty() || kol.nickname.find(keyword) != std::string::npos) {
                rows.push_back(kolJson(*data, kol));
            }
        }
        if (const auto by = request.queryValue("sort_by")) {
            const bool ascending = request.queryValue("sort_order") == std::optional<std::string>("asc");
            std::stable_sort(rows.begin(), rows.end(), [&](const Json& a, const Json& b) {
                const auto value = [&](const Json& j) { return j[*by].is_null() ? -1.0 : j[*by].get<double>(); };
                return ascending ? value(a) < value(b) : value(a) > value(b);
            });
        }
        const long long pageNo = number(request, "page_no", 1);
        const long long pageSize = number(request, "page_size", 10);
        Json items = Json::array();
        for (long long i = (pageNo - 1) * pageSize; i < static_cast<long long>(rows.size()) && i < pageNo * pageSize; ++i) {
            items.push_back(rows[static_cast<std::size_t>(i)]);
        }
        return devOk(page(items, static_cast<long long>(rows.size()), pageNo, pageSize));
    });

    server.on("GET", root + "/kols/candidates", [data, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        std::lock_guard lock(data->mutex);
        const std::string keyword = request.queryValue("nickname").value_or("");
        Json rows = Json::array();
        for (const auto& [id, nickname] : data->candidates) {
            if (keyword.empty() || nickname.find(keyword) != std::string::npos) {
                rows.push_back({{"user_id", id}, {"nickname", nickname}});
            }
        }
        const long long pageNo = number(request, "page_no", 1);
        const long long pageSize = number(request, "page_size", 10);
        Json items = Json::array();
        for (long long i = (pageNo - 1) * pageSize; i < static_cast<long long>(rows.size()) && i < pageNo * pageSize; ++i) {
            items.push_back(rows[static_cast<std::size_t>(i)]);
        }
        return devOk(page(items, static_cast<long long>(rows.size()), pageNo, pageSize));
    });

    server.on("POST", root + "/kols", [data, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        const auto body = devBody(request);
        if (!body || !body->contains("user_id") || !(*body)["commission_rate"].is_number_integer()) {
            return devFailure(400, 40000, "请求格式不正确");
        }
        std::lock_guard lock(data->mutex);
        const std::string id = (*body)["user_id"].get<std::string>();
        auto it = std::find_if(data->candidates.begin(), data->candidates.end(), [&](const auto& c) { return c.first == id; });
        if (it == data->candidates.end()) {
            return devFailure(409, 40901, "该用户已不是候选用户");
        }
        Kol kol;
        kol.id = id;
        kol.nickname = it->second;
        kol.rate = (*body)["commission_rate"].get<int>();
        data->kols.insert(data->kols.begin(), kol);
        data->candidates.erase(it);
        return devOk(nullptr);
    });

    const auto kolRoute = [data, guard, events, settlePayouts](const RecordedRequest& request) -> Answer {
        if (!guard(request)) {
            return devUnauthorised();
        }
        std::lock_guard lock(data->mutex);
        // /api/growth-marketing/plimo/kols/<id>[/invitees[/<id>/orders]|/withdraw-tasks]
        const std::string kolId = segment(request.path, 5);
        const std::string sub = segment(request.path, 6);
        auto kol = std::find_if(data->kols.begin(), data->kols.end(), [&](const Kol& k) { return k.id == kolId; });
        if (kol == data->kols.end()) {
            return devFailure(404, 40400, "KOL 不存在");
        }
        if (request.method == "PATCH") {
            const auto body = devBody(request);
            if (!body) {
                return devFailure(400, 40000, "请求格式不正确");
            }
            const Json expectedRate = kol->rate ? Json(*kol->rate) : Json(nullptr);
            if ((*body)["expected_commission_rate"] != expectedRate || (*body)["expected_status"] != Json(kol->status)) {
                return devFailure(409, 40902, "KOL 已被他人修改，请刷新后重试");
            }
            kol->rate = (*body)["commission_rate"].get<int>();
            kol->status = (*body)["status"].get<std::string>();
            return devOk(nullptr);
        }
        if (request.method == "DELETE") {
            data->candidates.emplace_back(kol->id, kol->nickname);
            data->kols.erase(kol);
            return devOk(nullptr);
        }
        if (sub == "withdraw-tasks") {
            settlePayouts();
            Json list = Json::array();
            for (const auto& r : data->requests) {
                if (r.kolId == kolId) {
                    list.push_back(requestJson(r));
                }
            }
            return devOk(list);
        }
        if (sub == "invitees" && segment(request.path, 8) == "orders") {
            const std::string inviteeId = segment(request.path, 7);
            const char* states[] = {"PAID", "CREATED", "UNPAID", "CLOSED", "PARTIAL_REFUNDED", "FULLY_REFUNDED"};
            Json items = Json::array();
            for (int i = 0; i < 6; ++i) {
                const bool paid = i == 0 || i >= 4;
                items.push_back({{"order_id", inviteeId + pad(i + 1, 2)},
                                 {"order_no", "PL" + inviteeId + pad(i + 1, 2)},
                                 {"description", std::string("Plimo 会员 ") + (i % 2 ? "月卡" : "年卡")},
                                 {"price", i % 2 ? 30 : 298},
                                 {"status", states[i]},
                                 {"created_at", "2026-12-0" + std::to_string(i + 1) + "T02:00:00Z"},
                                 {"paid_at", paid ? Json("2026-12-0" + std::to_string(i + 1) + "T02:05:00Z") : Json(nullptr)},
                                 {"refunded_at", i >= 4 ? Json("2026-12-1" + std::to_string(i) + "T03:00:00Z") : Json(nullptr)},
                                 {"paid_amount", paid ? (i % 2 ? 30 : 298) : 0},
                                 {"refund_amount", i == 4 ? 15 : i == 5 ? 298 : 0},
                                 {"commission_amount", paid ? 8.94 : 0}});
            }
            return devOk(page(items, 6, 1, 10));
        }
        if (sub == "invitees") {
            Json items = Json::array();
            for (int i = 0; i < std::min(kol->invited, 12); ++i) {
                items.push_back({{"user_id", kol->id + pad(i + 1, 3)},
                                 {"nickname", std::string("受邀用户") + std::to_string(i + 1)},
                                 {"order_amount", 298.0 - i * 11.5},
                                 {"commission_amount", (298.0 - i * 11.5) * 0.2},
                                 {"material_code", i % 3 == 0 ? Json(nullptr) : Json("MAT-" + pad(i, 3))},
                                 {"material_name", i % 3 == 1 ? Json("冬季海报") : Json(nullptr)},
                                 {"created_at", "2026-11-" + pad(10 + i, 2) + "T08:00:00Z"},
                                 {"order_count", 1 + i % 4}});
            }
            return devOk(page(items, static_cast<long long>(items.size()), 1, 10));
        }
        static_cast<void>(events);
        return devFailure(404, 40400, "未找到");
    };
    server.onPrefix("GET", root + "/kols/", kolRoute);
    server.onPrefix("PATCH", root + "/kols/", kolRoute);
    server.onPrefix("DELETE", root + "/kols/", kolRoute);

    server.on("GET", root + "/withdraw-tasks/summary", [data, guard, settlePayouts](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        std::lock_guard lock(data->mutex);
        settlePayouts();
        long long pending = 0;
        for (const auto& r : data->requests) {
            pending += r.status == "PENDING" ? 1 : 0;
        }
        return devOk({{"pending", pending}});
    });

    server.onPrefix("POST", root + "/withdraw-tasks/", [data, guard, events](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        const auto body = devBody(request);
        std::lock_guard lock(data->mutex);
        const std::string id = segment(request.path, 5);
        auto r = std::find_if(data->requests.begin(), data->requests.end(), [&](const Request& q) { return q.id == id; });
        if (r == data->requests.end() || segment(request.path, 6) != "decision" || !body) {
            return devFailure(404, 40400, "提现申请不存在");
        }
        if (r->status != "PENDING") {
            return devFailure(409, 40903, "该申请已处理");
        }
        const bool approve = (*body)["approve"] == true;
        r->status = approve ? "PAYING" : "REJECTED";
        r->payingSince = Clock::now();
        events->publish("marketing.withdraw.changed", {{"kolUserId", r->kolId}});
        return devOk(nullptr);
    });

    server.onPrefix("GET", root + "/withdraw-tasks/", [data, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        std::lock_guard lock(data->mutex);
        const std::string id = segment(request.path, 5);
        auto r = std::find_if(data->requests.begin(), data->requests.end(), [&](const Request& q) { return q.id == id; });
        if (r == data->requests.end() || r->status != "WITHDRAWN") {
            return devFailure(404, 40400, "没有打款记录");
        }
        return devOk({{"channel_transaction_no", id == "90004" ? Json("2026120122001400001234567890") : Json(nullptr)},
                      {"paid_at", "2026-12-01T05:20:00Z"},
                      {"payer_name", "Tellwick 财务"},
                      {"payer_account", "finance@tellwick.example"},
                      {"screenshot_urls",
                       {data->origin + "/dev-files/payout-1.png", data->origin + "/dev-files/payout-2.png"}}});
    });

    // The payout screenshots, served without the session token like any file URL.
    for (int n : {1, 2}) {
        server.on("GET", "/dev-files/payout-" + std::to_string(n) + ".png",
                  Answer::text(200, screenshotPng(n), "image/png"));
    }
}

} // namespace testsupport
