/*
 * Runs the dashboard reader over the shared test document, first unchanged and then with members
 * altered, and compares the typed record or the failure text. The failure cases fix which key is
 * named and in what order faults are found, since the reader stops at the first one. Other cases
 * fix what is tolerated: unknown members, negative numbers, shares above 100 and whole numbers in
 * decimal fields.
 */
#include "analytics/dashboard/dashboard_records.h"

#include "dashboard_document.h"

#include "foundation/core/format_failure.h"

#include <gtest/gtest.h>

#include <functional>

using analytics::PlimoDashboard;
using Json = nlohmann::ordered_json;

namespace {

TEST(PlimoDashboardReader, ReadsEveryKeptValue)
{
    const PlimoDashboard d = PlimoDashboard::fromJson(analytics_test::dashboardDocument());
    EXPECT_EQ(d.kpi.totalUsers, 12840);
    EXPECT_DOUBLE_EQ(d.kpi.rangePaidAmount, 1234.5);
    EXPECT_DOUBLE_EQ(d.kpi.rangePaidAmountPerUser, 12.3);
    EXPECT_EQ(d.userProfile.rangeNewUsers, 640);
    EXPECT_DOUBLE_EQ(d.userProfile.genderDistribution.femaleUsersPercentage, 55);
    EXPECT_DOUBLE_EQ(d.userProfile.genderDistribution.unknownUsersPercentage, 7.5);
    EXPECT_EQ(d.userProfile.marriedDistribution.datingUsers.count, 100);
    EXPECT_EQ(d.userProfile.ageDistribution.between22And30Users.count, 260);
    EXPECT_DOUBLE_EQ(d.userProfile.ageDistribution.over50Users.percentage, 1.88);
    EXPECT_EQ(d.userOriginAndPayment.rangeVisitUsers, 1000);
    EXPECT_EQ(d.userOriginAndPayment.visitOrigin.rangeInvitedUsers.count, 300);
    EXPECT_EQ(d.userOriginAndPayment.payment.rangeUnpaidUsers.count, 928);
    EXPECT_DOUBLE_EQ(d.userOriginAndPayment.virusIndex.rangeVirusIndex, 2.4);
    EXPECT_EQ(d.conversionFunnel.rangeLoginUsers, 850);
    EXPECT_EQ(d.conversionFunnel.checkAnalysisPart.count, 400);
    // The stage count is 200 and its last step is a tenth of it, so 20 shows that the steps are
    // read in their document order.
    EXPECT_EQ(d.conversionFunnel.improveAvatarPart.third.count, 20);
}

// One edit to a fresh document and the text it must lead to. The edit gets the document by
// reference and works in place.
struct ReaderCase {
    const char* name;
    std::function<void(Json&)> change;
    const char* message;  // none: reads fine
};

TEST(PlimoDashboardReader, NamesTheFirstOffendingKey)
{
    // The rows cover three kinds of fault: a count that is not a JSON integer (12.0 is refused
    // although its value is whole), a decimal that is not a number, and a section that is not an
    // object. Erasing a member counts as a fault too, even where the record does not keep its
    // value.
    const ReaderCase cases[] = {
        {"a count written 12.0", [](Json& d) { d["kpi"]["total_users"] = 12.0; },
         "接口字段 total_users 必须为整数"},
        {"the viral index as a string", [](Json& d) { d["user_origin_and_payment"]["virus_index"]["range_virus_index"] = "2"; },
         "接口字段 range_virus_index 必须为有限数值"},
        {"the viral index as a boolean", [](Json& d) { d["user_origin_and_payment"]["virus_index"]["range_virus_index"] = true; },
         "接口字段 range_virus_index 必须为有限数值"},
        {"a missing count that is not kept", [](Json& d) { d["user_profile"]["gender_distribution"].erase("male_users"); },
         "接口字段 male_users 必须为整数"},
        {"a missing stage share that is not kept",
         [](Json& d) { d["conversion_funnel"]["home_page_part"].erase("range_login_users_percentage"); },
         "接口字段 range_login_users_percentage 必须为有限数值"},
        {"the profile as a list", [](Json& d) { d["user_profile"] = Json::array(); }, "接口对象格式不正确"},
        {"a null decimal", [](Json& d) { d["kpi"]["range_paid_amount"] = nullptr; },
         "接口字段 range_paid_amount 必须为有限数值"},
        {"two faults: the earlier key is named",
         [](Json& d) {
             // The later key is spoiled first on purpose. Replacing an existing member of
             // ordered_json does not move it, so the expected name shows that the edit order plays
             // no part.
             d["kpi"]["range_paid_users"] = "72";
             d["kpi"]["range_new_users"] = 1.5;
         },
         "接口字段 range_new_users 必须为整数"},
        {"a fault in kpi before one in the funnel",
         [](Json& d) {
             // The funnel is damaged before kpi, yet the kpi key is expected: a whole section is
             // checked before the next one begins.
             d["conversion_funnel"]["range_login_users"] = "x";
             d["kpi"]["range_shared_users_percentage"] = "15";
         },
         "接口字段 range_shared_users_percentage 必须为有限数值"},
        {"count before its share",
         [](Json& d) {
             // Both halves of one pair are wrong. The count must be named, although its share was
             // damaged first.
             d["user_origin_and_payment"]["payment"]["range_unpaid_users_percentage"] = "x";
             d["user_origin_and_payment"]["payment"]["range_unpaid_users"] = 1.0;
         },
         "接口字段 range_unpaid_users 必须为整数"},
        {"extra members anywhere",
         [](Json& d) {
             // Unknown members at the top level, inside a section and inside a stage must all be
             // ignored, whatever their type.
             d["extra"] = 1;
             d["kpi"]["new_metric"] = "x";
             d["conversion_funnel"]["improve_avatar_part"]["later"] = Json::array();
         },
         nullptr},
        {"negative values and shares over 100",
         [](Json& d) {
             // The reader checks the type, not the range, so -5 and 150 pass. The -5 is also an
             // integer in a decimal field.
             d["kpi"]["range_paid_amount"] = -5;
             d["user_profile"]["gender_distribution"]["male_users_percentage"] = 150;
         },
         nullptr},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document per row keeps one edit from leaking into the next.
        Json document = analytics_test::dashboardDocument();
        c.change(document);
        if (c.message == nullptr) {
            EXPECT_NO_THROW(PlimoDashboard::fromJson(document));
            continue;
        }
        try {
            PlimoDashboard::fromJson(document);
            ADD_FAILURE() << "accepted";
        } catch (const foundation::FormatFailure& failure) {
            // FormatFailure carries a QString, so the UTF-8 literal is converted before the
            // comparison.
            EXPECT_EQ(failure.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(PlimoDashboardReader, IntegersReadAsDecimalsAndExtrasChangeNothing)
{
    Json document = analytics_test::dashboardDocument();
    // An integer 2 replaces 2.4. A decimal field must take it, while a count field refuses 2.0.
    document["user_origin_and_payment"]["virus_index"]["range_virus_index"] = 2;
    const PlimoDashboard plain = PlimoDashboard::fromJson(document);
    EXPECT_DOUBLE_EQ(plain.userOriginAndPayment.virusIndex.rangeVirusIndex, 2.0);

    document["kpi"]["unknown"] = {{"a", 1}};
    document["user_profile"]["age_distribution"]["under10_users"] = 3;
    // Compares whole records, so an added object or count that changed any compared field would
    // show up here.
    EXPECT_EQ(PlimoDashboard::fromJson(document), plain);
}

} // namespace
