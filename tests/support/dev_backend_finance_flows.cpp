// The demo ledger of the development backend: about forty flows of the
// current year with Chinese counterparties, some pending or uncategorised,
// one refunded, one with related children and the channel's raw data; and
// the list, overview, trend, detail and pending-count endpoints over them.

#include "support/dev_backend_finance_flows.h"

#include "support/dev_backend_features.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::system_clock;

// Added to Unix seconds before they are cut into days, so a payment at 17:00 UTC belongs to the
// next calendar day (17 + 8 = 25 hours).
constexpr long long kBusinessOffset = 8 * 3600;  // Asia/Shanghai has kept +08:00 since 1991

struct Civil {
    int year;
    int month;
    int day;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long daysFrom(Civil c)
{
    // Years are counted from March, so a leap day falls at the very end of a year and month
    // offsets need no leap case. January and February therefore belong to the year before.
    const int y = c.month <= 2 ? c.year - 1 : c.year;
    // An era is a 400-year cycle of 146097 days. Taking 399 off a negative year turns C++'s
    // truncating division into a floor, which keeps yoe within 0 to 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0. With March as month 0, (153 * m + 2) / 5 is the number
    // of days before month m: 155 / 5 = 31 for April, 308 / 5 = 61 for May.
    const unsigned doy = (153 * static_cast<unsigned>(c.month + (c.month > 2 ? -3 : 9)) + 2) / 5
                         + static_cast<unsigned>(c.day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01, so 1970-01-01 itself comes out
    // as 4 * 146097 + 135080 - 719468 = 0.
    return static_cast<long long>(era) * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of daysFrom, with the same eras and March-based years. Both must use the same
// constants, since buckets() steps through dates by converting there and back.
Civil civilFrom(long long z)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters only on the final day
    // of an era: for doe 146096 it gives 145999 / 365 = 399, where 146000 would give year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March: 0 to 9 are March to December, 10 and 11 are January and February, for
    // which the return line moves the year on by one.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

std::string two(int v)
{
    return (v < 10 ? "0" : "") + std::to_string(v);
}

// Month and day keep two digits, so dates with four-digit years sort as text. rangeOf and inRange
// rely on this and compare strings.
std::string dateText(Civil c)
{
    return std::to_string(c.year) + "-" + two(c.month) + "-" + two(c.day);
}

std::optional<Civil> parseDate(const std::string& text)
{
    int y = 0;
    int m = 0;
    int d = 0;
    // The length check comes first because sscanf alone would accept one-digit fields and trailing
    // text, which would break the string comparison of dates.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) {
        return std::nullopt;
    }
    return Civil{y, m, d};
}

// "YYYY-MM-DDTHH:MM:SS.000Z" of Unix seconds.
std::string utcText(long long seconds)
{
    // Floors instead of truncating, so rest stays within 0 to 86399 before 1970 too: second -1 is
    // day -1 with rest 86399, that is 1969-12-31T23:59:59.
    const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const long long rest = seconds - days * 86400;
    const Civil c = civilFrom(days);
    return dateText(c) + "T" + two(static_cast<int>(rest / 3600)) + ":" + two(static_cast<int>(rest / 60 % 60)) + ":"
           + two(static_cast<int>(rest % 60)) + ".000Z";
}

// Reads a timestamp with or without fraction and offset into Unix seconds. Text that is too short
// or has no date gives 0, the epoch, so such a flow sorts behind the current ones and falls
// outside current date ranges.
long long parseUtc(const std::string& text)
{
    const auto date = parseDate(text.substr(0, 10));
    if (!date || text.size() < 19) {
        return 0;
    }
    int h = 0;
    int mi = 0;
    int s = 0;
    std::sscanf(text.c_str() + 11, "%2d:%2d:%2d", &h, &mi, &s);
    long long offset = 0;
    // The search starts after the seconds, at index 19, so the dashes of the date are not taken
    // for an offset. A fraction is skipped, and a "Z" or no suffix leaves the offset at 0.
    const auto sign = text.find_first_of("+-", 19);
    if (sign != std::string::npos && text.size() >= sign + 6) {
        int oh = 0;
        int om = 0;
        std::sscanf(text.c_str() + sign + 1, "%2d:%2d", &oh, &om);
        offset = (text[sign] == '-' ? -1 : 1) * (oh * 3600LL + om * 60LL);
    }
    // Local time minus its offset is UTC: 2026-01-01T00:00:00+08:00 becomes 2025-12-31T16:00:00Z.
    return daysFrom(*date) * 86400 + h * 3600 + mi * 60 + s - offset;
}

long long nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
}

// A missing or non-integer amount counts as 0, so one odd record does not stop the sums of the
// overview and the trends.
long long cents(const Json& object)
{
    const auto it = object.find("amount");
    return it != object.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

// A flow with a type other than INCOME, or with none, lands on the outgoing side of the sums.
bool income(const Json& flow)
{
    return devText(flow, "finance_type") == "INCOME";
}

// Empty pieces are dropped: "6205,,6206," gives two ids. An empty parameter thus gives an empty
// list, which matchesList takes as no filter.
std::vector<std::string> splitComma(const std::string& value)
{
    std::vector<std::string> out;
    std::stringstream in(value);
    std::string piece;
    while (std::getline(in, piece, ',')) {
        if (!piece.empty()) {
            out.push_back(piece);
        }
    }
    return out;
}

// One category as the seeds refer to it. Seed keeps a pointer to it, so the constants below live
// at namespace scope and outlast the static seed list.
struct Category {
    const char* id;
    const char* code;
    const char* name;
    const char* icon;  // "" when none
};

// Ids as the catalogue's demo data gives them.
const Category kVip{"6205", "PLIMO_PAYMENT_VIP", "会员订阅", "9104"};
const Category kAvatar{"6206", "PLIMO_PAYMENT_AVATAR", "AI 头像", "9104"};
const Category kCoin{"6207", "PLIMO_PAYMENT_COIN", "金币充值", "9104"};
const Category kFee{"6208", "PLIMO_USER_PAYMENT_FEE", "支付手续费", "9105"};
const Category kRefund{"6210", "PLIMO_REFUND_ORIGINAL", "原路退款", "9106"};
const Category kKol{"6212", "PLIMO_KOL_WITHDRAW", "KOL 提现", "9107"};
const Category kAiImage{"6214", "PLIMO_AI_IMAGE", "图像生成", "9108"};
const Category kAds{"6217", "PLIMO_ADS", "投放推广", ""};
const Category kServer{"6220", "DEVELOP_CLOUD_SERVER", "服务器", "9109"};
const Category kCdn{"6222", "DEVELOP_CLOUD_CDN", "CDN 流量", "9109"};
const Category kOutsource{"6228", "DEVELOP_OUTSOURCE", "外包开发", ""};
const Category kSalary{"6230", "OFFICE_STAFF_SALARY", "工资", "9111"};
const Category kRent{"6233", "OFFICE_RENT", "房租物业", "9112"};
const Category kSupplies{"6234", "OFFICE_SUPPLIES", "办公用品", ""};
const Category kTravel{"6235", "OFFICE_TRAVEL", "差旅交通", ""};
const Category kInterest{"6239", "INTEREST", "利息收入", ""};

// The company's own side of a payment: the payee of an income, the payer of an expense. Channel
// and account joined by ":" form the key that the channel_account_keys filter compares.
struct Own {
    const char* channel;
    const char* name;
    const char* account;
};

const Own kOwnWx{"WXPAY", "苏州栎川信息科技有限公司", "1601234567"};
const Own kOwnAli{"ALIPAY", "苏州栎川信息科技有限公司", "finance@lichuan.example"};
const Own kOwnBank{"BANK", "苏州栎川信息科技有限公司", "6222021234567890123"};

// Template of one demo flow, which makeFlow turns into a full record. The counterparty is the
// other side, whichever direction the money goes.
struct Seed {
    const char* title;
    bool income;
    const Category* category;  // none: uncategorised
    Own own;
    const char* counterparty;
    const char* counterpartyAccount;
    // Positive in both directions, 19800 being 198.00 yuan. The income flag alone decides whether
    // it is added or taken away.
    long long cents;
    // An empty text in this or the two following status fields means undecided, and
    // DevLedger::pending counts it. "PENDING" is a decided value and is not counted there.
    const char* invoice;
    const char* reimbursement;
    const char* tax;
    const char* remark;
};

// The order of the rows matters: DevLedger::seed picks the results of rows 1 and 4 by index as the
// campaign and the refunded purchase. A row inserted before them shifts both stories onto other
// flows.
const std::vector<Seed>& seeds()
{
    static const std::vector<Seed> list = {
        {"会员订阅年费", true, &kVip, kOwnWx, "王晓明", "wxid_wangxm", 19800, "NO_NEED", "NO_NEED", "COMPLETED", ""},
        {"品牌联名推广服务费", true, &kAds, kOwnBank, "上海木禾文化传媒有限公司", "310066771018800012345", 3200000,
         "COMPLETED", "NO_NEED", "COMPLETED", "第一期款"},
        {"数据标注服务", false, &kOutsource, kOwnBank, "杭州澄溪数据科技有限公司", "571908812210601", 860000, "PENDING",
         "NO_NEED", "PENDING", "按合同分两期支付"},
        {"云服务器续费", false, &kServer, kOwnAli, "深圳云栈网络科技有限公司", "billing@yunzhan.example", 452300,
         "COMPLETED", "NO_NEED", "COMPLETED", ""},
        {"AI 头像套餐", true, &kAvatar, kOwnWx, "李思琪", "wxid_lisiqi", 2990, "NO_NEED", "NO_NEED", "COMPLETED", ""},
        {"办公室房租（季度）", false, &kRent, kOwnBank, "成都青禾物业管理有限公司", "510012660018802", 4500000,
         "COMPLETED", "NO_NEED", "COMPLETED", ""},
        {"金币充值", true, &kCoin, kOwnAli, "张伟", "zhangwei@mail.example", 6800, "NO_NEED", "NO_NEED", "", ""},
        {"KOL 佣金提现", false, &kKol, kOwnAli, "王晓明", "13800001111", 128000, "NO_NEED", "NO_NEED", "PENDING", ""},
        {"图像生成接口费用", false, &kAiImage, kOwnAli, "杭州澄溪数据科技有限公司", "api@chengxi.example", 236000,
         "PENDING", "NO_NEED", "COMPLETED", ""},
        {"支付通道手续费", false, &kFee, kOwnWx, "财付通支付科技有限公司", "", 1860, "NO_NEED", "NO_NEED",
         "COMPLETED", ""},
        {"员工差旅报销", false, &kTravel, kOwnBank, "李思琪", "6217001234567788", 356000, "COMPLETED", "PENDING",
         "COMPLETED", "上海出差往返"},
        {"CDN 流量包", false, &kCdn, kOwnAli, "深圳云栈网络科技有限公司", "billing@yunzhan.example", 99900,
         "COMPLETED", "NO_NEED", "", ""},
        {"未识别入账", true, nullptr, kOwnBank, "上海木禾文化传媒有限公司", "310066771018800012345", 500000, "", "",
         "", "对方备注：合作款"},
        {"月度工资", false, &kSalary, kOwnBank, "员工工资代发", "", 8650000, "NO_NEED", "NO_NEED", "COMPLETED", ""},
        {"活期利息", true, &kInterest, kOwnBank, "招商银行", "", 3215, "NO_NEED", "NO_NEED", "COMPLETED", ""},
        {"办公用品采购", false, &kSupplies, kOwnAli, "王晓明", "wangxm@mail.example", 45800, "PENDING", "PENDING",
         "PENDING", ""},
        {"会员月卡", true, &kVip, kOwnAli, "张伟", "zhangwei@mail.example", 2500, "NO_NEED", "NO_NEED", "COMPLETED", ""},
        {"未分类支出", false, nullptr, kOwnWx, "杭州澄溪数据科技有限公司", "", 12000, "PENDING", "NO_NEED", "", ""},
        {"活动投放", false, &kAds, kOwnBank, "上海木禾文化传媒有限公司", "310066771018800012345", 1200000, "COMPLETED",
         "NO_NEED", "COMPLETED", "双十一投放"},
        {"企业定制头像", true, &kAvatar, kOwnBank, "杭州澄溪数据科技有限公司", "571908812210601", 880000, "PENDING",
         "NO_NEED", "PENDING", ""},
    };
    return list;
}

// Gives empty text, not null, when there is no category or no icon, while makeFlow sets
// icon_asset_id to null in the same case. With an icon the result is the origin plus, for example,
// "/files/finance/icons/9104.png".
Json iconUrl(const std::string& origin, const Category* category)
{
    if (category == nullptr || std::string(category->icon).empty()) {
        return "";
    }
    return origin + "/files/finance/icons/" + category->icon + ".png";
}

// Builds a complete record from a template. The id must be decimal text, because the transaction
// number is computed from it and std::stoll throws on anything else.
Json makeFlow(const std::string& origin, const std::string& id, const Seed& seed, long long paidAt, int variant)
{
    // Each further round through the templates adds a tenth, so repeated titles differ in amount:
    // 2990 in round 0, 2990 + 299 = 3289 in round 1.
    const long long amount = seed.cents + variant * (seed.cents / 10);
    Json flow;
    flow["id"] = id;
    flow["tenant_id"] = DevLedger::tenantId;
    flow["finance_type"] = seed.income ? "INCOME" : "OUTCOME";
    flow["title"] = seed.title;
    flow["amount"] = amount;
    flow["category_id"] = seed.category ? Json(seed.category->id) : Json(nullptr);
    flow["category_code"] = seed.category ? Json(seed.category->code) : Json(nullptr);
    flow["category_name"] = seed.category ? Json(seed.category->name) : Json(nullptr);
    flow["icon_asset_id"] = seed.category && std::string(seed.category->icon).size() ? Json(seed.category->icon)
                                                                                      : Json(nullptr);
    flow["icon_url"] = iconUrl(origin, seed.category);
    flow["payment_channel"] = seed.own.channel;
    // Derived from the id and so unique per seeded flow: id 720001 on WXPAY gives
    // "WXPAY-4200720001".
    flow["channel_trans_no"] = std::string(seed.own.channel) + "-" + std::to_string(4200000000LL + std::stoll(id));
    flow["channel_refund_no"] = "";
    flow["paid_at"] = utcText(paidAt);
    flow["created_at"] = utcText(paidAt + 600);
    flow["updated_at"] = utcText(paidAt + 900);
    const Json ownName = seed.own.name;
    const Json ownAccount = seed.own.account;
    // The own side is written twice: as payer or payee by direction, and as own_name and
    // own_number whatever the direction. Filters on the own account use the latter and need not
    // look at the direction.
    flow["payer_name"] = seed.income ? Json(seed.counterparty) : ownName;
    flow["payer_account"] = seed.income ? Json(seed.counterpartyAccount) : ownAccount;
    flow["payer_id"] = "";
    flow["payer_bank_name"] = "";
    flow["payee_name"] = seed.income ? ownName : Json(seed.counterparty);
    flow["payee_account"] = seed.income ? ownAccount : Json(seed.counterpartyAccount);
    flow["payee_id"] = "";
    flow["payee_bank_name"] = "";
    flow["own_name"] = ownName;
    flow["own_number"] = ownAccount;
    flow["remark"] = seed.remark;
    flow["invoice_status"] = seed.invoice;
    flow["reimbursement_status"] = seed.reimbursement;
    flow["tax_status"] = seed.tax;
    flow["invoice_asset_ids"] = Json::array();
    flow["payment_asset_ids"] = Json::array();
    flow["reimbursement_asset_ids"] = Json::array();
    flow["parent_ids"] = Json::array();
    flow["parent_transaction_nos"] = Json::array();
    // Resets children, has_refund, channel_account and channel_raw_data, so callers set those only
    // after makeFlow has returned.
    DevLedger::stampNew(flow);
    return flow;
}

// The short form of a child that is stored inside its parent. It is a copy: a later change to the
// child's own record in the ledger does not reach it.
Json related(const Json& flow)
{
    return {{"id", flow["id"]},
            {"title", flow["title"]},
            {"finance_type", flow["finance_type"]},
            {"amount", flow["amount"]},
            {"paid_at", flow["paid_at"]}};
}

// The list row of a flow: the detail without its heavy parts.
Json summary(const Json& flow)
{
    // Works on a copy, so the stored flow keeps both parts for the detail endpoint.
    Json row = flow;
    row.erase("channel_raw_data");
    row.erase("children");
    return row;
}

struct Range {
    std::string start;
    std::string end;
};

// Both dates are required and both are inclusive, so equal dates mean a single day. A missing,
// malformed or reversed range gives no value, which the endpoints answer with 400.
std::optional<Range> rangeOf(const RecordedRequest& request)
{
    const auto start = request.queryValue("start_date");
    const auto end = request.queryValue("end_date");
    if (!start || !end || !parseDate(*start) || !parseDate(*end) || *start > *end) {
        return std::nullopt;
    }
    return Range{*start, *end};
}

// Compares the business date, not the UTC date: a flow paid at 2026-03-31T17:00Z counts for April.
bool inRange(const Json& flow, const Range& range)
{
    const std::string date = DevLedger::businessDate(flow);
    return date >= range.start && date <= range.end;
}

std::optional<long long> positive(const RecordedRequest& request, const char* key)
{
    const auto value = request.queryValue(key);
    // Digits only, so signs and spaces are refused, and at most nine of them, so std::stoll cannot
    // overflow and the offset computed from page number and page size fits a long long.
    if (!value || value->empty() || value->size() > 9
        || !std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const long long n = std::stoll(*value);
    return n > 0 ? std::optional<long long>(n) : std::nullopt;
}

// "12", "12.5" or "12.50" as cents; anything else is no amount.
std::optional<long long> yuanCents(const std::string& text)
{
    // Thirteen digits before the point leave room for the multiplication by 100 within a long
    // long.
    static const std::regex amount(R"(^([0-9]{1,13})(?:\.([0-9]{1,2}))?$)");
    std::smatch match;
    if (!std::regex_match(text, match, amount)) {
        return std::nullopt;
    }
    std::string fraction = match[2].str();
    // Pads on the right, since the first decimal is tenths: "12.5" gives "50" and 1250 cents. A
    // missing fraction becomes "00".
    fraction.resize(2, '0');
    return std::stoll(match[1].str()) * 100 + std::stoll(fraction);
}

// The filters are joined by "and": the first one that fails rejects the flow. The date range is
// not tested here; the list endpoint checks it separately with inRange.
bool matchesList(const Json& flow, const RecordedRequest& request)
{
    if (const auto side = request.queryValue("side"); side && !side->empty() && devText(flow, "finance_type") != *side) {
        return false;
    }
    // A plain substring search over bytes, so case matters. One matching field is enough, or a
    // matching amount as tested below.
    if (const auto keyword = request.queryValue("keyword"); keyword && !keyword->empty()) {
        bool found = false;
        for (const char* key : {"title", "payer_name", "payee_name", "payer_account", "payee_account",
                                "channel_trans_no", "remark", "category_name"}) {
            if (devText(flow, key).find(*keyword) != std::string::npos) {
                found = true;
            }
        }
        // An amount in yuan ("388.8", "388.80", "388") finds the flows of that amount.
        if (const auto cents = yuanCents(*keyword); cents && flow["amount"].is_number_integer() &&
                                                    std::llabs(flow["amount"].get<long long>()) == *cents) {
            found = true;
        }
        if (!found) {
            return false;
        }
    }
    for (const char* key : {"invoice_status", "reimbursement_status", "tax_status"}) {
        // Unlike side and keyword, an empty status value is a filter of its own: it asks for the
        // flows whose status is still undecided.
        if (const auto status = request.queryValue(key); status && devText(flow, key) != *status) {
            return false;
        }
    }
    // The two category filters widen each other: with ids given and uncategorized=true, a flow
    // passes if it has one of the ids or no category at all. Values other than "true" leave the
    // flag off.
    const bool uncategorized = request.queryValue("uncategorized") == std::optional<std::string>("true");
    const auto ids = splitComma(request.queryValue("category_ids").value_or(""));
    if (uncategorized || !ids.empty()) {
        const std::string category = devText(flow, "category_id");
        const bool byId = std::find(ids.begin(), ids.end(), category) != ids.end();
        if (!(byId || (uncategorized && category.empty()))) {
            return false;
        }
    }
    const auto keys = splitComma(request.queryValue("channel_account_keys").value_or(""));
    if (!keys.empty()) {
        // The same form as the keys in the request, for example "WXPAY:1601234567".
        const std::string key = devText(flow, "payment_channel") + ":" + devText(flow, "own_number");
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            return false;
        }
    }
    return true;
}

// Takes its own copy to sort. Times are compared as seconds, not as text, because the same moment
// can be written with different offsets. Flows paid in the same second are ordered by id, which
// keeps pages consistent between requests.
std::vector<Json> newestFirst(std::vector<Json> flows)
{
    std::stable_sort(flows.begin(), flows.end(), [](const Json& a, const Json& b) {
        const long long pa = parseUtc(devText(a, "paid_at"));
        const long long pb = parseUtc(devText(b, "paid_at"));
        if (pa != pb) {
            return pa > pb;
        }
        // Decimal ids: the longer is the larger.
        const std::string ia = devText(a, "id");
        const std::string ib = devText(b, "id");
        return ia.size() != ib.size() ? ia.size() > ib.size() : ia > ib;
    });
    return flows;
}

// The first day of each bucket between start and end.
std::vector<Civil> buckets(Civil start, Civil end, const std::string& granularity)
{
    std::vector<Civil> out;
    // The end day is inclusive. With start not after end, as rangeOf guarantees, each granularity
    // gives at least one bucket.
    const long long last = daysFrom(end);
    if (granularity == "MONTH") {
        // Months begin on the 1st, even before the range starts: a range from 2026-03-15 has its
        // first bucket on 2026-03-01.
        Civil at{start.year, start.month, 1};
        while (daysFrom(at) <= last && out.size() < 400) {
            out.push_back(at);
            at = at.month == 12 ? Civil{at.year + 1, 1, 1} : Civil{at.year, at.month + 1, 1};
        }
        return out;
    }
    // Weeks are counted from the start date and not from a fixed weekday: a start on 2026-03-04
    // gives 03-04, 03-11, 03-18 and so on. Granularities other than MONTH and WEEK step by day.
    const long long step = granularity == "WEEK" ? 7 : 1;
    for (long long d = daysFrom(start); d <= last && out.size() < 400; d += step) {
        out.push_back(civilFrom(d));
    }
    return out;
}

} // namespace

// Keeps an id given as text; otherwise it takes the next number, under the same lock, so two
// callers cannot get the same one.
std::string DevLedger::add(Json flow)
{
    std::lock_guard lock(mutex_);
    if (!flow.contains("id") || !flow["id"].is_string()) {
        flow["id"] = std::to_string(nextId_++);
    }
    // Copied before the push, since the move leaves nothing to read in flow.
    const std::string id = flow["id"].get<std::string>();
    flows_.push_back(std::move(flow));
    return id;
}

// Returns a copy, because a reference into flows_ would lose the protection of the lock on return.
std::optional<DevLedger::Json> DevLedger::find(const std::string& id) const
{
    std::lock_guard lock(mutex_);
    for (const Json& flow : flows_) {
        if (devText(flow, "id") == id) {
            return flow;
        }
    }
    return std::nullopt;
}

bool DevLedger::replace(const std::string& id, Json flow)
{
    std::lock_guard lock(mutex_);
    for (Json& stored : flows_) {
        if (devText(stored, "id") == id) {
            stored = std::move(flow);
            // The id is put back after the assignment, so a new body with another id or none
            // cannot rename the record.
            stored["id"] = id;
            return true;
        }
    }
    return false;
}

// True only if something was removed. Children and parents that mention the id are left as they
// are.
bool DevLedger::remove(const std::string& id)
{
    std::lock_guard lock(mutex_);
    const auto before = flows_.size();
    std::erase_if(flows_, [&id](const Json& flow) { return devText(flow, "id") == id; });
    return flows_.size() != before;
}

// A snapshot: callers can loop over it without holding the lock and call other ledger methods
// meanwhile, but changes to it do not reach the ledger.
std::vector<DevLedger::Json> DevLedger::flows() const
{
    std::lock_guard lock(mutex_);
    return flows_;
}

// For changes that touch several flows or must read and write in one step. The callback runs with
// the lock held, so it should work on the vector it is given, not call ledger methods that lock
// again, and not keep the reference.
void DevLedger::update(const std::function<void(std::vector<Json>&)>& change)
{
    std::lock_guard lock(mutex_);
    change(flows_);
}

// Reserves a number from the counter that add() uses, for callers that need the id before storing
// the flow. A reserved number is used up even if no flow follows.
std::string DevLedger::nextId()
{
    std::lock_guard lock(mutex_);
    return std::to_string(nextId_++);
}

// Registers a handler that the detail endpoint asks before it looks up an id. seed() clears the
// list, so handlers have to be registered after the ledger has been seeded.
void DevLedger::onFlowGet(FlowRoute route)
{
    std::lock_guard lock(mutex_);
    routes_.push_back(std::move(route));
}

// Returned as a copy so the handlers run outside the lock and can use the ledger themselves.
std::vector<DevLedger::FlowRoute> DevLedger::flowRoutes() const
{
    std::lock_guard lock(mutex_);
    return routes_;
}

void DevLedger::setCategoryLookup(Lookup lookup)
{
    std::lock_guard lock(mutex_);
    categories_ = std::move(lookup);
}

void DevLedger::setAccountLookup(Lookup lookup)
{
    std::lock_guard lock(mutex_);
    accounts_ = std::move(lookup);
}

// The lookups take their catalogue's own lock, never under the ledger's.
std::optional<DevLedger::Json> DevLedger::category(const std::string& idOrCode) const
{
    Lookup lookup;
    {
        std::lock_guard lock(mutex_);
        lookup = categories_;
    }
    // No lookup set, or an empty key, is treated like an unknown category: no value and no call.
    return lookup && !idOrCode.empty() ? lookup(idOrCode) : std::nullopt;
}

std::optional<DevLedger::Json> DevLedger::channelAccount(const std::string& id) const
{
    Lookup lookup;
    {
        std::lock_guard lock(mutex_);
        lookup = accounts_;
    }
    return lookup && !id.empty() ? lookup(id) : std::nullopt;
}

// Looks up by id first and by code second, then overwrites all category fields from the catalogue,
// so id, code, name and icon stay consistent. If neither is known the flow is left untouched.
void DevLedger::fillCategoryFrom(Json& flow) const
{
    auto found = category(devText(flow, "category_id"));
    if (!found) {
        found = category(devText(flow, "category_code"));
    }
    if (!found) {
        return;
    }
    for (const char* key : {"icon_asset_id", "icon_url"}) {
        flow[key] = (*found)[key];
    }
    flow["category_id"] = (*found)["id"];
    flow["category_code"] = (*found)["code"];
    flow["category_name"] = (*found)["name"];
}

// Puts the account on the company's side of the flow: payee for an income, payer otherwise.
// finance_type must therefore be set before the call. An unknown account returns false and changes
// nothing.
bool DevLedger::linkAccount(Json& flow, const std::string& id) const
{
    const auto account = channelAccount(id);
    if (!account) {
        return false;
    }
    const bool income = devText(flow, "finance_type") == "INCOME";
    flow["channel_account"] = *account;
    flow[income ? "payee_name" : "payer_name"] = (*account)["account_name"];
    flow[income ? "payee_account" : "payer_account"] = (*account)["account_no"];
    flow["own_name"] = (*account)["account_name"];
    flow["own_number"] = (*account)["account_no"];
    return true;
}

// Covers the flows and the id counter, taken under one lock so that they fit together. Routes,
// lookups and the origin are not part of it.
DevLedger::Json DevLedger::state() const
{
    std::lock_guard lock(mutex_);
    return {{"flows", flows_}, {"next_id", nextId_}};
}

void DevLedger::restoreState(const Json& state)
{
    // Both parts are read before the lock and before any assignment. A state with a missing key or
    // wrong type throws here and leaves the ledger as it was.
    std::vector<Json> flows = state.at("flows").get<std::vector<Json>>();
    const long long next = state.at("next_id").get<long long>();
    std::lock_guard lock(mutex_);
    flows_ = std::move(flows);
    nextId_ = next;
}

int DevLedger::busiestYear() const
{
    std::map<int, int> counts;
    for (const Json& flow : flows()) {
        ++counts[std::stoi(businessDate(flow).substr(0, 4))];
    }
    // The map is ordered by year and max_element keeps the first maximum, so a tie goes to the
    // earlier year.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // An empty ledger gives the current year by business time, which on New Year's Eve is already
    // the new one from 16:00 UTC.
    return most == counts.end() ? civilFrom((nowSeconds() + kBusinessOffset) / 86400).year : most->first;
}

std::string DevLedger::origin() const
{
    std::lock_guard lock(mutex_);
    return origin_;
}

// Sets the fields that a new flow has whatever its source, with the demo user as creator and
// editor. It overwrites, so children, account or raw data have to be filled in afterwards.
void DevLedger::stampNew(Json& flow)
{
    flow["children"] = Json::array();
    flow["has_refund"] = false;
    flow["channel_account"] = nullptr;
    flow["channel_raw_data"] = nullptr;
    flow["operator_id"] = "10001";
    flow["operator_username"] = "demo";
    flow["operator_nickname"] = "演示用户";
    flow["updated_by"] = "10001";
    flow["updated_by_username"] = "demo";
    flow["updated_by_nickname"] = "演示用户";
}

// A flow needs attention if it has no category by id, code or name, or if one of the three
// statuses is empty. The seeded coin top-up counts because its tax status is empty; the data
// labelling flow, with "PENDING" statuses, does not.
bool DevLedger::pending(const Json& flow)
{
    if (devText(flow, "category_id").empty() && devText(flow, "category_code").empty()
        && devText(flow, "category_name").empty()) {
        return true;
    }
    return devText(flow, "invoice_status").empty() || devText(flow, "reimbursement_status").empty()
           || devText(flow, "tax_status").empty();
}

std::string DevLedger::businessDate(const Json& flow)
{
    const long long local = parseUtc(devText(flow, "paid_at")) + kBusinessOffset;
    // Floors like utcText, so times before 1970 get the right day too.
    return dateText(civilFrom(local >= 0 ? local / 86400 : (local - 86399) / 86400));
}

void DevLedger::seed(const std::string& origin)
{
    // Spread over the twelve weeks up to a little before now, whatever the
    // date: the trends have points to draw on New Year's Day as in June.
    const long long now = nowSeconds();
    // Larger than the greatest jitter, 6 * 97 = 582 seconds, plus the 900 seconds makeFlow adds
    // for updated_at, so all three times of the forty base flows lie in the past.
    const long long margin = 3600;
    const long long span = 12 * 7 * 86400;
    const auto& list = seeds();
    // Two rounds through the twenty templates, the second with amounts a tenth higher.
    const int count = 40;
    // A related flow some time after its parent, never in the future.
    const auto after = [now](long long parent, long long delay) {
        // Capped at one second before now, but not before the parent: a child of a very recent
        // parent moves closer to it and never precedes it.
        return std::max(parent, std::min(parent + delay, now - 1));
    };

    std::vector<Json> made;
    long long id = 720001;
    for (int i = 0; i < count; ++i) {
        const Seed& seed = list[static_cast<std::size_t>(i) % list.size()];
        // Newest first; a few minutes of jitter keep equal days apart.
        const long long jitter = span > 86400 ? (i % 7) * 97 : 0;
        // Dividing by count + 1 leaves a gap at both ends. The step is 7257600 / 41, about 177015
        // seconds or a little over two days. Multiplying first keeps the integer division from
        // adding up its rounding.
        const long long paidAt = now - margin - span * (i + 1) / (count + 1) + jitter;
        made.push_back(makeFlow(origin, std::to_string(id++), seed, paidAt, i / static_cast<int>(list.size())));
    }

    // A refunded membership with its refund as a child.
    Json& refunded = made[4];
    refunded["has_refund"] = true;
    Seed refundSeed{"会员退款", false, &kRefund, kOwnWx, "李思琪", "wxid_lisiqi", 2990, "NO_NEED", "NO_NEED",
                    "COMPLETED", "用户申请退款"};
    const long long refundedAt = after(parseUtc(devText(refunded, "paid_at")), 86400);
    Json refund = makeFlow(origin, std::to_string(id++), refundSeed, refundedAt, 0);
    refund["channel_refund_no"] = "RF" + devText(refunded, "channel_trans_no");
    // The refund carries the transaction number of the original payment, as well as a refund
    // number of its own, so a keyword search for that number finds both flows.
    refund["channel_trans_no"] = refunded["channel_trans_no"];
    // The link is stored on both sides: the child names its parent's id and transaction number,
    // the parent holds a short copy of the child. A change to one side has to be made to the
    // other.
    refund["parent_ids"] = Json::array({refunded["id"]});
    refund["parent_transaction_nos"] = Json::array({refunded["channel_trans_no"]});
    refunded["children"] = Json::array({related(refund)});
    made.push_back(refund);

    // A campaign income with its channel fee and agency cost as children,
    // and the bank's raw statement rows.
    Json& campaign = made[1];
    for (const Seed& childSeed : {Seed{"推广服务费通道手续费", false, &kFee, kOwnBank, "中国银联", "", 1600,
                                       "NO_NEED", "NO_NEED", "COMPLETED", ""},
                                  Seed{"推广执行代理费", false, &kAds, kOwnBank, "上海木禾文化传媒有限公司",
                                       "310066771018800012345", 320000, "PENDING", "NO_NEED", "PENDING", ""}}) {
        // Both children get the same time, two hours after the parent; in the list the higher id
        // then comes first.
        const long long childAt = after(parseUtc(devText(campaign, "paid_at")), 7200);
        Json child = makeFlow(origin, std::to_string(id++), childSeed, childAt, 0);
        child["parent_ids"] = Json::array({campaign["id"]});
        child["parent_transaction_nos"] = Json::array({campaign["channel_trans_no"]});
        campaign["children"].push_back(related(child));
        made.push_back(child);
    }
    // Only the detail endpoint shows this, as summary() drops it. The raw row holds the amount as
    // text in yuan, "32000.00", which has to agree with the 3200000 cents of template row 1.
    campaign["channel_raw_data"] = {
        {"channel", "BANK"},
        {"merchant_id", "310066771018800012345"},
        {"captured_at", utcText(after(parseUtc(devText(campaign, "paid_at")), 60)).substr(0, 19) + ".123456Z"},
        {"source", "FILE"},
        {"records",
         Json::array({{{"交易时间", devText(campaign, "paid_at")},
                       {"对方户名", "上海木禾文化传媒有限公司"},
                       {"对方账号", "310066771018800012345"},
                       {"收入金额", "32000.00"},
                       {"摘要", "联名推广服务费 第一期"}}})}};

    // All flows are built before the lock is taken, so readers see either the old ledger or the
    // complete new one.
    std::lock_guard lock(mutex_);
    origin_ = origin;
    flows_ = std::move(made);
    // Handlers registered earlier are dropped along with the old data. The category and account
    // lookups are kept.
    routes_.clear();
    // The first free number: forty flows, one refund and two children use 720001 to 720043, so the
    // next one is 720044.
    nextId_ = id;
}

// One ledger per backend, made on first request and found by the backend's address. Entries are
// not erased and sit behind unique_ptr, so the reference stays valid while the map grows and the
// route handlers can hold on to it.
DevLedger& devLedger(DevBackend& backend)
{
    static std::mutex guard;
    static std::map<const DevBackend*, std::unique_ptr<DevLedger>> ledgers;
    std::lock_guard lock(guard);
    auto& ledger = ledgers[&backend];
    if (!ledger) {
        ledger = std::make_unique<DevLedger>();
    }
    return *ledger;
}

// Seeds the ledger, hands its state to the backend and registers the endpoints. Since seeding
// clears flows and flow routes, whatever adds to either has to run after this.
void mountDevFinanceFlows(DevRoutes& server, DevBackend& backend)
{
    DevLedger& ledger = devLedger(backend);
    // A backend made where an earlier one lived starts from fresh data too.
    ledger.seed(server.origin());
    backend.keep("finance.flows", [&ledger] { return ledger.state(); },
                 [&ledger](const DevBackend::Document& state) { ledger.restoreState(state); });
    // The handlers capture this by value, as the local ends with the function. It still refers to
    // the backend, which must outlive the routes.
    const auto signedIn = [&backend](const RecordedRequest& request) { return backend.accountOf(request).has_value(); };

    server.on("GET", "/api/finance/flows", [&ledger, signedIn](const RecordedRequest& request) {
        if (!signedIn(request)) {
            return devUnauthorised();
        }
        const auto range = rangeOf(request);
        const auto pageNo = positive(request, "page_no");
        const auto pageSize = positive(request, "page_size");
        // Page number and size are required, with no defaults, and a page holds at most 100 rows.
        if (!range || !pageNo || !pageSize || *pageSize > 100) {
            return devFailure(400, 400, "查询参数无效");
        }
        std::vector<Json> hits;
        // Filtering comes before paging, so total counts the matches on all pages.
        for (const Json& flow : newestFirst(ledger.flows())) {
            if (inRange(flow, *range) && matchesList(flow, request)) {
                hits.push_back(flow);
            }
        }
        Json items = Json::array();
        // Pages count from 1: page 3 of size 20 starts at index 40. A page past the end gives
        // empty items with the true total and not an error.
        const auto first = static_cast<std::size_t>((*pageNo - 1) * *pageSize);
        for (std::size_t i = first; i < hits.size() && i < first + static_cast<std::size_t>(*pageSize); ++i) {
            items.push_back(summary(hits[i]));
        }
        return devOk({{"items", items},
                      {"total", static_cast<long long>(hits.size())},
                      {"page_no", *pageNo},
                      {"page_size", *pageSize}});
    });

    server.on("GET", "/api/finance/flows/pending-summary", [&ledger, signedIn](const RecordedRequest& request) {
        if (!signedIn(request)) {
            return devUnauthorised();
        }
        // Counts over the whole ledger, without a date range, so the number can exceed what the
        // list shows for a period.
        long long pending = 0;
        for (const Json& flow : ledger.flows()) {
            pending += DevLedger::pending(flow) ? 1 : 0;
        }
        return devOk({{"pending", pending}});
    });

    server.onPrefix("GET", "/api/finance/flows/", [&ledger, signedIn](const RecordedRequest& request) {
        if (!signedIn(request)) {
            return devUnauthorised();
        }
        // Registered handlers come first and in order, so they can claim paths below this prefix.
        // An empty answer passes the request on, and the first filled one ends the search.
        for (const DevLedger::FlowRoute& route : ledger.flowRoutes()) {
            if (auto answer = route(request)) {
                return *answer;
            }
        }
        const std::string id = request.path.substr(std::string("/api/finance/flows/").size());
        // What remains must be a single path segment. A deeper path that no handler claimed is an
        // unknown endpoint, which gets another message than an unknown id.
        if (id.empty() || id.find('/') != std::string::npos) {
            return devFailure(404, 404, "接口不存在");
        }
        if (auto flow = ledger.find(id)) {
            return devOk(*flow);
        }
        return devFailure(404, 404, "流水不存在或已删除");
    });

    server.on("GET", "/api/finance/overview", [&ledger, signedIn](const RecordedRequest& request) {
        if (!signedIn(request)) {
            return devUnauthorised();
        }
        const auto range = rangeOf(request);
        if (!range) {
            return devFailure(400, 400, "日期范围无效");
        }
        // Amounts are added to one side or the other and only the net subtracts. Related children
        // are flows of their own and count too: a refund raises cash out and leaves the original
        // income in place.
        long long in = 0;
        long long out = 0;
        for (const Json& flow : ledger.flows()) {
            if (inRange(flow, *range)) {
                (income(flow) ? in : out) += cents(flow);
            }
        }
        return devOk({{"start_date", range->start},
                      {"end_date", range->end},
                      {"currency", "CNY"},
                      {"cash_in_cent", in},
                      {"cash_out_cent", out},
                      {"net_cashflow_cent", in - out}});
    });

    server.on("GET", "/api/finance/trends", [&ledger, signedIn](const RecordedRequest& request) {
        if (!signedIn(request)) {
            return devUnauthorised();
        }
        const auto range = rangeOf(request);
        const std::string granularity = request.queryValue("granularity").value_or("");
        if (!range || (granularity != "DAY" && granularity != "WEEK" && granularity != "MONTH")) {
            return devFailure(400, 400, "趋势参数无效");
        }
        const auto starts = buckets(*parseDate(range->start), *parseDate(range->end), granularity);
        // The three vectors run parallel to starts: the same index means the same bucket.
        std::vector<long long> in(starts.size(), 0);
        std::vector<long long> out(starts.size(), 0);
        std::vector<long long> moves(starts.size(), 0);
        for (const Json& flow : ledger.flows()) {
            // Needed besides the bucket search: a first MONTH bucket can begin before the range,
            // and flows from those earlier days must not be added to it.
            if (!inRange(flow, *range)) {
                continue;
            }
            const long long day = daysFrom(*parseDate(DevLedger::businessDate(flow)));
            // Searches from the last bucket back; the first one that starts on or before the day
            // is the right one. With weeks from 1, 8 and 15 March, the 10th goes to the 8th.
            for (std::size_t i = starts.size(); i-- > 0;) {
                if (daysFrom(starts[i]) <= day) {
                    (income(flow) ? in[i] : out[i]) += cents(flow);
                    ++moves[i];
                    break;
                }
            }
        }
        // Each bucket becomes a point, those without flows with zeros, so the series has no gaps.
        Json points = Json::array();
        for (std::size_t i = 0; i < starts.size(); ++i) {
            points.push_back({{"bucket_date", dateText(starts[i])},
                              {"cash_in_cent", in[i]},
                              {"cash_out_cent", out[i]},
                              {"net_cashflow_cent", in[i] - out[i]},
                              {"movement_count", moves[i]}});
        }
        return devOk({{"start_date", range->start},
                      {"end_date", range->end},
                      {"granularity", granularity},
                      {"points", points}});
    });
}

} // namespace testsupport
