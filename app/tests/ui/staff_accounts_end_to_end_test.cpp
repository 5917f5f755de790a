// The whole client against the development backend: the demo account opens
// the staff accounts from the sidebar and adds an account.

#include "dev_backend_app.h"

#include "tenancy/ui/users/user_roles_field.h"
#include "tenancy/ui/users/users_view.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/menu/app_menu.h"
#include "foundation/ui/picker/menu_selector.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/table/table_value.h"

#include "support/typing.h"

#include <QLabel>

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

class StaffAccountsEndToEnd : public testsupport::DevBackendApp {
protected:
    // Null while another module or no module is on display, which the tests use to decide whether
    // they must switch modules.
    static tenancy::UsersView* view() { return qobject_cast<tenancy::UsersView*>(shownWidget(QStringLiteral("users-view"))); }

    // Chooses an entry by its position in the open menu, counted from 0, so the calls depend on
    // the order of the entries. A failure leaves this function alone and the test body carries on.
    static void pick(const QString& fieldName, int entry)
    {
        // A class template can't carry Q_OBJECT, so qobject_cast isn't available for it and a
        // dynamic_cast is used.
        auto* field = dynamic_cast<foundation::AppDropdownField<QString>*>(shownWidget(fieldName));
        ASSERT_NE(field, nullptr) << fieldName.toStdString();
        field->openMenu();
        ASSERT_TRUE(waitUntil([&] { return field->isMenuOpen(); }));
        QTest::mouseClick(field->menu()->item(entry), Qt::LeftButton);
    }
};

TEST_F(StaffAccountsEndToEnd, TheDemoAccountAddsAStaffAccount)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);

    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("menu-MENU:系统管理")) != nullptr; }));
    QWidget* menu = shownWidget(QStringLiteral("menu-MENU:系统管理"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());

    // The group opens its first module; the module selector moves to 员工账号.
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("workspace-level2")) != nullptr; }));
    // The module is switched by hand only if the menu didn't open the staff accounts by itself.
    if (view() == nullptr) {
        chooseModule(QStringLiteral("员工账号"));
    }
    ASSERT_TRUE(waitUntil([] { return view() != nullptr; })) << toast().toStdString();
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("user-row-10001")) != nullptr; })) << toast().toStdString();
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("user-department-filter-")) != nullptr; }));

    // Add an account: name, one department and position, a custom role, save.
    QTest::mouseClick(view()->findChild<foundation::ManagementToolbar*>()->findChild<foundation::ActionButton*>(), Qt::LeftButton);
    // The editor is ready when its role choices have appeared; one of them is clicked further
    // down.
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("role-binding-30002")) != nullptr; })) << toast().toStdString();
    auto* name = qobject_cast<foundation::AppTextField*>(shownWidget(QStringLiteral("edit-nickname")));
    ASSERT_NE(name, nullptr);
    name->lineEdit()->setFocus();
    testsupport::typeText(name->lineEdit(), QStringLiteral("林 小雨"));
    // The space typed in the middle of the name is dropped: 林 小雨 becomes 林小雨, which is also what
    // the request must carry.
    EXPECT_EQ(name->text(), QStringLiteral("林小雨"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("add-assignment")) != nullptr; }));
    QTest::mouseClick(shownWidget(QStringLiteral("add-assignment")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("assignment-department-0")) != nullptr; }));
    pick(QStringLiteral("assignment-department-0"), 2);  // 总部 / 财务部
    // The name of the position field contains the department's id. Waiting for 40003 therefore
    // makes sure that the field belongs to the department just chosen.
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("assignment-position-0-40003")) != nullptr; }));
    pick(QStringLiteral("assignment-position-0-40003"), 0);  // 会计
    QTest::mouseClick(shownWidget(QStringLiteral("role-binding-30002")), Qt::LeftButton);
    // The other custom role is blocked now.
    auto* other = qobject_cast<foundation::AppButton*>(shownWidget(QStringLiteral("role-binding-30003")));
    // Choosing role 30002 must disable 30003, and the tooltip has to give the reason.
    ASSERT_TRUE(waitUntil([&] { return !other->isEnabled(); }));
    EXPECT_EQ(other->toolTip(), QStringLiteral("仅可选择一个自定义角色"));
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        testsupport::drainEvents(std::chrono::milliseconds(300));
        window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/staff-editor.png");
    }
    // Saves with the phone, staff number and email left blank, which shows in the request as null.
    QTest::mouseClick(shownWidget(QStringLiteral("editor-save")), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("created-account-dialog")) != nullptr; })) << toast().toStdString();
    auto* username = qobject_cast<QLabel*>(shownWidget(QStringLiteral("created-account-username")));
    ASSERT_NE(username, nullptr);
    EXPECT_EQ(username->text(), QStringLiteral("staff10200"));
    const auto created = server.requestsTo("/api/users");
    std::string body;
    // The same path also serves the list, so the GET requests are skipped and the last POST
    // counts. If nothing was posted the body stays empty and the comparison below fails.
    for (const auto& request : created) {
        if (request.method == "POST") {
            body = request.body;
        }
    }
    // Ids travel as strings, and the menu positions picked above have become ids: entry 2 is
    // department 40003 and entry 0 is position 41004. The expected text is split over two raw
    // strings that the compiler joins.
    EXPECT_EQ(body, R"({"phone":null,"nickname":"林小雨","staff_no":null,"email":null,)"
                    R"("assignments":[{"department_id":"40003","position_id":"41004"}],"role_ids":["30002"]})");
    QTest::mouseClick(shownWidget(QStringLiteral("created-account-confirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("created-account-dialog")) == nullptr; }));
    // Read without a wait of its own, so the list's total has to be up to date by the time the
    // dialog is gone.
    EXPECT_EQ(view()->viewModel()->data()->total, 36);
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        testsupport::drainEvents(std::chrono::milliseconds(300));
        window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/staff-accounts.png");
    }
}

} // namespace

namespace {

// Compares the width each column's content asks for with the width it was given. Where the content
// fits, its lines must not be cut short with an ellipsis; narrower columns are allowed to elide.
TEST_F(StaffAccountsEndToEnd, TextsThatFitTheirMeasuredColumnsShowWholeAtTheDefaultSize)
{
    start();
    // Sized before the sign-in so that the workspace is laid out for this width from the
    // beginning.
    window->resize(1280, 720);
    signIn(testsupport::DevBackend::kDemoAccount);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("menu-MENU:系统管理")) != nullptr; }));
    QWidget* menu = shownWidget(QStringLiteral("menu-MENU:系统管理"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("workspace-level2")) != nullptr; }));
    if (view() == nullptr) {
        chooseModule(QStringLiteral("员工账号"));
    }
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("user-row-10001")) != nullptr; })) << toast().toStdString();
    // The row can exist before the columns have their final widths, so the layout gets 200 ms to
    // settle.
    testsupport::drainEvents(std::chrono::milliseconds(200));

    auto* table = view()->findChild<foundation::ManagementTable*>();
    ASSERT_NE(table, nullptr);
    // The widths the contents would like, to be set against the ones in use. Both lists include
    // the numbering column, and their sizes must match because one index serves both.
    const std::vector<double> natural = table->measure();
    const std::vector<double>& widths = table->columnWidths();
    ASSERT_EQ(natural.size(), widths.size());
    // Counts the lines checked, so that the loop can't pass by skipping all of them.
    int lines = 0;
    for (int row = 0; row < table->params().rowCount; ++row) {
        for (int b = 0; b + 1 < static_cast<int>(widths.size()); ++b) {
            // Cells are numbered without the numbering column, widths with it. Cell column 0 uses
            // widths[1], and with six widths b runs from 0 to 4.
            const size_t v = static_cast<size_t>(b) + 1;  // after the numbering column
            QWidget* cell = table->cellWidget(row, b);
            // Skips places without a cell widget, columns with no measured width and columns that
            // are too narrow. Half a pixel is forgiven for rounding: 120 for a natural 120.4 is
            // still checked, while 119 is skipped.
            if (cell == nullptr || natural[v] == 0 || widths[v] + 0.5 < natural[v]) {
                continue;
            }
            for (const auto* line : cell->findChildren<foundation::TableLine*>()) {
                EXPECT_FALSE(line->isElided()) << "row " << row << " column " << b << ": " << line->fullText().toStdString();
                ++lines;
            }
        }
    }
    // Fewer than 20 checked lines would mean that the rows or columns were mostly skipped and the
    // result says little.
    EXPECT_GE(lines, 20);
    // The sortable 工号 header shows its text beside its icon.
    auto* staffNo = table->findChild<QAbstractButton*>(QStringLiteral("table-sort-4"));
    ASSERT_NE(staffNo, nullptr);
    // A text 28 pixels wide, for example, needs a button of at least 28 + 4 + 16 = 48 pixels. The
    // text is measured with the button's own font, so the check holds on machines with other
    // fonts.
    EXPECT_GE(staffNo->width(), QFontMetrics(staffNo->font()).horizontalAdvance(staffNo->text()) + 4 + 16);
}

} // namespace
