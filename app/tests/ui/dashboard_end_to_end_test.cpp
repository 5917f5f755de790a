// The whole client against the development backend: the demo account opens
// the Plimo dashboard from the sidebar and picks a month.

#include "dev_backend_app.h"

#include "analytics/dashboard/ui/dashboard_view.h"
#include "analytics/dashboard/ui/user_statistics_layout.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/picker/date_selector.h"

#include "support/dev_backend_dashboard.h"

#include <QLabel>

using testsupport::chooseFrom;
using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

// Reads both sides of the page: the requests the server recorded and the canvas the user sees.
class DashboardEndToEnd : public testsupport::DevBackendApp {
protected:
    std::vector<testsupport::RecordedRequest> dashboardRequests() const
    {
        return server.requestsTo("/api/data-analysis/plimo/dashboard");
    }

    // Null while no canvas is shown. It is looked up for each use because choosing a month may
    // replace it.
    static analytics::DashboardCanvas* canvas()
    {
        return qobject_cast<analytics::DashboardCanvas*>(shownWidget(QStringLiteral("dashboard-canvas")));
    }
};

TEST_F(DashboardEndToEnd, TheDemoAccountOpensTheDashboardAndPicksAMonth)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);

    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("menu-MENU:数据分析")) != nullptr; }));
    QWidget* menu = shownWidget(QStringLiteral("menu-MENU:数据分析"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());

    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("module-PLIMO_DATA")) != nullptr; }));
    ASSERT_TRUE(waitUntil([] { return canvas() != nullptr; })) << toast().toStdString();
    // Opening the page has to load the figures once, not once per selector or layout pass.
    ASSERT_EQ(dashboardRequests().size(), 1u);
    const std::string firstQuery = dashboardRequests()[0].rawQuery;
    // rfind with position 0 tests for a prefix: the first query starts with the year and names no
    // month.
    EXPECT_EQ(firstQuery.rfind("year=", 0), 0u) << firstQuery;
    EXPECT_EQ(firstQuery.find("month"), std::string::npos);
    // Kept for the failure message below, to tell a tile that did not change from one that shows a
    // wrong sum.
    const QString yearFigure = canvas()->strip()->tiles()[1]->valueLabel()->text();
    EXPECT_FALSE(yearFigure.isEmpty());

    // Pick the last month the menu offers (January), as a user would.
    chooseFrom(dynamic_cast<foundation::DateSelector::PartSelector*>(shownWidget(QStringLiteral("dashboard-month"))),
               [](const auto& item) { return item.value == 1; });

    // One choice makes exactly one more request, with the year kept and the month appended.
    ASSERT_TRUE(waitUntil([&] { return dashboardRequests().size() == 2u; }));
    EXPECT_EQ(dashboardRequests()[1].rawQuery, firstQuery + "&month=1");
    // The tile shows January's new users, which on New Year's Day are the year's too.
    const int year = std::stoi(firstQuery.substr(5));
    // The expected sum is worked out from the development backend's own day figures, January's 31
    // days in the year the client asked for. That year is read from the query after its five
    // characters "year=", so the test does not consult the clock itself.
    long long january = 0;
    for (int day = 1; day <= 31; ++day) {
        january += testsupport::devDashboardDay(testsupport::devDashboardDayNumber(year, 1, day)).newUsers;
    }
    // The canvas can be missing while the month loads, so each poll checks for it before reading
    // the tile. The number is compared as plain digits, without grouping.
    ASSERT_TRUE(waitUntil([&] {
        return canvas() != nullptr && canvas()->strip()->tiles()[1]->valueLabel()->text() == QString::number(january);
    })) << yearFigure.toStdString() << " " << january;
    // With a month chosen, the selector for the day appears as well.
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("dashboard-day")) != nullptr; }));
    EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        testsupport::drainEvents(std::chrono::milliseconds(300));
        window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/dashboard-workspace.png");
    }
}

} // namespace
