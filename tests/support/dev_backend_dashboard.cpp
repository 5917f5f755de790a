// The Plimo dashboard of the development backend: each period's document is
// added up from the daily records of dev_backend_dashboard.h, so a day never
// shows more than its month, nor a month more than its year, and the running
// totals and today's figures stay the same whatever the period.

#include "support/dev_backend_dashboard.h"

#include "support/dev_backend_features.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

// A small deterministic source of figures for one period.
class Figures {
public:
    // One step of the generator spreads the seed, so that neighbouring days do not start from
    // neighbouring states. The arithmetic is unsigned and wraps by design.
    explicit Figures(std::uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    // A whole number from low to high, inclusive.
    long long between(long long low, long long high)
    {
        // The low bits of such a generator repeat quickly, so the top 31 are used. For 18 to 42
        // the span is 25, and the remainder 0 to 24 is added to 18. high must not be below low.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::uint64_t span = static_cast<std::uint64_t>(high - low + 1);
        return low + static_cast<long long>((state_ >> 33) % span);
    }

private:
    std::uint64_t state_;
};

// A percentage with two decimals: 1 of 3 gives 3333 after rounding and then 33.33. An empty whole
// gives 0 instead of a division by zero.
double percentOf(long long part, long long whole)
{
    return whole > 0 ? std::round(static_cast<double>(part) * 10000.0 / static_cast<double>(whole)) / 100.0 : 0.0;
}

// Writes the count and, under the same key with _percentage added, its part of whole.
void share(Json& object, const std::string& key, long long count, long long whole)
{
    object[key] = count;
    object[key + "_percentage"] = percentOf(count, whole);
}

// Splits total into parts by weights; the last part takes what is left.
std::vector<long long> split(long long total, const std::vector<long long>& weights)
{
    // With a total of 30 and weights 40, 50 and 5 the sum is 95; the parts are 12 and 15, rounded
    // down, and the last is 3. The rounding loss lands in the last part, so the parts add up to
    // the total again.
    long long sum = 0;
    for (long long w : weights) {
        sum += w;
    }
    std::vector<long long> parts;
    long long used = 0;
    for (std::size_t i = 0; i + 1 < weights.size(); ++i) {
        const long long part = sum > 0 ? total * weights[i] / sum : 0;
        parts.push_back(part);
        used += part;
    }
    parts.push_back(std::max(0LL, total - used));
    return parts;
}

// The month must be 1 to 12, as it indexes the table. 2000 and 2024 have 29 days in February, 2100
// has 28.
int daysIn(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Declared ahead because devDashboardDay() calls it before its definition.
DevDashboardDay makeDay(long long dayNumber);

} // namespace

// Counts days from 1970-01-01, which is 0. The year is taken to begin in March, so the leap day
// comes last and needs no special case. For 2024-01-01 the year is 2023 in era 5, with yoe 23, doy
// 306 and doe 8706, which gives 730485 + 8706 - 719468 = 19723.
long long devDashboardDayNumber(int year, int month, int day)
{
    const int y = year - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The day changes at midnight in UTC+8: at 17:00 UTC the shifted clock already reads 01:00 of the
// next day. The result uses the same numbering as devDashboardDayNumber().
long long devDashboardToday()
{
    const auto now = std::chrono::system_clock::now() + std::chrono::hours(8);
    return std::chrono::duration_cast<std::chrono::hours>(now.time_since_epoch()).count() / 24;
}

long long devDashboardStart()
{
    return devDashboardDayNumber(2024, 1, 1);
}

// The gate to makeDay(): days before the start or after today come back empty, so callers can sum
// over a range without trimming it.
DevDashboardDay devDashboardDay(long long day)
{
    return day < devDashboardStart() || day > devDashboardToday() ? DevDashboardDay{} : makeDay(day);
}

// Adds up a period from its days. A figure that makeDay() sets but that is not added here would be
// missing from the sums.
DevDashboardDay& DevDashboardDay::operator+=(const DevDashboardDay& o)
{
    const auto add = [](auto& into, const auto& from) {
        for (std::size_t i = 0; i < into.size(); ++i) {
            into[i] += from[i];
        }
    };
    newUsers += o.newUsers;
    activeUsers += o.activeUsers;
    activePaidUsers += o.activePaidUsers;
    visits += o.visits;
    logins += o.logins;
    sharedUsers += o.sharedUsers;
    sharedNewUsers += o.sharedNewUsers;
    paidUsers += o.paidUsers;
    paidNewUsers += o.paidNewUsers;
    paidCents += o.paidCents;
    add(genders, o.genders);
    add(married, o.married);
    add(ages, o.ages);
    add(origins, o.origins);
    directLogins += o.directLogins;
    add(payers, o.payers);
    inviters += o.inviters;
    add(stages, o.stages);
    add(steps, o.steps);
    return *this;
}

namespace {

// Keeps three cases apart: no value when the parameter is absent, the number when the whole text
// is one, and -1 otherwise. "12abc" stops after two characters and gives -1, as do empty text and
// numbers too large for int; the caller's range checks then refuse it.
std::optional<int> number(const RecordedRequest& request, const char* key)
{
    const auto value = request.queryValue(key);
    if (!value) {
        return std::nullopt;
    }
    try {
        std::size_t used = 0;
        const int parsed = std::stoi(*value, &used);
        if (used == value->size()) {
            return parsed;
        }
    } catch (const std::exception&) {
    }
    return -1;
}

// One day's counts, drawn from the day itself so a day always has the same.
DevDashboardDay makeDay(long long dayNumber)
{
    // Each call of between() moves the generator on, so adding, removing or swapping a draw
    // changes the later figures of each day. The weights in braces are drawn from left to right,
    // as the language guarantees for such lists.
    Figures f(static_cast<std::uint64_t>(dayNumber) * 7919 + 17);
    DevDashboardDay d;
    d.newUsers = f.between(18, 42);
    d.activeUsers = f.between(260, 420);
    // Dependent figures are whole-number shares of their parent, rounded down, so they cannot
    // exceed it. With 30 new users and 10 percent, paidUsers is 3 and paidNewUsers is 2.
    d.activePaidUsers = d.activeUsers * f.between(5, 12) / 100;
    d.visits = d.newUsers * f.between(150, 190) / 100;
    d.logins = d.newUsers * f.between(80, 95) / 100;
    d.paidUsers = d.newUsers * f.between(8, 14) / 100;
    d.paidNewUsers = d.paidUsers * 3 / 4;
    d.sharedUsers = d.newUsers * f.between(12, 20) / 100;
    d.sharedNewUsers = d.sharedUsers * 2 / 3;
    d.paidCents = d.paidUsers * f.between(1900, 4900);
    const auto genders = split(d.newUsers, {f.between(35, 45), f.between(45, 58), f.between(3, 9)});
    std::copy(genders.begin(), genders.end(), d.genders.begin());
    // Some new users give no answer, so the split covers the known ones only, and dashboard()
    // takes its percentages from their sum.
    const long long knownMarried = d.newUsers * f.between(70, 90) / 100;
    const auto married = split(knownMarried, {f.between(50, 60), f.between(3, 8), f.between(15, 25), f.between(12, 20)});
    std::copy(married.begin(), married.end(), d.married.begin());
    const long long knownAge = d.newUsers * f.between(85, 97) / 100;
    const auto ages = split(knownAge, {f.between(1, 3), f.between(3, 6), f.between(18, 26), f.between(35, 45),
                                       f.between(12, 18), f.between(4, 8), f.between(1, 3)});
    std::copy(ages.begin(), ages.end(), d.ages.begin());
    const auto origins = split(d.visits, {f.between(40, 55), f.between(25, 35), f.between(15, 25)});
    std::copy(origins.begin(), origins.end(), d.origins.begin());
    d.directLogins = d.logins * f.between(60, 75) / 100;
    const auto payers = split(d.paidUsers, {f.between(20, 30), f.between(30, 40), f.between(30, 45)});
    std::copy(payers.begin(), payers.end(), d.payers.begin());
    d.inviters = d.sharedUsers / 2;
    d.stages[0] = d.logins;
    // Each stage is a share of the one before, so the funnel can only narrow.
    d.stages[1] = d.logins * f.between(55, 70) / 100;
    d.stages[2] = d.stages[1] * f.between(60, 80) / 100;
    d.stages[3] = d.stages[2] * f.between(30, 50) / 100;
    for (std::size_t i = 0; i < d.steps.size(); ++i) {
        // Three steps belong to each stage: step 7 draws on stage 2. The steps are drawn
        // independently and need not add up to their stage.
        d.steps[i] = d.stages[i / 3] * f.between(10, 70) / 100;
    }
    return d;
}

double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Expects a checked date, with a day only where there is a month. The period's figures come from
// the sum of its days, whereas the total and today's figures are worked out apart from it and
// ignore the period.
Json dashboard(int year, std::optional<int> month, std::optional<int> day)
{
    const long long now = devDashboardToday();
    const long long first = devDashboardDayNumber(year, month.value_or(1), day.value_or(1));
    const long long last = day     ? first
                           : month ? devDashboardDayNumber(year, *month, daysIn(year, *month))
                                   : devDashboardDayNumber(year, 12, 31);
    // A period still under way counts up to today, one still to come nothing.
    DevDashboardDay r;
    // Counts the days summed, as the divisor of the daily average. For a month under way that is
    // the days so far; for a future period it stays 0 and the average is set to 0.
    long long days = 0;
    for (long long d = first; d <= std::min(last, now); ++d, ++days) {
        r += devDashboardDay(d);
    }
    long long totalUsers = 0;
    for (long long d = devDashboardStart(); d <= now; ++d) {
        totalUsers += devDashboardDay(d).newUsers;
    }
    // Both the first day and today count, hence the 1 added. The lower limit avoids a division by
    // zero if the clock stands before the start.
    const long long sinceStart = std::max(1LL, now - devDashboardStart() + 1);
    const DevDashboardDay today = devDashboardDay(now);
    const long long newUsers = r.newUsers;
    // Amounts are added up in whole cents and turned into units only here, so the sum gathers no
    // rounding errors.
    const double amount = static_cast<double>(r.paidCents) / 100.0;

    Json kpi = {
        {"total_users", totalUsers},
        {"total_daily_average_new_users", rounded(static_cast<double>(totalUsers) / static_cast<double>(sinceStart), 2)},
        {"range_new_users", newUsers},
        {"range_daily_average_new_users",
         days > 0 ? rounded(static_cast<double>(newUsers) / static_cast<double>(days), 2) : 0.0},
        {"today_active_users", today.activeUsers},
        {"today_active_paid_users_percentage", percentOf(today.activePaidUsers, today.activeUsers)},
        {"range_shared_users", r.sharedUsers},
        {"range_shared_new_users", r.sharedNewUsers},
        {"range_shared_users_percentage", percentOf(r.sharedNewUsers, newUsers)},
        {"range_paid_users", r.paidUsers},
        {"range_paid_new_users", r.paidNewUsers},
        {"range_paid_users_percentage", percentOf(r.paidNewUsers, newUsers)},
        {"range_paid_amount", rounded(amount, 2)},
        {"range_paid_amount_per_user", r.paidUsers > 0 ? rounded(amount / static_cast<double>(r.paidUsers), 2) : 0.0}};

    Json gender = Json::object();
    share(gender, "male_users", r.genders[0], newUsers);
    share(gender, "female_users", r.genders[1], newUsers);
    share(gender, "unknown_users", r.genders[2], newUsers);

    long long knownMarried = 0;
    for (long long n : r.married) {
        knownMarried += n;
    }
    Json marriedJson = {{"known_users", knownMarried}};
    // The order of these keys must match the order of the weights in makeDay(), since only the
    // position links the two. The same holds for the age keys.
    const char* marriedKeys[] = {"single_users", "divorced_single_users", "dating_users", "married_users"};
    for (std::size_t i = 0; i < 4; ++i) {
        share(marriedJson, marriedKeys[i], r.married[i], knownMarried);
    }

    long long knownAge = 0;
    for (long long n : r.ages) {
        knownAge += n;
    }
    Json age = {{"known_users", knownAge}};
    const char* ageKeys[] = {"under16_users",         "between16_and17_users", "between18_and21_users",
                             "between22_and30_users", "between31_and40_users", "between41_and50_users",
                             "over50_users"};
    for (std::size_t i = 0; i < 7; ++i) {
        share(age, ageKeys[i], r.ages[i], knownAge);
    }

    const long long visits = r.visits;
    Json origin = Json::object();
    share(origin, "range_spontaneous_users", r.origins[0], visits);
    share(origin, "range_invited_users", r.origins[1], visits);
    share(origin, "range_marketed_users", r.origins[2], visits);

    Json conversion = Json::object();
    // The three parts add up to the visits. With 100 visits, 55 logins and 38 direct ones they are
    // 45, 17 and 38.
    share(conversion, "range_browser_no_next_users", visits - r.logins, visits);
    share(conversion, "range_browser_to_wx_users", r.logins - r.directLogins, visits);
    share(conversion, "range_direct_wx_users", r.directLogins, visits);

    Json payment = Json::object();
    share(payment, "range_marketed_friend_paid_users", r.payers[0], visits);
    share(payment, "range_common_friend_paid_users", r.payers[1], visits);
    share(payment, "range_without_friend_paid_users", r.payers[2], visits);
    // The payer groups add up to the paid users, so together with this remainder they cover all
    // visits.
    share(payment, "range_unpaid_users", visits - r.paidUsers, visits);

    // The invited visitors are the second part of the origins and are divided by the inviters: 90
    // invited by 20 gives an index of 4.5.
    const long long invitees = r.origins[1];
    Json virus = {{"range_invitee_users", invitees},
                  {"range_inviter_users", r.inviters},
                  {"range_virus_index",
                   r.inviters > 0 ? rounded(static_cast<double>(invitees) / static_cast<double>(r.inviters), 1) : 0.0}};

    const long long logins = r.logins;
    // Builds one funnel part. The stage is measured against the logins but its steps against the
    // stage itself, so two percentages in one part may have different bases. Each call passes
    // three step names, matching the stride of 3 in steps.
    auto stage = [&](std::size_t index, const std::string& countKey, const std::vector<std::string>& steps) {
        Json o = Json::object();
        share(o, countKey, r.stages[index], logins);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            share(o, steps[i], r.steps[index * 3 + i], r.stages[index]);
        }
        return o;
    };
    Json funnel = {
        {"range_login_users", logins},
        {"home_page_part",
         stage(0, "range_login_users", {"range_upload_hd_avatar_users", "range_look_history_users", "range_unlock_new_avatar_users"})},
        {"submit_analysis_part",
         stage(1, "range_submit_analysis_users", {"range_chosen_users", "range_loading_users", "range_contact_human_users"})},
        {"check_analysis_part",
         stage(2, "range_check_analysis_users",
               {"range_paid_for_senior_analysis_users", "range_generate_share_poster_users",
                "range_paid_for_improve_avatar_users"})},
        {"improve_avatar_part",
         stage(3, "range_improve_avatar_users",
               {"range_look_tips_users", "range_paid_for_check_avatar_users", "range_invite_for_bargain_users"})}};

    return {{"kpi", kpi},
            {"user_profile",
             {{"range_new_users", newUsers},
              {"gender_distribution", gender},
              {"married_distribution", marriedJson},
              {"age_distribution", age}}},
            {"user_origin_and_payment",
             {{"range_visit_users", visits},
              {"visit_origin", origin},
              {"conversion", conversion},
              {"payment", payment},
              {"virus_index", virus}}},
            {"conversion_funnel", funnel}};
}

} // namespace

void mountDevDashboard(DevRoutes& server, DevBackend& backend)
{
    server.on("GET", "/api/data-analysis/plimo/dashboard", [&backend](const RecordedRequest& request) -> Answer {
        if (!backend.accountOf(request)) {
            return devUnauthorised();
        }
        const std::optional<int> year = number(request, "year");
        const std::optional<int> month = number(request, "month");
        const std::optional<int> day = number(request, "day");
        // The order of the tests matters: the month is checked before daysIn() uses it as an
        // index, and a day without a month is refused. 2023-02-29 fails here, while a year alone
        // is enough.
        const bool valid = year && *year >= 2000 && *year <= 2099 && (!month || (*month >= 1 && *month <= 12)) &&
                           (!day || (month && *day >= 1 && *day <= daysIn(*year, *month)));
        if (!valid) {
            return devFailure(400, 400, "请选择 2000–2099 年内的有效日期");
        }
        return devOk(dashboard(*year, month, day));
    });
}

} // namespace testsupport
