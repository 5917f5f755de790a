// The company screen and the module-grants dialog, driven offscreen as a user
// drives them, over the development backend; pictures of both looks go to the
// temp directory.

#include "users_view_model_fixture.h"

#include "tenancy/ui/tenants/tenant_grants_dialog.h"
#include "tenancy/ui/tenants/tenants_view.h"
#include "tenancy/view_models/tenants/tenants_view_model.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_search_field.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "ui/screen_fixture.h"
#include "support/event_loop.h"
#include "support/typing.h"
#include "support/test_pictures.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tenancy;
using namespace tenancy::testing;
using namespace foundation;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

using OJson = nlohmann::ordered_json;

// The rights open() hands out unless a test passes its own list; the test of the missing read
// right passes only the WRITE entry.
const QStringList kCompanyRights = {QStringLiteral("SYSTEM_TENANT_MANAGEMENT.READ"),
                                    QStringLiteral("SYSTEM_TENANT_MANAGEMENT.WRITE")};

// Drives the company screen against the session in demo, which answers the requests and records
// them. A test calls open() once, acts through click() or drag(), then checks shown widgets with
// find() and sent requests with puts(). Saves run through the event loop, so their effects are
// waited for, not read straight after a click.
class CompaniesScreen : public tenancy::testing::ScreenFixture {
protected:
    // Only the window is built here. The screen comes with open(), so a test can first resize the
    // window or replace a server route.
    void SetUp() override { openWindow(QSize(1500, 1000), false); }
    void TearDown() override
    {
        // Null when the test ended before open(). The model is disposed while the widgets that
        // show it still exist.
        if (model) {
            model->dispose();
        }
        // Members of this class are destroyed before those of the base class, so without this
        // reset the window and its screen would outlive demo, whose repository the model was
        // given.
        window.reset();
    }
    void open(bool administrator = true, QStringList rights = kCompanyRights)
    {
        // The page made by openWindow() is passed along, so the window must exist before open() is
        // called.
        model = new TenantsViewModel(demo.repos.tenants, snapshotOf(administrator, false, rights), page);
        view = new TenantsView(model, new QLabel(QStringLiteral("公司管理")));
        page->layout()->addWidget(view);
        // Started last, when the view is already built on the model and sits in the page.
        model->initialize();
    }
    // Repeats find() until the widget is shown and returns what the last lookup found. A timeout
    // records a failure but does not stop the test, and the result is then null, so check it
    // before use.
    QWidget* await(const QString& name) const
    {
        QWidget* w = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (w = find(name)) != nullptr; })) << name.toStdString();
        return w;
    }
    // A failed ASSERT leaves only this helper; the test that called it goes on. Requiring an
    // enabled widget reports a locked control here, by name, instead of later as a request that
    // never came.
    void click(const QString& name)
    {
        QWidget* w = await(name);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isEnabled()) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    void grab(const QString& name) { window->grab().save(testsupport::picturePath(name)); }
    // Copies the matching PUTs in the order the server lists them, so back() is the latest. The
    // result does not grow: call again after each action. The match is by prefix, so
    // "/api/platform/tenants/modules/" finds a rename of any module, while adding "60001" narrows
    // it to ids that begin that way.
    std::vector<testsupport::RecordedRequest> puts(const std::string& prefix) const
    {
        std::vector<testsupport::RecordedRequest> out;
        for (const auto& r : demo.server.requests()) {
            // rfind with position 0 can match only at the start of the path.
            if (r.method == "PUT" && r.path.rfind(prefix, 0) == 0) {
                out.push_back(r);
            }
        }
        return out;
    }
    // Null also when the dialog still exists but is hidden, because find() skips widgets that are
    // not visible. Tests use that to see that it has closed.
    TenantGrantsDialog* grants() const
    {
        return qobject_cast<TenantGrantsDialog*>(find(QStringLiteral("tenant-grants-dialog")));
    }
    // Presses the row's number cell, moves onto the other row and lets go.
    void drag(const QString& fromRow, const QString& toRow)
    {
        QWidget* from = await(fromRow);
        QWidget* to = await(toRow);
        ASSERT_TRUE(from && to);
        // 20 pixels in from the left edge and halfway down the row.
        const QPoint local(20, from->height() / 2);
        const QPoint start = from->mapToGlobal(local);
        const QPoint end = to->mapToGlobal(QPoint(20, to->height() / 2));
        const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
            // Every event goes to the row where the drag began, as with a held mouse button, even
            // when the pointer is over another row. The local position is worked out from the
            // global one and so may lie outside that row.
            QMouseEvent event(type, from->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(from, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int step = 1; step <= 8; ++step) {
            // Moves in eighths of the way, the last one landing exactly on the target. For rows 56
            // pixels apart the pointer goes 7, 14 and so on up to 56 pixels, and the event loop
            // runs after each move.
            send(QEvent::MouseMove, start + (end - start) * step / 8, Qt::LeftButton);
            drainEvents(std::chrono::milliseconds(10));
        }
        // The buttons still held after the event are none, though the button that caused it is the
        // left one.
        send(QEvent::MouseButtonRelease, end, Qt::NoButton);
        // Gives the drop time to be handled, so that a check for no request after drag() means
        // something.
        drainEvents(std::chrono::milliseconds(50));
    }

    DemoSession demo;
    // Both stay null until open() has run.
    TenantsViewModel* model = nullptr;
    TenantsView* view = nullptr;
};

} // namespace

TEST_F(CompaniesScreen, TheBuiltInCompanyIsLockedAndDisablingAsksFirst)
{
    open();
    // Once this row is shown the list has loaded, so the other rows' controls can be fetched with
    // find() without waiting.
    await(QStringLiteral("tenant-row-20100"));
    auto* edit = qobject_cast<AppButton*>(find(QStringLiteral("tenant-edit-20001")));
    auto* remove = qobject_cast<AppButton*>(find(QStringLiteral("tenant-delete-20001")));
    ASSERT_TRUE(edit && remove);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(edit->toolTip(), QStringLiteral("平台内置公司不可编辑"));
    EXPECT_EQ(remove->toolTip(), QStringLiteral("平台内置公司不可删除"));
    EXPECT_FALSE(find(QStringLiteral("tenant-status-20001"))->isEnabled());
    auto* modules = qobject_cast<AppButton*>(find(QStringLiteral("tenant-modules-20100")));
    ASSERT_NE(modules, nullptr);
    EXPECT_TRUE(modules->toolTip().contains(QStringLiteral("团队协作:沟通:公告")));

    // Disabling asks; cancelling leaves the switch on.
    click(QStringLiteral("tenant-status-20100"));
    ASSERT_NE(await(QStringLiteral("confirm-action-dialog")), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(find(QStringLiteral("confirm-action-message")))->text(),
              QStringLiteral("禁用 华东星辰科技有限公司？所属用户的所有登录会话将立即失效，禁用期间无法登录，员工账号状态不变。"));
    QTest::keyClick(find(QStringLiteral("confirm-action-dialog")), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirm-action-dialog")) == nullptr; }));
    // Checked only after the dialog has gone, so the cancel has been handled by then.
    EXPECT_TRUE(puts("/api/platform/tenants/20100/status").empty());
    // Enabling a disabled company asks nothing.
    click(QStringLiteral("tenant-status-20105"));
    // No confirm button is clicked here, so the PUT can arrive only if the switch sends it
    // directly.
    ASSERT_TRUE(waitUntil([&] { return !puts("/api/platform/tenants/20105/status").empty(); }));
    EXPECT_EQ(find(QStringLiteral("confirm-action-dialog")), nullptr);
}

TEST_F(CompaniesScreen, WithoutTheReadRightOnlyTheNotice)
{
    open(true, {QStringLiteral("SYSTEM_TENANT_MANAGEMENT.WRITE")});
    // There is no row to wait for in this case, so pending events are simply run before looking.
    drainEvents();
    ASSERT_NE(find(QStringLiteral("tenants-no-right")), nullptr);
    auto* toolbar = view->findChild<ManagementToolbar*>();
    // Either outcome passes: a toolbar with no search field, or one that is hidden.
    EXPECT_TRUE(toolbar->searchField() == nullptr || !toolbar->searchField()->isVisible());
    ASSERT_NE(toolbar->createButton(), nullptr);
    EXPECT_TRUE(toolbar->createButton()->isVisible());
    // The list is not even requested, rather than loaded and then hidden.
    EXPECT_TRUE(demo.server.requestsTo("/api/platform/tenants").empty());
}

TEST_F(CompaniesScreen, AddingACompanyShowsItsAdministrator)
{
    open();
    await(QStringLiteral("tenant-row-20100"));
    QTest::mouseClick(view->findChild<ManagementToolbar*>()->createButton(), Qt::LeftButton);
    auto* name = qobject_cast<AppTextField*>(await(QStringLiteral("edit-name")));
    ASSERT_NE(name, nullptr);
    name->lineEdit()->setFocus();
    testsupport::typeText(name->lineEdit(), QStringLiteral("  东方明珠文旅 "));
    auto* code = qobject_cast<AppTextField*>(find(QStringLiteral("edit-tenant_code")));
    code->lineEdit()->setFocus();
    testsupport::typeText(code->lineEdit(), QStringLiteral("dfmz"));
    auto* nickname = qobject_cast<AppTextField*>(find(QStringLiteral("edit-nickname")));
    nickname->lineEdit()->setFocus();
    testsupport::typeText(nickname->lineEdit(), QStringLiteral("王 丽"));
    // The name keeps what is typed; its spaces go on save.
    EXPECT_EQ(nickname->lineEdit()->text(), QStringLiteral("王 丽"));
    click(QStringLiteral("editor-save"));
    drainEvents(std::chrono::milliseconds(50));
    EXPECT_TRUE(find(QStringLiteral("editor-dialog")) != nullptr);  // the lower-case code is refused
    // The one request is the list load from open(), so the refused save sent nothing.
    EXPECT_TRUE(demo.server.requestsTo("/api/platform/tenants").size() == 1);
    // Selecting the text makes the typed code replace the old one instead of being added to it.
    code->lineEdit()->selectAll();
    testsupport::typeText(code->lineEdit(), QStringLiteral("DFMZ"));
    grab(QStringLiteral("corvane-company-editor-light.png"));
    click(QStringLiteral("editor-save"));
    ASSERT_NE(await(QStringLiteral("created-account-dialog")), nullptr);
    const auto titles = find(QStringLiteral("created-account-dialog"))->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [](QLabel* l) { return l->text() == QStringLiteral("东方明珠文旅"); }));
    EXPECT_EQ(qobject_cast<QLabel*>(find(QStringLiteral("created-account-username")))->text(), QStringLiteral("admin19000"));
    const auto created = demo.server.requestsTo("POST", "/api/platform/tenants");
    // Save was clicked twice, but only the second click got as far as a request.
    ASSERT_EQ(created.size(), 1U);
    // The space inside the nickname is gone too, not just those at the ends: "王 丽" was typed and
    // "王丽" is sent.
    EXPECT_EQ(foundation::Json::parse(created.back().body)["administrator"]["nickname"], "王丽");
    EXPECT_EQ(model->data()->total, 27);
}

TEST_F(CompaniesScreen, GrantsAreOpenedRenewedSwitchedRenamedAndMoved)
{
    // The dialog may take 80 % of the window's height, so 1300 allows it 1040 pixels where the
    // fixture's 1000 would allow 800.
    window->resize(1500, 1300);
    open();
    click(QStringLiteral("tenant-modules-20100"));
    ASSERT_NE(await(QStringLiteral("module-row-MENU:团队协作")), nullptr);
    TenantGrantsDialog* dialog = grants();
    ASSERT_NE(dialog, nullptr);
    // Only the eight roots, then a menu's four children right below it.
    EXPECT_EQ(dialog->table()->params().rowCount, 8);
    // Lets the dialog settle, because its height is the base for the growth measured below.
    drainEvents(std::chrono::milliseconds(100));
    const int closedHeight = dialog->height();
    auto* expand = find(QStringLiteral("module-expand-MENU:团队协作"));
    EXPECT_EQ(expand->toolTip(), QStringLiteral("展开团队协作"));
    click(QStringLiteral("module-expand-MENU:团队协作"));
    ASSERT_NE(await(QStringLiteral("module-row-MENU:团队协作:沟通")), nullptr);
    EXPECT_EQ(dialog->table()->params().rowCount, 12);
    // Four new rows of 56 pixels add 224.
    EXPECT_TRUE(waitUntil([&] { return dialog->height() == closedHeight + 4 * 56; })) << dialog->height();
    // Looked up again, so the checks do not rely on the earlier pointer still being the button
    // shown.
    QWidget* expanded = find(QStringLiteral("module-expand-MENU:团队协作"));
    EXPECT_EQ(expanded->toolTip(), QStringLiteral("收起团队协作"));
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(expanded);
    ASSERT_NE(announced, nullptr);
    EXPECT_EQ(announced->role(), QAccessible::Button);
    // The open state must reach assistive technology as well as the tool tip.
    EXPECT_TRUE(announced->state().expanded);
    click(QStringLiteral("module-expand-MENU:团队协作:沟通"));
    ASSERT_NE(await(QStringLiteral("module-row-60001")), nullptr);
    // Grown up to 80 % of the window's height, no further.
    click(QStringLiteral("module-expand-MENU:工作任务"));
    ASSERT_NE(await(QStringLiteral("module-row-MENU:工作任务:待办")), nullptr);
    drainEvents(std::chrono::milliseconds(50));
    EXPECT_LE(dialog->height(), window->height() * 8 / 10);

    // 企业邮箱 has no grant: open it for good.
    EXPECT_EQ(qobject_cast<AppButton*>(find(QStringLiteral("module-expiresAt-60001")))->toolTip(), QStringLiteral("未开通"));
    click(QStringLiteral("module-open-60001"));
    click(QStringLiteral("app-date-shortcut-永久"));
    click(QStringLiteral("app-date-time-confirm"));
    ASSERT_TRUE(waitUntil([&] { return !puts("/api/platform/tenants/20100/entitlements/60001").empty(); }));
    // ordered_json keeps keys in their written order and compares them in it, so this fixes the
    // order of the fields as well as their values. A grant without end is sent as an explicit
    // null.
    EXPECT_EQ(OJson::parse(puts("/api/platform/tenants/20100/entitlements/60001").back().body),
              OJson::parse(R"({"status":"ENABLED","starts_at":null,"expires_at":null})"));
    // The switch appears once the module has a grant.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("module-status-60001")) != nullptr; }));

    // 即时消息 is suspended: renew it to today, then switch it on.
    click(QStringLiteral("module-renew-60002"));
    click(QStringLiteral("app-date-time-confirm"));
    ASSERT_TRUE(waitUntil([&] { return !puts("/api/platform/tenants/20100/entitlements/60002").empty(); }));
    const OJson renewed = OJson::parse(puts("/api/platform/tenants/20100/entitlements/60002").back().body);
    // Renewing changes the end date only; the suspension stays until the switch is used.
    EXPECT_EQ(renewed["status"], "SUSPENDED");
    // 15:59:59 UTC is 23:59:59 at UTC+8, so the grant lasts to the end of the chosen day there.
    EXPECT_TRUE(renewed["expires_at"].get<std::string>().ends_with("T15:59:59.000Z"));
    // click() fails on a disabled widget, so wait until the switch can be used again after the
    // save.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("module-status-60002")) && find(QStringLiteral("module-status-60002"))->isEnabled(); }));
    click(QStringLiteral("module-status-60002"));
    // The first PUT is the renewal and the second the switch; both go to the same path.
    ASSERT_TRUE(waitUntil([&] { return puts("/api/platform/tenants/20100/entitlements/60002").size() == 2; }));
    EXPECT_EQ(OJson::parse(puts("/api/platform/tenants/20100/entitlements/60002").back().body)["status"], "ENABLED");

    // A rename with an empty level stays in the editor; a good one is sent trimmed.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("module-edit-60001")) && find(QStringLiteral("module-edit-60001"))->isEnabled(); }));
    click(QStringLiteral("module-edit-60001"));
    auto* field = qobject_cast<AppTextField*>(await(QStringLiteral("edit-name")));
    ASSERT_NE(field, nullptr);
    field->lineEdit()->selectAll();
    // The two colons leave the middle level of the name empty.
    testsupport::typeText(field->lineEdit(), QStringLiteral("团队协作::企业邮箱"));
    click(QStringLiteral("editor-save"));
    drainEvents(std::chrono::milliseconds(50));
    EXPECT_NE(find(QStringLiteral("editor-dialog")), nullptr);
    EXPECT_TRUE(puts("/api/platform/tenants/modules/").empty());
    field->lineEdit()->selectAll();
    testsupport::typeText(field->lineEdit(), QStringLiteral(" 团队协作 : 沟通 : 邮箱 "));
    click(QStringLiteral("editor-save"));
    ASSERT_TRUE(waitUntil([&] { return !puts("/api/platform/tenants/modules/60001").empty(); }));
    EXPECT_EQ(OJson::parse(puts("/api/platform/tenants/modules/60001").back().body)["module_name"], "团队协作:沟通:邮箱");
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("editor-dialog")) == nullptr; }));

    // A menu dragged among its siblings carries its modules; onto another parent nothing is sent.
    ASSERT_TRUE(waitUntil([&] { return dialog->viewModel()->canReorder(); }));
    // 60001 lies under 沟通, while 文档 is a sibling of 沟通, so this drop would change the parent.
    drag(QStringLiteral("module-row-60001"), QStringLiteral("module-row-MENU:团队协作:文档"));
    EXPECT_TRUE(puts("/api/platform/tenants/module-order").empty());
    drag(QStringLiteral("module-row-MENU:团队协作:文档"), QStringLiteral("module-row-MENU:团队协作:沟通"));
    ASSERT_TRUE(waitUntil([&] { return !puts("/api/platform/tenants/module-order").empty(); }));
    const OJson order = OJson::parse(puts("/api/platform/tenants/module-order").back().body);
    EXPECT_EQ(order["ordered_ids"][0], "60004");  // 文档's first module now leads
    // The new order is sent together with the one it replaces, and both must list the same number
    // of modules.
    EXPECT_EQ(order["ordered_ids"].size(), order["previous_ids"].size());
    ASSERT_TRUE(waitUntil([&] { return dialog->viewModel()->canReorder(); }));

    // Closing disposes the view model.
    QPointer<TenantGrantsViewModel> vm = dialog->viewModel();
    click(QStringLiteral("app-dialog-close"));
    ASSERT_TRUE(waitUntil([&] { return grants() == nullptr; }));
    drainEvents();
    EXPECT_TRUE(vm.isNull() || vm->disposed());
}

TEST_F(CompaniesScreen, ASaveThatEndsAfterTheDialogClosedStillShowsTheAccount)
{
    // The existing handler is kept and called by the new one, so the answer is the usual one, only
    // 300 ms later. That leaves time to close the editor while the save is under way.
    const auto create = demo.server.route("POST", "/api/platform/tenants");
    demo.server.on("POST", "/api/platform/tenants", [create](const testsupport::RecordedRequest& request) {
        testsupport::Answer answer = create(request);
        answer.delay = std::chrono::milliseconds(300);
        return answer;
    });
    open();
    await(QStringLiteral("tenant-row-20100"));
    QTest::mouseClick(view->findChild<ManagementToolbar*>()->createButton(), Qt::LeftButton);
    auto* name = qobject_cast<AppTextField*>(await(QStringLiteral("edit-name")));
    ASSERT_NE(name, nullptr);
    name->lineEdit()->setFocus();
    testsupport::typeText(name->lineEdit(), QStringLiteral("慢速公司 "));
    auto* nickname = qobject_cast<AppTextField*>(find(QStringLiteral("edit-nickname")));
    nickname->lineEdit()->setFocus();
    testsupport::typeText(nickname->lineEdit(), QStringLiteral("周敏"));
    click(QStringLiteral("editor-save"));
    // The list load and the POST make two. The server has then recorded the save but its answer is
    // still held back, which is the moment to close the dialog.
    ASSERT_TRUE(waitUntil([&] { return demo.server.requestsTo("/api/platform/tenants").size() == 2; }));
    click(QStringLiteral("app-dialog-close"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("editor-dialog")) == nullptr; }));
    // The editor is gone by now, so showing the new account cannot depend on it.
    ASSERT_NE(await(QStringLiteral("created-account-dialog")), nullptr);
    const auto labels = find(QStringLiteral("created-account-dialog"))->findChildren<QLabel*>();
    // The name was typed with a space at the end and is shown without it.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == QStringLiteral("慢速公司"); }));
}
