// Daily income and expense targets of the development backend: every day of
// the last year and of the rest of this one has targets (weekdays more than
// weekends, mid-month days income only), kept in memory and changed by the
// PUT of the target dialog.

#include "support/dev_backend_features.h"
#include "support/dev_backend_keep.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

struct DayTarget {
    std::optional<long long> income;
    std::optional<long long> expense;
};

DEV_KEEP_FIELDS(DayTarget, income, expense)

struct Targets {
    std::mutex mutex;
    std::map<std::string, DayTarget> days;  // by YYYY-MM-DD, so in date order
};

constexpr long long kMaxSafe = 9007199254740991LL;

std::optional<QDate> readDate(const std::string& text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString value = QString::fromStdString(text);
    if (!shape.match(value).hasMatch()) {
        return std::nullopt;
    }
    const QDate date = QDate::fromString(value, Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::shared_ptr<Targets> seed()
{
    auto data = std::make_shared<Targets>();
    // From a year back to the end of this year, so every trend range of the
    // chart and the dialog's current year have targets.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(8 * 3600)).date();
    const QDate last(today.year(), 12, 31);
    for (QDate day = today.addDays(-366); day <= last; day = day.addDays(1)) {
        const bool weekend = day.dayOfWeek() >= 6;
        DayTarget target;
        // Income targets grow a little through the year; expenses stay flat.
        target.income = (weekend ? 2000000LL : 6000000LL) + day.month() * 100000LL;
        target.expense = weekend ? 1200000LL : 3500000LL;
        if (day.day() == 15) {
            target.expense.reset();  // the mid-month review sets income only
        }
        data->days[day.toString(Qt::ISODate).toStdString()] = target;
    }
    return data;
}

Json cents(const std::optional<long long>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

// Null, or a non-negative integer in the safe range; anything else is refused.
bool readCents(const Json& value, std::optional<long long>& out)
{
    if (value.is_null()) {
        out.reset();
        return true;
    }
    if (!value.is_number_integer()) {
        return false;
    }
    const long long v = value.get<long long>();
    if (v < 0 || v > kMaxSafe) {
        return false;
    }
    out = v;
    return true;
}

} // namespace

void mountDevFinanceTargets(DevRoutes& server, DevBackend& backend)
{
    auto data = seed();
    backend.keep(
        "finance.targets",
        [data] {
            std::lock_guard lock(data->mutex);
            return Json(data->days);
        },
        [data](const Json& in) {
            auto days = in.get<std::map<std::string, DayTarget>>();
            std::lock_guard lock(data->mutex);
            data->days = std::move(days);
        });
    const auto guard = [&backend](const RecordedRequest& request) { return backend.accountOf(request).has_value(); };

    server.on("GET", "/api/finance/targets", [data, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        const auto start = readDate(request.queryValue("start_date").value_or(""));
        const auto end = readDate(request.queryValue("end_date").value_or(""));
        if (!start || !end || *start > *end) {
            return devFailure(400, 400, "日期范围无效");
        }
        if (start->daysTo(*end) > 366) {
            return devFailure(400, 400, "日期范围不能超过一年");
        }
        const std::string from = start->toString(Qt::ISODate).toStdString();
        const std::string to = end->toString(Qt::ISODate).toStdString();
        std::lock_guard lock(data->mutex);
        Json list = Json::array();
        for (auto it = data->days.lower_bound(from); it != data->days.end() && it->first <= to; ++it) {
            list.push_back(Json{{"target_date", it->first},
                                {"target_income_cent", cents(it->second.income)},
                                {"target_expense_cent", cents(it->second.expense)}});
        }
        return devOk(list);
    });

    server.on("PUT", "/api/finance/targets", [data, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        const auto body = devBody(request);
        if (!body || !body->contains("items") || !(*body)["items"].is_array()) {
            return devFailure(400, 400, "请求参数错误");
        }
        // Checked as a whole first, so a bad item changes nothing.
        std::map<std::string, DayTarget> changes;
        for (const Json& item : (*body)["items"]) {
            if (!item.is_object() || !item.contains("target_date") || !item["target_date"].is_string() ||
                !item.contains("target_income_cent") || !item.contains("target_expense_cent")) {
                return devFailure(400, 400, "请求参数错误");
            }
            const auto date = readDate(item["target_date"].get<std::string>());
            DayTarget target;
            if (!date || !readCents(item["target_income_cent"], target.income) ||
                !readCents(item["target_expense_cent"], target.expense)) {
                return devFailure(422, 422, "目标金额须为非负整数分");
            }
            changes[date->toString(Qt::ISODate).toStdString()] = target;
        }
        std::lock_guard lock(data->mutex);
        for (const auto& [date, target] : changes) {
            if (!target.income && !target.expense) {
                data->days.erase(date);
            } else {
                data->days[date] = target;
            }
        }
        return devOk(nullptr);
    });
}

} // namespace testsupport
