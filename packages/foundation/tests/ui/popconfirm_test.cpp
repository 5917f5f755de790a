/*
 * Checks the confirmation pop-up in two parts: the position arithmetic, and the live widget with
 * the task that showPopconfirm() returns. A live test opens the pop-up on a button, lets queued
 * events run so that the surface exists, acts on it and then reads the task's answer. Cancel, a
 * click outside and Escape all answer false.
 */
#include "foundation/ui/dialog/popconfirm.h"

#include "foundation/ui/dialog/app_dialog.h"

#include "support/event_loop.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace foundation;
using testsupport::runTask;

namespace {

TEST(PopconfirmLayout, SitsAboveTheAnchorOrBelowItAndKeepsOffTheSides)
{
    const QSize window(800, 600);
    struct Case {
        const char* name;
        QRect anchor;
        QSize popup;
        QPoint expected;
    };
    const std::vector<Case> cases{
        {"centred above", QRect(380, 300, 40, 30), QSize(200, 100), QPoint(300, 192)},
        {"no room above: below", QRect(380, 90, 40, 30), QSize(200, 100), QPoint(300, 128)},
        {"exactly room above", QRect(380, 116, 40, 30), QSize(200, 100), QPoint(300, 8)},
        {"left edge", QRect(0, 300, 40, 30), QSize(200, 100), QPoint(8, 192)},
        {"right edge", QRect(760, 300, 40, 30), QSize(200, 100), QPoint(592, 192)},
        {"wider than the window", QRect(380, 300, 40, 30), QSize(790, 100), QPoint(8, 192)},
    };
    for (const Case& c : cases) {
        // The pop-up is centred 8 px above the anchor, then held 8 px inside the window: x = 380 +
        // 20 - 100 = 300, y = 300 - 8 - 100 = 192. An anchor at y = 90 would give -18, so it goes
        // below, at 90 + 30 + 8 = 128. At 790 px wide the left limit of 8 and the right limit of
        // 800 - 8 - 790 = 2 conflict, and the left one wins.
        EXPECT_EQ(PopconfirmLayout{c.anchor}.position(window, c.popup), c.expected) << c.name;
    }
    EXPECT_EQ(PopconfirmLayout::maximumSize(window), QSize(784, 584));
    EXPECT_FALSE(PopconfirmLayout{QRect(1, 2, 3, 4)}.shouldRelayout(PopconfirmLayout{QRect(1, 2, 3, 4)}));
    EXPECT_TRUE(PopconfirmLayout{QRect(1, 2, 3, 4)}.shouldRelayout(PopconfirmLayout{QRect(1, 9, 3, 4)}));
}

// The members are public because the case table's lambdas reach them through a PopconfirmTest
// reference, which protected access from the derived test class would not allow.
class PopconfirmTest : public ::testing::Test {
public:
    PopconfirmTest()
    {
        window.resize(800, 600);
        trigger = new QPushButton(QStringLiteral("删除"), &window);
        trigger->setGeometry(360, 400, 80, 32);
        window.show();
    }

    QWidget* surface() const { return window.findChild<QWidget*>(QStringLiteral("popconfirm")); }
    QPoint inWindow(QWidget* w) const { return w->mapTo(&window, QPoint(0, 0)); }

    QWidget window;
    QPushButton* trigger = nullptr;
};

TEST_F(PopconfirmTest, AnswersTrueOnlyForTheConfirmButton)
{
    struct Case {
        const char* name;
        // Run only after the pop-up has opened, since the buttons it looks up do not exist before
        // that.
        std::function<void(PopconfirmTest&)> act;
        bool expected;
    };
    const std::vector<Case> cases{
        {"confirm", [](PopconfirmTest& t) { QTest::mouseClick(t.window.findChild<QWidget*>("popconfirm-confirm"), Qt::LeftButton); }, true},
        {"cancel", [](PopconfirmTest& t) { QTest::mouseClick(t.window.findChild<QWidget*>("popconfirm-cancel"), Qt::LeftButton); }, false},
        {"outside", [](PopconfirmTest& t) { QTest::mouseClick(AppOverlayHost::of(&t.window)->top(), Qt::LeftButton, {}, QPoint(20, 20)); }, false},
        {"escape", [](PopconfirmTest&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        auto task = showPopconfirm(trigger, QStringLiteral("确定删除收支分类“餐饮”（FOOD）吗？"), QStringLiteral("确认删除"));
        testsupport::drainEvents();
        ASSERT_NE(surface(), nullptr) << c.name;
        EXPECT_EQ(window.findChild<QLabel*>("popconfirm-message")->text(), QStringLiteral("确定删除收支分类“餐饮”（FOOD）吗？"));
        c.act(*this);
        EXPECT_EQ(runTask(std::move(task)), c.expected) << c.name;
        testsupport::drainEvents();
        // findChild() also finds hidden widgets, so null means the surface has left the window and
        // cannot be mistaken for the next round's.
        EXPECT_EQ(surface(), nullptr) << c.name;
    }
}

TEST_F(PopconfirmTest, OpensAboveTheControlWithoutDimmingAndStaysOnResize)
{
    auto task = showPopconfirm(trigger, QStringLiteral("已有历史记录"), QStringLiteral("跳转对应收支记录"),
                               {.cancelLabel = QStringLiteral("修改渠道方订单号（渠道方交易号）"), .danger = false});
    testsupport::drainEvents();
    QWidget* box = surface();
    ASSERT_NE(box, nullptr);
    const QRect placed(inWindow(box), box->size());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1.
    EXPECT_EQ(placed.bottom() + 1, trigger->y() - 8) << "ends 8 px above the control";
    EXPECT_NEAR(placed.center().x(), trigger->geometry().center().x(), 1);
    EXPECT_EQ(window.findChild<QWidget*>("popconfirm-cancel")->property("text").toString(),
              QStringLiteral("修改渠道方订单号（渠道方交易号）"));

    const QImage picture = window.grab().toImage();
    // This corner lies far from the button and the pop-up, so a dimming layer over the page would
    // show here.
    EXPECT_EQ(picture.pixelColor(5, 5), window.palette().color(QPalette::Window)) << "the page is not dimmed";

    trigger->move(100, 100);  // the control moves: the pop-up does not follow
    window.resize(500, 600);   // the window narrows: placed anew from the same anchor
    testsupport::drainEvents();
    EXPECT_EQ(inWindow(box).y(), placed.y());
    // The kept anchor is centred at x = 360 + 40 = 400. A box wider than 184 px centred there
    // would pass the limit of 492, so it is pushed left.
    EXPECT_EQ(inWindow(box).x() + box->width(), 500 - 8) << "kept 8 px off the right side";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(task)), false);
}

} // namespace
