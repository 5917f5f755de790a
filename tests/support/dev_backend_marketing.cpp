// Growth marketing of the development backend: about 25 KOLs (one without a
// rate, one whose account is gone), candidates, invitees with their orders,
// withdraw requests over Alipay, e-mail and WeChat accounts, and a payout
// that turns PAYING, then WITHDRAWN, announcing each change on the stream.
// Every figure adds up: a KOL's invitees are as many as the list says, an
// invitee's orders as many as its count, the commissions are the KOL's rate
// of what the orders kept, and a payout never exceeds what is left.

#include "support/dev_backend_features.h"
#include "support/dev_backend_keep.h"
#include "support/dev_backend_png.h"

#include <QString>

#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// Answers the growth-marketing API from one in-memory data set, filled with generated figures at
// mount time and handed to the backend to save and reload. The API handlers check the session
// first and hold the data's mutex while they read or change it. An approval only marks a request
// as being paid; a later read of the KOL list, a KOL's requests or the summary completes it and
// adds the amount to the KOL's withdrawn sum. Amounts are added and compared in whole cents and
// become yuan as the JSON is written.
const std::string root = "/api/growth-marketing/plimo";

// The seed fills this struct by position, so the order of the fields matters. The amount is in
// yuan, unlike the cents elsewhere, and goes through std::llround(amount * 100) before it is
// summed or compared; plain truncation could lose a cent.
struct Request {
    std::string id;
    std::string kolId;
    double amount = 0;
    std::string channel;
    std::string payeeName;
    std::string payeeAccount;
    std::string status;  // PENDING, PAYING, WITHDRAWN, REJECTED, FAILED
    std::string requestedAt;
    // Set when the request turns PAYING; settlePayouts measures the two seconds from here. It is a
    // steady-clock time, which means nothing in another run, so it is not saved.
    std::optional<Clock::time_point> payingSince;
    std::optional<std::string> paidAt; // once WITHDRAWN
    std::optional<std::string> rejectReason;  // once REJECTED
};

// Money in cents, so the sums are exact.
struct Order {
    std::string description;
    long long price = 0;
    std::string status;
    long long paid = 0;
    long long refund = 0;
    long long commission = 0;
    std::string createdAt;
    std::optional<std::string> paidAt;
    std::optional<std::string> refundedAt;
};

// The two sums are added up while the orders are generated and are not worked out again on
// reading, so code that changes an order has to update them as well.
struct Invitee {
    std::string id;
    std::string nickname;
    std::optional<std::string> materialCode;
    std::optional<std::string> materialName;
    std::string createdAt;
    std::vector<Order> orders;
    long long orderAmount = 0; // what the orders kept: paid less refunded
    long long commission = 0;
};

struct Kol {
    std::string id;
    std::string nickname;
    // Percent of what the orders kept. Empty is not the same as 0: it goes out as null, though
    // both earn nothing.
    std::optional<int> rate;
    std::string status = "ENABLED";
    bool accountPresent = true;
    std::vector<Invitee> invitees;
    long long commission = 0; // cents, the sum of the invitees' commissions
    long long withdrawn = 0;  // cents, the sum of the WITHDRAWN requests
};

// The mutex guards the three lists. The origin is set once while mounting and is not saved, so the
// screenshot links follow the address of the current run.
struct Marketing {
    std::mutex mutex;
    std::vector<Kol> kols;
    std::vector<std::pair<std::string, std::string>> candidates;
    std::vector<Request> requests;
    std::string origin;
};

// Each list names all the fields of its struct. A field added to a struct belongs here too, since
// the backend saves and reloads whole KOLs with their invitees and orders.
DEV_KEEP_FIELDS(Order, description, price, status, paid, refund, commission, createdAt, paidAt, refundedAt)
DEV_KEEP_FIELDS(Invitee, id, nickname, materialCode, materialName, createdAt, orders, orderAmount, commission)
DEV_KEEP_FIELDS(Kol, id, nickname, rate, status, accountPresent, invitees, commission, withdrawn)

// A payout under way is kept as PAYING; after a restart it settles from then.
void to_json(Json& out, const Request& r)
{
    out = {{"id", r.id},           {"kol_id", r.kolId},       {"amount", r.amount},
           {"channel", r.channel}, {"payee_name", r.payeeName}, {"payee_account", r.payeeAccount},
           {"status", r.status},   {"requested_at", r.requestedAt}, {"paid_at", r.paidAt},
           {"reject_reason", r.rejectReason}};
}

// Every key but reject_reason must be present, or at() throws and the whole load stops. A record
// without that one key reads as having no reason.
void from_json(const Json& in, Request& r)
{
    r.id = in.at("id").get<std::string>();
    r.kolId = in.at("kol_id").get<std::string>();
    r.amount = in.at("amount").get<double>();
    r.channel = in.at("channel").get<std::string>();
    r.payeeName = in.at("payee_name").get<std::string>();
    r.payeeAccount = in.at("payee_account").get<std::string>();
    r.status = in.at("status").get<std::string>();
    r.requestedAt = in.at("requested_at").get<std::string>();
    r.paidAt = in.at("paid_at").get<std::optional<std::string>>();
    r.rejectReason = in.value("reject_reason", Json()).get<std::optional<std::string>>();
    // The start of the payout is not in the record, so the two seconds begin again at loading.
    // Without a start time settlePayouts would pass the request over and it would stay PAYING.
    r.payingSince = r.status == "PAYING" ? std::optional<Clock::time_point>(Clock::now()) : std::nullopt;
}

const char* nicknames[] = {"小鹿酱", "阿狸", "晴天", "木子李", "柚子", "南风", "橙橙", "大白", "七七", "星河",
                           "阿杰", "小满", "一一", "糖果", "老王", "青柠", "暖阳", "米粒", "北北", "可乐",
                           "小雨", "阿飞", "若溪", "豆豆", "安安"};

// Fills up with zeros but never cuts: pad(7, 3) is "007" and pad(12345, 4) stays "12345". The max
// keeps a negative difference from turning into a huge unsigned length.
std::string pad(int n, int width)
{
    std::string text = std::to_string(n);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), '0') + text;
}

// Nothing is range-checked here, so callers have to pass a day that exists in the month.
std::string stamp(int month, int day, int hour, int minute)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "2026-%02d-%02dT%02d:%02d:00Z", month, day, hour, minute);
    return buffer;
}

// The same format as stamp(), also in UTC, so generated and live times compare alike as text.
// gmtime_r fills a local struct instead of a shared buffer, which matters when requests run on
// several threads.
std::string nowStamp()
{
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

// The invitees of one KOL. The earlier invitees bought more, so the server's
// order is already the default one (most spent first): four orders each for
// the first seven, then three, two and one.
std::vector<Invitee> inviteesOf(const std::string& kolId, int count, std::optional<int> rate)
{
    std::vector<Invitee> invitees;
    for (int j = 0; j < count; ++j) {
        Invitee invitee;
        // Ids extend the KOL's own: the first invitee of 70001 is 70001001. The KOL ids are all
        // five digits long, so no two KOLs share an invitee id.
        invitee.id = kolId + pad(j + 1, 3);
        invitee.nickname = std::string("受邀用户") + std::to_string(j + 1);
        // Together with the next line this gives three cases in turn: no material, a code with a
        // name, and a code without a name.
        invitee.materialCode = j % 3 == 0 ? std::nullopt : std::optional<std::string>("MAT-" + pad(j, 3));
        invitee.materialName = j % 3 == 1 ? std::optional<std::string>("冬季海报") : std::nullopt;
        const int month = 6 + j % 6;
        // At most 19, because orders and refunds are dated from it: the fourth order comes 9 days
        // later and its refund 2 days after that, so 19 + 9 + 2 = 30, a day that June to November
        // all have.
        const int day = 1 + (j * 7) % 19;
        invitee.createdAt = stamp(month, day, 8, 0);
        // Integer division makes the steps: j = 6 gives 1 + 21 / 7 = 4 orders, j = 7 gives 1 + 20
        // / 7 = 3. From j = 34 on the quotient is negative, and the max keeps one order.
        const int orders = std::max(1, 1 + (27 - j) / 7);
        for (int k = 0; k < orders; ++k) {
            Order order;
            order.description = k == 0 ? "Plimo 会员 年卡" : "Plimo 会员 月卡";
            order.price = k == 0 ? 29800 : 3000;
            // The second order is half refunded, and the fourth is unpaid for even j and fully
            // refunded for odd j, so the fourth adds nothing. Four orders keep 29800 + 1500 + 3000
            // + 0 = 34300 cents, the same as three; two keep 31300 and one 29800, so the sums
            // never rise along the list.
            order.status = k == 1 ? "PARTIAL_REFUNDED" : k == 3 ? (j % 2 == 0 ? "UNPAID" : "FULLY_REFUNDED") : "PAID";
            const bool paid = order.status != "UNPAID";
            order.paid = paid ? order.price : 0;
            order.refund = order.status == "PARTIAL_REFUNDED" ? order.price / 2
                           : order.status == "FULLY_REFUNDED" ? order.price
                                                              : 0;
            // Rounded per order, so the commissions shown for the orders add up exactly to the
            // invitee's. At 10 percent a yearly card earns 2980 cents and a half-refunded monthly
            // one 150. A KOL without a rate earns 0.
            order.commission =
                std::llround(static_cast<double>((order.paid - order.refund) * rate.value_or(0)) / 100.0);
            order.createdAt = stamp(month, day + k * 3, 9, 10 * k);
            order.paidAt = paid ? std::optional<std::string>(stamp(month, day + k * 3, 9, 10 * k + 5)) : std::nullopt;
            order.refundedAt =
                order.refund > 0 ? std::optional<std::string>(stamp(month, day + k * 3 + 2, 15, 0)) : std::nullopt;
            invitee.orderAmount += order.paid - order.refund;
            invitee.commission += order.commission;
            invitee.orders.push_back(order);
        }
        invitees.push_back(invitee);
    }
    return invitees;
}

// Everything is computed from the index, with no randomness, so a fresh seed has the same contents
// each time. The order of the steps matters: the early payouts are sized from the KOLs'
// commissions, and the withdrawn sums are added up from the finished list of requests.
std::shared_ptr<Marketing> seed()
{
    auto data = std::make_shared<Marketing>();
    for (int i = 0; i < 25; ++i) {
        Kol kol;
        kol.id = std::to_string(70001 + i);
        kol.nickname = nicknames[i];
        // Rates lie between 10 and 40 percent. The KOL at index 3 has none, so all its commissions
        // come to 0.
        kol.rate = i == 3 ? std::nullopt : std::optional<int>(10 + (i * 7) % 31);
        kol.status = i % 6 == 5 ? "DISABLED" : "ENABLED";
        kol.accountPresent = i != 7;
        // The first KOL has 11 invitees at 10 percent, each earning it 34.30 yuan: 377.30 in all,
        // and 257.30 after the 120 already withdrawn. The requests below are sized to that, so a
        // change of count, price or rate can upset them.
        kol.invitees = inviteesOf(kol.id, i == 0 ? 11 : 3 + (i * 13) % 40, kol.rate);
        for (const Invitee& invitee : kol.invitees) {
            kol.commission += invitee.commission;
        }
        data->kols.push_back(kol);
    }
    for (int i = 0; i < 14; ++i) {
        data->candidates.emplace_back(std::to_string(81001 + i), std::string("候选用户") + std::to_string(i + 1));
    }
    // The first KOL has requests over every kind of account; two others one
    // each. Its three undecided requests fit its balance one by one, not all
    // together: paying out the first leaves too little for the second.
    data->requests = {
        {"90001", "70001", 200, "ALIPAY", "王芳", "13800138000", "PENDING", "2026-12-29T02:10:00Z", {}, {}, {}},
        {"90002", "70001", 88.8, "ALIPAY", "王芳", "wangfang@example.com", "PENDING", "2026-12-30T06:30:00Z", {}, {}, {}},
        {"90003", "70001", 50, "WECHAT", "王芳", "wxid_wangfang", "PENDING", "2026-12-30T09:45:00Z", {}, {}, {}},
        {"90004",
         "70001",
         120,
         "ALIPAY",
         "王芳",
         "13800138000",
         "WITHDRAWN",
         "2026-12-01T03:00:00Z",
         {},
         "2026-12-01T05:20:00Z",
         {}},
        {"90005", "70001", 30, "ALIPAY", "王芳", "13800138000", "REJECTED", "2026-11-20T03:00:00Z", {}, {},
         "收款账号与实名信息不一致，请核对后重新申请"},
        {"90006", "70002", 66, "ALIPAY", "李娜", "13900139000", "PENDING", "2026-12-30T01:00:00Z", {}, {}, {}},
        {"90007", "70005", 300, "ALIPAY", "赵磊", "13700137000", "PENDING", "2026-12-28T08:00:00Z", {}, {}, {}},
    };
    // Every third KOL took half of its commission out in early December.
    for (int i = 2; i < 25; i += 3) {
        const Kol& kol = data->kols[static_cast<std::size_t>(i)];
        // Rounds half the commission down to a multiple of 1000 cents, that is 10 yuan. The KOL at
        // index 2 earned 225048 cents; half is 112524, so its request is for 1120.00 yuan. A
        // commission under 20 yuan rounds to 0 and gets no request.
        const long long half = kol.commission / 2 / 1000 * 1000;
        if (half > 0) {
            data->requests.push_back({std::to_string(90100 + i),
                                      kol.id,
                                      static_cast<double>(half) / 100,
                                      "ALIPAY",
                                      kol.nickname,
                                      "1390000" + pad(i, 4),
                                      "WITHDRAWN",
                                      stamp(12, 2 + i % 9, 2, 0),
                                      {},
                                      stamp(12, 2 + i % 9, 6, 30),
                                      {}});
        }
    }
    // Must run after the last request has been added. Only WITHDRAWN ones count: the first KOL
    // gets 12000 cents from 90004 and nothing from its pending or rejected requests.
    for (Kol& kol : data->kols) {
        for (const Request& r : data->requests) {
            if (r.kolId == kol.id && r.status == "WITHDRAWN") {
                kol.withdrawn += std::llround(r.amount * 100);
            }
        }
    }
    return data;
}

// Cents as the yuan figure the server writes.
Json money(long long cents)
{
    return static_cast<double>(cents) / 100.0;
}

// What a KOL may still be paid: its balance less the payouts under way.
long long available(const Marketing& data, const Kol& kol)
{
    // Settling a payout moves its amount out of this sum and into kol.withdrawn, so the result is
    // the same before and after, and a caller need not settle first.
    long long paying = 0;
    for (const auto& r : data.requests) {
        if (r.kolId == kol.id && r.status == "PAYING") {
            paying += std::llround(r.amount * 100);
        }
    }
    return kol.commission - kol.withdrawn - paying;
}

int pendingOf(const Marketing& data, const std::string& kolId)
{
    int n = 0;
    for (const auto& r : data.requests) {
        n += r.kolId == kolId && r.status == "PENDING" ? 1 : 0;
    }
    return n;
}

// The balance takes off finished payouts only. While the first KOL's 200 yuan are PAYING it still
// shows 257.30, although available() already allows just 57.30; it drops once the payout is
// settled.
Json kolJson(const Marketing& data, const Kol& kol)
{
    return {{"user_id", kol.id},
            {"nickname", kol.nickname},
            {"commission_amount", money(kol.commission)},
            {"withdrawn_amount", money(kol.withdrawn)},
            {"balance", money(kol.commission - kol.withdrawn)},
            {"commission_rate", kol.rate ? Json(*kol.rate) : Json(nullptr)},
            {"invited_users", kol.invitees.size()},
            {"status", kol.status},
            {"account_present", kol.accountPresent},
            {"pending_withdraw_requests", pendingOf(data, kol.id)}};
}

// The form the API sends. Its keys differ from the saved form that to_json writes (kol_user_id
// here, kol_id there), so one cannot be read as the other. A reason is sent only for a REJECTED
// request.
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
              {"handler_name", r.status == "WITHDRAWN" ? Json("演示用户") : Json(nullptr)},
              {"reject_reason", r.status == "REJECTED" && r.rejectReason ? Json(*r.rejectReason) : Json(nullptr)}};
    return j;
}

// The total counts all rows that matched, not just those in items, so a client can work out how
// many pages there are.
Json page(const Json& items, long long total, long long pageNo, long long pageSize)
{
    return {{"items", items}, {"total", total}, {"page_no", pageNo}, {"page_size", pageSize}};
}

// A missing, non-numeric or overflowing value gives the fallback, since std::stoll throws on the
// last two. It stops at the first non-digit, so "12abc" reads as 12. The range is left to the
// caller.
long long number(const RecordedRequest& request, const char* key, long long fallback)
{
    const auto value = request.queryValue(key);
    try {
        return value ? std::stoll(*value) : fallback;
    } catch (...) {
        return fallback;
    }
}

// The path starts with a slash, so index 0 is the empty text before it. In
// /api/growth-marketing/plimo/kols/70001/invitees, index 4 is "kols", 5 the id and 6 "invitees".
// An index past the end gives an empty string, which callers treat as no match.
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

void mountDevMarketing(DevRoutes& server, DevBackend& backend)
{
    // Each handler copies this shared pointer, which keeps the data alive after this function has
    // returned.
    auto data = seed();
    data->origin = server.origin();
    DevBackend* events = &backend;
    backend.keep(
        "marketing",
        [data] {
            std::lock_guard lock(data->mutex);
            return Json{{"kols", data->kols}, {"candidates", data->candidates}, {"requests", data->requests}};
        },
        [data](const Json& in) {
            // All three lists are parsed before the lock is taken and anything is replaced, so a
            // record that throws halfway leaves the current data whole.
            auto kols = in.at("kols").get<std::vector<Kol>>();
            auto candidates = in.at("candidates").get<std::vector<std::pair<std::string, std::string>>>();
            auto requests = in.at("requests").get<std::vector<Request>>();
            std::lock_guard lock(data->mutex);
            data->kols = std::move(kols);
            data->candidates = std::move(candidates);
            data->requests = std::move(requests);
        });
    const auto guard = [&backend](const RecordedRequest& request) { return backend.accountOf(request).has_value(); };

    // A payout becomes WITHDRAWN two seconds after it started, seen at the next read.
    const auto settlePayouts = [data, events] {
        // The caller must already hold data->mutex. This does not lock it, and a second lock on
        // the same thread would hang, as std::mutex is not recursive.
        std::vector<std::string> changed;
        for (auto& r : data->requests) {
            if (r.status == "PAYING" && r.payingSince && Clock::now() - *r.payingSince >= std::chrono::seconds(2)) {
                r.status = "WITHDRAWN";
                r.paidAt = nowStamp();
                // The KOL may have been deleted while its payout ran. Then no sum is credited, but
                // the request still becomes WITHDRAWN and the event still goes out.
                for (auto& kol : data->kols) {
                    if (kol.id == r.kolId) {
                        kol.withdrawn += std::llround(r.amount * 100);
                    }
                }
                changed.push_back(r.kolId);
            }
        }
        // One event per settled request, so a KOL with two payouts due at once is announced twice.
        for (const auto& id : changed) {
            events->publish("marketing.withdraw.changed", {{"kolUserId", id}});
        }
    };

    server.on("GET", root + "/kols", [data, guard, settlePayouts](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        std::lock_guard lock(data->mutex);
        // Runs before the rows are built, so a payout that has just come due already shows in the
        // withdrawn sum and the balance.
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
            // A stable sort keeps equal rows in list order, so they do not wander between pages
            // from one request to the next. A null rate counts as -1, below any real one: last
            // when descending, which is the default, and first when ascending.
            std::stable_sort(rows.begin(), rows.end(), [&](const Json& a, const Json& b) {
                const auto value = [&](const Json& j) { return j[*by].is_null() ? -1.0 : j[*by].get<double>(); };
                return ascending ? value(a) < value(b) : value(a) > value(b);
            });
        }
        const long long pageNo = number(request, "page_no", 1);
        const long long pageSize = number(request, "page_size", 10);
        // Starts as an array because a default Json is null; a page without rows then goes out as
        // [] and not as null.
        Json items = Json::array();
        // Page 3 at size 10 covers indexes 20 to 29, so 25 rows give it the last five. A page past
        // the end is empty but still carries the total.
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
        // The check and the removal below happen under one lock, so when two requests add the same
        // user, the second no longer finds the candidate and gets 409.
        auto it = std::find_if(data->candidates.begin(), data->candidates.end(), [&](const auto& c) { return c.first == id; });
        if (it == data->candidates.end()) {
            return devFailure(409, 40901, "该用户已不是候选用户");
        }
        Kol kol;
        kol.id = id;
        kol.nickname = it->second;
        kol.rate = (*body)["commission_rate"].get<int>();
        // The nickname has been copied by now, which it must be before erase(it) ends the
        // iterator. The new KOL goes to the front, ENABLED, with no invitees and zero sums.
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
        // Only the GET branches look at this part. PATCH and DELETE act on the KOL whatever
        // follows its id, and a GET with no known part, such as the bare id, ends in the 404 at
        // the bottom.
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
            // The client sends back the rate and status it last saw, and the change is made only
            // if both still hold. If someone has since moved the rate from 10 to 15, an edit that
            // expects 10 gets 409 and overwrites nothing. A missing rate is compared as null.
            const Json expectedRate = kol->rate ? Json(*kol->rate) : Json(nullptr);
            if ((*body)["expected_commission_rate"] != expectedRate || (*body)["expected_status"] != Json(kol->status)) {
                return devFailure(409, 40902, "KOL 已被他人修改，请刷新后重试");
            }
            kol->rate = (*body)["commission_rate"].get<int>();
            kol->status = (*body)["status"].get<std::string>();
            return devOk(nullptr);
        }
        if (request.method == "DELETE") {
            // Copied before the erase, which ends the iterator. The invitees and sums go with the
            // KOL, but its requests stay in the list; approving one then finds no KOL and answers
            // 409.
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
        // Out-of-range paging is corrected, not refused: page 0 is answered as page 1 and a size
        // of 500 as 100. The reply carries the corrected numbers.
        const long long pageNo = std::max(1LL, number(request, "page_no", 1));
        const long long pageSize = std::clamp(number(request, "page_size", 10), 1LL, 100LL);
        if (sub == "invitees" && segment(request.path, 8) == "orders") {
            const std::string inviteeId = segment(request.path, 7);
            const auto invitee = std::find_if(kol->invitees.begin(), kol->invitees.end(),
                                              [&](const Invitee& i) { return i.id == inviteeId; });
            if (invitee == kol->invitees.end()) {
                return devFailure(404, 40400, "受邀用户不存在");
            }
            Json items = Json::array();
            const auto& orders = invitee->orders;
            for (long long i = (pageNo - 1) * pageSize;
                 i < static_cast<long long>(orders.size()) && i < pageNo * pageSize; ++i) {
                const Order& o = orders[static_cast<std::size_t>(i)];
                const auto optional = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
                // Built from the index in the whole list, not on the page, so an order keeps its
                // id whatever the page size: the second order of invitee 70001001 is 7000100102.
                items.push_back({{"order_id", invitee->id + pad(static_cast<int>(i) + 1, 2)},
                                 {"order_no", "PL" + invitee->id + pad(static_cast<int>(i) + 1, 2)},
                                 {"description", o.description},
                                 {"price", money(o.price)},
                                 {"status", o.status},
                                 {"created_at", o.createdAt},
                                 {"paid_at", optional(o.paidAt)},
                                 {"refunded_at", optional(o.refundedAt)},
                                 {"paid_amount", money(o.paid)},
                                 {"refund_amount", money(o.refund)},
                                 {"commission_amount", money(o.commission)}});
            }
            return devOk(page(items, static_cast<long long>(orders.size()), pageNo, pageSize));
        }
        if (sub == "invitees") {
            const std::string keyword = request.queryValue("nickname").value_or("");
            // Sorting pointers avoids copying each invitee with its orders. They stay valid
            // because the lock is held until the reply is built and nothing here changes the list.
            std::vector<const Invitee*> rows;
            for (const Invitee& invitee : kol->invitees) {
                if (keyword.empty() || invitee.nickname.find(keyword) != std::string::npos) {
                    rows.push_back(&invitee);
                }
            }
            // Any other sort_by, or none, sorts by order amount, and any sort_order but "asc"
            // means descending.
            const bool byCommission = request.queryValue("sort_by") == std::optional<std::string>("commission_amount");
            const bool ascending = request.queryValue("sort_order") == std::optional<std::string>("asc");
            std::stable_sort(rows.begin(), rows.end(), [&](const Invitee* a, const Invitee* b) {
                const long long x = byCommission ? a->commission : a->orderAmount;
                const long long y = byCommission ? b->commission : b->orderAmount;
                return ascending ? x < y : x > y;
            });
            Json items = Json::array();
            for (long long i = (pageNo - 1) * pageSize;
                 i < static_cast<long long>(rows.size()) && i < pageNo * pageSize; ++i) {
                const Invitee& invitee = *rows[static_cast<std::size_t>(i)];
                items.push_back({{"user_id", invitee.id},
                                 {"nickname", invitee.nickname},
                                 {"order_amount", money(invitee.orderAmount)},
                                 {"commission_amount", money(invitee.commission)},
                                 {"material_code", invitee.materialCode ? Json(*invitee.materialCode) : Json(nullptr)},
                                 {"material_name", invitee.materialName ? Json(*invitee.materialName) : Json(nullptr)},
                                 {"created_at", invitee.createdAt},
                                 {"order_count", invitee.orders.size()}});
            }
            return devOk(page(items, static_cast<long long>(rows.size()), pageNo, pageSize));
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
        // Settling does not change the pending count, but it lets a client that polls only this
        // route move payouts along and set off their events.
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
        // An unknown id, a path that does not end in "decision" and an unreadable body all get the
        // same 404.
        if (r == data->requests.end() || segment(request.path, 6) != "decision" || !body) {
            return devFailure(404, 40400, "提现申请不存在");
        }
        // A request is decided once. A second click or a second person gets 409, so the payout is
        // not started twice and a rejection is not reversed.
        if (r->status != "PENDING") {
            return devFailure(409, 40903, "该申请已处理");
        }
        // Only the JSON value true approves. The string "true" counts as a rejection and so needs
        // a reason.
        const bool approve = (*body)["approve"] == true;
        if (approve) {
            const auto kol =
                std::find_if(data->kols.begin(), data->kols.end(), [&](const Kol& k) { return k.id == r->kolId; });
            // Compared in cents, with payouts under way taken off. Once the first KOL's 200 yuan
            // are approved, 57.30 are left: the request for 88.80 is refused, while the one for 50
            // still passes.
            if (kol == data->kols.end() || std::llround(r->amount * 100) > available(*data, *kol)) {
                return devFailure(409, 40904, "提现金额超过未提现余额");
            }
        }
        if (!approve) {
            // A rejection says why, in at most the 255 characters its field takes.
            const auto reason = body->find("reason");
            // A reason that is missing, not a string or only spaces ends up empty and is refused.
            // Both checks come before any field is changed, so a refused rejection leaves the
            // request PENDING.
            const QString text = reason != body->end() && reason->is_string()
                                     ? QString::fromStdString(reason->get<std::string>()).trimmed()
                                     : QString();
            if (text.isEmpty()) {
                return devFailure(400, 40000, "请填写驳回原因");
            }
            // QString counts UTF-16 units, not bytes: a common Chinese character counts as one
            // though it takes three bytes in UTF-8, while most emoji count as two.
            if (text.size() > 255) {
                return devFailure(400, 40000, "驳回原因不能超过 255 个字符");
            }
            r->rejectReason = text.toStdString();
        } else {
            // Has to be set together with PAYING, because settlePayouts skips a request without a
            // start time.
            r->payingSince = Clock::now();
        }
        r->status = approve ? "PAYING" : "REJECTED";
        // Sent for approvals and rejections alike. An approved request is announced a second time
        // when settlePayouts completes it.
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
        // Only a finished payout has a record. This route does not settle anything itself, so a
        // request still marked PAYING gets 404 until one of the settling reads has completed it.
        if (r == data->requests.end() || r->status != "WITHDRAWN") {
            return devFailure(404, 40400, "没有打款记录");
        }
        return devOk({{"channel_transaction_no", id == "90004" ? Json("2026120122001400001234567890") : Json(nullptr)},
                      {"paid_at", r->paidAt.value_or(r->requestedAt)},
                      {"payer_name", "Tellwick 财务"},
                      {"payer_account", "finance@tellwick.example"},
                      {"screenshot_urls",
                       {data->origin + "/dev-files/payout-1.png", data->origin + "/dev-files/payout-2.png"}}});
    });

    // The payout screenshots, served without the session token like any file URL.
    for (int n : {1, 2}) {
        // Each image is drawn once, while mounting, and then served as a fixed answer. The names
        // have to match the two screenshot links in the payout record above.
        server.on("GET", "/dev-files/payout-" + std::to_string(n) + ".png",
                  Answer::text(200, screenshotPng(n), "image/png"));
    }
}

} // namespace testsupport
