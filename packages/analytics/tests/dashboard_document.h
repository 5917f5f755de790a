/*
 * Builds the JSON dashboard document that the reader and view model tests start from, with
 * sections for totals, profile, origin and payment, and the funnel. A call builds a fresh value,
 * so a test can overwrite or erase members without touching another test's copy. Small lambdas
 * write the repeated count and percentage pairs, and the sections are assembled at the end. Tests
 * assert many of these numbers directly, so changing one here can break expectations elsewhere.
 */
#pragma once

// A complete, valid dashboard document for tests; callers change members.

#include <nlohmann/json.hpp>

namespace analytics_test {

inline nlohmann::ordered_json dashboardDocument()
{
    using J = nlohmann::ordered_json;
    // Writes two members in a fixed order, the count and then its share: "male_users" with 240 and
    // 37.5 gives male_users: 240 and male_users_percentage: 37.5. The parameter types matter: the
    // count is stored as a JSON integer and the share as a floating-point number, even when the
    // caller passes 55.
    auto share = [](J& o, const char* key, long long count, double pct) {
        o[key] = count;
        o[std::string(key) + "_percentage"] = pct;
    };
    J kpi = {{"total_users", 12840},
             {"total_daily_average_new_users", 35.2},
             {"range_new_users", 640},
             {"range_daily_average_new_users", 12.5},
             {"today_active_users", 318},
             {"today_active_paid_users_percentage", 8.4},
             {"range_shared_users", 96},
             {"range_shared_new_users", 40},
             {"range_shared_users_percentage", 15},
             {"range_paid_users", 72},
             {"range_paid_new_users", 30},
             {"range_paid_users_percentage", 11.25},
             {"range_paid_amount", 1234.5},
             {"range_paid_amount_per_user", 12.3}};
    J gender = J::object();
    // The three counts add up to the 640 new users, and the shares are taken of that total: 240 /
    // 640 is 37.5 %.
    share(gender, "male_users", 240, 37.5);
    share(gender, "female_users", 352, 55);
    share(gender, "unknown_users", 48, 7.5);
    // The counts add up to known_users, 500, but the shares are again of all 640 new users: 300 /
    // 640 rounds to 46.88. The age groups below work alike, with 600 known.
    J married = {{"known_users", 500}};
    share(married, "single_users", 300, 46.88);
    share(married, "divorced_single_users", 25, 3.91);
    share(married, "dating_users", 100, 15.63);
    share(married, "married_users", 75, 11.72);
    J age = {{"known_users", 600}};
    share(age, "under16_users", 12, 1.88);
    share(age, "between16_and17_users", 30, 4.69);
    share(age, "between18_and21_users", 150, 23.44);
    share(age, "between22_and30_users", 260, 40.63);
    share(age, "between31_and40_users", 100, 15.63);
    share(age, "between41_and50_users", 36, 5.63);
    share(age, "over50_users", 12, 1.88);
    J profile = {{"range_new_users", 640},
                 {"gender_distribution", gender},
                 {"married_distribution", married},
                 {"age_distribution", age}};
    J origin = J::object();
    // Origin, conversion and payment each split the same 1000 visits. In payment, 20 + 30 + 22
    // gives the 72 paid users of kpi, leaving 928 unpaid.
    share(origin, "range_spontaneous_users", 500, 50);
    share(origin, "range_invited_users", 300, 30);
    share(origin, "range_marketed_users", 200, 20);
    J conversion = J::object();
    share(conversion, "range_browser_no_next_users", 150, 15);
    share(conversion, "range_browser_to_wx_users", 250, 25);
    share(conversion, "range_direct_wx_users", 600, 60);
    J payment = J::object();
    share(payment, "range_marketed_friend_paid_users", 20, 2);
    share(payment, "range_common_friend_paid_users", 30, 3);
    share(payment, "range_without_friend_paid_users", 22, 2.2);
    share(payment, "range_unpaid_users", 928, 92.8);
    J virus = {{"range_invitee_users", 240}, {"range_inviter_users", 100}, {"range_virus_index", 2.4}};
    J originAndPayment = {{"range_visit_users", 1000},
                          {"visit_origin", origin},
                          {"conversion", conversion},
                          {"payment", payment},
                          {"virus_index", virus}};
    // Fills one funnel stage from its own count. The later counts use integer division, so 850
    // gives 425, 212 and 85, while the shares stay fixed at 0, 50, 25 and 10.
    auto stage = [&](const char* countKey, long long count, const char* a, const char* b, const char* c) {
        J o = J::object();
        share(o, countKey, count, 0);
        share(o, a, count / 2, 50);
        share(o, b, count / 4, 25);
        share(o, c, count / 10, 10);
        return o;
    };
    J funnel = {{"range_login_users", 850},
                {"home_page_part", stage("range_login_users", 850, "range_upload_hd_avatar_users",
                                         "range_look_history_users", "range_unlock_new_avatar_users")},
                {"submit_analysis_part", stage("range_submit_analysis_users", 600, "range_chosen_users",
                                               "range_loading_users", "range_contact_human_users")},
                {"check_analysis_part",
                 stage("range_check_analysis_users", 400, "range_paid_for_senior_analysis_users",
                       "range_generate_share_poster_users", "range_paid_for_improve_avatar_users")},
                {"improve_avatar_part", stage("range_improve_avatar_users", 200, "range_look_tips_users",
                                              "range_paid_for_check_avatar_users", "range_invite_for_bargain_users")}};
    return {{"kpi", kpi}, {"user_profile", profile}, {"user_origin_and_payment", originAndPayment},
            {"conversion_funnel", funnel}};
}

} // namespace analytics_test
