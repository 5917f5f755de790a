/*
 * Covers where the page size menu is placed, which sizes it lists and how it reacts to mouse and
 * keyboard. Placement and the size list are plain calculations tested without a widget; the
 * fixture then opens a real menu and collects the reported sizes in picked. It switches menu
 * animation off so that isOpen() can be checked right after a click, and the last test switches it
 * on to look at the closing phase.
 */
#include "foundation/ui/menu/page_size_menu.h"

#include "foundation/ui/button/app_button.h"

#include "support/event_loop.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

TEST(PageSizeMenuPlacement, OpensBelowUnlessThereIsMoreRoomAbove)
{
    const QSize overlay(800, 600);
    struct Case {
        const char* name;
        QRect anchor;
        int menuWidth;
        QRect box;
        bool above;
    };
    // Five items of 32 px: 168 px wanted.
    const std::vector<Case> cases{
        {"room below", QRect(100, 100, 128, 40), 128, QRect(100, 144, 128, 168), false},
        {"little below, more above: up and clipped", QRect(100, 450, 128, 40), 128, QRect(100, 278, 128, 168), true},
        {"clipped to the space above", QRect(100, 520, 128, 40), 128, QRect(100, 516 - 168, 128, 168), true},
        {"too little either side, less above", QRect(100, 40, 128, 500), 128, QRect(100, 544, 128, 48), false},
        {"right edge keeps 8 px", QRect(760, 100, 128, 40), 128, QRect(664, 144, 128, 168), false},
        {"left edge keeps 8 px", QRect(0, 100, 128, 40), 128, QRect(8, 144, 128, 168), false},
        {"wider than the window", QRect(10, 100, 128, 40), 900, QRect(8, 144, 784, 168), false},
    };
    for (const Case& c : cases) {
        // Five 32 px items plus 8 px make the 168 px. The box keeps 4 px from the anchor and 8 px
        // from the window edge: an anchor from y = 40 to 540 leaves 600 - 8 - 540 - 4 = 48 px
        // below but only 40 - 4 - 8 = 28 px above, so the menu stays below, cut to 48 px.
        const auto placed = PageSizeMenuPlacement::compute(c.anchor, overlay, QMargins(), 5, 32, c.menuWidth);
        EXPECT_EQ(placed.box, c.box) << c.name;
        EXPECT_EQ(placed.above, c.above) << c.name;
        EXPECT_EQ(placed.itemWidth, c.box.width() - 8) << c.name;
    }
    // Below there are 480 - 8 - 440 - 4 = 28 px, above 400 - 4 - 8 = 388 px, so the menu flips up
    // and keeps its full height.
    const auto tight = PageSizeMenuPlacement::compute(QRect(100, 400, 128, 40), QSize(800, 480), QMargins(), 5, 32, 128);
    EXPECT_TRUE(tight.above);
    EXPECT_EQ(tight.box.height(), 168) << "room above for all";
    const auto squeezed = PageSizeMenuPlacement::compute(QRect(100, 40, 128, 40), QSize(800, 200), QMargins(), 5, 32, 128);
    EXPECT_FALSE(squeezed.above) << "less room above than below";
    EXPECT_EQ(squeezed.box.height(), 200 - 8 - 80 - 4);
}

TEST(PageSizeMenu, SizesIncludeTheCurrentOneInOrder)
{
    // A size outside the standard list is inserted at its sorted place, and a listed one such as
    // 20 is not doubled.
    EXPECT_EQ(PageSizeMenu::sizesFor(20), (QList<int>{10, 20, 30, 50, 100}));
    EXPECT_EQ(PageSizeMenu::sizesFor(25), (QList<int>{10, 20, 25, 30, 50, 100}));
    EXPECT_EQ(PageSizeMenu::sizesFor(500), (QList<int>{10, 20, 30, 50, 100, 500}));
}

class PageSizeMenuTest : public ::testing::Test {
public:
    PageSizeMenuTest()
    {
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);  // open and close at once
        window.resize(600, 400);
        menu = new PageSizeMenu({.pageSize = 25, .busy = false, .onChanged = [this](int n) { picked.append(n); }},
                                &window);
        menu->move(20, 20);
        window.show();
    }

    QWidget* popupPart(const QString& name) const
    {
        // The menu may live in a window of its own, so the visible top-level widgets are all
        // searched, not just the fixture's window.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible()) {
                if (auto* found = top->findChild<QWidget*>(name)) {
                    return found;
                }
            }
        }
        return nullptr;
    }

    QWidget window;
    PageSizeMenu* menu = nullptr;
    QList<int> picked;
};

TEST_F(PageSizeMenuTest, PickingAnotherSizeReportsItAndTheSameOneOnlyCloses)
{
    EXPECT_EQ(menu->trigger()->text(), QStringLiteral("25 条/页"));
    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    ASSERT_TRUE(menu->isOpen());
    ASSERT_NE(popupPart(QStringLiteral("table-page-size-menu")), nullptr);
    auto* selected = qobject_cast<AppButton*>(popupPart(QStringLiteral("table-page-size-option-25")));
    ASSERT_NE(selected, nullptr) << "a screen's own size is listed";
    EXPECT_EQ(QApplication::focusWidget(), selected) << "the selected size takes the focus";
    EXPECT_EQ(selected->effectiveStyle().textStyle({}).weight(), QFont::Bold);

    QTest::mouseClick(selected, Qt::LeftButton);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_TRUE(picked.isEmpty()) << "the current size only closes the menu";

    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    // Down lands on 30, the entry after 25 in the extended list, which also shows that reopening
    // put the focus back on 25.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("table-page-size-option-30"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(picked, QList<int>{30});
}

TEST_F(PageSizeMenuTest, EscapeClosesAndBusyKeepsItShut)
{
    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    ASSERT_TRUE(menu->isOpen());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(menu->isOpen());

    menu->setParams({.pageSize = 20, .busy = true, .onChanged = [this](int n) { picked.append(n); }});
    EXPECT_FALSE(menu->trigger()->isEnabled());
    // Both ways in are tried: the disabled trigger ignores the click, while open() bypasses the
    // trigger and has to refuse by itself.
    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    menu->open();
    EXPECT_FALSE(menu->isOpen()) << "busy: the menu cannot open";
    EXPECT_EQ(menu->trigger()->text(), QStringLiteral("20 条/页"));
    EXPECT_TRUE(picked.isEmpty());
}

TEST_F(PageSizeMenuTest, WithAnimationsTheMenuCountsAsOpenUntilItHasClosed)
{
    // UI_General is Qt's master switch, without which UI_AnimateMenu has no effect. Both are
    // application-wide; the fixture's constructor turns the menu effect off again for the next
    // test.
    QApplication::setEffectEnabled(Qt::UI_General, true);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
    menu->open();
    ASSERT_TRUE(menu->isOpen());
    EXPECT_TRUE(testsupport::waitUntil([&] { return popupPart("table-page-size-menu")->window()->height() > 100; }));
    menu->close();
    EXPECT_TRUE(menu->isOpen()) << "closing";
    auto* item = qobject_cast<AppButton*>(popupPart(QStringLiteral("table-page-size-option-50")));
    ASSERT_NE(item, nullptr);
    // click() acts on the button directly, so the size of the menu in mid-animation plays no part
    // in whether the pick is refused.
    item->click();
    EXPECT_TRUE(picked.isEmpty()) << "a closing menu takes no picks";
    EXPECT_TRUE(testsupport::waitUntil([&] { return !menu->isOpen(); }));
}

} // namespace
