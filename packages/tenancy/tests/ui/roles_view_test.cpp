// The roles screen with its permission and role-users dialogs, driven
// offscreen as a user drives them over the development backend; pictures of
// both looks go to the temp directory.
#include "users_view_model_fixture.h"

#include "tenancy/ui/core/selection_dialog.h"
#include "tenancy/ui/roles/role_users_dialog.h"
#include "tenancy/ui/roles/roles_view.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "ui/screen_fixture.h"
#include "support/virtual_timers.h"
#include "support/deferred.h"
#include "support/event_loop.h"
#include "support/typing.h"
#include "support/test_pictures.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <numeric>

using namespace tenancy;
using namespace tenancy::testing;
using namespace foundation;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

// Read and write rights for both users and roles. Tests about missing rights pass their own
// shorter list instead.
const QStringList kRoleRights = {QStringLiteral("SYSTEM_USER_MANAGEMENT.READ"), QStringLiteral("SYSTEM_USER_MANAGEMENT.WRITE"),
                                 QStringLiteral("SYSTEM_ROLE_PERMISSION.READ"), QStringLiteral("SYSTEM_ROLE_PERMISSION.WRITE")};

// Declares its own find<T>(), which hides the base fixture's find() and can also narrow by widget
// type. Most tests call open(); one shows a selection dialog on the bare page and leaves the model
// null.
class RolesScreen : public tenancy::testing::ScreenFixture {
protected:
    void SetUp() override { openWindow(QSize(1500, 900), true); }
    // The model goes first, while its page exists, and the window before the demo session, which
    // is a member of this class and would otherwise be destroyed ahead of the base's window.
    void TearDown() override
    {
        if (model) {
            model->dispose();
        }
        window.reset();
    }

    // Overwrites model and view, so a test that opens the screen twice must dispose and delete the
    // first pair itself.
    void open(authorization::AccessSnapshot snapshot)
    {
        // The callback stands in for reloading the user's access. It counts the call and finishes
        // without suspending, so the model is not kept waiting on it.
        model = new RolesViewModel(
            demo.repos.roles, std::move(snapshot),
            [this]() -> QCoro::Task<void> {
                ++accessReloads;
                co_return;
            },
            QString(), page);
        view = new RolesView(model, new QLabel(QStringLiteral("角色权限")));
        page->layout()->addWidget(view);
        model->initialize();
    }
    // Walks through the widgets of that name and type and returns the first visible one, so a
    // hidden widget with the same name does not get in the way. Null means missing, hidden or of
    // another type.
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        for (T* w : window->findChildren<T*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
    // Polls find() until the widget shows. ASSERT cannot be used in a function that returns a
    // value, so a timeout is recorded by EXPECT and null is returned; callers check for null
    // before relying on the widget.
    template <typename T = QWidget>
    T* await(const QString& name) const
    {
        T* w = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (w = find<T>(name)) != nullptr; })) << name.toStdString();
        return w;
    }
    // A failed ASSERT returns from this helper alone, so the test goes on to its next step.
    void click(const QString& name)
    {
        QWidget* w = await(name);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    QString toast() const { return host->current() && host->current()->isVisible() ? host->current()->message() : QString(); }
    // Takes the look that is set at the moment; the tests switch looks around it.
    void grab(const QString& name) { window->grab().save(testsupport::picturePath(name)); }
    // On the indicator: a check box's own box may be wider than its text.
    void tick(const QString& name)
    {
        auto* box = await<QCheckBox>(name);
        ASSERT_NE(box, nullptr);
        // 8 pixels from the left edge at half height, which lands on the indicator.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    // False for a missing button as well as a disabled one. Where a test must tell the two apart,
    // it also checks find().
    bool enabled(const QString& name) const
    {
        auto* button = find<AppButton>(name);
        return button != nullptr && button->isEnabled();
    }
    // A switch may be enabled to look at and still have no action, so both are asked for. A
    // missing switch counts as inactive.
    bool switchActive(const QString& name) const
    {
        auto* s = find<AppSwitch>(name);
        return s != nullptr && s->hasAction() && s->isEnabled();
    }

    DemoSession demo;
    RolesViewModel* model = nullptr;
    RolesView* view = nullptr;
    int accessReloads = 0;
};

} // namespace

// Roles 30002 and 30003 can be managed by this user, while 30000 and 30001 are locked: their
// buttons are there but cannot be used.
TEST_F(RolesScreen, ControlsFollowTheRoleKindForACompanyAdministrator)
{
    open(snapshotOf(true, false, kRoleRights));
    // One row is enough to wait for; the others are then looked up without waiting.
    ASSERT_NE(await(QStringLiteral("role-status-30002")), nullptr);
    for (const char* id : {"30002", "30003"}) {
        const QString key = QString::fromLatin1(id);
        EXPECT_TRUE(switchActive(QStringLiteral("role-status-") + key)) << id;
        EXPECT_TRUE(switchActive(QStringLiteral("role-sidebar-") + key)) << id;
        EXPECT_TRUE(enabled(QStringLiteral("role-permissions-") + key)) << id;
        EXPECT_TRUE(enabled(QStringLiteral("role-users-") + key)) << id;
        EXPECT_TRUE(enabled(QStringLiteral("role-delete-") + key)) << id;
    }
    for (const char* id : {"30000", "30001"}) {
        const QString key = QString::fromLatin1(id);
        EXPECT_FALSE(switchActive(QStringLiteral("role-status-") + key)) << id;
        EXPECT_FALSE(switchActive(QStringLiteral("role-sidebar-") + key)) << id;
        // Shown, but disabled.
        EXPECT_NE(find(QStringLiteral("role-permissions-") + key), nullptr);
        EXPECT_FALSE(enabled(QStringLiteral("role-permissions-") + key)) << id;
        EXPECT_FALSE(enabled(QStringLiteral("role-users-") + key)) << id;
        EXPECT_FALSE(enabled(QStringLiteral("role-delete-") + key)) << id;
    }
    EXPECT_NE(find(QStringLiteral("management-create")), nullptr);
}

// Opens the screen twice: first with the right to read but not write, then with write but not
// read.
TEST_F(RolesScreen, ReadersSeeNoActionsAndOthersSeeWhyThereIsNoList)
{
    open(snapshotOf(false, false, {QStringLiteral("SYSTEM_ROLE_PERMISSION.READ")}));
    ASSERT_NE(await(QStringLiteral("role-status-30002")), nullptr);
    EXPECT_FALSE(switchActive(QStringLiteral("role-status-30002")));
    EXPECT_FALSE(switchActive(QStringLiteral("role-sidebar-30002")));
    // Unlike the locked roles of the administrator test, which show disabled buttons, a reader's
    // rows have no buttons at all.
    EXPECT_EQ(find(QStringLiteral("role-permissions-30002")), nullptr);
    EXPECT_EQ(find(QStringLiteral("role-users-30002")), nullptr);
    EXPECT_EQ(find(QStringLiteral("role-delete-30002")), nullptr);
    EXPECT_EQ(find(QStringLiteral("management-create")), nullptr);
    EXPECT_NE(find(QStringLiteral("management-search")), nullptr);

    // The first screen has to be gone before the second opens, or its widgets would still answer
    // the lookups by name. Clearing the pointer keeps TearDown from touching the disposed model
    // should the second open() not get that far.
    model->dispose();
    delete view;
    model = nullptr;
    // Without the read right there is no list and no search, only the reason; creating a role is
    // still offered because it depends on the write right.
    open(snapshotOf(true, false, {QStringLiteral("SYSTEM_ROLE_PERMISSION.WRITE")}));
    auto* noRight = await<QLabel>(QStringLiteral("roles-no-right"));
    ASSERT_NE(noRight, nullptr);
    EXPECT_EQ(noRight->text(), QStringLiteral("当前角色没有角色列表查看权限"));
    EXPECT_EQ(find(QStringLiteral("management-search")), nullptr);
    EXPECT_NE(find(QStringLiteral("management-create")), nullptr);
}

// Role 30003 starts disabled and 30002 enabled, so the two give both wordings of the status
// question. The first question is closed unanswered, which leaves 30003 as it was for the delete
// below.
TEST_F(RolesScreen, StatusAndDeleteAskFirstAndTheSidebarSwitchDoesNot)
{
    open(snapshotOf(true, false, kRoleRights));
    click(QStringLiteral("role-status-30003"));
    EXPECT_EQ(await<QLabel>(QStringLiteral("confirm-action-message"))->text(),
              QStringLiteral("启用角色“运营专员”？已分配该角色的账号将恢复该角色在公司当前有效授权范围内的功能权限。"));
    click(QStringLiteral("app-dialog-close"));
    // Waits for the dialog to go, or the next lookup of the message could return the label of the
    // old one.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirm-action-dialog")) == nullptr; }));

    click(QStringLiteral("role-status-30002"));
    EXPECT_EQ(await<QLabel>(QStringLiteral("confirm-action-message"))->text(),
              QStringLiteral("该角色提供的功能权限将不可访问，确认要禁用角色“财务专员”？"));
    click(QStringLiteral("dialog-confirm"));
    ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("禁用成功"); }));
    // The delay is read from the toast timers, so the test need not sit through 800 ms.
    EXPECT_EQ(toastTimers.lastDelay(), std::chrono::milliseconds(800));

    // No question is awaited here: the toast must follow the click directly.
    click(QStringLiteral("role-sidebar-30002"));
    ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("侧栏角色已显示"); }));
    // Both the status and the sidebar have changed by now, yet the access was reloaded once in
    // total.
    EXPECT_EQ(accessReloads, 1);
    ASSERT_TRUE(waitUntil([&] {
        // Looked up afresh at each poll, since the row may be rebuilt when the list reloads.
        auto* sidebar = find<AppSwitch>(QStringLiteral("role-sidebar-30002"));
        return sidebar != nullptr && sidebar->value();
    }));

    click(QStringLiteral("role-delete-30003"));
    EXPECT_EQ(await<QLabel>(QStringLiteral("confirm-action-message"))->text(), QStringLiteral("确认要删除角色“运营专员”？"));
    click(QStringLiteral("dialog-confirm"));
    // The reloaded list no longer shows the role.
    ASSERT_TRUE(waitUntil([&] {
        // The second condition is needed because the deleted row would also be missing while no
        // list is shown; 30002 being visible proves that the list is back.
        return find(QStringLiteral("role-status-30003")) == nullptr && find(QStringLiteral("role-status-30002")) != nullptr;
    }));
    EXPECT_EQ(demo.server.requestsTo("/api/roles/30003").back().method, "DELETE");
}

TEST_F(RolesScreen, AddingARoleTrimsItsName)
{
    open(snapshotOf(true, false, kRoleRights));
    ASSERT_NE(await(QStringLiteral("role-status-30002")), nullptr);
    click(QStringLiteral("management-create"));
    auto* name = await<AppTextField>(QStringLiteral("edit-name"));
    ASSERT_NE(name, nullptr);
    name->lineEdit()->setFocus();
    // Two spaces before the name and one after it; the request body below must have neither.
    testsupport::typeText(name->lineEdit(), QStringLiteral("  审计员 "));
    click(QStringLiteral("editor-save"));
    // Three requests to this path are expected: the first load, the create and the reload after
    // it. The create is therefore at index 1, which the next check reads.
    ASSERT_TRUE(waitUntil([&] { return demo.server.requestsTo("/api/roles").size() >= 3 && !model->loading(); }));
    EXPECT_EQ(demo.server.requestsTo("/api/roles")[1].body, R"({"name":"审计员","description":""})");
}

// Follows one role's permissions from load to save: one box is unticked, one is ticked through its
// label, and a code no longer offered is dropped. The body of the final request shows the sum of
// these steps.
TEST_F(RolesScreen, ThePermissionDialogTicksCollapsesAndSavesAfterTheAcknowledgement)
{
    open(snapshotOf(true, false, kRoleRights));
    click(QStringLiteral("role-permissions-30002"));
    auto* save = await<AppButton>(QStringLiteral("selection-save"));
    ASSERT_NE(save, nullptr);
    auto* removed = await<QLabel>(QStringLiteral("selection-removed-codes"));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->text(), QStringLiteral("FINANCE_MANAGEMENT-LEGACY_REPORT.READ"));
    // The role holds a code that can no longer be selected, so saving would remove it. The button
    // stays disabled until that is acknowledged.
    EXPECT_FALSE(save->isEnabled());
    // Ticked, unticked and ticked again, to show that the button follows the box both ways; it
    // ends acknowledged, as the save at the end requires.
    tick(QStringLiteral("selection-acknowledge"));
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    tick(QStringLiteral("selection-acknowledge"));
    ASSERT_TRUE(waitUntil([&] { return !save->isEnabled(); }));
    tick(QStringLiteral("selection-acknowledge"));
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));

    // Rows start collapsed; the menu node opens onto its modules.
    EXPECT_EQ(find(QStringLiteral("permission-module-FINANCE_MANAGEMENT-BUSINESS_FLOW")), nullptr);
    auto* group = await<QCheckBox>(QStringLiteral("permission-group-selection-MENU:财务收支"));
    // The role holds some of the permissions under this menu but not all of them.
    EXPECT_EQ(group->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(group->accessibleName(), QStringLiteral("财务收支全部权限"));
    // The first click opens the menu node, the second opens the module below it; the permission
    // boxes exist for lookup after both.
    click(QStringLiteral("permission-module-MENU:财务收支"));
    click(QStringLiteral("permission-module-FINANCE_MANAGEMENT-BUSINESS_FLOW"));
    auto* write = await<QCheckBox>(QStringLiteral("permission-selection-FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE"));
    ASSERT_NE(write, nullptr);
    EXPECT_TRUE(write->isChecked());
    EXPECT_EQ(write->accessibleName(), QStringLiteral("收支流水：编辑"));
    tick(QStringLiteral("permission-selection-FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE"));
    // Unticking WRITE leaves READ of the same module alone, so READ is still in the saved codes.
    ASSERT_TRUE(waitUntil([&] { return !write->isChecked(); }));
    // Tapping a label ticks its permission.
    EXPECT_EQ(find(QStringLiteral("permission-label-FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT.READ")), nullptr);
    click(QStringLiteral("permission-module-FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT"));
    click(QStringLiteral("permission-label-FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT.READ"));
    ASSERT_TRUE(waitUntil([&] {
        // Found anew at each poll; the box is not visible until its module has been opened.
        auto* box = find<QCheckBox>(QStringLiteral("permission-selection-FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT.READ"));
        return box != nullptr && box->isChecked();
    }));

    // Collapsing the menu hides everything below it; opening it again restores the sub-rows as left.
    click(QStringLiteral("permission-summary-MENU:财务收支"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("permission-module-FINANCE_MANAGEMENT-BUSINESS_FLOW")) == nullptr; }));
    EXPECT_EQ(find(QStringLiteral("permission-selection-FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE")), nullptr);
    // One click is enough this time: the module inside kept its expanded state, so its permission
    // box shows again without opening the module, and it is still unticked.
    click(QStringLiteral("permission-module-MENU:财务收支"));
    write = await<QCheckBox>(QStringLiteral("permission-selection-FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE"));
    ASSERT_NE(write, nullptr);
    EXPECT_FALSE(write->isChecked());

    // The empty module is a plain row: no summary, no box.
    EXPECT_NE(find(QStringLiteral("permission-module-MENU:开发管理")), nullptr);
    // This menu holds a module without permissions, so neither of them has a box to tick.
    click(QStringLiteral("permission-module-MENU:开发管理"));
    EXPECT_NE(await(QStringLiteral("permission-module-DEVELOPMENT_MANAGEMENT-API_DOCS")), nullptr);
    EXPECT_EQ(find(QStringLiteral("permission-summary-DEVELOPMENT_MANAGEMENT-API_DOCS")), nullptr);
    EXPECT_EQ(find(QStringLiteral("permission-group-selection-DEVELOPMENT_MANAGEMENT-API_DOCS")), nullptr);
    EXPECT_EQ(find(QStringLiteral("permission-group-selection-MENU:开发管理")), nullptr);

    grab(QStringLiteral("corvane-role-permissions-light.png"));
    WorkspaceAppearance(false).applyTo(window.get());
    drainEvents(std::chrono::milliseconds(100));
    grab(QStringLiteral("corvane-role-permissions-dark.png"));
    // Back to the light look before the test goes on.
    WorkspaceAppearance(true).applyTo(window.get());

    click(QStringLiteral("selection-save"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("selection-dialog")) == nullptr; }));
    EXPECT_EQ(toast(), QStringLiteral("授权保存成功"));
    EXPECT_EQ(toastTimers.lastDelay(), std::chrono::milliseconds(800));
    // The two codes come from the steps above: BUSINESS_FLOW.READ was held and left alone, its
    // WRITE was unticked, CATEGORY_MANAGERMENT.READ was ticked, and the acknowledged
    // LEGACY_REPORT.READ is gone.
    EXPECT_EQ(demo.server.requestsTo("/api/roles/30002/permissions").back().body,
              R"({"permission_codes":["FINANCE_MANAGEMENT-BUSINESS_FLOW.READ","FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT.READ"]})");
}

// Opens the dialog for one role, releases one user's binding, then searches for a user who may not
// be bound, and last checks that closing does not reload the role list.
TEST_F(RolesScreen, TheRoleUsersDialogSwitchesBindingsAndSaysWhyOthersAreLocked)
{
    open(snapshotOf(true, false, kRoleRights));
    click(QStringLiteral("role-users-30002"));
    auto* dialog = await(QStringLiteral("role-users-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->accessibleName(), QStringLiteral("分配用户 · 财务专员"));
    // Waits for the rows to be loaded, because the lookups below use their results without a null
    // check.
    ASSERT_NE(await(QStringLiteral("role-user-10100")), nullptr);
    // The company's super administrator and the administrators are locked for a company administrator.
    auto* root = find<AppSwitch>(QStringLiteral("role-user-10000"));
    EXPECT_FALSE(root->hasAction());
    EXPECT_EQ(root->toolTip(), QStringLiteral("当前不可更改此绑定"));
    auto* notEffective = find<AppSwitch>(QStringLiteral("role-user-10105"));
    EXPECT_TRUE(notEffective->value());
    // The switch sits inside a LabeledSwitch, so its parent leads to the text beside it. This user
    // is bound to the role, but the text says that the binding has no effect yet.
    EXPECT_EQ(qobject_cast<LabeledSwitch*>(notEffective->parentWidget())->labelText()->text(), QStringLiteral("已分配（未生效）"));

    grab(QStringLiteral("corvane-role-users-light.png"));
    WorkspaceAppearance(false).applyTo(window.get());
    drainEvents(std::chrono::milliseconds(100));
    grab(QStringLiteral("corvane-role-users-dark.png"));
    WorkspaceAppearance(true).applyTo(window.get());

    // Releasing a binding asks no question; the click sends the request.
    click(QStringLiteral("role-user-10100"));
    ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("取消分配角色成功"); }));
    // The page reloads behind the spinner, then shows the row unbound.
    ASSERT_TRUE(waitUntil([&] {
        auto* unbound = find<AppSwitch>(QStringLiteral("role-user-10100"));
        // The row is absent during the reload, so the switch must be both found and off.
        return unbound != nullptr && !unbound->value();
    }));
    EXPECT_EQ(demo.server.requestsTo("/api/roles/30002/users/10100").back().body, R"({"bound":false})");

    // A disabled account carries the server's reason.
    auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("management-search"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("13700001011"));
    QTest::keyClick(search, Qt::Key_Return);
    auto* refused = await<AppSwitch>(QStringLiteral("role-user-10111"));
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(refused->hasAction());
    EXPECT_EQ(refused->toolTip(), QStringLiteral("账号已禁用，不能分配角色"));

    // Taken just before closing, so whatever the earlier steps loaded does not matter to the
    // comparison.
    const auto rolesLoads = demo.server.requestsTo("/api/roles").size();
    click(QStringLiteral("app-dialog-close"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("role-users-dialog")) == nullptr; }));
    // Gives a reload that should not happen time to reach the server before the counts are
    // compared.
    drainEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(demo.server.requestsTo("/api/roles").size(), rolesLoads);
}

// At the default window size the not-yet-effective binding reads whole inside its column.
TEST_F(RolesScreen, TheBindingLabelFitsItsColumn)
{
    // Set before the dialog opens, so its table is laid out for this size from the start.
    window->resize(1280, 720);
    open(snapshotOf(true, false, kRoleRights));
    click(QStringLiteral("role-users-30002"));
    auto* notEffective = await<AppSwitch>(QStringLiteral("role-user-10105"));
    ASSERT_NE(notEffective, nullptr);
    drainEvents();
    auto* binding = qobject_cast<LabeledSwitch*>(notEffective->parentWidget());
    QLabel* label = binding->labelText();
    ASSERT_EQ(label->text(), QStringLiteral("已分配（未生效）"));
    auto* table = await<ManagementTable>(QStringLiteral("role-users-table"));
    ASSERT_NE(table, nullptr);
    const std::vector<double>& widths = table->columnWidths();
    ASSERT_EQ(widths.size(), 6u); // the number first
    EXPECT_DOUBLE_EQ(widths.back(), 150);
    // The widths added up give the right edge of the last column, measured from the left of the
    // table's body.
    const int columnEnd = static_cast<int>(std::accumulate(widths.begin(), widths.end(), 0.0));
    // The label's right edge, mapped into the body widget so that it shares its origin with the
    // sum above.
    const int labelEnd = label->mapTo(table->body()->widget(), QPoint(label->width(), 0)).x();
    EXPECT_LE(labelEnd, columnEnd);
    // A label narrower than its size hint would cut its text, so lying within the column is not
    // enough.
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_TRUE(binding->rect().contains(label->geometry()));
    // Brings the row into view for the picture; the measurements above do not depend on the scroll
    // position.
    table->body()->ensureWidgetVisible(binding);
    drainEvents(std::chrono::milliseconds(50));
    grab(QStringLiteral("corvane-role-users-not-effective.png"));
}

// The permission dialog's check boxes stand out from the dialog in both
// looks, and its save button is filled with room around its text.
TEST_F(RolesScreen, ThePermissionDialogReadsInBothLooks)
{
    window->resize(1280, 720);
    open(snapshotOf(true, false, kRoleRights));
    click(QStringLiteral("role-permissions-30002"));
    auto* save = await<AppButton>(QStringLiteral("selection-save"));
    ASSERT_NE(save, nullptr);
    ASSERT_NE(await<QCheckBox>(QStringLiteral("permission-group-selection-MENU:财务收支")), nullptr);
    // Picks an unticked box with no text of its own, which leaves out boxes that carry a label. If
    // several match, the last one is used.
    QCheckBox* empty = nullptr;
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
        if (box->isVisible() && box->checkState() == Qt::Unchecked && box->text().isEmpty()) {
            empty = box;
        }
    }
    ASSERT_NE(empty, nullptr);
    // The button has to be enabled before its fill is measured.
    tick(QStringLiteral("selection-acknowledge"));
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    for (const bool light : {true, false}) {
        WorkspaceAppearance(light).applyTo(window.get());
        drainEvents(std::chrono::milliseconds(50));
        // Widget positions are used as pixel positions below, which holds while one image pixel
        // stands for one widget unit.
        const QImage shot = window->grab().toImage();
        // The empty box's edge against the dialog behind it, a few pixels to its left.
        QStyleOptionButton option;
        // Fills in the box's rectangle and state, which the style needs to work out where the
        // indicator is drawn.
        option.initFrom(empty);
        const QRect indicator = empty->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, empty);
        const QPoint origin = empty->mapTo(window.get(), indicator.topLeft());
        // The grey level of the dialog, taken 4 pixels left of the indicator at half its height.
        const int behind = qGray(shot.pixel(origin.x() - 4, origin.y() + indicator.height() / 2));
        int edge = 0;
        for (int y = 0; y < indicator.height(); ++y) {
            for (int x = 0; x < indicator.width(); ++x) {
                // Keeps a ring three pixels wide, at distances 0, 1 and 2 from the nearest side.
                // In a 16 by 16 indicator, (2, 8) has distance 2 and counts, while (3, 8) has
                // distance 3 and is skipped, so the inside of the box has no say.
                const bool nearEdge = std::min({x, y, indicator.width() - 1 - x, indicator.height() - 1 - y}) <= 2;
                if (nearEdge) {
                    // Keeps the largest difference, lighter or darker, so the same check works in
                    // both looks.
                    edge = std::max(edge, std::abs(qGray(shot.pixel(origin.x() + x, origin.y() + y)) - behind));
                }
            }
        }
        EXPECT_GE(edge, 90) << (light ? "light" : "dark");
        shot.save(testsupport::picturePath(light ? QStringLiteral("corvane-permissions-light.png")
                                                 : QStringLiteral("corvane-permissions-dark.png")));

        // One point lies 8 pixels inside the button's left edge, before the text, and the other 6
        // pixels outside it. Their grey levels must be at least 40 apart, or the button would not
        // look filled.
        const QPoint inside = save->mapTo(window.get(), QPoint(8, save->height() / 2));
        const QPoint outside = save->mapTo(window.get(), QPoint(-6, save->height() / 2));
        EXPECT_GE(std::abs(qGray(shot.pixel(inside)) - qGray(shot.pixel(outside))), 40) << (light ? "light" : "dark");
    }
    // The text's width in the theme font plus 12 pixels on each side: a text 56 wide would need a
    // button of at least 80.
    const int text = QFontMetrics(AppTheme::font(14, 500)).horizontalAdvance(save->text());
    EXPECT_GE(save->width(), text + 2 * 12);
}

// Shows the dialog on its own view model instead of going through the roles screen, so the test
// decides when a save fails, hangs and finishes.
TEST_F(RolesScreen, WhileSavingTheDialogIsInertAndSaysSo)
{
    testsupport::Deferred<void> saving;
    // One permission, which is already held. The part of the module's name before the colon
    // becomes the menu node, 系统管理, and the module A sits under it.
    const SelectionData data = SelectionData::permissions(
        {SelectionItem{QStringLiteral("A.READ"), QStringLiteral("查看"), QStringLiteral("A")}}, {QStringLiteral("A.READ")},
        {{QStringLiteral("A"), QStringLiteral("系统管理:员工账号")}});
    // Shared, so the count stays one and the same however often the closure is copied.
    auto saves = std::make_shared<int>(0);
    auto* picker = new SelectionViewModel([data]() -> QCoro::Task<SelectionData> { co_return data; },
                                          [saving, saves](OrderedSet<QString>) -> QCoro::Task<void> {
                                              // The first save is refused and the second one waits
                                              // until the test resolves it.
                                              if (++*saves == 1) {
                                                  throw ApiFailure(QStringLiteral("无权为该角色配置权限"));
                                              }
                                              // A coroutine lambda's captures live in the closure,
                                              // not in the coroutine's frame. The local copy keeps
                                              // the deferred reachable while the save is
                                              // suspended.
                                              testsupport::Deferred<void> pending = saving;
                                              co_await pending;
                                          });
    // The outer optional is empty until the dialog's coroutine ends; the inner one is the dialog's
    // own answer.
    std::optional<std::optional<bool>> result;
    // The lambda is a temporary that is gone after this statement, so it captures nothing. Its
    // parameters are copied into the coroutine's frame and last as long as the dialog is open.
    auto shown = [](QWidget* context, SelectionViewModel* vm, std::optional<std::optional<bool>>* out) -> QCoro::Task<void> {
        *out = co_await showSelectionDialog(context, vm, QStringLiteral("授权保存成功"), std::chrono::milliseconds(800));
    }(page, picker, &result);
    auto* save = await<AppButton>(QStringLiteral("selection-save"));
    ASSERT_NE(save, nullptr);
    // Everything offered is held: no acknowledgement, saving allowed at once.
    EXPECT_EQ(find(QStringLiteral("selection-acknowledgement")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    click(QStringLiteral("permission-module-MENU:系统管理"));
    ASSERT_NE(await(QStringLiteral("permission-module-A")), nullptr);
    // A refused save is toasted and leaves the dialog open, ready to try again.
    click(QStringLiteral("selection-save"));
    ASSERT_TRUE(waitUntil([&] { return host->current() != nullptr && host->current()->message() == QStringLiteral("无权为该角色配置权限"); }));
    EXPECT_NE(find(QStringLiteral("selection-dialog")), nullptr);
    // Saving must be possible again, with the usual text back, before the second attempt is
    // clicked.
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled() && save->text() == QStringLiteral("保存授权"); }));
    click(QStringLiteral("selection-save"));
    // This save is suspended on the deferred, so the checks below see the dialog in its saving
    // state with no race against the end of the save.
    ASSERT_TRUE(waitUntil([&] { return save->text() == QStringLiteral("正在保存…"); }));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("permission-group-selection-MENU:系统管理"))->isEnabled());
    // A click on the open menu node would normally collapse it; during the save it must do
    // nothing.
    click(QStringLiteral("permission-module-MENU:系统管理"));
    EXPECT_NE(find(QStringLiteral("permission-module-A")), nullptr);  // still expanded
    ASSERT_FALSE(result.has_value());
    // Lets the waiting save finish, after which the dialog closes with true and shows its toast.
    saving.resolve();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::optional<bool>(true));
    EXPECT_EQ(toast(), QStringLiteral("授权保存成功"));
}

TEST_F(RolesScreen, ClosingThePermissionDialogSavesNothing)
{
    open(snapshotOf(true, false, kRoleRights));
    // Counts requests of any method to the path, so the GET of the load is included.
    const auto puts = [&] { return demo.server.requestsTo("/api/roles/30002/permissions").size(); };
    click(QStringLiteral("role-permissions-30002"));
    ASSERT_NE(await(QStringLiteral("permission-group-selection-MENU:数据分析")), nullptr);
    // Taken once the groups are shown and the load has therefore made its requests.
    const std::size_t before = puts();
    // Makes an unsaved change, so that closing has something to discard.
    tick(QStringLiteral("permission-group-selection-MENU:数据分析"));
    click(QStringLiteral("app-dialog-close"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("selection-dialog")) == nullptr; }));
    drainEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(puts(), before);  // only the load's GET
    const auto requests = demo.server.requestsTo("/api/roles/30002/permissions");
    // Tells the methods apart, which the count alone cannot do.
    EXPECT_TRUE(std::all_of(requests.begin(), requests.end(), [](const auto& r) { return r.method == "GET"; }));
}

// The load outlives the dialog: its answers arrive after the dialog, its view
// model and the load's closure are gone, and nothing may read them.
TEST_F(RolesScreen, ClosingThePermissionDialogWhileItLoadsIsSound)
{
    // Wraps the route's existing handler: the answer stays the same but comes 400 ms later.
    // Installed before the screen opens, it leaves time to close the dialog in the middle of its
    // load.
    const auto modules = demo.server.route("GET", "/api/permission-modules");
    demo.server.on("GET", "/api/permission-modules", [modules](const testsupport::RecordedRequest& request) {
        testsupport::Answer answer = modules(request);
        answer.delay = std::chrono::milliseconds(400);
        return answer;
    });
    open(snapshotOf(true, false, kRoleRights));
    click(QStringLiteral("role-permissions-30002"));
    // The request must have reached the server before the dialog is closed, or there would be no
    // load under way to outlive it.
    ASSERT_TRUE(waitUntil([&] { return !demo.server.requestsTo("/api/permission-modules").empty(); }));
    click(QStringLiteral("app-dialog-close"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("selection-dialog")) == nullptr; }));
    // The held answer arrives, then the load asks for the held codes.
    ASSERT_TRUE(waitUntil([&] { return !demo.server.requestsTo("/api/roles/30002/permissions").empty(); }));
    // Gives the last answer time to be handled, so a late use of the closed dialog would show up
    // within this test.
    drainEvents(std::chrono::milliseconds(100));
    EXPECT_EQ(find(QStringLiteral("selection-dialog")), nullptr);

    // The screen still works: the dialog opens again and loads.
    click(QStringLiteral("role-permissions-30002"));
    // The delayed route is still in place, so this load is slow too; await() covers the wait.
    EXPECT_NE(await(QStringLiteral("permission-group-selection-MENU:数据分析")), nullptr);
}
