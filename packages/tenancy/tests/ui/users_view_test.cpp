// The staff accounts screen and its dialogs, driven offscreen as a user
// drives them, over the development backend; pictures of both looks go to
// the temp directory.
#include "users_view_model_fixture.h"

#include "tenancy/ui/users/user_assignments.h"
#include "tenancy/ui/users/user_permissions_dialog.h"
#include "tenancy/ui/users/user_roles_field.h"
#include "tenancy/ui/users/users_view.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/field/app_search_field.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "ui/screen_fixture.h"
#include "support/event_loop.h"
#include "support/typing.h"
#include "support/virtual_timers.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QLineEdit>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tenancy;
using namespace tenancy::testing;
using namespace foundation;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

// Holds one window, one accounts model and one view per test. SetUp only opens the window; a test
// calls open() itself with the rights it wants to try, so nothing is loaded before that. window,
// page, host, find() and toastTimers come from the base fixture.
class UsersScreen : public tenancy::testing::ScreenFixture {
protected:
    void SetUp() override { openWindow(QSize(1500, 900), true); }
    void TearDown() override
    {
        // A test that never calls open() leaves model null, as the permissions dialog test does.
        // Otherwise the model is disposed first, while the window it was built for still stands.
        if (model) {
            model->dispose();
        }
        window.reset();
    }

    // Builds model, view and layout before initialize(), so the view is already in place when the
    // first results come in. The task from initialize() is not awaited: the rows may not exist
    // when open() returns, and each test has to poll or drain events before it looks for them.
    void open(authorization::AccessSnapshot snapshot)
    {
        model = new UsersViewModel(demo.repos.users, std::move(snapshot), demo.repos.directory, nullptr, {}, page);
        view = new UsersView(model, new QLabel(QStringLiteral("员工账号")));
        page->layout()->addWidget(view);
        model->initialize();
    }
    // Polls until the named widget exists, then clicks its centre. The ASSERT leaves this helper
    // alone, not the test that called it, so a missing widget is recorded as a failure while the
    // caller carries on with its next statement.
    void click(const QString& name)
    {
        QWidget* w = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (w = find(name)) != nullptr; })) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    void grab(const QString& name) { window->grab().save(testsupport::picturePath(name)); }

    // Outlives the widgets: TearDown drops the window before the members of the fixture are
    // destroyed, so the server and repositories are still there while the screen goes away.
    DemoSession demo;
    UsersViewModel* model = nullptr;
    UsersView* view = nullptr;
};

} // namespace

// Follows one status change through its stages: a click on the switch opens a question, the
// confirmed question leads to a toast, and the row then shows the new status.
TEST_F(UsersScreen, DisablingAnAccountAsksFirstAndToastsBriefly)
{
    open(snapshotOf(true, false, kAllRights));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("user-status-10003")) != nullptr; }));
    click(QStringLiteral("user-status-10003"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirm-action-dialog")) != nullptr; }));
    EXPECT_EQ(qobject_cast<QLabel*>(find(QStringLiteral("confirm-action-message")))->text(),
              QStringLiteral("禁用 同事？该用户的现有会话将失效。"));
    click(QStringLiteral("dialog-confirm"));
    // host->current() is null as long as there is no toast, so the pointer is tested on each try
    // before its visibility is.
    ASSERT_TRUE(waitUntil([&] { return host->current() != nullptr && host->current()->isVisible(); }));
    EXPECT_EQ(host->current()->message(), QStringLiteral("禁用成功"));
    // Compares the delay recorded by toastTimers, so the test does not have to sit through 800
    // real milliseconds.
    EXPECT_EQ(toastTimers.lastDelay(), std::chrono::milliseconds(800));
    // The row is looked up anew on each try. That way the check holds whether the screen updates
    // the row in place or replaces it after the change, and no pointer to an old row is kept.
    ASSERT_TRUE(waitUntil([&] {
        auto* row = find(QStringLiteral("user-row-10003"));
        auto* status = row ? row->findChild<LabeledSwitch*>() : nullptr;
        return status && status->labelText()->text() == QStringLiteral("禁用");
    }));
    // The sole administrator's switch is inert; "编辑" is disabled with its reason.
    auto* sole = qobject_cast<AppSwitch*>(find(QStringLiteral("user-status-10001")));
    ASSERT_NE(sole, nullptr);
    EXPECT_FALSE(sole->isEnabled());
    // 10001 is also the default viewer id in snapshotOf(), so this is the viewer's own row. Owning
    // the account does not open the edit button here.
    auto* edit = qobject_cast<AppButton*>(find(QStringLiteral("user-edit-10001")));
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(edit->toolTip(), QStringLiteral("权限不足"));
}

// Write and role reading rights plus the administrator flag are enough for canCreate(), which is
// why the add button shows although the list itself may not be read.
TEST_F(UsersScreen, WithoutTheReadRightOnlyTheNoticeAndTheAddButton)
{
    open(snapshotOf(true, false, {QStringLiteral("SYSTEM_USER_MANAGEMENT.WRITE"), QStringLiteral("SYSTEM_ROLE_PERMISSION.READ")}));
    // A request that must not happen gives nothing to wait for. Draining the events first gives a
    // load started by initialize() its chance to show up before its absence is checked.
    drainEvents();
    ASSERT_NE(find(QStringLiteral("users-no-right")), nullptr);
    auto* toolbar = view->findChild<ManagementToolbar*>();
    // Passes for a toolbar built without a search field as well as for one that merely hides it.
    EXPECT_EQ(toolbar->searchField() == nullptr || !toolbar->searchField()->isVisible(), true);
    ASSERT_NE(toolbar->createButton(), nullptr);
    EXPECT_TRUE(toolbar->createButton()->isVisible());
    EXPECT_EQ(find(QStringLiteral("user-department-filter-")), nullptr);
    EXPECT_EQ(demo.server.requestsTo("/api/users").size(), 0u);
}

// Changes the e-mail and nothing else, then checks that the saved body still carries the untouched
// assignments and that roles are not sent. The account dialog that belongs to a creation must not
// appear.
TEST_F(UsersScreen, EditingAnAccountSavesItWithoutANotice)
{
    open(snapshotOf(true, false, kAllRights));
    click(QStringLiteral("user-edit-10003"));
    // The role chip appears once the editor's options have loaded. Saving is refused before that
    // point, so the test waits for it before it types and saves.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("role-binding-30002")) != nullptr; }));
    EXPECT_NE(find(QStringLiteral("delete-user-account")), nullptr);
    EXPECT_NE(find(QStringLiteral("reset-user-password")), nullptr);
    auto* email = qobject_cast<AppTextField*>(find(QStringLiteral("edit-email")));
    email->lineEdit()->setFocus();
    testsupport::typeText(email->lineEdit(), QStringLiteral("tong@corvane.example"));
    grab(QStringLiteral("corvane-staff-editor-light.png"));
    click(QStringLiteral("editor-save"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("editor-dialog")) == nullptr; }));
    drainEvents();
    EXPECT_EQ(find(QStringLiteral("created-account-dialog")), nullptr);
    // requestsTo() returns requests of any method, so a size of one means that the save was the
    // sole request to this path, with no extra read of the account.
    const auto puts = demo.server.requestsTo("/api/users/10003");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_NE(puts[0].body.find(R"("email":"tong@corvane.example")"), std::string::npos);
    // The assignments go out complete although nobody touched them: department 40003 with position
    // 41004, as stored.
    EXPECT_NE(puts[0].body.find(R"("assignments":[{"department_id":"40003","position_id":"41004"}])"), std::string::npos);
    EXPECT_TRUE(demo.server.requestsTo("/api/users/10003/roles").empty());  // roles unchanged
    EXPECT_FALSE(view->editing());
}

// Drives the assignments editor alone, with no model or server. It starts with one row whose
// department is no longer on offer, adds an incomplete row, then fills up to the limit and steps
// back from it.
TEST(UserAssignmentsEditor, AtMostOneHundredRowsAndEveryRowChecked)
{
    QWidget window;
    window.resize(500, 400);
    auto* layout = new QVBoxLayout(&window);
    QList<QList<AssignmentDraft>> reports;
    // Department 2 has department 1 as its parent, so its label becomes a path of both names. The
    // assignment below uses department 9, which is missing from these options.
    const OrganizationOptions options{{entry("1", "总部"), entry("2", "财务部", "1")}, {entry("21", "会计", "2")}};
    UserAssignment disabled{DomainId(QStringLiteral("9")), QStringLiteral("市场部"), std::nullopt, std::nullopt};
    // Each report carries the whole list of drafts, not a difference, so looking at the latest
    // report is enough.
    auto* editor = new UserAssignmentsEditor(options, {disabled}, [&](QList<AssignmentDraft> list) { reports.append(list); });
    layout->addWidget(editor);
    window.show();
    drainEvents();
    // A department no longer offered stays in its row and passes unchanged.
    auto* first = window.findChild<AppDropdownField<QString>*>(QStringLiteral("assignment-department-0"));
    ASSERT_NE(first, nullptr);
    // The withdrawn department is appended after the regular entries of this row, with a mark in
    // its label, so that the row can go on showing its value.
    EXPECT_EQ(first->params().entries.back().label, QStringLiteral("市场部（当前不可选）"));
    EXPECT_TRUE(editor->validate());

    editor->addRow();
    EXPECT_FALSE(editor->validate());  // the new row has no department
    auto* second = window.findChild<AppDropdownField<QString>*>(QStringLiteral("assignment-department-1"));
    // The error text comes from the validate() call just before; adding the row alone is not what
    // is tested here.
    EXPECT_EQ(second->shownError(), QStringLiteral("请选择部门"));
    QStringList labels;
    for (const auto& e : second->params().entries) {
        labels.append(e.label);
    }
    // The second row offers the two current departments and not number 9. A withdrawn department
    // is offered just in the row that already holds it.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("总部"), QStringLiteral("总部 / 财务部")}));
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.back().size(), 1);  // rows without a department are left out

    // Two rows exist at this point, so 98 more bring the editor to its limit of 100, where the add
    // button goes dead.
    while (editor->rowCount() < UserAssignmentsEditor::maxRows) {
        editor->addRow();
    }
    auto* add = window.findChild<AppButton*>(QStringLiteral("add-assignment"));
    EXPECT_FALSE(add->isEnabled());
    // The limit follows the current count: one removal takes 100 rows to 99 and the button works
    // again.
    QTest::mouseClick(window.findChild<AppButton*>(QStringLiteral("remove-assignment-0")), Qt::LeftButton);
    EXPECT_EQ(editor->rowCount(), 99);
    EXPECT_TRUE(add->isEnabled());
}

TEST(UserRolesField, LocksBlocksAndUndo)
{
    // Shortens the setup of a role with its capabilities. Mind the order: effective comes last
    // here because it is nearly always true, but stands second in RoleBindingCapabilities, right
    // after assigned.
    const auto option = [](const char* id, const char* name, const char* kind, bool assigned, bool canBind, bool canUnbind,
                           std::optional<QString> reason = std::nullopt, bool effective = true) {
        return RoleOption{RoleEntry{DomainId(QString::fromLatin1(id)), QString::fromUtf8(name), QString::fromLatin1(kind),
                                    QStringLiteral("ENABLED"), std::nullopt, false},
                          RoleBindingCapabilities{assigned, effective, canBind, canUnbind, std::move(reason)}};
    };
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    OrderedSet<DomainId> reported;
    // The five roles cover one case each: 1 gets no chip, 2 is bound and locked, 3 is bound but
    // not effective, 4 could be bound but is blocked by 3, and 5 cannot be bound.
    auto* field = new UserRolesField(
        {option("1", "超级管理员", "SUPER_ADMINISTRATOR", false, false, false),
         option("2", "管理员", "ADMINISTRATOR", true, true, false, QStringLiteral("唯一管理员不可解除")),
         option("3", "财务", "CUSTOM", true, true, true, std::nullopt, false), option("4", "运营", "CUSTOM", false, true, true),
         option("5", "审计", "ADMINISTRATOR", false, false, true)},
        false, [&](OrderedSet<DomainId> ids) { reported = ids; });
    layout->addWidget(field);
    window.show();
    drainEvents();
    window.grab().save(testsupport::picturePath(QStringLiteral("corvane-role-chips.png")));
    EXPECT_EQ(field->chip(DomainId(QStringLiteral("1"))), nullptr);  // never shown
    AppButton* admin = field->chip(DomainId(QStringLiteral("2")));
    EXPECT_FALSE(admin->isEnabled());
    EXPECT_EQ(admin->toolTip(), QStringLiteral("唯一管理员不可解除"));
    AppButton* audit = field->chip(DomainId(QStringLiteral("5")));
    // Role 5 carries no reason of its own, so the chip falls back to a general text. Role 2 above
    // shows the reason it was given.
    EXPECT_EQ(audit->toolTip(), QStringLiteral("不可分配"));
    AppButton* finance = field->chip(DomainId(QStringLiteral("3")));
    AppButton* operations = field->chip(DomainId(QStringLiteral("4")));
    EXPECT_EQ(finance->toolTip(), QStringLiteral("已绑定（未生效）"));
    // The capabilities of role 4 allow binding. It is disabled because role 3, also a custom one,
    // is selected, and a user can have one custom role at most.
    EXPECT_FALSE(operations->isEnabled());
    EXPECT_EQ(operations->toolTip(), QStringLiteral("仅可选择一个自定义角色"));

    QTest::mouseClick(finance, Qt::LeftButton);  // unbind the custom role: the other opens
    EXPECT_FALSE(reported.contains(DomainId(QStringLiteral("3"))));
    EXPECT_TRUE(operations->isEnabled());
    QTest::mouseClick(operations, Qt::LeftButton);
    // The block works in both directions and is worked out from the current selection, not from
    // what was bound at the start.
    EXPECT_TRUE(reported.contains(DomainId(QStringLiteral("4"))));
    EXPECT_FALSE(finance->isEnabled());  // blocked by the chosen one
    QTest::mouseClick(operations, Qt::LeftButton);  // undone
    QTest::mouseClick(finance, Qt::LeftButton);
    // Back at the starting selection. Role 2 stays in the reported set through all the clicks
    // because it cannot be unbound.
    EXPECT_EQ(reported, (OrderedSet<DomainId>{DomainId(QStringLiteral("2")), DomainId(QStringLiteral("3"))}));
    EXPECT_TRUE(field->validate());

    // With no options at all the field shows its empty notice and refuses to validate; the
    // callback may be null here.
    UserRolesField empty({}, true, nullptr);
    EXPECT_FALSE(empty.validate());
    EXPECT_NE(empty.findChild<QLabel*>(QStringLiteral("user-roles-empty")), nullptr);
}

TEST_F(UsersScreen, ThePermissionsDialogShowsItsPlaceholders)
{
    const auto role = [](const char* id, const char* name, bool effective, QList<UserRoleModule> modules) {
        return UserRoleEntry{RoleEntry{DomainId(QString::fromLatin1(id)), QString::fromUtf8(name), QStringLiteral("CUSTOM"),
                                       QStringLiteral("ENABLED"), std::nullopt, false},
                             effective, std::move(modules)};
    };
    // Two kinds of emptiness are prepared: a module without any action, and further down a role
    // without any module. Role 32 has a module but is not effective.
    const UserRoleModule withPermissions{DomainId(QStringLiteral("7")), QStringLiteral("财务收支:收支流水"),
                                         {{QStringLiteral("F.READ"), QStringLiteral("查看")}}};
    const UserRoleModule bare{DomainId(QStringLiteral("8")), QStringLiteral("Plimo"), {}};
    const QList<UserRoleEntry> roles = {role("31", "财务", true, {withPermissions, bare}), role("32", "过期角色", false, {withPermissions}),
                                        role("33", "空角色", true, {})};
    // Runs the same checks in the light and then the dark look. Each pass has to close its dialog
    // and see it gone, or the next pass would find widgets of the old one.
    for (const bool light : {true, false}) {
        WorkspaceAppearance(light).applyTo(window.get());
        // The list is captured by value and is const inside the lambda, so co_return copies it and
        // the captured list stays whole.
        showUserPermissionsDialog(page, QStringLiteral("王丽"), [roles]() -> QCoro::Task<QList<UserRoleEntry>> { co_return roles; });
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("user-permissions-table")) != nullptr; }));
        // Gives back a marker instead of following a null pointer, so a wrong name shows up as a
        // readable comparison failure.
        const auto text = [&](const char* key) {
            auto* label = qobject_cast<QLabel*>(find(QString::fromLatin1(key)));
            return label ? label->text() : QStringLiteral("<missing>");
        };
        EXPECT_EQ(text("app-dialog-title"), QStringLiteral("王丽 · 角色权限"));
        // The names are built from role id, module id and permission code, with "empty" standing
        // in where a module or a code is lacking. Here module 8 of role 31 has no codes.
        EXPECT_EQ(text("user-permission-31-8-empty"), QStringLiteral("暂无有效操作权限"));
        EXPECT_EQ(text("user-permission-31-7-F.READ"), QStringLiteral("查看"));
        EXPECT_EQ(text("user-permission-role-cell-32"), QStringLiteral("过期角色（未生效）"));
        // Role 32 was given a module with a permission, yet the module cell shows a dash: modules
        // of a role that is not effective are not listed.
        EXPECT_EQ(text("user-permission-module-cell-32-empty"), QStringLiteral("—"));
        EXPECT_EQ(text("user-permission-32-empty-empty"), QStringLiteral("该角色未生效，无有效模块权限"));
        EXPECT_EQ(text("user-permission-33-empty-empty"), QStringLiteral("暂无有效模块权限"));
        // Modules by the initial of their names: Plimo (P) before 财务 (C)? C comes first.
        auto* block = find(QStringLiteral("user-permission-role-31"));
        // The pattern wants the role id right after "module-", so the cells, whose names continue
        // with "cell-", are not counted.
        const auto modules = block->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^user-permission-module-31-")));
        ASSERT_EQ(modules.size(), 2);
        EXPECT_LT(modules[0]->y(), modules[1]->y());
        EXPECT_EQ(modules[0]->objectName(), QStringLiteral("user-permission-module-31-7"));
        EXPECT_EQ(find(QStringLiteral("user-permissions-box"))->height(), 400);
        // Lets outstanding layout and paint work run before the picture is taken.
        drainEvents(std::chrono::milliseconds(100));
        grab(light ? QStringLiteral("corvane-user-permissions-light.png") : QStringLiteral("corvane-user-permissions-dark.png"));
        closeAppDialog(find(QStringLiteral("user-permissions-dialog")));
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("user-permissions-dialog")) == nullptr; }));
    }
    showUserPermissionsDialog(page, QStringLiteral("新人"), []() -> QCoro::Task<QList<UserRoleEntry>> { co_return {}; });
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("user-permissions-table")) != nullptr; }));
    // Without any role the table still appears, but its box shrinks to 72 instead of the 400
    // measured with three roles.
    EXPECT_EQ(find(QStringLiteral("user-permissions-box"))->height(), 72);
}

// Runs both account actions from one open editor. A password reset leaves the editor open, while a
// deletion closes it and takes the row off the list.
TEST_F(UsersScreen, TheEditorsAccountActionsAskFirst)
{
    open(snapshotOf(true, false, kAllRights));
    click(QStringLiteral("user-edit-10003"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("reset-user-password")) != nullptr; }));

    click(QStringLiteral("reset-user-password"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirm-action-dialog")) != nullptr; }));
    EXPECT_EQ(qobject_cast<QLabel*>(find(QStringLiteral("confirm-action-message")))->text(),
              QStringLiteral("是否确认重置同事账号的密码？\n重置成功后，该账号的所有登录会话将立即失效，用户下次登录时需自行设置密码。"));
    click(QStringLiteral("dialog-confirm"));
    ASSERT_TRUE(waitUntil([&] { return host->current() != nullptr && host->current()->isVisible(); }));
    EXPECT_EQ(host->current()->message(), QStringLiteral("重置密码成功"));
    ASSERT_EQ(demo.server.requestsTo("/api/users/10003/password").size(), 1u);
    EXPECT_NE(find(QStringLiteral("editor-dialog")), nullptr);  // the dialog stays open

    // Once the first confirmation has gone.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirm-action-dialog")) == nullptr; }));
    // Both questions use the same object names. Had the first one still been there, the next
    // lookup could have found it and the click would have confirmed the wrong question.
    drainEvents();
    click(QStringLiteral("delete-user-account"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirm-action-dialog")) != nullptr; }));
    EXPECT_EQ(qobject_cast<QLabel*>(find(QStringLiteral("confirm-action-message")))->text(),
              QStringLiteral("是否真的要注销同事账号？\n账号注销后不可恢复，手机号保留用于历史追溯。"));
    click(QStringLiteral("dialog-confirm"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("editor-dialog")) == nullptr; }));
    // Earlier requests to this path do not matter; the latest one has to be the deletion.
    EXPECT_EQ(demo.server.requestsTo("/api/users/10003").back().method, "DELETE");
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("user-row-10003")) == nullptr; }));
    // The demo company starts with 35 accounts, so one deletion leaves 34. The wait for the
    // vanished row comes first because the count is read from the reloaded list.
    EXPECT_EQ(model->data()->total, 34);
    EXPECT_TRUE(waitUntil([&] { return !view->editing(); }));
}
