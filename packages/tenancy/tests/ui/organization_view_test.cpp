// The departments and positions screen driven offscreen over the development
// backend; pictures of both looks go to the temp directory.
#include "users_view_model_fixture.h"

#include "tenancy/ui/organization/organization_view.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/menu/app_menu.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "ui/screen_fixture.h"
#include "support/event_loop.h"
#include "support/typing.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tenancy;
using namespace tenancy::testing;
using namespace foundation;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

// Tests call open() themselves, after replacing any server route they need, because open() starts
// the first load at once. The window, page, toast host and find() come from the base fixture.
class OrganizationScreen : public tenancy::testing::ScreenFixture {
protected:
    void SetUp() override { openWindow(QSize(1400, 800), false); }
    // Runs before the fixture's members are destroyed. The demo session belongs to this class and
    // would go before the base's window, so the window is reset here while the session's
    // repositories still exist. The model is disposed first, with its page still alive; it is null
    // if a test never opened the screen.
    void TearDown() override
    {
        if (model) {
            model->dispose();
        }
        window.reset();
    }

    // May be called twice in one test, but it overwrites both pointers, so the caller must dispose
    // the old model and delete the old view first. The view is in the page's layout before
    // initialize() starts the load.
    void open(const QStringList& rights = kAllRights)
    {
        model = new OrganizationViewModel(demo.repos.directory, snapshotOf(true, false, rights), nullptr, {}, page);
        view = new OrganizationView(model, new QLabel(QStringLiteral("部门职位")));
        page->layout()->addWidget(view);
        model->initialize();
    }
    // Waits for the widget, then clicks its centre. A failed ASSERT leaves just this helper: the
    // test is marked as failed but carries on with its next line.
    void click(const QString& name)
    {
        QWidget* w = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (w = find(name)) != nullptr; })) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Can already be true before an action takes effect, so waits pair it with the state that the
    // action changes, such as the new kind. It also guards the reads through model->data().
    bool idle() const { return model->hasData() && !model->busy(); }
    // Saves one picture per look, draining events between the style change and the shot so that
    // the repaint is in it. The light look is put back at the end, so later steps start from the
    // same state.
    void grab(const QString& name)
    {
        for (const bool light : {true, false}) {
            WorkspaceAppearance(light).applyTo(window.get());
            drainEvents(std::chrono::milliseconds(100));
            window->grab().save(testsupport::picturePath(name + (light ? "-light.png" : "-dark.png")));
        }
        WorkspaceAppearance(true).applyTo(window.get());
    }
    // Gives an empty string both when there is no toast and when the current one is hidden, so
    // waiting for a text means waiting for a visible toast.
    QString toast() const
    {
        return host->current() != nullptr && host->current()->isVisible() ? host->current()->message() : QString();
    }

    DemoSession demo;
    // Plain pointers that the fixture does not delete. Adding the view to the layout makes the
    // page its parent.
    OrganizationViewModel* model = nullptr;
    OrganizationView* view = nullptr;
};

} // namespace

TEST_F(OrganizationScreen, SwitchingTabsEmptiesTheSearchAndAFilteredAddPreselectsTheDepartment)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("organization-row-40008")) != nullptr; }));
    grab(QStringLiteral("organization-departments"));
    auto* search = qobject_cast<QLineEdit*>(find(QStringLiteral("management-search")));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), QStringLiteral("搜索部门名称"));
    search->setFocus();
    // Gives the search a value first, so that the empty field after the tab switch proves it was
    // cleared.
    testsupport::typeText(search, QStringLiteral("部"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return idle() && model->searchText() == QStringLiteral("部"); }));

    auto* tabs = view->findChild<SegmentedTabs*>(QStringLiteral("organization-tabs"));
    // Segments count from 0, so 1 is the positions tab.
    QTest::mouseClick(tabs->segment(1), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return idle() && model->kind() == DirectoryKind::positions; }));
    // Looked up again after the switch, so the checks hold even if the view has built a new search
    // field.
    search = qobject_cast<QLineEdit*>(find(QStringLiteral("management-search")));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(search->placeholderText(), QStringLiteral("搜索职位名称"));

    // The filter lists "全部部门" and every department by its path.
    auto* filter = dynamic_cast<AppDropdownField<QString>*>(find(QStringLiteral("department-filter-null")));
    ASSERT_NE(filter, nullptr);
    // Nine is the "全部部门" entry plus eight departments. With that entry at index 0, index 5 is the
    // fifth department, 40005.
    ASSERT_EQ(filter->params().entries.size(), 9);
    EXPECT_EQ(filter->params().entries[5].label, QStringLiteral("总部 / 运营部 / 内容组"));
    EXPECT_EQ(filter->width(), 220);
    ASSERT_TRUE(waitUntil([&] { return filter->isFieldEnabled(); }));  // inert until the screen re-syncs
    filter->openMenu();
    ASSERT_TRUE(waitUntil([&] { return filter->isMenuOpen(); }));
    // Menu items follow the order of the entries, so item 5 picks 40005. The filter's object name
    // carries the chosen id and changes from "null" to "40005", which is what the next wait looks
    // for.
    QTest::mouseClick(filter->menu()->item(5), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return idle() && find(QStringLiteral("department-filter-40005")) != nullptr; }));
    EXPECT_EQ(model->data()->entries.size(), 1);
    grab(QStringLiteral("organization-positions"));

    click(QStringLiteral("organization-add"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("edit-department_id")) != nullptr; }));
    // The field is a class template, which cannot carry Q_OBJECT, so qobject_cast does not work on
    // it and dynamic_cast is used.
    auto* department = dynamic_cast<AppDropdownField<QString>*>(find(QStringLiteral("edit-department_id")));
    // The value comes from the filter set above; entry 0 is the prompt that asks for a choice.
    EXPECT_EQ(department->params().value, QStringLiteral("40005"));
    EXPECT_EQ(department->params().entries[0].label, QStringLiteral("请选择部门"));
    // The disabled 市场部 and the enabled 渠道组 below it are not offered.
    for (const auto& entry : department->params().entries) {
        EXPECT_NE(entry.value, QStringLiteral("40007"));
        EXPECT_NE(entry.value, QStringLiteral("40008"));
    }
}

// Department 40007 starts disabled. The test enables it for real, then opens the opposite question
// and the delete question and leaves both with Escape.
TEST_F(OrganizationScreen, BothStatusDirectionsAskFirstAndAReaderGetsNoControls)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("organization-status-40007")) != nullptr; }));
    click(QStringLiteral("organization-status-40007"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirm-action-dialog")) != nullptr; }));
    // Each direction says what it does; only disabling is a danger.
    EXPECT_EQ(qobject_cast<QLabel*>(find(QStringLiteral("confirm-action-message")))->text(),
              QStringLiteral("启用部门“市场部”？启用后可被新选择，已有任职信息不变。"));
    EXPECT_EQ(qobject_cast<AppButton*>(find(QStringLiteral("dialog-confirm")))->type(), QStringLiteral("primary"));
    click(QStringLiteral("dialog-confirm"));
    ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("启用成功"); }));
    // The departments are in id order here, so index 6 is 40007 (40007 - 40001 = 6). The status is
    // read from the model's data after the toast, once the model is idle again.
    ASSERT_TRUE(waitUntil([&] { return idle() && model->data()->entries.at(6).status == QStringLiteral("ENABLED"); }));
    // The old dialog must be gone before the next click, or the wait for a new one would be met by
    // the one still closing.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirm-action-dialog")) == nullptr; }));
    click(QStringLiteral("organization-status-40007"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirm-action-dialog")) != nullptr; }));
    EXPECT_EQ(qobject_cast<QLabel*>(find(QStringLiteral("confirm-action-message")))->text(),
              QStringLiteral("禁用部门“市场部”？停用后不可被新选择，已有任职信息保留。"));
    EXPECT_EQ(qobject_cast<AppButton*>(find(QStringLiteral("dialog-confirm")))->type(), QStringLiteral("danger"));
    QTest::keyClick(find(QStringLiteral("confirm-action-dialog")), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirm-action-dialog")) == nullptr; }));

    click(QStringLiteral("organization-delete-40008"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirm-action-dialog")) != nullptr; }));
    EXPECT_EQ(qobject_cast<QLabel*>(find(QStringLiteral("confirm-action-message")))->text(),
              QStringLiteral("删除部门“渠道组”？删除后不可恢复，相关任职中的部门信息将移除。"));
    QTest::keyClick(find(QStringLiteral("confirm-action-dialog")), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("confirm-action-dialog")) == nullptr; }));
    // Counts requests of any method to this department's own path, so an empty list shows that
    // Escape kept the delete from being sent.
    EXPECT_TRUE(demo.server.requestsTo("/api/departments/40008").empty());

    model->dispose();
    // Removes the first screen's widgets from the page, so the lookups by name below can match
    // just the reader's screen.
    delete view;
    open({QStringLiteral("SYSTEM_DEPARTMENT_POSITION.READ")});
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("organization-row-40001")) != nullptr; }));
    EXPECT_EQ(find(QStringLiteral("organization-row-40008")), nullptr);  // inactive ones are not loaded
    EXPECT_EQ(find(QStringLiteral("organization-add")), nullptr);
    EXPECT_EQ(find(QStringLiteral("organization-edit-40001")), nullptr);
    // The status switch stays for a reader, but disabled, while the add and edit buttons are
    // absent altogether.
    auto* status = qobject_cast<AppSwitch*>(find(QStringLiteral("organization-status-40001")));
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->isEnabled());
    EXPECT_FALSE(view->table()->params().reorderEnabled);
}

TEST_F(OrganizationScreen, AddingAPositionWithoutAnEnabledDepartmentOnlyInforms)
{
    // Set before open(), so the very first load gets this list, whose one department is disabled.
    demo.server.on("GET", "/api/departments",
                   testsupport::Answer::envelope(
                       R"([{"id":"1","name":"停用部","status":"DISABLED","description":null,"parent_id":null,"sort":1}])"));
    open();
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    // Switches through the model rather than the tab bar, as the tabs themselves are not under
    // test here.
    model->selectKind(DirectoryKind::positions);
    ASSERT_TRUE(waitUntil([&] { return idle() && model->kind() == DirectoryKind::positions; }));
    click(QStringLiteral("organization-add"));
    ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("请先添加并启用部门"); }));
    // Checked after the toast has appeared, when the click has been handled.
    EXPECT_EQ(find(QStringLiteral("editor-dialog")), nullptr);

    // A department still can be added, at the top level only.
    model->selectKind(DirectoryKind::departments);
    ASSERT_TRUE(waitUntil([&] { return idle() && model->kind() == DirectoryKind::departments; }));
    click(QStringLiteral("organization-add"));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("edit-department_id")) != nullptr; }));
    auto* parent = dynamic_cast<AppDropdownField<QString>*>(find(QStringLiteral("edit-department_id")));
    // The department editor uses the same field name for the parent. The disabled department is
    // left out, so the entry for no parent stands alone.
    ASSERT_EQ(parent->params().entries.size(), 1);
    EXPECT_EQ(parent->params().entries[0].label, QStringLiteral("无（顶级部门）"));
}
