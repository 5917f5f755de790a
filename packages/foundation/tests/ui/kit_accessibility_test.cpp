// What assistive technology is told: dialogs are dialogs, the password's
// digit boxes are hidden while its input carries the name, and a page count
// too wide for its place ends in an ellipsis with the full count kept.

#include "foundation/ui/dialog/admin_password_dialog.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/layout/elided_label.h"
#include "foundation/ui/table/table_pagination.h"

#include "support/event_loop.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace foundation;

TEST(KitAccessibilityTest, OverlayLayersAreDialogsAndDigitBoxesAreHidden)
{
    auto window = std::make_unique<AppToastHost>();
    auto* page = new QLabel(QStringLiteral("页面"));
    window->setChild(page);
    window->resize(900, 700);
    window->show();

    auto password = showAdminPasswordDialog(page);
    testsupport::drainEvents();
    auto* layer = window->findChild<OverlayLayer*>();
    ASSERT_NE(layer, nullptr);
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(layer);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);

    auto* field = window->findChild<QLineEdit*>(QStringLiteral("admin-password-field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), QStringLiteral("管理员密码，6位数字"));
    for (int i = 0; i < 6; ++i) {
        QWidget* box = window->findChild<QWidget*>(QStringLiteral("admin-password-digit-%1").arg(i));
        ASSERT_NE(box, nullptr) << i;
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(box)->state().invisible) << i;
    }
    // Other widgets keep Qt's own description.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(field)->state().invisible);
    closeAppDialog(field);
    testsupport::drainEvents();
}

TEST(KitAccessibilityTest, APageCountTooWideEndsInAnEllipsis)
{
    TablePaginationParams params;
    params.page = 1;
    params.pageSize = 10;
    params.total = 1234567890;
    TablePagination pagination(params);
    pagination.resize(900, 60);
    pagination.show();
    testsupport::drainEvents();
    auto* count = pagination.findChild<ElidedLabel*>(QStringLiteral("table-total-pages"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->fullText(), QStringLiteral("123456789"));
    EXPECT_TRUE(count->text().endsWith(QChar(0x2026))) << count->text().toStdString();
    EXPECT_EQ(count->toolTip(), QStringLiteral("共 123456789 页"));

    params.total = 30;
    pagination.setParams(params);
    testsupport::drainEvents();
    EXPECT_EQ(count->text(), QStringLiteral("3")) << "a short count shows whole";
}
