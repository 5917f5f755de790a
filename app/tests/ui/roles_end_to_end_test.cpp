// The whole client against the development backend: the demo account opens
// the roles from the sidebar, shows a role in the sidebar, sets its
// permissions and binds a user.

#include "dev_backend_app.h"

#include "tenancy/ui/roles/roles_view.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/picker/menu_selector.h"

#include <QCheckBox>

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

class RolesEndToEnd : public testsupport::DevBackendApp {
protected:
    // Null while the roles page isn't on display, so it serves both as a lookup and as the test
    // whether the page is open.
    static tenancy::RolesView* view() { return qobject_cast<tenancy::RolesView*>(shownWidget(QStringLiteral("roles-view"))); }
    // Waits until the widget is shown, so a step can name something that is still loading. A
    // timeout is a fatal failure, but it leaves just this function; the test body carries on with
    // its next line.
    static void click(const QString& name)
    {
        QWidget* w = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (w = shownWidget(name)) != nullptr; })) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Requests are looked up by path alone, so the method is filtered here to keep reads and
    // writes to the same path apart.
    std::size_t count(const std::string& method, const std::string& path) const
    {
        const auto requests = server.requestsTo(path);
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.method == method; }));
    }
};

TEST_F(RolesEndToEnd, TheDemoAccountManagesARole)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);

    click(QStringLiteral("menu-MENU:系统管理"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("workspace-level2")) != nullptr; }));
    // The menu opens one of its modules by itself. The module is chosen by hand only if that
    // wasn't the roles page.
    if (view() == nullptr) {
        chooseModule(QStringLiteral("角色权限"));
    }
    ASSERT_TRUE(waitUntil([] { return view() != nullptr; })) << toast().toStdString();
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("role-sidebar-30002")) != nullptr; })) << toast().toStdString();

    // The sidebar switch reloads the snapshot, then the list.
    const std::size_t contexts = count("GET", "/api/me/context");
    click(QStringLiteral("role-sidebar-30002"));
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("侧栏角色已显示"); }));
    // Compared with the count from before the click rather than with a fixed number, because
    // signing in has already made such requests. There is no wait here: the reload must have been
    // requested by the time the toast appears.
    EXPECT_GT(count("GET", "/api/me/context"), contexts);

    // Permissions: acknowledge the dropped code and save the set.
    ASSERT_TRUE(waitUntil([] {
        // Looked up again on each poll, so a button replaced while the list reloads isn't held as
        // a stale pointer. It must also be enabled, or the click after it would do nothing.
        auto* button = qobject_cast<foundation::AppButton*>(shownWidget(QStringLiteral("role-permissions-30002")));
        return button != nullptr && button->isEnabled();
    }));
    click(QStringLiteral("role-permissions-30002"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("selection-acknowledge")) != nullptr; }));
    auto* acknowledge = qobject_cast<QCheckBox*>(shownWidget(QStringLiteral("selection-acknowledge")));
    // A QCheckBox reacts only on its indicator and text, so the centre of a wide box could miss.
    // The point lies 8 pixels from the left and halfway down: for a height of 24 that is 8,12.
    QTest::mouseClick(acknowledge, Qt::LeftButton, {}, QPoint(8, acknowledge->height() / 2));
    auto* group = qobject_cast<QCheckBox*>(shownWidget(QStringLiteral("permission-group-selection-MENU:数据分析")));
    ASSERT_NE(group, nullptr);
    QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(8, group->height() / 2));
    // A group can also be partly checked; Qt::Checked demands that its whole selection is on.
    ASSERT_TRUE(waitUntil([group] { return group->checkState() == Qt::Checked; }));
    auto* save = qobject_cast<foundation::AppButton*>(shownWidget(QStringLiteral("selection-save")));
    // Saving is possible only after the acknowledgement and the selection have taken effect, so
    // the click waits for the button.
    ASSERT_TRUE(waitUntil([save] { return save->isEnabled(); }));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("授权保存成功"); }));
    // The request carries the complete set, not the difference. The two FINANCE_MANAGEMENT codes
    // were not touched in this test and come from the role's existing permissions;
    // DATA_ANALYSIS_PLIMO.READ was added by ticking the group.
    EXPECT_EQ(server.requestsTo("/api/roles/30002/permissions").back().body,
              R"({"permission_codes":["FINANCE_MANAGEMENT-BUSINESS_FLOW.READ","FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE","DATA_ANALYSIS_PLIMO.READ"]})");
    // The dialog must be gone before the next click, which goes to the role's row behind it.
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("selection-dialog")) == nullptr; }));

    // Users: bind an account to the role.
    click(QStringLiteral("role-users-30002"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("role-user-10101")) != nullptr; })) << toast().toStdString();
    click(QStringLiteral("role-user-10101"));
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("分配角色成功"); }));
    EXPECT_EQ(server.requestsTo("/api/roles/30002/users/10101").back().body, R"({"bound":true})");
    // The toast alone doesn't prove that the list is current. The switch is looked up afresh until
    // it shows the binding as on.
    ASSERT_TRUE(waitUntil([] {
        auto* binding = qobject_cast<foundation::AppSwitch*>(shownWidget(QStringLiteral("role-user-10101")));
        return binding != nullptr && binding->value();
    }));
}

} // namespace
