/*
 * Nests plain value records from single figures up to PlimoDashboard, whose fromJson is what the
 * repository calls with a whole document. Each composite record declares a static fromJson that
 * returns it by value, so a failure thrown part-way leaves the caller with no half-filled record.
 * DashboardShare is the shared building block wherever a count and its percentage travel together.
 * Fields start at zero, so a default-constructed dashboard is an empty one that the charts can
 * draw. Equality is member by member at every level, which makes comparing two dashboards a
 * comparison of all their figures.
 */
#pragma once

// The Plimo dashboard document, read strictly top-down: the first offending
// key in document order is the one a format failure names. Percentages are
// in percent units (12.5 means 12.5 %).

#include "foundation/core/json.h"

#include <cstdint>
#include <string_view>

namespace analytics {

using foundation::Json;

// A finite JSON number as a double; anything else is the format failure
// "接口字段 <key> 必须为有限数值". Digits inside a JSON string are refused.
double dashboardDecimal(const Json& object, std::string_view key);

// A count with its share, read from `<key>` and `<key>_percentage`.
struct DashboardShare {
    // The two numbers are stored side by side and neither is worked out from the other here. The
    // charts use both: marriage bars take their width from the count, age columns their height
    // from the percentage.
    std::int64_t count = 0;
    double percentage = 0;

    static DashboardShare read(const Json& object, std::string_view key);
    // Doubles are compared exactly, so 12.5 and 12.5001 make two shares unequal; there is no
    // tolerance at this or any outer level.
    friend bool operator==(const DashboardShare&, const DashboardShare&) = default;
};

struct DashboardKpi {
    std::int64_t totalUsers = 0;
    double totalDailyAverageNewUsers = 0;
    std::int64_t rangeNewUsers = 0;
    double rangeDailyAverageNewUsers = 0;
    std::int64_t todayActiveUsers = 0;
    double todayActivePaidUsersPercentage = 0;
    std::int64_t rangeSharedUsers = 0;
    std::int64_t rangeSharedNewUsers = 0;
    double rangeSharedUsersPercentage = 0;
    std::int64_t rangePaidUsers = 0;
    std::int64_t rangePaidNewUsers = 0;
    double rangePaidUsersPercentage = 0;
    double rangePaidAmount = 0;  // yuan
    double rangePaidAmountPerUser = 0;

    static DashboardKpi fromJson(const Json& json);
    friend bool operator==(const DashboardKpi&, const DashboardKpi&) = default;
};

// Only the shares are kept; the counts are checked and dropped.
struct DashboardGenderDistribution {
    // genderPieSections rescales these three to their own sum, so they need not add up to 100: 48,
    // 47 and 0 are drawn as 50.5 %, 49.5 % and 0.0 %. When all three are zero the pie gives way to
    // a no-data text.
    double maleUsersPercentage = 0;
    double femaleUsersPercentage = 0;
    double unknownUsersPercentage = 0;

    static DashboardGenderDistribution fromJson(const Json& json);
    friend bool operator==(const DashboardGenderDistribution&, const DashboardGenderDistribution&) = default;
};

struct DashboardMarriedDistribution {
    // The denominator for the marriage bars: a group of 30 among 120 known users fills a quarter
    // of its track. With zero here each bar stays empty.
    std::int64_t knownUsers = 0;
    DashboardShare singleUsers;
    DashboardShare divorcedSingleUsers;
    DashboardShare datingUsers;
    DashboardShare marriedUsers;

    static DashboardMarriedDistribution fromJson(const Json& json);
    friend bool operator==(const DashboardMarriedDistribution&, const DashboardMarriedDistribution&) = default;
};

struct DashboardAgeDistribution {
    // Below 1, each age column is drawn with no height whatever its percentage says, though the
    // percentage text still appears.
    std::int64_t knownUsers = 0;
    // The bands run youngest to oldest, and AgeDistributionView::bands() lists them in this order.
    // A further band also needs a place there, a label in the chart and a change to the chart's
    // fixed count of seven columns.
    DashboardShare under16Users;
    DashboardShare between16And17Users;
    DashboardShare between18And21Users;
    DashboardShare between22And30Users;
    DashboardShare between31And40Users;
    DashboardShare between41And50Users;
    DashboardShare over50Users;

    static DashboardAgeDistribution fromJson(const Json& json);
    friend bool operator==(const DashboardAgeDistribution&, const DashboardAgeDistribution&) = default;
};

struct DashboardUserProfile {
    std::int64_t rangeNewUsers = 0;
    DashboardGenderDistribution genderDistribution;
    DashboardMarriedDistribution marriedDistribution;
    DashboardAgeDistribution ageDistribution;

    static DashboardUserProfile fromJson(const Json& json);
    friend bool operator==(const DashboardUserProfile&, const DashboardUserProfile&) = default;
};

// Has the same shape as DashboardVisitConversion but is a separate type, so the compiler refuses
// one where the other is expected. Within each, the members share one type, and swapping two of
// them would compile.
struct DashboardVisitOrigin {
    DashboardShare rangeSpontaneousUsers;
    DashboardShare rangeInvitedUsers;
    DashboardShare rangeMarketedUsers;

    static DashboardVisitOrigin fromJson(const Json& json);
    friend bool operator==(const DashboardVisitOrigin&, const DashboardVisitOrigin&) = default;
};

struct DashboardVisitConversion {
    DashboardShare rangeBrowserNoNextUsers;
    DashboardShare rangeBrowserToWxUsers;
    DashboardShare rangeDirectWxUsers;

    static DashboardVisitConversion fromJson(const Json& json);
    friend bool operator==(const DashboardVisitConversion&, const DashboardVisitConversion&) = default;
};

struct DashboardPayment {
    DashboardShare rangeMarketedFriendPaidUsers;
    DashboardShare rangeCommonFriendPaidUsers;
    DashboardShare rangeWithoutFriendPaidUsers;
    DashboardShare rangeUnpaidUsers;

    static DashboardPayment fromJson(const Json& json);
    friend bool operator==(const DashboardPayment&, const DashboardPayment&) = default;
};

struct DashboardVirusIndex {
    std::int64_t rangeInviteeUsers = 0;
    std::int64_t rangeInviterUsers = 0;
    double rangeVirusIndex = 0;  // invitees per inviter

    static DashboardVirusIndex fromJson(const Json& json);
    friend bool operator==(const DashboardVirusIndex&, const DashboardVirusIndex&) = default;
};

struct DashboardUserOriginAndPayment {
    // Kept beside the breakdowns as its own figure; nothing in the type ties the sum of their
    // counts to it.
    std::int64_t rangeVisitUsers = 0;
    DashboardVisitOrigin visitOrigin;
    DashboardVisitConversion conversion;
    DashboardPayment payment;
    DashboardVirusIndex virusIndex;

    static DashboardUserOriginAndPayment fromJson(const Json& json);
    friend bool operator==(const DashboardUserOriginAndPayment&, const DashboardUserOriginAndPayment&) = default;
};

// One funnel stage: its own count (its share is checked and dropped) and
// three step metrics.
struct DashboardFunnelStage {
    std::int64_t count = 0;
    DashboardShare first;
    DashboardShare second;
    DashboardShare third;

    // Also serves the four stage types derived from this one, which declare no comparison of their
    // own. A field added to a derived stage would be left out of equality without any compile
    // error.
    friend bool operator==(const DashboardFunnelStage&, const DashboardFunnelStage&) = default;

protected:
    // Protected, so it is reached through the derived stages, which supply their own keys. It
    // takes four keys of one type, so their order alone decides which metric lands in first,
    // second or third. It returns the base type, from which a derived fromJson has to build its
    // own.
    static DashboardFunnelStage read(const Json& json, std::string_view countKey, std::string_view firstKey,
                                     std::string_view secondKey, std::string_view thirdKey);
};

struct DashboardHomePagePart : DashboardFunnelStage {
    // range_login_users; upload_hd_avatar, look_history, unlock_new_avatar.
    static DashboardHomePagePart fromJson(const Json& json);
};
struct DashboardSubmitAnalysisPart : DashboardFunnelStage {
    // range_submit_analysis_users; chosen, loading, contact_human.
    static DashboardSubmitAnalysisPart fromJson(const Json& json);
};
struct DashboardCheckAnalysisPart : DashboardFunnelStage {
    // range_check_analysis_users; paid_for_senior_analysis, generate_share_poster, paid_for_improve_avatar.
    static DashboardCheckAnalysisPart fromJson(const Json& json);
};
struct DashboardImproveAvatarPart : DashboardFunnelStage {
    // range_improve_avatar_users; look_tips, paid_for_check_avatar, invite_for_bargain.
    static DashboardImproveAvatarPart fromJson(const Json& json);
};

struct DashboardConversionFunnel {
    std::int64_t rangeLoginUsers = 0;  // the base of every funnel ratio
    DashboardHomePagePart homePagePart;
    DashboardSubmitAnalysisPart submitAnalysisPart;
    DashboardCheckAnalysisPart checkAnalysisPart;
    DashboardImproveAvatarPart improveAvatarPart;

    static DashboardConversionFunnel fromJson(const Json& json);
    friend bool operator==(const DashboardConversionFunnel&, const DashboardConversionFunnel&) = default;
};

// Holds its sections by value, so a copy shares no state with the original.
struct PlimoDashboard {
    DashboardKpi kpi;
    DashboardUserProfile userProfile;
    DashboardUserOriginAndPayment userOriginAndPayment;
    DashboardConversionFunnel conversionFunnel;

    static PlimoDashboard fromJson(const Json& json);
    friend bool operator==(const PlimoDashboard&, const PlimoDashboard&) = default;
};

} // namespace analytics
