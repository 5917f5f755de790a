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
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QTest>

#include <gtest/gtest.h>

using namespace foundation;

// Both checks read the tree through QAccessible, so they see what assistive technology is given
// and not how the widgets look on screen.
TEST(KitAccessibilityTest, OverlayLayersAreDialogsAndDigitBoxesAreHidden)
{
    auto window = std::make_unique<AppToastHost>();
    auto* page = new QLabel(QStringLiteral("页面"));
    window->setChild(page);
    window->resize(900, 700);
    window->show();

    // The call takes the page, but the layer and the field are looked up from the window, which
    // holds both. The drain runs pending events first, so the lookups see the dialog as it stands
    // once it is shown.
    auto password = showAdminPasswordDialog(page);
    testsupport::drainEvents();
    auto* layer = window->findChild<OverlayLayer*>();
    ASSERT_NE(layer, nullptr);
    // queryAccessibleInterface() gives null for an object it has no interface for, so the pointer
    // is asserted before its role is read.
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(layer);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);

    auto* field = window->findChild<QLineEdit*>(QStringLiteral("admin-password-field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), QStringLiteral("管理员密码，6位数字"));
    // Boxes are numbered from 0 to 5, one for each of the six digits the field's name announces.
    // The invisible state is only what the box reports to assistive technology; a sighted user may
    // still see it. The index is streamed into each message to tell which box failed.
    for (int i = 0; i < 6; ++i) {
        QWidget* box = window->findChild<QWidget*>(QStringLiteral("admin-password-digit-%1").arg(i));
        ASSERT_NE(box, nullptr) << i;
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(box)->state().invisible) << i;
    }
    // Other widgets keep Qt's own description.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(field)->state().invisible);
    // Any widget inside the dialog can stand for it here; the input does. The drain lets the
    // closing run its events while the window still exists.
    closeAppDialog(field);
    testsupport::drainEvents();
}

// A dialog's node carries the dialog's name: the name its content gives
// itself, else its header's title.
TEST(KitAccessibilityTest, ADialogNamesItsOwnNode)
{
    auto window = std::make_unique<AppToastHost>();
    auto* page = new QLabel(QStringLiteral("页面"));
    window->setChild(page);
    window->resize(900, 700);
    window->show();

    // Reads the name of the last overlay layer found under the window, so an earlier dialog has to
    // be closed and drained before the next one is checked. The checks are EXPECT and not ASSERT
    // because an ASSERT returns nothing, which a lambda returning a QString cannot do. With no
    // layer the node is null and the name empty, so the caller's comparison fails without a crash.
    const auto nodeName = [&] {
        QList<OverlayLayer*> layers = window->findChildren<OverlayLayer*>();
        EXPECT_FALSE(layers.isEmpty());
        QAccessibleInterface* node = layers.isEmpty() ? nullptr : QAccessible::queryAccessibleInterface(layers.last());
        EXPECT_TRUE(node != nullptr && node->role() == QAccessible::Dialog);
        return node != nullptr ? node->text(QAccessible::Name) : QString();
    };

    // First case: the content carries an accessible name of its own, set inside the builder before
    // the sheet is handed over.
    auto named = showAppDialog<int>(page, [] {
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("named-sheet"));
        sheet->setAccessibleName(QStringLiteral("新增收支流水"));
        new QLineEdit(sheet);
        return sheet;
    });
    testsupport::drainEvents();
    EXPECT_EQ(nodeName(), QStringLiteral("新增收支流水"));
    closeAppDialog(window->findChild<QWidget*>(QStringLiteral("named-sheet")));
    testsupport::drainEvents();

    // Second case: only the question is passed in. The expected name differs from it, so it can
    // come only from the dialog itself.
    auto confirmed = confirmAction(page, QStringLiteral("确定删除该分类？"));
    testsupport::drainEvents();
    EXPECT_EQ(nodeName(), QStringLiteral("确认操作")) << "the header's title names it";
    // The key goes to whichever widget has the focus, so a widget must hold it by now;
    // focusWidget() is null when none does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    testsupport::drainEvents();
}

TEST(KitAccessibilityTest, APageCountTooWideEndsInAnEllipsis)
{
    // 1234567890 rows at 10 a page make exactly 123456789 pages, nine digits that do not fit the
    // label.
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
    // text() is the shortened form and fullText() the whole one. U+2026 is a single character, so
    // three full stops would not pass.
    EXPECT_TRUE(count->text().endsWith(QChar(0x2026))) << count->text().toStdString();
    EXPECT_EQ(count->toolTip(), QStringLiteral("共 123456789 页"));

    // The same pager is updated rather than made anew: 30 rows at 10 a page give 3, and no
    // ellipsis may linger from the long count.
    params.total = 30;
    pagination.setParams(params);
    testsupport::drainEvents();
    EXPECT_EQ(count->text(), QStringLiteral("3")) << "a short count shows whole";
}

TEST(KitMotionTest, TheDateTimePickerMovesToItsNewPlaceOver100Ms)
{
    auto window = std::make_unique<AppToastHost>();
    auto* page = new QLabel(QStringLiteral("页面"));
    window->setChild(page);
    window->resize(1000, 800);
    window->show();
    auto* content = new QLabel(QStringLiteral("日期"));
    // The duration travels as a dynamic property on the content, set before the dialog is shown;
    // the test expects the animation to last these same 100 ms.
    content->setProperty("appDialogInsetAnimationMs", 100);
    content->setFixedSize(300, 200);
    auto shown = showAppDialogAny(page, [content] { return content; });
    testsupport::drainEvents();
    auto* layer = window->findChild<OverlayLayer*>();
    ASSERT_NE(layer, nullptr);
    const QRect before = layer->card()->geometry();

    window->resize(600, 500);
    // One millisecond lets the resize be handled but is short against the 100 ms run, so the
    // animation can still be found and paused on the way.
    testsupport::drainEvents(std::chrono::milliseconds(1));
    auto* motion = layer->findChild<QPropertyAnimation*>(QStringLiteral("app-dialog-inset-animation"));
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->duration(), 100);
    EXPECT_EQ(motion->easingCurve().type(), QEasingCurve::OutQuad) << "decelerating";
    // Paused, the animation no longer follows the clock, and setCurrentTime() puts it at exactly
    // 0, 50 and 100 ms. The positions read below then do not depend on how fast the machine is.
    motion->pause();
    motion->setCurrentTime(0);
    EXPECT_EQ(layer->card()->geometry(), before);
    motion->setCurrentTime(50);
    const QRect middle = layer->card()->geometry();
    motion->setCurrentTime(100);
    const QRect after = layer->card()->geometry();
    EXPECT_EQ(after.center(), layer->rect().center());
    // The card has to have moved on at least one axis, or the division below would be by zero.
    ASSERT_NE(after.topLeft(), before.topLeft());
    const QPoint moved = after.topLeft() - before.topLeft();
    const QPoint done = middle.topLeft() - before.topLeft();
    // The share of the way covered at half time, taken from x, or from y if the card moved only
    // vertically. OutQuad gives 1 - 0.5 * 0.5 = 0.75, so a move of 200 pixels has done 150. Linear
    // motion would give 0.5 and fail the lower bound; the room around 0.75 absorbs rounding to
    // whole pixels.
    const double progress = moved.x() != 0 ? double(done.x()) / moved.x() : double(done.y()) / moved.y();
    EXPECT_GT(progress, 0.6) << "decelerating: past half at half time";
    EXPECT_LT(progress, 0.95) << "but not there yet";
    closeAppDialog(content);
    testsupport::drainEvents();
}
