// The Plimo dashboard of the development backend: one document per period,
// derived from the period itself, so the same period always shows the same
// figures and a day shows less than its month, a month less than its year.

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
    explicit Figures(std::uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    // A whole number from low to high, inclusive.
    long long between(long long low, long long high)
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::uint64_t span = static_cast<std::uint64_t>(high - low + 1);
        return low + static_cast<long long>((state_ >> 33) % span);
    }

private:
    std::uint64_t state_;
};

double percentOf(long long part, long long whole)
{
    return whole > 0 ? std::round(static_cast<double>(part) * 10000.0 / static_cast<double>(whole)) / 100.0 : 0.0;
}

void share(Json& object, const std::string& key, long long count, long long whole)
{
    object[key] = count;
    object[key + "_percentage"] = percentOf(count, whole);
}

// Splits total into parts by weights; the last part takes what is left.
std::vector<long long> split(long long total, const std::vector<long long>& weights)
{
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

int daysIn(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a civil date.
long long daysFrom(int year, int month, int day)
{
    const int y = year - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Today in Beijing, as days since 1970-01-01.
long long today()
{
    const auto now = std::chrono::system_clock::now() + std::chrono::hours(8);
    return std::chrono::duration_cast<std::chrono::hours>(now.time_since_epoch()).count() / 24;
}

// The days of a period that have begun by today: a period still under way
// has figures only up to today, one still to come has none.
int elapsedDays(int year, std::optional<int> month, std::optional<int> day)
{
    const long long first = daysFrom(year, month.value_or(1), day.value_or(1));
    const long long last = day ? first : month ? daysFrom(year, *month, daysIn(year, *month)) : daysFrom(year, 12, 31);
    const long long now = today();
    return now < first ? 0 : static_cast<int>(std::min(last, now) - first + 1);
}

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

Json dashboard(int year, std::optional<int> month, std::optional<int> day)
{
    Figures f(static_cast<std::uint64_t>(year) * 10000 + static_cast<std::uint64_t>(month.value_or(0)) * 100 +
              static_cast<std::uint64_t>(day.value_or(0)));
    const int days = elapsedDays(year, month, day);
    const long long newUsers = f.between(18, 42) * days;
    const long long totalUsers = 25'000 + static_cast<long long>(year - 2020) * 9'000 + newUsers;
    const long long visits = newUsers * f.between(150, 190) / 100;
    const long long logins = newUsers * f.between(80, 95) / 100;
    const long long paid = newUsers * f.between(8, 14) / 100;
    const long long shared = newUsers * f.between(12, 20) / 100;
    const double amount = static_cast<double>(paid) * static_cast<double>(f.between(1900, 4900)) / 100.0;

    Json kpi = {
        {"total_users", totalUsers},
        {"total_daily_average_new_users", std::round(totalUsers * 100.0 / 1500) / 100},
        {"range_new_users", newUsers},
        {"range_daily_average_new_users", days > 0 ? std::round(newUsers * 100.0 / days) / 100 : 0.0},
        {"today_active_users", f.between(260, 420)},
        {"today_active_paid_users_percentage", static_cast<double>(f.between(500, 1200)) / 100},
        {"range_shared_users", shared},
        {"range_shared_new_users", shared * 2 / 3},
        {"range_shared_users_percentage", percentOf(shared * 2 / 3, newUsers)},
        {"range_paid_users", paid},
        {"range_paid_new_users", paid * 3 / 4},
        {"range_paid_users_percentage", percentOf(paid * 3 / 4, newUsers)},
        {"range_paid_amount", std::round(amount * 100) / 100},
        {"range_paid_amount_per_user", paid > 0 ? std::round(amount * 100 / static_cast<double>(paid)) / 100 : 0.0}};

    const auto genders = split(newUsers, {f.between(35, 45), f.between(45, 58), f.between(3, 9)});
    Json gender = Json::object();
    share(gender, "male_users", genders[0], newUsers);
    share(gender, "female_users", genders[1], newUsers);
    share(gender, "unknown_users", genders[2], newUsers);

    const long long knownMarried = newUsers * f.between(70, 90) / 100;
    const auto married = split(knownMarried, {f.between(50, 60), f.between(3, 8), f.between(15, 25), f.between(12, 20)});
    Json marriedJson = {{"known_users", knownMarried}};
    const char* marriedKeys[] = {"single_users", "divorced_single_users", "dating_users", "married_users"};
    for (int i = 0; i < 4; ++i) {
        share(marriedJson, marriedKeys[i], married[static_cast<std::size_t>(i)], knownMarried);
    }

    const long long knownAge = newUsers * f.between(85, 97) / 100;
    const auto ages = split(knownAge, {f.between(1, 3), f.between(3, 6), f.between(18, 26), f.between(35, 45),
                                       f.between(12, 18), f.between(4, 8), f.between(1, 3)});
    Json age = {{"known_users", knownAge}};
    const char* ageKeys[] = {"under16_users",         "between16_and17_users", "between18_and21_users",
                             "between22_and30_users", "between31_and40_users", "between41_and50_users",
                             "over50_users"};
    for (int i = 0; i < 7; ++i) {
        share(age, ageKeys[i], ages[static_cast<std::size_t>(i)], knownAge);
    }

    const auto origins = split(visits, {f.between(40, 55), f.between(25, 35), f.between(15, 25)});
    Json origin = Json::object();
    share(origin, "range_spontaneous_users", origins[0], visits);
    share(origin, "range_invited_users", origins[1], visits);
    share(origin, "range_marketed_users", origins[2], visits);

    const long long direct = logins * f.between(60, 75) / 100;
    Json conversion = Json::object();
    share(conversion, "range_browser_no_next_users", visits - logins, visits);
    share(conversion, "range_browser_to_wx_users", logins - direct, visits);
    share(conversion, "range_direct_wx_users", direct, visits);

    const auto payers = split(paid, {f.between(20, 30), f.between(30, 40), f.between(30, 45)});
    Json payment = Json::object();
    share(payment, "range_marketed_friend_paid_users", payers[0], visits);
    share(payment, "range_common_friend_paid_users", payers[1], visits);
    share(payment, "range_without_friend_paid_users", payers[2], visits);
    share(payment, "range_unpaid_users", visits - paid, visits);

    const long long inviters = std::max(1LL, shared / 2);
    const long long invitees = origins[1];
    Json virus = {{"range_invitee_users", invitees},
                  {"range_inviter_users", inviters},
                  {"range_virus_index", std::round(static_cast<double>(invitees) * 10 / static_cast<double>(inviters)) / 10}};

    auto stage = [&](const std::string& countKey, long long count, const std::vector<std::string>& steps) {
        Json o = Json::object();
        share(o, countKey, count, logins);
        for (const std::string& step : steps) {
            share(o, step, count * f.between(10, 70) / 100, count);
        }
        return o;
    };
    const long long submitted = logins * f.between(55, 70) / 100;
    const long long checked = submitted * f.between(60, 80) / 100;
    const long long improved = checked * f.between(30, 50) / 100;
    Json funnel = {
        {"range_login_users", logins},
        {"home_page_part",
         stage("range_login_users", logins,
               {"range_upload_hd_avatar_users", "range_look_history_users", "range_unlock_new_avatar_users"})},
        {"submit_analysis_part", stage("range_submit_analysis_users", submitted,
                                       {"range_chosen_users", "range_loading_users", "range_contact_human_users"})},
        {"check_analysis_part",
         stage("range_check_analysis_users", checked,
               {"range_paid_for_senior_analysis_users", "range_generate_share_poster_users",
                "range_paid_for_improve_avatar_users"})},
        {"improve_avatar_part",
         stage("range_improve_avatar_users", improved,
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
        const bool valid = year && *year >= 2000 && *year <= 2099 && (!month || (*month >= 1 && *month <= 12)) &&
                           (!day || (month && *day >= 1 && *day <= daysIn(*year, *month)));
        if (!valid) {
            return devFailure(400, 400, "请选择 2000–2099 年内的有效日期");
        }
        return devOk(dashboard(*year, month, day));
    });
}

} // namespace testsupport
