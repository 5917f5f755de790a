/*
 * Turns the dashboard document into typed records, from PlimoDashboard::fromJson down through one
 * fromJson per nested object. Counts are read with jsonInt, other numbers with dashboardDecimal,
 * and a count with its share as a DashboardShare. Nothing is computed or compared: shares,
 * averages and totals are taken as sent. A FormatFailure from any depth is not caught here, so the
 * caller gets the whole dashboard or none of it.
 */
#include "analytics/dashboard/dashboard_records.h"

#include <cmath>
#include <string>

namespace analytics {

using foundation::jsonInt;
using foundation::jsonMember;
using foundation::jsonObject;

namespace {

// "single_users" gives "single_users_percentage"; a count read as a share needs this sibling key
// in the same object.
std::string percentageKey(std::string_view key)
{
    return std::string(key) + "_percentage";
}

// Passes the section through jsonObject before its fromJson does the same, so each fromJson can
// also be given a value directly.
Json member(const Json& json, std::string_view key)
{
    return jsonObject(jsonMember(json, key));
}

// A count whose share is only checked.
std::int64_t checkedCount(const Json& json, std::string_view key)
{
    const std::int64_t count = jsonInt(json, key);
    // The value is dropped, but the call still throws when the share is not a finite number.
    dashboardDecimal(json, percentageKey(key));
    return count;
}

} // namespace

double dashboardDecimal(const Json& object, std::string_view key)
{
    const Json& value = jsonMember(object, key);
    // Whole numbers count too, so 5 is read as 5.0, while the text "5" is refused. Infinity and
    // NaN are numbers by type but fail the finite check and fall through to the throw below.
    if (value.is_number()) {
        const double number = value.get<double>();
        if (std::isfinite(number)) {
            return number;
        }
    }
    throw foundation::FormatFailure(QStringLiteral("接口字段 ") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) +
                                    QStringLiteral(" 必须为有限数值"));
}

// The count and its share must sit side by side in object: key "dating_users" also reads
// "dating_users_percentage". Both are read before anything is returned, so a bad share loses the
// count too.
DashboardShare DashboardShare::read(const Json& object, std::string_view key)
{
    DashboardShare share;
    share.count = jsonInt(object, key);
    share.percentage = dashboardDecimal(object, percentageKey(key));
    return share;
}

// Names each key in full instead of using DashboardShare: today_active_paid_users_percentage, for
// one, is read without a count of its own. Amounts and averages go through dashboardDecimal, so
// they may have fractions.
DashboardKpi DashboardKpi::fromJson(const Json& json)
{
    const Json o = jsonObject(json);
    DashboardKpi k;
    k.totalUsers = jsonInt(o, "total_users");
    k.totalDailyAverageNewUsers = dashboardDecimal(o, "total_daily_average_new_users");
    k.rangeNewUsers = jsonInt(o, "range_new_users");
    k.rangeDailyAverageNewUsers = dashboardDecimal(o, "range_daily_average_new_users");
    k.todayActiveUsers = jsonInt(o, "today_active_users");
    k.todayActivePaidUsersPercentage = dashboardDecimal(o, "today_active_paid_users_percentage");
    k.rangeSharedUsers = jsonInt(o, "range_shared_users");
    k.rangeSharedNewUsers = jsonInt(o, "range_shared_new_users");
    k.rangeSharedUsersPercentage = dashboardDecimal(o, "range_shared_users_percentage");
    k.rangePaidUsers = jsonInt(o, "range_paid_users");
    k.rangePaidNewUsers = jsonInt(o, "range_paid_new_users");
    k.rangePaidUsersPercentage = dashboardDecimal(o, "range_paid_users_percentage");
    k.rangePaidAmount = dashboardDecimal(o, "range_paid_amount");
    k.rangePaidAmountPerUser = dashboardDecimal(o, "range_paid_amount_per_user");
    return k;
}

DashboardGenderDistribution DashboardGenderDistribution::fromJson(const Json& json)
{
    const Json o = jsonObject(json);
    DashboardGenderDistribution g;
    // The three counts are read and dropped: the calls keep jsonInt's handling of each field,
    // while just the percentages are stored.
    jsonInt(o, "male_users");
    g.maleUsersPercentage = dashboardDecimal(o, "male_users_percentage");
    jsonInt(o, "female_users");
    g.femaleUsersPercentage = dashboardDecimal(o, "female_users_percentage");
    jsonInt(o, "unknown_users");
    g.unknownUsersPercentage = dashboardDecimal(o, "unknown_users_percentage");
    return g;
}

DashboardMarriedDistribution DashboardMarriedDistribution::fromJson(const Json& json)
{
    const Json o = jsonObject(json);
    DashboardMarriedDistribution m;
    // A plain count without a share; the four counts below are not checked to add up to it.
    m.knownUsers = jsonInt(o, "known_users");
    m.singleUsers = DashboardShare::read(o, "single_users");
    m.divorcedSingleUsers = DashboardShare::read(o, "divorced_single_users");
    m.datingUsers = DashboardShare::read(o, "dating_users");
    m.marriedUsers = DashboardShare::read(o, "married_users");
    return m;
}

// By their keys the bands adjoin without overlap: 17 falls in 16 to 17 and 18 in 18 to 21, with
// one open band at each end.
DashboardAgeDistribution DashboardAgeDistribution::fromJson(const Json& json)
{
    const Json o = jsonObject(json);
    DashboardAgeDistribution a;
    a.knownUsers = jsonInt(o, "known_users");
    a.under16Users = DashboardShare::read(o, "under16_users");
    a.between16And17Users = DashboardShare::read(o, "between16_and17_users");
    a.between18And21Users = DashboardShare::read(o, "between18_and21_users");
    a.between22And30Users = DashboardShare::read(o, "between22_and30_users");
    a.between31And40Users = DashboardShare::read(o, "between31_and40_users");
    a.between41And50Users = DashboardShare::read(o, "between41_and50_users");
    a.over50Users = DashboardShare::read(o, "over50_users");
    return a;
}

DashboardUserProfile DashboardUserProfile::fromJson(const Json& json)
{
    const Json o = jsonObject(json);
    DashboardUserProfile p;
    p.rangeNewUsers = jsonInt(o, "range_new_users");
    p.genderDistribution = DashboardGenderDistribution::fromJson(member(o, "gender_distribution"));
    p.marriedDistribution = DashboardMarriedDistribution::fromJson(member(o, "married_distribution"));
    p.ageDistribution = DashboardAgeDistribution::fromJson(member(o, "age_distribution"));
    return p;
}

DashboardVisitOrigin DashboardVisitOrigin::fromJson(const Json& json)
{
    const Json o = jsonObject(json);
    DashboardVisitOrigin v;
    v.rangeSpontaneousUsers = DashboardShare::read(o, "range_spontaneous_users");
    v.rangeInvitedUsers = DashboardShare::read(o, "range_invited_users");
    v.rangeMarketedUsers = DashboardShare::read(o, "range_marketed_users");
    return v;
}

DashboardVisitConversion DashboardVisitConversion::fromJson(const Json& json)
{
    const Json o = jsonObject(json);
    DashboardVisitConversion c;
    c.rangeBrowserNoNextUsers = DashboardShare::read(o, "range_browser_no_next_users");
    c.rangeBrowserToWxUsers = DashboardShare::read(o, "range_browser_to_wx_users");
    c.rangeDirectWxUsers = DashboardShare::read(o, "range_direct_wx_users");
    return c;
}

DashboardPayment DashboardPayment::fromJson(const Json& json)
{
    const Json o = jsonObject(json);
    DashboardPayment p;
    p.rangeMarketedFriendPaidUsers = DashboardShare::read(o, "range_marketed_friend_paid_users");
    p.rangeCommonFriendPaidUsers = DashboardShare::read(o, "range_common_friend_paid_users");
    p.rangeWithoutFriendPaidUsers = DashboardShare::read(o, "range_without_friend_paid_users");
    p.rangeUnpaidUsers = DashboardShare::read(o, "range_unpaid_users");
    return p;
}

DashboardVirusIndex DashboardVirusIndex::fromJson(const Json& json)
{
    const Json o = jsonObject(json);
    DashboardVirusIndex v;
    v.rangeInviteeUsers = jsonInt(o, "range_invitee_users");
    v.rangeInviterUsers = jsonInt(o, "range_inviter_users");
    // Taken as sent, not worked out from the two counts above, so a period with no inviters causes
    // no division by zero here.
    v.rangeVirusIndex = dashboardDecimal(o, "range_virus_index");
    return v;
}

DashboardUserOriginAndPayment DashboardUserOriginAndPayment::fromJson(const Json& json)
{
    const Json o = jsonObject(json);
    DashboardUserOriginAndPayment u;
    u.rangeVisitUsers = jsonInt(o, "range_visit_users");
    u.visitOrigin = DashboardVisitOrigin::fromJson(member(o, "visit_origin"));
    u.conversion = DashboardVisitConversion::fromJson(member(o, "conversion"));
    u.payment = DashboardPayment::fromJson(member(o, "payment"));
    u.virusIndex = DashboardVirusIndex::fromJson(member(o, "virus_index"));
    return u;
}

// Reads the shape the four funnel parts share: a main count and three shares, told apart by
// position alone. Swapped keys would still parse and put the figures in the wrong fields, so keep
// the callers' key order.
DashboardFunnelStage DashboardFunnelStage::read(const Json& json, std::string_view countKey, std::string_view firstKey,
                                                std::string_view secondKey, std::string_view thirdKey)
{
    const Json o = jsonObject(json);
    DashboardFunnelStage s;
    // The stage's own share, such as range_login_users_percentage, must be a finite number but is
    // not kept in the record.
    s.count = checkedCount(o, countKey);
    s.first = DashboardShare::read(o, firstKey);
    s.second = DashboardShare::read(o, secondKey);
    s.third = DashboardShare::read(o, thirdKey);
    return s;
}

DashboardHomePagePart DashboardHomePagePart::fromJson(const Json& json)
{
    // first is the avatar uploads, second the history views and third the unlocks; the braces wrap
    // the stage in this part's own type.
    return {read(json, "range_login_users", "range_upload_hd_avatar_users", "range_look_history_users",
                 "range_unlock_new_avatar_users")};
}

DashboardSubmitAnalysisPart DashboardSubmitAnalysisPart::fromJson(const Json& json)
{
    return {read(json, "range_submit_analysis_users", "range_chosen_users", "range_loading_users",
                 "range_contact_human_users")};
}

DashboardCheckAnalysisPart DashboardCheckAnalysisPart::fromJson(const Json& json)
{
    // first and third both come from payment keys, with the share poster between them, so the two
    // are easily swapped.
    return {read(json, "range_check_analysis_users", "range_paid_for_senior_analysis_users",
                 "range_generate_share_poster_users", "range_paid_for_improve_avatar_users")};
}

DashboardImproveAvatarPart DashboardImproveAvatarPart::fromJson(const Json& json)
{
    return {read(json, "range_improve_avatar_users", "range_look_tips_users", "range_paid_for_check_avatar_users",
                 "range_invite_for_bargain_users")};
}

DashboardConversionFunnel DashboardConversionFunnel::fromJson(const Json& json)
{
    const Json o = jsonObject(json);
    DashboardConversionFunnel f;
    // range_login_users is read twice: here as a plain count, and in home_page_part with its share
    // checked. The two may differ without an error.
    f.rangeLoginUsers = jsonInt(o, "range_login_users");
    f.homePagePart = DashboardHomePagePart::fromJson(member(o, "home_page_part"));
    f.submitAnalysisPart = DashboardSubmitAnalysisPart::fromJson(member(o, "submit_analysis_part"));
    f.checkAnalysisPart = DashboardCheckAnalysisPart::fromJson(member(o, "check_analysis_part"));
    f.improveAvatarPart = DashboardImproveAvatarPart::fromJson(member(o, "improve_avatar_part"));
    return f;
}

// Entry for the whole document, with its four sections under fixed top-level keys; other members
// of o are ignored.
PlimoDashboard PlimoDashboard::fromJson(const Json& json)
{
    const Json o = jsonObject(json);
    PlimoDashboard d;
    d.kpi = DashboardKpi::fromJson(member(o, "kpi"));
    d.userProfile = DashboardUserProfile::fromJson(member(o, "user_profile"));
    d.userOriginAndPayment = DashboardUserOriginAndPayment::fromJson(member(o, "user_origin_and_payment"));
    d.conversionFunnel = DashboardConversionFunnel::fromJson(member(o, "conversion_funnel"));
    return d;
}

} // namespace analytics
