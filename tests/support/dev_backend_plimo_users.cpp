// Development endpoints of the Plimo user analytics under /data-analysis/plimo:
// about sixty users over several pages, one with 150 orders, a refund that
// stays "PROCESSING" for two order reads before it succeeds, and a "MANUAL"
// refund that resumes through a recovery batch. Administrator actions take
// the password kDevPlimoAdminPassword.

#include "support/dev_backend_features.h"
#include "support/dev_backend_keep.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

// Used both to mount the routes and to cut the prefix off request paths in read() and act(), so
// the two cannot drift apart.
const std::string kRoot = "/api/data-analysis/plimo";

// One payment with its refund state. refundStatus starts empty and goes to PROCESSING, then
// SUCCEEDED; the one seeded as MANUAL joins that path at PROCESSING once its recovery batch is
// posted.
struct DevOrder {
    std::string id;
    long long amount = 0;
    std::string status = "PAID";  // PAID, PARTIAL_REFUNDED, FULLY_REFUNDED
    std::string channel = "WXPAY";
    std::string sku = "会员月卡";
    std::string skuCode = "MONTH"; // the payment item's code, as the payment-item list names it
    // Cents already returned. It jumps from 0 to the full amount when advance() completes the
    // refund.
    long long refunded = 0;
    // Whenever this is set, refundNo must be set too, because receiptJson() and the recovery
    // preview dereference both without a check. A MANUAL order also needs failureCode and
    // failureMessage for the preview.
    std::optional<std::string> refundStatus;
    std::optional<std::string> refundNo;
    std::optional<std::string> failureCode;
    std::optional<std::string> failureMessage;
    bool canResume = false;
    // Zero means that no recovery revision exists and is sent as null. The seeded MANUAL order
    // starts at 1 and its recovery raises it to 2.
    long long revision = 0;
    int readsUntilDone = 0;  // order reads while the refund still processes
    std::string paidAt;
};

// One rerun of a task. finishedAt stays empty while it runs, which runJson() turns into null.
struct DevRun {
    std::string id;
    std::string status;
    int readsUntilDone = 0;  // reads while the rerun still runs
    std::string createdAt;
    std::string finishedAt;
};

// An analysis task together with its later attempts. A rerun never alters the task's own status or
// output; it is appended to reruns, so the last element is the newest attempt.
struct DevTask {
    std::string id;
    std::string code;
    std::string name;
    std::string status;
    // The task succeeded but its text was lost, which is a different case from a failed task whose
    // output is merely empty.
    bool outputMissing = false;
    std::string output;
    std::string createdAt;
    std::string finishedAt;
    std::vector<DevRun> reruns;
};

struct DevAvatar {
    std::string id;
    std::string name;
    std::string status;
    std::string createdAt;
    std::vector<DevTask> tasks;
};

// A copy of the invited user's values taken when the data is seeded. It does not follow the user
// afterwards, so a deleted invitee stays listed.
struct DevInvitee {
    std::string id;
    std::string nickname;
    std::string source;
    std::string boundAt;
};

struct DevUser {
    std::string id;
    std::string nickname;
    std::string gender;
    std::string marriage;
    bool kol = false;
    bool missingAi = false;
    long long age = 0;
    long long visits = 0;
    int progress = 0;
    std::string registeredAt;
    std::string lastVisitAt; // after the registration, before today
    // Empty for a user who came without an invitation; read() then reports the source as ORGANIC
    // and sends null for the inviter.
    std::optional<std::string> inviterId;
    std::string inviterName;
    std::vector<DevOrder> orders;
    std::vector<DevInvitee> invitees;
    // The order matters: readAi() walks the vector backwards for its newest-first list and takes
    // the last element as "latest".
    std::vector<DevAvatar> avatars;  // oldest first
    long long commission = 0;        // cents a KOL's invitees earned it
    // A deleted account no longer shows or signs in; its orders still count.
    bool deleted = false;
};

// state() writes the users as JSON and restoreState() reads them back through these lists. Each
// list names every member of its struct, and the inner types come before the types that hold them.
// A new member has to be added to its list as well if it is to be kept.
DEV_KEEP_FIELDS(DevOrder, id, amount, status, channel, sku, skuCode, refunded, refundStatus, refundNo, failureCode,
                failureMessage, canResume, revision, readsUntilDone, paidAt)
DEV_KEEP_FIELDS(DevRun, id, status, readsUntilDone, createdAt, finishedAt)
DEV_KEEP_FIELDS(DevTask, id, code, name, status, outputMissing, output, createdAt, finishedAt, reruns)
DEV_KEEP_FIELDS(DevAvatar, id, name, status, createdAt, tasks)
DEV_KEEP_FIELDS(DevInvitee, id, nickname, source, boundAt)
DEV_KEEP_FIELDS(DevUser, id, nickname, gender, marriage, kol, missingAi, age, visits, progress, registeredAt,
                lastVisitAt, inviterId, inviterName, orders, invitees, avatars, commission, deleted)

struct DevPreview {
    // Has the form "RB-<order id>-<counter>", so two previews of the same order still get
    // different ids.
    std::string batchId;
    std::string orderId;
    std::chrono::system_clock::time_point expires;
};

// Formats an instant as UTC with a trailing Z, cut to whole seconds. Seeded times carry +08:00
// instead, so the two forms must not be compared as text.
std::string iso(std::chrono::system_clock::time_point at)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

// Builds a fixed-width 2026 time at +08:00, which lets such texts sort chronologically. The minute
// is derived from the hour: 8 gives 56, and 19 gives 133 % 60 = 13. Nothing is range-checked; the
// seeding keeps days within 1 to 27, so each month has them.
std::string day(int month, int dayOfMonth, int hour)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "2026-%02d-%02dT%02d:%02d:00+08:00", month, dayOfMonth, hour, (hour * 7) % 60);
    return buffer;
}

// The instant `part` of `parts` of the way from one time to another (both
// "…+08:00"), in the same form.
std::string partWay(const std::string& from, const std::string& to, long long part, long long parts)
{
    // The product is taken before the integer division, so the fraction is not lost; parts must
    // not be zero. With part 1 of 3 and a span of 90 seconds the result lies 30 seconds after the
    // start. The conversion to an eight-hour offset is what makes the "+08:00" appended below
    // true.
    const QDateTime start = QDateTime::fromString(QString::fromStdString(from), Qt::ISODate);
    const QDateTime end = QDateTime::fromString(QString::fromStdString(to), Qt::ISODate);
    const QDateTime at = start.addSecs(start.secsTo(end) * part / parts).toTimeZone(QTimeZone(8 * 3600));
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + "+08:00";
}

// Holds the users in memory and answers the endpoints. The public methods that touch members take
// mutex_ themselves, while the private helpers expect it to be held already. The mutex is not
// recursive, so a helper that locked it, or an endpoint that called another locking endpoint,
// would deadlock.
class PlimoUsersData {
public:
    // Seeds everything from the loop index, without randomness or the clock, so each fresh start
    // yields the same ids, names and amounts.
    PlimoUsersData()
    {
        const std::vector<std::string> family{"林", "陈", "王", "张", "刘", "周", "吴", "赵", "孙", "郑"};
        const std::vector<std::string> given{"小满", "一诺", "子涵", "思远", "若溪", "星河"};
        const std::vector<std::string> marriages{"SINGLE", "IN_LOVE", "MARRIED", "DIVORCED", "UNKNOWN"};
        // The counter runs across users: the first user gets 50001 to 50150, the second user's
        // single order is 50151, and the last one issued is 50270.
        int nextOrder = 50001;
        for (int i = 0; i < 60; ++i) {
            DevUser u;
            u.id = std::to_string(30001 + i);
            // Ten family names change with each user and six given names with each block of ten,
            // so the sixty nicknames are all different. Index 13, for example, takes family[3] and
            // given[1] and becomes 张一诺.
            u.nickname = family[static_cast<std::size_t>(i) % family.size()] + given[static_cast<std::size_t>(i / 10) % given.size()];
            u.gender = i % 3 == 0 ? "MALE" : "FEMALE";
            u.marriage = marriages[static_cast<std::size_t>(i) % marriages.size()];
            // Five of every twelve users are KOLs, 25 in total.
            u.kol = i % 12 < 5;
            // KOLs whose index leaves 2 when divided by 3 earn nothing, so the overview has 25
            // promoters but only 20 earners. The others get 1200 to 2800 cents: index 1 gives 53 %
            // 9 = 8, hence 1200 + 8 * 200 = 2800.
            u.commission = u.kol && i % 3 != 2 ? 1200 + (i * 53) % 9 * 200 : 0;
            // Marks six users, at indexes 4, 15, 26, 37, 48 and 59.
            u.missingAi = i % 11 == 4;
            u.age = 20 + (i * 7) % 25;
            u.visits = 3 + (i * 13) % 40;
            u.progress = (i * 17) % 101;
            // Registrations fall in January to March and last visits in April to December, so the
            // visit is later for every user and partWay() gets a positive span.
            u.registeredAt = day(1 + i % 3, 1 + i % 27, 8 + i % 12);
            u.lastVisitAt = day(4 + (i * 5) % 9, 1 + (i * 11) % 27, 8 + (i * 3) % 12);
            // The first user invited the next twenty-six.
            if (i >= 2 && i <= 27) {
                // Must equal the id of the first user, since the pass after this loop matches on
                // it to build that user's invitee list.
                u.inviterId = "30001";
                u.inviterName = users_.front().nickname;
            }
            // Orders fall between the registration and the last visit, oldest first.
            const int orderCount = i == 0 ? 150 : i % 5;
            const bool yearCard = i % 7 == 3;
            // Counts the year card too, so that all of a user's purchases are spread evenly. Index
            // 10 has no ordinary orders but does have a year card, which gives placed = 1; index 5
            // has neither and stays without orders.
            const int placed = orderCount + (yearCard ? 1 : 0);
            for (int k = 0; k < orderCount; ++k) {
                DevOrder o;
                o.id = std::to_string(nextOrder++);
                // The first of every three orders is a season card and the other two are month
                // cards. The name and code below are derived from this amount, so the three agree.
                o.amount = k % 3 == 0 ? 2990 : 990;
                o.channel = k % 2 == 0 ? "WXPAY" : "ALIPAY";
                o.sku = o.amount == 2990 ? "会员季卡" : "会员月卡";
                o.skuCode = o.amount == 2990 ? "SEASON" : "MONTH";
                // Part k + 1 of placed + 1 keeps every order strictly between the two times. With
                // two orders they lie at one third and two thirds of the span.
                o.paidAt = partWay(u.registeredAt, u.lastVisitAt, k + 1, placed + 1);
                u.orders.push_back(o);
            }
            // A few bought the year card before it was withdrawn from sale.
            if (yearCard) {
                DevOrder o;
                // Year cards take ids from a range of their own, 59004 to 59060 here, clear of the
                // running counter.
                o.id = std::to_string(59001 + i);
                o.amount = 9900;
                o.channel = "ALIPAY";
                o.sku = "会员年卡";
                o.skuCode = "YEAR";
                // The last ordinary order uses part placed - 1, so the year card comes after it
                // and the vector stays oldest first.
                o.paidAt = partWay(u.registeredAt, u.lastVisitAt, placed, placed + 1);
                u.orders.push_back(o);
            }
            users_.push_back(std::move(u));
        }
        // A refund the channel stopped: it resumes through a recovery batch.
        DevOrder& manual = users_[1].orders.at(0);
        // The second user has exactly one order, so this is 50151 with refund number RF50151. The
        // number has the same form that act() gives to new refunds.
        manual.refundStatus = "MANUAL";
        manual.refundNo = "RF" + manual.id;
        manual.failureCode = "CHANNEL_BALANCE";
        manual.failureMessage = "商户账户余额不足，请充值后重试";
        manual.canResume = true;
        manual.revision = 1;
        // Needs a second pass because the first user is stored before the invitees exist. It
        // yields 26 entries in index order. Only the inner invitees vector grows, so iterating
        // over users_ stays valid.
        for (const DevUser& u : users_) {
            if (u.inviterId == users_[0].id) {
                users_[0].invitees.push_back({u.id, u.nickname, "USER_INVITE", u.registeredAt});
            }
        }
        users_[0].kol = true;
        // Only the first user gets avatars; for the others the avatar list is empty and "latest"
        // answers null.
        seedAvatars(users_[0]);
    }

    // Filters, sorts and then cuts out one page. It does not advance any refund, so polling this
    // list leaves a PROCESSING refund as it is.
    Answer list(const RecordedRequest& request)
    {
        std::lock_guard lock(mutex_);
        const long long page = number(request.queryValue("page_no"), 1);
        const long long size = number(request.queryValue("page_size"), 10);
        const auto nickname = request.queryValue("nickname");
        const auto kol = request.queryValue("is_kol");
        const auto sku = request.queryValue("payment_sku_code");
        // Points into users_ rather than copying the users with their orders. The pointers are
        // valid only while the lock is held and users_ is not resized.
        std::vector<const DevUser*> hits;
        for (const auto& u : users_) {
            // A plain, case-sensitive substring match on the UTF-8 bytes; an absent parameter
            // filters nothing.
            if (u.deleted || (nickname && u.nickname.find(*nickname) == std::string::npos)) {
                continue;
            }
            // Any value other than "true" asks for the users who are not KOLs; leaving the
            // parameter out returns both kinds.
            if (kol && (*kol == "true") != u.kol) {
                continue;
            }
            // One matching order is enough, refunded or not. A user without orders never passes
            // this filter.
            if (sku &&
                std::none_of(u.orders.begin(), u.orders.end(), [&](const DevOrder& o) { return o.skuCode == *sku; })) {
                continue;
            }
            hits.push_back(&u);
        }
        // The list sorts by the last visit; the times share one offset, so their texts order as they do.
        if (const auto sort = request.queryValue("sort_order")) {
            // Any value other than "asc" sorts newest first. Users with equal times keep their
            // seeded order, which keeps the paging steady between requests. Without the parameter
            // the seeded order is used as it is.
            std::stable_sort(hits.begin(), hits.end(), [&](const DevUser* a, const DevUser* b) {
                return *sort == "asc" ? a->lastVisitAt < b->lastVisitAt : a->lastVisitAt > b->lastVisitAt;
            });
        }
        Json data = Json::array();
        // Pages count from 1, so page 2 of size 10 covers indexes 10 to 19. A page past the end
        // gives an empty array, while total still reports all matches.
        for (long long i = (page - 1) * size; i < static_cast<long long>(hits.size()) && i < page * size; ++i) {
            // A row carries at most three orders; payment_record_count tells how many there are in
            // all.
            data.push_back(userJson(*hits[static_cast<std::size_t>(i)], 3));
        }
        return devOk({{"total", hits.size()}, {"current", page}, {"page_size", size}, {"data", data}});
    }

    // Recomputes the totals on every call, so refunds and deletions show at once. Fresh data gives
    // a revenue of 576400 and a commission of 40600 cents, hence a gross of 385800, a dividend of
    // 355800 and 118600 for each of the three team members.
    Answer overview()
    {
        std::lock_guard lock(mutex_);
        // A deleted account's orders and commission stay in the figures, as
        // its deletion promises; it no longer counts among the users.
        long long revenue = 0;
        long long commission = 0;
        long long users = 0;
        long long promoters = 0;
        long long earners = 0;
        for (const auto& u : users_) {
            for (const auto& o : u.orders) {
                // Net of refunds: a fully refunded order adds nothing.
                revenue += o.amount - o.refunded;
            }
            commission += u.commission;
            // Counted for deleted accounts too, unlike users and promoters, because their
            // commission is in the sum that this count divides.
            earners += u.commission > 0 ? 1 : 0;
            if (!u.deleted) {
                ++users;
                promoters += u.kol ? 1 : 0;
            }
        }
        // The gross profit is the net revenue less the commission, technology
        // and team costs, as the overview's tooltip adds it up; the month figure
        // spreads it over the months since the launch.
        const long long technology = 30000;
        const long long team = 120000;
        const long long teamMembers = 3;
        const long long gross = revenue - commission - technology - team;
        const long long months = operatingMonths();
        // Half of the company's common cost falls to the project.
        const long long dividend = gross - 60000 / 2;
        // Each badge divides by those its explanation names.
        const auto per = [](long long cent, long long count) {
            // Rounds to a tenth of a cent: 100 cents over 3 users become round(333.33) / 10 =
            // 33.3. A count of zero gives 0.0 instead of dividing by it.
            return count > 0 ? std::round(static_cast<double>(cent) * 10 / static_cast<double>(count)) / 10 : 0.0;
        };
        // The percentage keeps two decimals: 25 promoters of 60 users give round(4166.67) / 100 =
        // 41.67. The monthly figure needs no zero check, since operatingMonths() returns at least
        // 1.
        return devOk(
            {{"total_users", users},
             {"promotion_enabled_users", promoters},
             {"promotion_enabled_percent",
              users > 0 ? std::round(static_cast<double>(promoters) * 10000 / static_cast<double>(users)) / 100 : 0.0},
             {"promotion_commission_cent", commission},
             {"commission_users", earners},
             {"net_commission_per_user_cent", per(commission, earners)},
             {"ai_cost_cent", 12840.5},
             {"net_revenue_cent", revenue},
             {"monthly_gross_profit_cent", std::round(static_cast<double>(gross) / static_cast<double>(months))},
             {"team_dividend_cent", dividend},
             {"team_dividend_per_user_cent", per(dividend, teamMembers)},
             {"project_costs",
              {{"technology_cost_cent", technology},
               {"technology_cost_per_user_cent", per(technology, users)},
               {"team_hours", 320},
               {"team_cost_cent", team},
               {"team_cost_per_user_cent", per(team, users)},
               {"team_members", teamMembers},
               {"gross_profit_cent", gross},
               {"operating_months", months},
               {"launch_date", "2026-01-01"}}}});
    }

    // Whole months from the launch on 1 January 2026 to today in Beijing, at least one.
    static long long operatingMonths()
    {
        // Shifting the clock by eight hours and then splitting it as UTC gives the Beijing
        // calendar date whatever the zone of the machine.
        const std::time_t now =
            std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + std::chrono::hours(8));
        std::tm tm{};
        gmtime_r(&now, &tm);
        // tm_mon counts from zero, so January 2026 gives 0 and is raised to 1, February gives 1
        // and March gives 2. The lower bound also covers a clock set before the launch.
        return std::max(1LL, static_cast<long long>((tm.tm_year + 1900 - 2026) * 12 + tm.tm_mon));
    }

    // Takes no lock because it reads no member. Only MONTH, SEASON and YEAR occur on seeded
    // orders, so filtering the user list by another code finds nobody. YEAR is disabled yet still
    // matches the year cards already bought.
    Answer paymentSkus()
    {
        // Chinese names in no pinyin order, two items sharing a name, and one
        // named like the menu's own "all" entry.
        return devOk(Json::array({Json{{"code", "MONTH"}, {"name", "会员月卡"}, {"status", "ENABLED"}},
                                  Json{{"code", "SEASON"}, {"name", "会员季卡"}, {"status", "ENABLED"}},
                                  Json{{"code", "YEAR"}, {"name", "会员年卡"}, {"status", "DISABLED"}},
                                  Json{{"code", "REPORT"}, {"name", "AI报告"}, {"status", "ENABLED"}},
                                  Json{{"code", "REPORT_V2"}, {"name", "AI报告"}, {"status", "ENABLED"}},
                                  Json{{"code", "ALL"}, {"name", "全部付费记录"}, {"status", "DISABLED"}},
                                  Json{{"code", "AVATAR"}, {"name", "爱心头像包"}, {"status", "ENABLED"}}}));
    }

    // Shows one provider in each state: normal, below its threshold (9000 against 10000), and
    // failed with no balance at all. Only the first balance ever changes, falling by 50 cents with
    // each rerun.
    Answer balances()
    {
        const std::string now = iso(std::chrono::system_clock::now());
        std::lock_guard lock(mutex_);
        return devOk({{"items", Json::array({Json{{"code", "openai"}, {"name", "OpenAI"}, {"balance_cent", openAiCent_}, {"alert_threshold_cent", 20000}, {"status", "NORMAL"}, {"checked_at", now}},
                                             Json{{"code", "doubao"}, {"name", "豆包"}, {"balance_cent", 9000}, {"alert_threshold_cent", 10000}, {"status", "LOW"}, {"checked_at", now}},
                                             Json{{"code", "qwen"}, {"name", "通义千问"}, {"balance_cent", nullptr}, {"alert_threshold_cent", 10000}, {"status", "FAILED"}, {"checked_at", nullptr}, {"failed_at", now}}})}});
    }

    Answer missingSummary()
    {
        std::lock_guard lock(mutex_);
        // Six users on fresh data; deleting one of them lowers the count.
        const auto n =
            std::count_if(users_.begin(), users_.end(), [](const DevUser& u) { return u.missingAi && !u.deleted; });
        return devOk({{"missing_users", n}});
    }

    // GET /users/{id}, /users/{id}/orders, /users/{id}/invitees
    Answer read(const RecordedRequest& request)
    {
        // The 7 is the length of "/users/", so what remains is, for example, "30001/orders", split
        // into its parts.
        const auto parts = segments(request.path.substr(kRoot.size() + 7));
        std::lock_guard lock(mutex_);
        // A path without an id looks up the empty string, which matches nobody, so it ends in the
        // same 404 as an unknown or deleted user.
        DevUser* u = find(parts.empty() ? "" : parts[0]);
        if (u == nullptr) {
            return devFailure(404, 404, "用户不存在");
        }
        if (parts.size() == 1) {
            // A detail read counts as a read of the orders it carries.
            for (auto& o : u->orders) {
                advance(o);
            }
            // Built after the orders have been advanced, so the embedded rows and the refund total
            // agree. Up to 20 orders are embedded here, against three in a list row. The 26
            // invitees of the first user give 52 visitors.
            Json detail = {{"user", userJson(*u, 20)},
                           {"source_type", u->inviterId ? Json("USER_INVITE") : Json("ORGANIC")},
                           {"inviter_id", u->inviterId ? Json(*u->inviterId) : Json(nullptr)},
                           {"inviter_nickname", u->inviterId ? Json(u->inviterName) : Json(nullptr)},
                           {"invite_visitors", u->invitees.size() * 2},
                           {"revenue_cent", revenue(*u)},
                           {"refund_cent", refunded(*u)},
                           {"ai_cost_cent", 356.5},
                           {"input_tokens", 18200},
                           {"output_tokens", 9400},
                           {"unpriced_calls", 0},
                           {"coupons", Json::array({Json{{"name", "新人立减券"}, {"available", 1}, {"used", 1}}})},
                           {"milestones", Json::array({Json{{"label", "首次登录"}, {"occurred_at", u->registeredAt}},
                                                      Json{{"label", "上传高清头像"}, {"occurred_at", u->registeredAt}},
                                                      Json{{"label", "提交性别信息"}, {"occurred_at", u->orders.empty() ? Json(nullptr) : Json(u->orders.front().paidAt)}}})}};
            return devOk(detail);
        }
        const long long page = number(request.queryValue("page_no"), 1);
        const long long size = number(request.queryValue("page_size"), 20);
        Json data = Json::array();
        if (parts[1] == "orders") {
            for (long long i = (page - 1) * size; i < static_cast<long long>(u->orders.size()) && i < page * size; ++i) {
                DevOrder& o = u->orders[static_cast<std::size_t>(i)];
                // Only the orders on the requested page count as read, so a refund that sits on
                // another page does not move on.
                advance(o);
                data.push_back(orderJson(o));
            }
            return devOk({{"total", u->orders.size()}, {"current", page}, {"page_size", size}, {"data", data}});
        }
        // Avatar paths go deeper than the other two, so readAi() interprets the remaining parts
        // and receives the paging already parsed.
        if (parts[1] == "ai-avatars") {
            return readAi(*u, parts, page, size);
        }
        if (parts[1] == "invitees") {
            for (long long i = (page - 1) * size; i < static_cast<long long>(u->invitees.size()) && i < page * size; ++i) {
                const auto& v = u->invitees[static_cast<std::size_t>(i)];
                data.push_back({{"id", v.id}, {"nickname", v.nickname}, {"source_type", v.source}, {"bound_at", v.boundAt}});
            }
            return devOk({{"total", u->invitees.size()}, {"current", page}, {"page_size", size}, {"data", data}});
        }
        return devFailure(404, 404, "接口不存在");
    }

    // POST /users/{id}/delete, /users/{id}/orders/{orderId}/refund[/recovery-preview]
    Answer act(const RecordedRequest& request)
    {
        const auto parts = segments(request.path.substr(kRoot.size() + 7));
        const auto body = devBody(request);
        // Checked before any lookup, so it covers deletion, refund, recovery preview and rerun
        // alike. A missing body, a missing password and a wrong one all get the same 403.
        if (!body || !body->contains("admin_password") || (*body)["admin_password"] != kDevPlimoAdminPassword) {
            return devFailure(403, 40301, "管理员密码错误");
        }
        std::lock_guard lock(mutex_);
        DevUser* u = find(parts.empty() ? "" : parts[0]);
        if (u == nullptr) {
            return devFailure(404, 404, "用户不存在");
        }
        // The rerun and delete shapes are tested first; after them the path has to be an order
        // refund, and anything else is a 404.
        if (parts.size() == 4 && parts[1] == "ai-tasks" && parts[3] == "rerun") {
            return rerun(*u, parts[2]);
        }
        if (parts.size() == 2 && parts[1] == "delete") {
            const std::string id = u->id;
            // The user is only flagged, never erased, so the overview can still count the orders.
            // From here on find() skips the account, and deleting it again answers 404.
            u->deleted = true;
            return devOk({{"id", id}});
        }
        if (parts.size() < 4 || parts[1] != "orders" || parts[3] != "refund") {
            return devFailure(404, 404, "接口不存在");
        }
        // Searches this user's orders only; the id of another user's order gives a 404.
        auto it = std::find_if(u->orders.begin(), u->orders.end(), [&](const DevOrder& o) { return o.id == parts[2]; });
        if (it == u->orders.end()) {
            return devFailure(404, 404, "订单不存在");
        }
        DevOrder& o = *it;
        // The first step of a recovery: it changes nothing on the order and only records a batch
        // that the later refund request has to name.
        if (parts.size() == 5 && parts[4] == "recovery-preview") {
            if (o.refundStatus != "MANUAL" || !o.canResume) {
                return devFailure(409, 40901, "该退款无需恢复");
            }
            // The first preview of order 50151 is RB-50151-1 and the next one ends in -2. The
            // counter is saved with the state, so the numbering goes on after a restore.
            DevPreview p{"RB-" + o.id + "-" + std::to_string(++batches_), o.id,
                         std::chrono::system_clock::now() + std::chrono::minutes(10)};
            previews_.push_back(p);
            const long long amount = o.amount - o.refunded;
            // The dereferences rely on the check above: a MANUAL order has its refund number,
            // failure code and message set, and these are cleared only when it leaves that state.
            return devOk({{"batch_id", p.batchId}, {"refund_no", *o.refundNo}, {"order_id", o.id},
                          {"failure_code", *o.failureCode}, {"failure_message", *o.failureMessage},
                          {"count", 1}, {"amount_cent", amount}, {"expires_at", iso(p.expires)},
                          {"items", Json::array({Json{{"order_id", o.id}, {"refund_no", *o.refundNo}, {"amount_cent", amount}}})},
                          {"scope_label", "本订单"}, {"truncated", false}, {"resolution_hint", "确认商户余额充足后恢复"}});
        }
        // Must come before the general refund check below, which refuses any order that already
        // has a refund status and so would refuse every recovery.
        if (body->contains("recovery_batch_id")) {
            const std::string batch = (*body)["recovery_batch_id"].get<std::string>();
            const auto p = std::find_if(previews_.begin(), previews_.end(), [&](const DevPreview& x) { return x.batchId == batch; });
            // The batch must have been previewed for this very order; a batch of another order is
            // refused like an unknown one.
            if (p == previews_.end() || p->orderId != o.id) {
                return devFailure(409, 40902, "退款恢复批次不存在");
            }
            // Posting the same batch a second time finds the order no longer MANUAL and leaves it
            // untouched, so neither the revision nor the read counter moves twice.
            if (o.refundStatus == "MANUAL") {
                o.refundStatus = "PROCESSING";
                o.failureCode.reset();
                o.failureMessage.reset();
                o.canResume = false;
                ++o.revision;
                // The recovered refund then runs through advance() just like a new one.
                o.readsUntilDone = 3;
            }
            Json receipt = receiptJson(o);
            // Replaces the null that receiptJson() puts under this key for an ordinary refund.
            receipt["recovery_batch"] = {{"id", batch}, {"restored_count", 1}, {"skipped_count", 0}, {"rejected_count", 0},
                                         {"results", Json::array({Json{{"order_id", o.id}, {"refund_no", *o.refundNo}, {"status", "PROCESSING"},
                                                                       {"outcome", "RESTORED"}, {"message", nullptr}, {"recovery_revision", o.revision}}})}};
            return devOk(receipt);
        }
        // Any refund status blocks a new refund, including SUCCEEDED and MANUAL, so an order can
        // be refunded once only.
        if (o.refundStatus || o.refunded >= o.amount) {
            return devFailure(409, 40903, "该订单不能退款");
        }
        o.refundStatus = "PROCESSING";
        o.refundNo = "RF" + o.id;
        // The refund request itself does not count as a read. The next three reads show PROCESSING
        // and the fourth shows SUCCEEDED.
        o.readsUntilDone = 3;
        return devOk(receiptJson(o));
    }


private:
    // Covers the cases a viewer of the output must handle: JSON inside a code fence (62001), a
    // success whose output was lost (62002), a failed task (62003) and bare JSON (62004).
    static void seedAvatars(DevUser& u)
    {
        const std::string fenced = "```json\n{\"面相\":\"温和开朗\",\"五官\":{\"眉\":\"柳叶眉\",\"眼\":\"杏眼\"},\"评分\":[8,9,7]}\n```";
        DevAvatar spring{"61001", "春日写真", "SUCCEEDED", "2026-02-10T09:12:30+08:00", {}};
        spring.tasks.push_back({"62001", "FACE", "面相分析", "SUCCEEDED", false, fenced, "2026-02-10T09:12:31+08:00", "2026-02-10T09:13:05+08:00", {}});
        spring.tasks.push_back({"62002", "MARRIAGE", "婚恋分析", "SUCCEEDED", true, "", "2026-02-10T09:13:06+08:00", "2026-02-10T09:15:11+08:00", {}});
        DevAvatar summer{"61002", "夏日自拍", "FAILED", "2026-02-20T20:01:00+08:00", {}};
        summer.tasks.push_back({"62003", "FACE", "面相分析", "DEAD", false, "", "2026-02-20T20:01:02+08:00", "2026-02-20T20:03:40+08:00", {}});
        DevAvatar portrait{"61003", "证件照", "SUCCEEDED", "2026-03-01T08:30:00+08:00", {}};
        portrait.tasks.push_back({"62004", "FACE", "面相分析", "SUCCEEDED", false, "{\"面相\":\"端正\"}", "2026-03-01T08:30:01+08:00", "2026-03-01T08:30:42+08:00", {}});
        u.avatars = {spring, summer, portrait};
    }
    // Any other status counts as still running and therefore blocks a rerun.
    static bool terminal(const std::string& status) { return status == "SUCCEEDED" || status == "DEAD"; }
    // A running rerun succeeds after its reads run out.
    static void advance(DevAvatar& a)
    {
        // Steps every running rerun of the avatar, not only the newest. Callers run it before they
        // build the answer, so the same response shows the new status.
        for (auto& t : a.tasks) {
            for (auto& r : t.reruns) {
                if (r.status != "RUNNING") {
                    continue;
                }
                // A new rerun starts with 2: two reads still show it RUNNING and the third one
                // finishes it.
                if (r.readsUntilDone > 0) {
                    --r.readsUntilDone;
                } else {
                    r.status = "SUCCEEDED";
                    r.finishedAt = iso(std::chrono::system_clock::now());
                }
            }
        }
    }
    // The single model call behind an attempt. Its id is the attempt's id with an 8 in front, so
    // 62001 gives 862001.
    static Json callsOf(const DevTask& t, const std::string& id)
    {
        return Json::array({Json{{"id", "8" + id}, {"provider", "doubao"}, {"model_id", "doubao-vision-pro"}, {"call_status", "SUCCEEDED"},
                                 {"input_tokens", 1260}, {"output_tokens", t.outputMissing ? 0 : 480}, {"input_cost_cent", 1.26},
                                 {"output_cost_cent", 0.96}, {"cost_cent", 2.22}, {"created_at", t.createdAt}, {"finished_at", t.finishedAt}}});
    }
    // One row: the task itself, or one of its runs.
    static Json runJson(const DevAvatar& a, const DevTask& t, const std::string& id, const std::string& status,
                        const std::string& created, const std::string& finished, bool withLatest)
    {
        // While an attempt runs it has no tokens, costs or calls, so these are sent as null, 0 or
        // an empty array rather than as final figures.
        const bool running = status == "RUNNING" || status == "PENDING";
        // history_count includes the original attempt, so a task with two reruns reports 3. Only
        // the original's row can report a missing output, which is why the id is compared with the
        // task's.
        Json row = {{"id", id}, {"task_code", t.code}, {"task_name", t.name}, {"parent_id", nullptr},
                    {"history_count", 1 + t.reruns.size()}, {"subject_type", "AVATAR"}, {"subject_id", a.id},
                    {"avatar_url", nullptr}, {"status", status}, {"created_at", created},
                    {"finished_at", finished.empty() ? Json(nullptr) : Json(finished)},
                    {"input_tokens", running ? Json(nullptr) : Json(1260)}, {"output_tokens", running ? Json(nullptr) : Json(t.outputMissing ? 0 : 480)},
                    {"input_cost_cent", running ? Json(nullptr) : Json(1.26)}, {"output_cost_cent", running ? Json(nullptr) : Json(0.96)},
                    {"cost_cent", running ? Json(nullptr) : Json(2.22)}, {"call_count", running ? 0 : 1}, {"unpriced_calls", 0},
                    {"input_missing", false}, {"output_missing", t.outputMissing && id == t.id},
                    {"can_rerun", terminal(status)}, {"can_recover_missing_recheck", false},
                    {"rerun_unavailable_reason", terminal(status) ? Json(nullptr) : Json("任务正在执行")},
                    {"models", Json::array({Json{{"provider", "doubao"}, {"model_id", "doubao-vision-pro"}}})},
                    {"calls", running ? Json::array() : callsOf(t, id)}};
        // The row keeps the original's status, so the newest rerun is attached separately. The
        // avatar detail asks for it; history does not, because it lists each attempt as a row of
        // its own.
        if (withLatest && !t.reruns.empty()) {
            const DevRun& last = t.reruns.back();
            row["latest_attempt"] = {{"id", last.id}, {"status", last.status}, {"can_rerun", terminal(last.status)},
                                     {"can_recover_missing_recheck", false},
                                     {"rerun_unavailable_reason", terminal(last.status) ? Json(nullptr) : Json("任务正在执行")}};
        }
        return row;
    }
    static Json avatarJson(const DevAvatar& a)
    {
        return {{"id", a.id}, {"avatar_name", a.name}, {"avatar_url", "https://static.plimo.example/portraits/" + a.id + ".jpg"},
                {"thumbnail_url", nullptr}, {"status", a.status}, {"created_at", a.createdAt}};
    }
    static Json avatarDetailJson(const DevAvatar& a)
    {
        Json tasks = Json::array();
        for (const auto& t : a.tasks) {
            tasks.push_back(runJson(a, t, t.id, t.status, t.createdAt, t.finishedAt, true));
        }
        const std::string base = "https://static.plimo.example/analysis/" + a.id;
        // A failed avatar offers only the original picture; the marked pictures come with the
        // other statuses.
        return {{"avatar", avatarJson(a)},
                {"images", a.status == "FAILED" ? Json::array({Json{{"label", "原图"}, {"url", base + "/original.jpg"}}})
                                                : Json::array({Json{{"label", "原图"}, {"url", base + "/original.jpg"}},
                                                               Json{{"label", "四象标记图"}, {"url", base + "/four.jpg"}},
                                                               Json{{"label", "九宫标记图"}, {"url", base + "/nine.jpg"}}})},
                {"tasks", tasks}, {"cost_cent", 4.44}, {"call_count", a.tasks.size()}, {"unpriced_calls", 0}};
    }
    // Accepts the task's own id or the id of any of its reruns and returns the task in either
    // case. The caller compares ids to tell which attempt was meant.
    static DevTask* taskOf(DevAvatar& a, const std::string& id)
    {
        for (auto& t : a.tasks) {
            if (t.id == id || std::any_of(t.reruns.begin(), t.reruns.end(), [&](const DevRun& r) { return r.id == id; })) {
                return &t;
            }
        }
        return nullptr;
    }

    Answer readAi(DevUser& u, const std::vector<std::string>& parts, long long page, long long size)
    {
        // Handles the bare list, "latest", one avatar, and "ai-tasks/{id}/history" or "/content"
        // below an avatar. The caller holds the lock.
        if (parts.size() == 2) {
            Json data = Json::array();
            for (long long i = (page - 1) * size; i < static_cast<long long>(u.avatars.size()) && i < page * size; ++i) {
                // Newest first, as the selector lists them.
                data.push_back(avatarJson(u.avatars[u.avatars.size() - 1 - static_cast<std::size_t>(i)]));
            }
            return devOk({{"total", u.avatars.size()}, {"current", page}, {"page_size", size}, {"data", data}});
        }
        // Has to be tested before the id lookup, which would otherwise search for an avatar called
        // "latest" and answer 404.
        if (parts[2] == "latest") {
            if (u.avatars.empty()) {
                // Having no avatar is not an error: the answer is a success with null data.
                return devOk(nullptr);
            }
            advance(u.avatars.back());
            return devOk(avatarDetailJson(u.avatars.back()));
        }
        auto a = std::find_if(u.avatars.begin(), u.avatars.end(), [&](const DevAvatar& x) { return x.id == parts[2]; });
        if (a == u.avatars.end()) {
            return devFailure(404, 404, "头像不存在");
        }
        advance(*a);
        if (parts.size() == 3) {
            return devOk(avatarDetailJson(*a));
        }
        if (parts.size() != 6 || parts[3] != "ai-tasks") {
            return devFailure(404, 404, "接口不存在");
        }
        DevTask* t = taskOf(*a, parts[4]);
        if (t == nullptr) {
            return devFailure(404, 404, "任务不存在");
        }
        if (parts[5] == "history") {
            // The original attempt comes first and the reruns follow from oldest to newest.
            Json records = Json::array({runJson(*a, *t, t->id, t->status, t->createdAt, t->finishedAt, false)});
            for (const auto& r : t->reruns) {
                records.push_back(runJson(*a, *t, r.id, r.status, r.createdAt, r.finishedAt, false));
            }
            return devOk({{"analysis_id", a->id}, {"task_code", t->code}, {"subject_type", "AVATAR"}, {"subject_id", a->id},
                          {"records", records}});
        }
        if (parts[5] == "content") {
            const bool original = parts[4] == t->id;
            Json row = runJson(*a, *t, parts[4], original ? t->status : "SUCCEEDED", t->createdAt, t->finishedAt, false);
            const bool missing = original && t->outputMissing;
            // The prompt uses the task name without its last six bytes, that is two Chinese
            // characters of three UTF-8 bytes each: 面相分析 becomes 面相. A task name shorter than six
            // bytes would break this.
            return devOk({{"task", row}, {"call_id", row["calls"].empty() ? Json(nullptr) : row["calls"][0]["id"]},
                          {"prompt", "请根据头像照片分析此人的" + t->name.substr(0, t->name.size() - 6) + "特征，并以 JSON 返回。"},
                          {"prompt_issue", nullptr},
                          {"output", missing || t->output.empty() ? Json(nullptr) : Json(t->output)},
                          {"raw_response", nullptr},
                          {"output_issue", missing ? Json("模型输出未能保存，原文已丢失") : (t->output.empty() ? Json("任务失败，没有输出") : Json(nullptr))},
                          {"input_images", Json::array({Json{{"label", "原图"}, {"url", "https://static.plimo.example/analysis/" + a->id + "/original.jpg"}}})},
                          {"image_issue", nullptr}});
        }
        return devFailure(404, 404, "接口不存在");
    }

    // The path names no avatar, so all avatars of the user are searched for the attempt.
    Answer rerun(DevUser& u, const std::string& attemptId)
    {
        for (auto& a : u.avatars) {
            DevTask* t = taskOf(a, attemptId);
            if (t == nullptr) {
                continue;
            }
            const std::string latest = t->reruns.empty() ? t->id : t->reruns.back().id;
            const std::string status = t->reruns.empty() ? t->status : t->reruns.back().status;
            // Only the newest attempt can be rerun, and only once it has ended. After 62001 was
            // rerun as 63001, another request for 62001 gets a 409, and 63001 is accepted once it
            // has succeeded.
            if (latest != attemptId || !terminal(status)) {
                return devFailure(409, 40910, "任务正在执行，不能重跑");
            }
            // The counter is shared by all tasks and saved with the state, so rerun ids start at
            // 63001 and do not repeat after a restore.
            const std::string id = std::to_string(63001 + runs_++);
            t->reruns.push_back({id, "RUNNING", 2, iso(std::chrono::system_clock::now()), ""});
            openAiCent_ -= 50;  // a rerun spends the provider's balance
            return devOk({{"task_id", id}, {"parent_id", attemptId}, {"status", "RUNNING"}});
        }
        return devFailure(404, 404, "任务不存在");
    }

    // Missing, non-numeric or out-of-range text gives the fallback. std::stoll stops at the first
    // character that does not fit, so "12abc" counts as 12.
    static long long number(const std::optional<std::string>& text, long long fallback)
    {
        try {
            return text ? std::stoll(*text) : fallback;
        } catch (...) {
            return fallback;
        }
    }
    static std::vector<std::string> segments(const std::string& rest)
    {
        std::vector<std::string> out;
        std::stringstream in(rest);
        std::string part;
        while (std::getline(in, part, '/')) {
            // Empty parts are dropped, so doubled or trailing slashes do not matter:
            // "30001//orders/" gives "30001" and "orders".
            if (!part.empty()) {
                out.push_back(part);
            }
        }
        return out;
    }
    // Treats a deleted user as unknown, which is how deletion takes effect in read() and act().
    // The pointer refers into users_ and may be used only while the lock is held.
    DevUser* find(const std::string& id)
    {
        auto it = std::find_if(users_.begin(), users_.end(), [&](const DevUser& u) { return u.id == id && !u.deleted; });
        return it == users_.end() ? nullptr : &*it;
    }
    // The gross sum of the orders. The detail sends refunds beside it as a figure of their own,
    // whereas overview() subtracts them.
    static long long revenue(const DevUser& u)
    {
        long long sum = 0;
        for (const auto& o : u.orders) {
            sum += o.amount;
        }
        return sum;
    }
    static long long refunded(const DevUser& u)
    {
        long long sum = 0;
        for (const auto& o : u.orders) {
            sum += o.refunded;
        }
        return sum;
    }
    // A processing refund succeeds after its reads run out.
    static void advance(DevOrder& o)
    {
        if (o.refundStatus != "PROCESSING") {
            return;
        }
        // Starting from 3, three reads count down to 0 and still show PROCESSING; the fourth finds
        // 0 and completes the refund.
        if (o.readsUntilDone > 0) {
            --o.readsUntilDone;
            return;
        }
        // These three change together: the refunded amount feeds the overview and the detail
        // totals, and the order status has to match it.
        o.refundStatus = "SUCCEEDED";
        o.refunded = o.amount;
        o.status = "FULLY_REFUNDED";
    }
    static Json optional(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
    static Json orderJson(const DevOrder& o)
    {
        const bool pending = o.refundStatus == "PROCESSING";
        // Only an order that has never had a refund can start one, which agrees with the check in
        // act().
        const bool refundable = !o.refundStatus && o.refunded < o.amount && o.status != "FULLY_REFUNDED";
        // A resumable MANUAL order is not refundable in that sense, yet can_refund is true and no
        // reason is given, because the same action leads into its recovery. A PROCESSING or
        // SUCCEEDED refund gets false and the reason.
        return {{"id", o.id},
                {"amount_cent", o.amount},
                {"channel", o.channel},
                {"description", o.sku + " ×1"},
                {"order_no", "NO" + o.id},
                {"status", o.status},
                {"third_trade_no", "TX" + o.id},
                {"refund_cent", o.refunded},
                {"refund_pending", pending},
                {"refund_status", optional(o.refundStatus)},
                {"refund_no", optional(o.refundNo)},
                {"refund_failure_code", optional(o.failureCode)},
                {"refund_failure_message", optional(o.failureMessage)},
                {"refund_resolution_hint", nullptr},
                {"refund_attempt_status", nullptr},
                {"refund_recovery_revision", o.revision > 0 ? Json(o.revision) : Json(nullptr)},
                {"refund_can_resume", o.canResume},
                {"can_refund", refundable || (o.refundStatus == "MANUAL" && o.canResume)},
                {"refund_unavailable_reason", refundable || o.canResume ? Json(nullptr) : Json("退款处理中或已完成")},
                {"paid_at", o.paidAt}};
    }
    // Requires refundNo and refundStatus to be set. The refund id comes from the last four digits
    // of the order id: 50151 gives 70000 + 151 = 70151, and 59004 gives 79004.
    static Json receiptJson(const DevOrder& o)
    {
        return {{"refund_id", std::to_string(70000 + std::stoll(o.id) % 10000)},
                {"order_id", o.id},
                {"refund_no", *o.refundNo},
                {"status", *o.refundStatus},
                {"amount_cent", o.amount - o.refunded},
                {"failure_code", nullptr},
                {"failure_message", nullptr},
                {"attempt_status", nullptr},
                {"can_resume", false},
                {"recovery_revision", o.revision > 0 ? Json(o.revision) : Json(nullptr)},
                {"recovery_batch", nullptr},
                {"resolution_hint", nullptr}};
    }
    // listed caps the embedded orders, taken oldest first; payment_record_count still gives the
    // full number.
    static Json userJson(const DevUser& u, std::size_t listed)
    {
        Json orders = Json::array();
        for (std::size_t i = 0; i < u.orders.size() && i < listed; ++i) {
            const auto& o = u.orders[i];
            // The list form carries the same refund state as the order pages.
            Json row = orderJson(o);
            // These rows name some fields differently from the order pages, so the order form's
            // keys are removed and the amount, channel and item are added again under the list's
            // own names.
            for (const char* key : {"amount_cent", "channel", "description", "order_no"}) {
                row.erase(key);
            }
            row["payable_amount_cent"] = o.amount;
            row["payment_channel"] = o.channel;
            row["items"] = Json::array({Json{{"sku_name", o.sku}, {"quantity", 1}}});
            orders.push_back(row);
        }
        return {{"id", u.id},
                {"nickname", u.nickname},
                {"avatar_url", nullptr},
                {"gender", u.gender},
                {"marriage_status", u.marriage},
                {"is_kol", u.kol},
                {"has_missing_ai_content", u.missingAi},
                {"inviter_nickname", u.inviterName},
                {"invited_count", u.invitees.size()},
                {"visit_count", u.visits},
                {"progress_percent", u.progress},
                {"progress_text", u.progress >= 100 ? "已完成全部测评" : "测评进行中"},
                {"payment_record_count", u.orders.size()},
                {"payment_records", orders},
                {"coupons", Json::array({"新人立减券"})},
                {"last_visit_time", u.lastVisitAt},
                {"registered_at", u.registeredAt},
                {"age", u.age},
                {"commission_rate", u.kol ? Json(20) : Json(nullptr)},
                {"commission_amount_cent", u.commission}};
    }

public:
    // The users and their counters as a document of the state file, and back;
    // previews are short-lived and not kept.
    Json state()
    {
        // The document is built under the lock, so a request running at the same time cannot leave
        // it half changed.
        std::lock_guard lock(mutex_);
        return {{"users", users_}, {"batches", batches_}, {"runs", runs_}, {"open_ai_cent", openAiCent_}};
    }
    void restoreState(const Json& in)
    {
        // Parsed into a local before the lock is taken, so a user list that does not parse throws
        // while users_ is still untouched, and requests do not wait for the parsing.
        auto users = in.at("users").get<std::vector<DevUser>>();
        std::lock_guard lock(mutex_);
        users_ = std::move(users);
        batches_ = in.at("batches").get<int>();
        runs_ = in.at("runs").get<int>();
        openAiCent_ = in.at("open_ai_cent").get<long long>();
    }

private:
    // Guards all the members below. Pointers and references into users_ must not outlive the lock.
    std::mutex mutex_;
    std::vector<DevUser> users_;
    // Grows with each preview. Batches are looked up here by id when a refund request names one.
    std::vector<DevPreview> previews_;
    int batches_ = 0;
    int runs_ = 0;
    long long openAiCent_ = 128000;
};

} // namespace

// Creates the data, ties it to the saved state and mounts the routes. The handlers keep a
// reference to backend, so it has to outlive them.
void mountDevPlimoUsers(DevRoutes& server, DevBackend& backend)
{
    // Shared by the route handlers and the two state callbacks, so the data lives as long as any
    // of them does.
    auto data = std::make_shared<PlimoUsersData>();
    backend.keep("plimo.users", [data] { return data->state(); },
                 [data](const Json& in) { data->restoreState(in); });
    // Wraps a handler so that a request without an account is turned away before it reaches the
    // data. Every route below goes through it.
    auto guarded = [&backend, data](auto handler) {
        return [&backend, data, handler](const RecordedRequest& request) {
            if (!backend.accountOf(request)) {
                return devUnauthorised();
            }
            return handler(*data, request);
        };
    };
    server.on("GET", kRoot + "/users", guarded([](PlimoUsersData& d, const RecordedRequest& r) { return d.list(r); }));
    server.on("GET", kRoot + "/overview", guarded([](PlimoUsersData& d, const RecordedRequest&) { return d.overview(); }));
    server.on("GET", kRoot + "/payment-skus", guarded([](PlimoUsersData& d, const RecordedRequest&) { return d.paymentSkus(); }));
    server.on("GET", kRoot + "/ai-balances", guarded([](PlimoUsersData& d, const RecordedRequest&) { return d.balances(); }));
    // This path also begins with the "/users/" prefix mounted below. If read() were to receive it,
    // it would take the last part for a user id and answer 404.
    server.on("GET", kRoot + "/users/ai-content-summary",
              guarded([](PlimoUsersData& d, const RecordedRequest&) { return d.missingSummary(); }));
    server.onPrefix("GET", kRoot + "/users/", guarded([](PlimoUsersData& d, const RecordedRequest& r) { return d.read(r); }));
    DevBackend* events = &backend;
    // One handler serves every POST below "/users/"; act() tells the actions apart by the shape of
    // the path.
    server.onPrefix("POST", kRoot + "/users/", guarded([events](PlimoUsersData& d, const RecordedRequest& r) {
        Answer answer = d.act(r);
        const std::string rerun = "/rerun";
        // Only a successful rerun spends balance, so only that announces a change. The length is
        // compared first, so the subtraction cannot wrap around on a short path.
        if (answer.status == 200 && r.path.size() > rerun.size() &&
            r.path.compare(r.path.size() - rerun.size(), rerun.size(), rerun) == 0) {
            // Published after act() has returned and released its mutex, so a listener that asks
            // for the balances at once does not block on it.
            events->publish("ai.balance.changed", Json::object());
        }
        return answer;
    }));
}

} // namespace testsupport
