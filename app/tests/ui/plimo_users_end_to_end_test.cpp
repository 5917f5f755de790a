// The whole client against the development backend: the demo account sees
// the count of users with missing AI content, opens the Plimo users module
// and a user's detail.

#include "dev_backend_app.h"

#include "foundation/ui/feedback/app_count_badge.h"

#include <QLabel>

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

// Walks up from the shown widget with the menu's badge key to the AppCountBadge that holds it. The
// result is 0 when the widget isn't on screen and also when no ancestor is a badge, so the caller
// can poll this before the sidebar exists.
int sidebarCount()
{
    for (QWidget* w = shownWidget(QStringLiteral("menu-badge-MENU:用户管理")); w != nullptr; w = w->parentWidget()) {
        if (auto* badge = qobject_cast<foundation::AppCountBadge*>(w)) {
            return badge->count();
        }
    }
    return 0;
}

class PlimoUsersEndToEnd : public testsupport::DevBackendApp {};

TEST_F(PlimoUsersEndToEnd, TheDemoAccountOpensAUsersDetailAndSeesTheMissingContentCount)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);
    // The poll covers both the workspace appearing after sign-in and the count arriving. On
    // failure the message calls sidebarCount() again, so it shows the last value, with 0 also
    // standing for no badge at all.
    ASSERT_TRUE(waitUntil([] { return sidebarCount() == 6; })) << sidebarCount();

    QWidget* menu = shownWidget(QStringLiteral("menu-MENU:用户管理"));
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("module-USER_MANAGEMENT_PLIMO")) != nullptr; }));
    // Fatal, unlike the two checks after it, because this widget is clicked further down. The
    // toast text in the message tells which error the client reported.
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("plimo-user-detail-30001")) != nullptr; })) << toast().toStdString();
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("plimo-ai-balance-openai")) != nullptr; }));
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("plimo-users-overview")) != nullptr; }));
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        // Pending events get 300 ms to run, so that late repaints are in the picture.
        testsupport::drainEvents(std::chrono::milliseconds(300));
        window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/plimo-users-workspace.png");
    }

    QWidget* detail = shownWidget(QStringLiteral("plimo-user-detail-30001"));
    QTest::mouseClick(detail, Qt::LeftButton, {}, detail->rect().center());
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("plimo-detail-body")) != nullptr; })) << toast().toStdString();
    auto* nickname = qobject_cast<QLabel*>(shownWidget(QStringLiteral("plimo-detail-nickname")));
    ASSERT_NE(nickname, nullptr);
    EXPECT_EQ(nickname->text(), QStringLiteral("林小满"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("plimo-payment-table")) != nullptr; })) << toast().toStdString();
    EXPECT_NE(shownWidget(QStringLiteral("plimo-user-detail-delete")), nullptr);
    // A request that failed along the way with a toast still on display fails the test here, even
    // if the widgets were found.
    EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();
}

} // namespace
