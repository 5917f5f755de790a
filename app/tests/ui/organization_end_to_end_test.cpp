// The whole client against the development backend: the demo account keeps
// the departments and positions of its company.

#include "dev_backend_app.h"

#include "tenancy/ui/organization/organization_view.h"

#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/menu/app_menu.h"
#include "foundation/ui/picker/menu_selector.h"
#include "foundation/ui/table/management_toolbar.h"

#include "support/typing.h"

#include <QLabel>

using testsupport::shownWidget;
using testsupport::waitUntil;
using tenancy::DirectoryKind;
using tenancy::OrganizationView;

namespace {

// The static helpers look widgets up by name on each call and keep no pointers, since the view and
// its dialogs come and go during a test. An ASSERT that fails inside a helper ends that helper
// only, and the test goes on with its next line.
class OrganizationEndToEnd : public testsupport::DevBackendApp {
protected:
    // Null while the screen is not shown, so waits can poll it; code that dereferences the result
    // relies on openOrganization() having succeeded.
    static OrganizationView* view()
    {
        return qobject_cast<OrganizationView*>(shownWidget(QStringLiteral("organization-view")));
    }

    // Returns once the view is shown, which does not mean its entries have loaded. Tests therefore
    // wait for a row, or for a toast, before they touch the content.
    void openOrganization()
    {
        start();
        signIn(testsupport::DevBackend::kDemoAccount);
        ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("menu-MENU:系统管理")) != nullptr; }));
        QWidget* menu = shownWidget(QStringLiteral("menu-MENU:系统管理"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
        chooseModule(QStringLiteral("部门职位"));
        ASSERT_TRUE(waitUntil([] { return view() != nullptr; })) << toast().toStdString();
    }

    // Counts the context requests made so far. Tests take the number before a change and wait for
    // a larger one, which proves that the change made the client reload its access; further
    // reloads do no harm.
    std::size_t contextLoads() const { return server.requestsTo("/api/me/context").size(); }

    // Waits for the screen to finish its change first: its controls are inert meanwhile.
    static void click(const QString& name)
    {
        // No view also ends this wait. Its result is ignored because the assertion below decides
        // whether the click can go ahead.
        waitUntil([] { return view() == nullptr || !view()->viewModel()->busy(); });
        // Names with this prefix belong to the screen beneath the editor, so the dialog must have
        // closed first. "editor-save" lives in the dialog itself and has to skip this wait, which
        // would otherwise run until it timed out.
        if (name.startsWith(QLatin1String("organization-"))) {
            waitUntil([] { return shownWidget(QStringLiteral("editor-dialog")) == nullptr; });
        }
        // Looks the widget up again on each poll, as a redraw may replace it, and wants it enabled
        // because a click on a disabled widget does nothing.
        ASSERT_TRUE(waitUntil([&] { return shownWidget(name) != nullptr && shownWidget(name)->isEnabled(); }))
            << name.toStdString();
        QWidget* widget = shownWidget(name);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // The entry is a zero-based position in the open menu and counts a leading "none" or "all"
    // choice. In the parent field 0 is "无（顶级部门）" and 1 is 总部.
    static void pick(const QString& fieldName, int entry)
    {
        // A class template cannot carry Q_OBJECT, so qobject_cast is not available for this type
        // and dynamic_cast takes its place.
        auto* field = dynamic_cast<foundation::AppDropdownField<QString>*>(shownWidget(fieldName));
        ASSERT_NE(field, nullptr) << fieldName.toStdString();
        ASSERT_TRUE(waitUntil([&] { return field->isFieldEnabled(); })) << fieldName.toStdString();
        field->openMenu();
        ASSERT_TRUE(waitUntil([&] { return field->isMenuOpen(); }));
        QTest::mouseClick(field->menu()->item(entry), Qt::LeftButton);
    }

    // Selects the present text before typing, so the new text replaces it: editing 法务部 gives 法务中心,
    // not the two names joined.
    static void type(const QString& fieldName, const QString& text)
    {
        auto* field = qobject_cast<foundation::AppTextField*>(shownWidget(fieldName));
        ASSERT_NE(field, nullptr) << fieldName.toStdString();
        field->lineEdit()->setFocus();
        field->lineEdit()->selectAll();
        testsupport::typeText(field->lineEdit(), text);
    }

    // Confirms the open confirmation and answers its message.
    static QString confirm()
    {
        // ASSERT macros need a void function, and this one returns the message. A dialog that
        // never comes is answered with a marker text instead, which then fails the caller's
        // comparison and shows up in its output.
        if (!waitUntil([] { return shownWidget(QStringLiteral("confirm-action-dialog")) != nullptr; })) {
            return QStringLiteral("<no confirmation>");
        }
        QWidget* dialog = shownWidget(QStringLiteral("confirm-action-dialog"));
        // The text is copied before the click, since confirming closes the dialog that owns the
        // label.
        const QString message = dialog->findChild<QLabel*>(QStringLiteral("confirm-action-message"))->text();
        for (auto* button : dialog->findChildren<foundation::DialogActionButton*>()) {
            if (button->text() == QStringLiteral("确认")) {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        // Waiting for the dialog to go keeps a following confirm() from finding this one and
        // reading its old message.
        waitUntil([] { return shownWidget(QStringLiteral("confirm-action-dialog")) == nullptr; });
        return message;
    }

    // Reads the view model's entries, not the drawn rows. An empty result means either that no
    // data is loaded or that the id is not among the entries, so a check for a deletion has to ask
    // for the data as well.
    static std::optional<tenancy::DirectoryEntry> shown(const char* id)
    {
        const auto data = view() != nullptr ? view()->viewModel()->data() : std::nullopt;
        if (!data) {
            return std::nullopt;
        }
        for (const auto& entry : data->entries) {
            if (entry.id.value() == QLatin1String(id)) {
                return entry;
            }
        }
        return std::nullopt;
    }

    // Does nothing unless the variable names a directory. The pause lets pending drawing and
    // animations finish before the picture is taken.
    void grab(const QString& name)
    {
        if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
            testsupport::drainEvents(std::chrono::milliseconds(300));
            window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/" + name + ".png");
        }
    }
};

// Follows one department from creation to deletion, so every stage needs the one before it. The
// backend gives the new entry the id 40100, and the later widget names are built from that id.
TEST_F(OrganizationEndToEnd, TheDemoAccountAddsEditsSwitchesAndDeletesADepartment)
{
    openOrganization();
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("organization-row-40001")) != nullptr; }))
        << toast().toStdString();
    grab(QStringLiteral("organization-departments"));

    // Add 法务部 under 总部.
    std::size_t loads = contextLoads();
    click(QStringLiteral("organization-add"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("edit-department_id")) != nullptr; }));
    auto* parent = dynamic_cast<foundation::AppDropdownField<QString>*>(shownWidget(QStringLiteral("edit-department_id")));
    // "无（顶级部门）" and the enabled departments; 市场部 and 渠道组 are disabled.
    EXPECT_EQ(parent->params().entries.size(), 7);
    // Position 1 follows "无（顶级部门）" and is 总部, which is why the saved entry must have 40001 as its
    // parent.
    pick(QStringLiteral("edit-department_id"), 1);
    type(QStringLiteral("edit-name"), QStringLiteral("法务部"));
    click(QStringLiteral("editor-save"));
    ASSERT_TRUE(waitUntil([] { return shown("40100").has_value(); })) << toast().toStdString();
    EXPECT_EQ(shown("40100")->parent->value(), QStringLiteral("40001"));
    EXPECT_TRUE(waitUntil([&] { return contextLoads() > loads; }));  // the access reload

    // Edit: the department itself is not offered as its parent.
    click(QStringLiteral("organization-edit-40100"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("edit-name")) != nullptr; }));
    // The editor was opened anew, so the pointer from the add dialog is not reused; the field is
    // looked up again.
    parent = dynamic_cast<foundation::AppDropdownField<QString>*>(shownWidget(QStringLiteral("edit-department_id")));
    EXPECT_EQ(parent->params().value, QStringLiteral("40001"));
    for (const auto& entry : parent->params().entries) {
        EXPECT_NE(entry.value, QStringLiteral("40100"));
    }
    type(QStringLiteral("edit-name"), QStringLiteral("法务中心"));
    click(QStringLiteral("editor-save"));
    // The first call guards the dereference in the second, as the entry may be absent while the
    // list reloads.
    ASSERT_TRUE(waitUntil([] { return shown("40100") && shown("40100")->name == QStringLiteral("法务中心"); }));

    // Both directions ask first.
    loads = contextLoads();
    // One button serves both directions. The entry's current status decides the wording, so the
    // same click asks to disable now and to enable further down.
    click(QStringLiteral("organization-status-40100"));
    EXPECT_EQ(confirm(), QStringLiteral("禁用部门“法务中心”？停用后不可被新选择，已有任职信息保留。"));
    ASSERT_TRUE(waitUntil([] { return shown("40100") && shown("40100")->status == QStringLiteral("DISABLED"); }));
    EXPECT_TRUE(waitUntil([&] { return contextLoads() > loads; }));
    EXPECT_TRUE(waitUntil([this] { return toast() == QStringLiteral("禁用成功"); }));
    click(QStringLiteral("organization-status-40100"));
    EXPECT_EQ(confirm(), QStringLiteral("启用部门“法务中心”？启用后可被新选择，已有任职信息不变。"));
    ASSERT_TRUE(waitUntil([] { return shown("40100") && shown("40100")->status == QStringLiteral("ENABLED"); }));

    loads = contextLoads();
    click(QStringLiteral("organization-delete-40100"));
    EXPECT_EQ(confirm(), QStringLiteral("删除部门“法务中心”？删除后不可恢复，相关任职中的部门信息将移除。"));
    // The entry must be missing from loaded data; without the first condition a reload that has no
    // data yet would pass for a deletion.
    ASSERT_TRUE(waitUntil([] { return view()->viewModel()->data() && !shown("40100"); }));
    EXPECT_TRUE(waitUntil([&] { return contextLoads() > loads; }));
}

// The search is filled in first so that the tab switch has something to empty.
TEST_F(OrganizationEndToEnd, PositionsFollowTheFilterAndTheTabSwitchEmptiesTheSearch)
{
    openOrganization();
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("organization-row-40001")) != nullptr; }));
    auto* search = qobject_cast<QLineEdit*>(shownWidget(QStringLiteral("management-search")));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    testsupport::typeText(search, QStringLiteral("运营"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return view()->viewModel()->searchText() == QStringLiteral("运营"); }));

    auto* tabs = view()->findChild<foundation::SegmentedTabs*>(QStringLiteral("organization-tabs"));
    QTest::mouseClick(tabs->segment(1), Qt::LeftButton);
    // The kind alone may change before the positions arrive, so the wait also asks for the view
    // model to be idle.
    ASSERT_TRUE(waitUntil([] { return view()->viewModel()->kind() == DirectoryKind::positions && !view()->viewModel()->busy(); }));
    search = qobject_cast<QLineEdit*>(shownWidget(QStringLiteral("management-search")));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(search->placeholderText(), QStringLiteral("搜索职位名称"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("organization-row-41001")) != nullptr; }));

    // Filter by 运营部 (the third department after "全部部门").
    pick(QStringLiteral("department-filter-null"), 2);
    // The filter's object name carries the chosen id: "department-filter-null" with no choice
    // becomes "department-filter-40002" for 运营部.
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("department-filter-40002")) != nullptr; }));
    // 41001 was listed before the filter and must now be gone, while 41002 stays. Together they
    // show that the list was narrowed and not merely emptied.
    ASSERT_TRUE(waitUntil([] { return !view()->viewModel()->busy() && !shown("41001"); }));
    EXPECT_TRUE(shown("41002").has_value());
    grab(QStringLiteral("organization-positions"));

    // A new position starts in the filtered department.
    const std::size_t loads = contextLoads();
    click(QStringLiteral("organization-add"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("edit-department_id")) != nullptr; }));
    auto* department = dynamic_cast<foundation::AppDropdownField<QString>*>(shownWidget(QStringLiteral("edit-department_id")));
    // The department is deliberately not picked here. The saved parent checked below can then come
    // only from this preset value.
    EXPECT_EQ(department->params().value, QStringLiteral("40002"));
    type(QStringLiteral("edit-name"), QStringLiteral("运营助理"));
    click(QStringLiteral("editor-save"));
    ASSERT_TRUE(waitUntil([] { return shown("41100").has_value(); })) << toast().toStdString();
    EXPECT_EQ(shown("41100")->parent->value(), QStringLiteral("40002"));
    EXPECT_TRUE(waitUntil([&] { return contextLoads() > loads; }));

    // Editing a position offers no department field and keeps its department.
    click(QStringLiteral("organization-edit-41100"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("edit-name")) != nullptr; }));
    EXPECT_EQ(shownWidget(QStringLiteral("edit-department_id")), nullptr);
    type(QStringLiteral("edit-name"), QStringLiteral("运营助理员"));
    click(QStringLiteral("editor-save"));
    ASSERT_TRUE(waitUntil([] { return shown("41100") && shown("41100")->name == QStringLiteral("运营助理员"); }));
    // With no department field in the editor, this shows that saving a new name leaves the parent
    // as it was.
    EXPECT_EQ(shown("41100")->parent->value(), QStringLiteral("40002"));

    click(QStringLiteral("organization-status-41100"));
    EXPECT_EQ(confirm(), QStringLiteral("禁用职位“运营助理员”？停用后不可被新选择，已有任职信息保留。"));
    ASSERT_TRUE(waitUntil([] { return shown("41100") && shown("41100")->status == QStringLiteral("DISABLED"); }));
    // The position is still disabled at this point, so this also covers deleting a disabled entry.
    click(QStringLiteral("organization-delete-41100"));
    EXPECT_EQ(confirm(), QStringLiteral("删除职位“运营助理员”？删除后不可恢复，相关任职中的职位信息将移除。"));
    ASSERT_TRUE(waitUntil([] { return view()->viewModel()->data() && !shown("41100"); }));
}

// Data the client cannot accept must leave the view model without data, whether it comes inside
// the usual envelope or not.
TEST_F(OrganizationEndToEnd, AMalformedDirectoryShowsTheAdministratorMessage)
{
    // Set before the screen opens, so that its very first load meets this answer.
    server.on("GET", "/api/departments",
              testsupport::Answer::envelope(R"([{"id":"1","name":"总部","status":"ENABLED","description":null,"parent_id":null}])"));
    openOrganization();
    EXPECT_TRUE(waitUntil([this] { return toast() == QStringLiteral("请联系管理员"); })) << toast().toStdString();
    EXPECT_FALSE(view()->viewModel()->hasData());

    // Here the HTTP status is 200 but the body is not the envelope. The refresh must end its
    // loading state and still yield no data.
    server.on("GET", "/api/departments", testsupport::Answer::json(200, R"({"status":"ok","items":[]})"));
    view()->viewModel()->refresh();
    EXPECT_TRUE(waitUntil([] { return !view()->viewModel()->loading(); }));
    EXPECT_FALSE(view()->viewModel()->hasData());
}

} // namespace
