/*
 * Checks the menu styles, the popup menu and two tab strips, the widgets through synthetic keys,
 * clicks and wheel turns. The style tests ask a style for its colours and fonts under given
 * interaction states and compare them with computed blends. The menu tests share one pattern: fill
 * the entries, open the menu from an anchor button, then read focus, geometry and the emitted
 * signals. Entries and tabs are addressed by their index, which is also what the menu reports when
 * one is picked. The tab strip tests separate moving the focus, calling back and changing the
 * selection, because the two strips differ in who moves the selection.
 */
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/menu/app_menu.h"
#include "foundation/ui/menu/app_menu_style.h"
#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/menu/menu_tab.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

using S = InteractionState;

// Gives the opaque result of laying translucent white on a base. With 0.5 over grey E8 a channel
// becomes about (255 + 232) / 2 = 243.5.
QColor over(qreal whiteAlpha, const QColor& base) { return blendOver(withAlpha(Qt::white, whiteAlpha), base); }

// One row of the table below. The background is the finished colour after blending, while for the
// text the opacity alone is given, as its colour is the menu's text colour in all rows.
struct EntryCase {
    const char* name;
    bool light;
    bool selected;
    InteractionStates states;
    QColor background;
    qreal textAlpha;
};

class MenuEntryStyleTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(MenuEntryStyleTest, ResolvesBackgroundAndText)
{
    const EntryCase& c = GetParam();
    const AppMenuStyle menu(c.light);
    const ButtonStyle style = menu.itemStyle(c.selected);
    // rgba() includes the alpha, so a transparent background is not mistaken for opaque black.
    EXPECT_EQ(style.background(c.states).rgba(), c.background.rgba());
    // rgb() reports full opacity whatever the alpha is, so the colour and the opacity are checked
    // apart. The tolerance of 0.005 is a little more than one step of an 8-bit alpha (1/255, about
    // 0.0039).
    EXPECT_EQ(style.foreground(c.states).rgb(), menu.menuText().rgb());
    EXPECT_NEAR(style.foreground(c.states).alphaF(), c.textAlpha, 0.005);
    EXPECT_EQ(style.textStyle(c.states).weight(), c.selected ? QFont::Bold : QFont::Normal);
    EXPECT_EQ(style.padding, QMargins(11, 5, 11, 5));
    EXPECT_EQ(style.minimumSize->height(), 32);
}

// Has to stay above selectedLight: namespace-scope values in one source file are initialised from
// top to bottom, and selectedLight blends over this one.
const QColor grey = QColor::fromRgba(0xFFE8E8E8);
// The resting colour of a selected entry, about 232 + 0.3 * 23 = 239 per channel. Hovering such an
// entry blends over this colour and not over the plain grey.
const QColor selectedLight = over(0.3, grey);

// Rows with two states fix the precedence: pressed beats hovered (0.7 and not 0.5), and disabled
// beats hovered (no background at all). The dark rows blend over 181818 instead of the grey. The
// names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Entries, MenuEntryStyleTest,
    ::testing::Values(EntryCase{"Rest", true, false, {}, QColor(0, 0, 0, 0), 0.8},
                      EntryCase{"Hovered", true, false, S::Hovered, over(0.5, grey), 0.8},
                      EntryCase{"Pressed", true, false, S::Pressed | S::Hovered, over(0.7, grey), 0.8},
                      EntryCase{"Disabled", true, false, S::Disabled | S::Hovered, QColor(0, 0, 0, 0), 0.38},
                      EntryCase{"SelectedRest", true, true, {}, selectedLight, 1.0},
                      EntryCase{"SelectedHovered", true, true, S::Hovered, over(0.5, selectedLight), 1.0},
                      EntryCase{"DarkFocused", false, false, S::Focused, over(0.12, QColor::fromRgba(0xFF181818)), 0.8},
                      EntryCase{"DarkPressed", false, false, S::Pressed, over(0.18, QColor::fromRgba(0xFF181818)), 0.8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppMenuStyle, TextStylesMeasuresAndTriggers)
{
    const AppMenuStyle light(true);
    const QFont natural = light.naturalTextStyle();
    EXPECT_EQ(natural.families(), light.labelStyle().families());
    EXPECT_EQ(natural.pixelSize(), 14);
    EXPECT_EQ(natural.weight(), QFont::Normal);
    // A given font keeps its weight, while the second argument replaces its size: 12 pixels at
    // weight 600 becomes 18 pixels, still at 600.
    EXPECT_EQ(light.naturalTextStyle(AppTheme::font(12, 600), 18).pixelSize(), 18);
    EXPECT_EQ(light.naturalTextStyle(AppTheme::font(12, 600)).weight(), 600);

    // An empty label has no glyphs, so its width can be fixed exactly. Real labels depend on the
    // installed font and are therefore just compared with each other.
    const QSize empty = light.measureItem(QString());
    EXPECT_EQ(empty.width(), 42);
    EXPECT_GE(empty.height(), 32);
    EXPECT_GE(light.measureItem(QStringLiteral("全部状态")).width(), light.measureItem(QStringLiteral("全部")).width());

    const QColor surface(Qt::white);
    const ButtonStyle cell = light.tableItemStyle(surface, false);
    EXPECT_EQ(cell.background({}).rgba(), surface.rgba());
    // Table cells are blended on the surface passed in, so they come out opaque over an opaque
    // one. Black at 0.08 over white gives about 255 * 0.92 = 235 per channel.
    EXPECT_EQ(cell.background(S::Hovered).rgba(), blendOver(withAlpha(Qt::black, 0.08), surface).rgba());
    EXPECT_EQ(cell.background(S::Disabled).rgba(), surface.rgba());
    EXPECT_EQ(cell.foreground(S::Disabled).rgba(), 0xFF222222u);
    EXPECT_EQ(AppMenuStyle(false).tableItemStyle(surface, true).background({}).rgba(),
              blendOver(withAlpha(Qt::black, 0.35), surface).rgba());

    const ButtonStyle trigger = light.triggerStyle();
    EXPECT_EQ(trigger.background(S::Disabled).rgba(), 0xFFFFFFFFu);
    // Hovering adds nothing to a trigger; pressing lays white at 0.7 over it.
    EXPECT_EQ(trigger.overlay(S::Hovered).alpha(), 0);
    EXPECT_EQ(trigger.overlay(S::Pressed).rgba(), withAlpha(Qt::white, 0.7).rgba());
    EXPECT_EQ(AppMenuStyle(false).triggerBackground().rgba(), 0x80000000u);

    EXPECT_EQ(light.chevronColor(true).rgba(), 0xFF444444u);
    EXPECT_NEAR(light.chevronColor(false).alphaF(), 0.3, 0.005);
    EXPECT_EQ(light.shape().radius, 10);
    EXPECT_EQ(light.shape().border.color.rgba(), withAlpha(Qt::black, 0.12).rgba());
    EXPECT_EQ(AppMenuStyle(false).menuStyle().background.rgba(), 0xFF181818u);
}

// A shown window with an anchor button and a menu of three entries. The tests rely on their order:
// 0 can be picked, 1 is disabled, 2 is selected and can be picked.
class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        anchor = new AppButton(QStringLiteral("打开"), &window);
        anchor->setOnPressed([] {});
        anchor->move(20, 20);
        window.show();
        // Keyboard focus lives in the active window, so the hasFocus() checks and key presses in
        // the tests depend on this.
        QApplication::setActiveWindow(&window);
        menu = new AppMenu(anchor);
        menu->setEntries({{QStringLiteral("全部"), {}, true, false, {}, {}},
                          {QStringLiteral("停用"), {}, false, false, {}, {}},
                          {QStringLiteral("启用"), {}, true, true, {}, QStringLiteral("menu-enabled")}});
    }

    // Owns the anchor as its Qt parent, so the raw pointer below needs no delete.
    QWidget window;
    AppButton* anchor = nullptr;
    AppMenu* menu = nullptr;
};

TEST_F(MenuFixture, OpensBelowTheAnchorFocusedOnTheSelectedEntry)
{
    menu->popup(4);
    ASSERT_TRUE(menu->isOpen());
    // Both positions are taken in global coordinates, which lets the menu surface and the anchor
    // be compared without a common parent. The 4 passed to popup() is the gap: the surface starts
    // 4 pixels under the anchor's lower edge.
    const QPoint surfaceTop = menu->findChild<AppMenuSurface*>()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(surfaceTop.y(), anchor->mapToGlobal(QPoint(0, anchor->height())).y() + 4);
    EXPECT_EQ(surfaceTop.x(), anchor->mapToGlobal(QPoint(0, 0)).x());
    EXPECT_EQ(menu->item(2)->objectName(), "menu-enabled");
    EXPECT_TRUE(menu->item(2)->hasFocus());
    // An entry without an object name of its own gets one built from its index, whereas entry 2
    // keeps the name it was given.
    EXPECT_EQ(menu->item(1)->objectName(), "app-menu-item-1");
    EXPECT_FALSE(menu->item(1)->isEnabled());
}

TEST_F(MenuFixture, ArrowsSkipDisabledEntriesAndEnterPicks)
{
    // The spy must exist before the pick, since it records just what is emitted after its
    // construction.
    QSignalSpy picked(menu, &AppMenu::triggered);
    menu->popup();
    QTest::keyClick(menu->item(2), Qt::Key_Down); // wraps to the first, skipping nothing
    ASSERT_TRUE(menu->item(0)->hasFocus());
    QTest::keyClick(menu->item(0), Qt::Key_Down); // skips the disabled one
    ASSERT_TRUE(menu->item(2)->hasFocus());
    QTest::keyClick(menu->item(2), Qt::Key_Up);
    ASSERT_TRUE(menu->item(0)->hasFocus());
    QTest::keyClick(menu->item(0), Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1);
    // The first argument of the first emission is the index of the picked entry in the list given
    // to setEntries().
    EXPECT_EQ(picked[0][0].toInt(), 0);
    EXPECT_FALSE(menu->isOpen());
}

TEST_F(MenuFixture, EscapeClosesWithoutPickingAndClicksPick)
{
    QSignalSpy picked(menu, &AppMenu::triggered);
    QSignalSpy closed(menu, &AppMenu::closed);
    menu->popup();
    QTest::keyClick(menu->item(2), Qt::Key_Escape);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(picked.isEmpty());

    // The same menu opens again after closing. It is not reopened before the second click below,
    // so the click on the disabled entry must leave it open.
    menu->popup();
    QTest::mouseClick(menu->item(1), Qt::LeftButton); // disabled
    EXPECT_TRUE(picked.isEmpty());
    QTest::mouseClick(menu->item(2), Qt::LeftButton);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0][0].toInt(), 2);
}

TEST_F(MenuFixture, ResyncKeepsTheEntryWidgets)
{
    // Held across the re-sync to compare identities: going from three entries to one must update
    // this button in place, not build a new one.
    AppButton* first = menu->item(0);
    menu->setEntries({{QStringLiteral("全部状态"), {}, true, true, {}, {}}});
    EXPECT_EQ(menu->count(), 1);
    EXPECT_EQ(menu->item(0), first);
    EXPECT_EQ(first->text(), "全部状态");
    EXPECT_EQ(first->effectiveStyle().textStyle({}).weight(), QFont::Bold);
}

// A menu longer than the screen: it stays inside the screen's free area on
// whichever side of its anchor has more room, scrolls with the wheel, and
// opens with its current choice in view.
TEST(AppMenuOnTheScreen, ALongMenuFitsScrollsWithTheWheelAndOpensAtTheChoice)
{
    QWidget probe;
    const QRect area = probe.screen()->availableGeometry();
    QList<AppMenuEntry> entries;
    // With the 32 pixel minimum height of an entry, 80 of them need at least 2560 pixels, which
    // forces scrolling on ordinary screens.
    for (int i = 0; i < 80; ++i) {
        entries.append({QStringLiteral("分类 %1").arg(i), {}, true, i == 60, {}, {}});
    }
    struct Place {
        const char* name;
        int anchorY;  // from the top of the free area
        int chosen;
    };
    // The first anchor starts 40 pixels from the top, so the room is below it. The second starts
    // 80 from the bottom and is 40 high, which leaves 40 below, so the menu has to open above.
    // Choice 60 needs scrolling to be seen at opening.
    for (const Place& place : {Place{"near the top", 40, 60}, Place{"near the bottom", area.height() - 80, 3}}) {
        SCOPED_TRACE(place.name);
        QWidget window;
        window.setGeometry(area);
        auto* anchor = new AppButton(QStringLiteral("上级分类"), &window);
        anchor->setOnPressed([] {});
        anchor->setGeometry(20, place.anchorY, 300, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Declared after the window, so it is destroyed before the window and the anchor it points
        // to.
        AppMenu menu(anchor);
        QList<AppMenuEntry> shown = entries;
        for (int i = 0; i < shown.size(); ++i) {
            shown[i].selected = i == place.chosen;
        }
        menu.setEntries(shown);
        menu.setMinimumMenuWidth(anchor->width());
        menu.popup(4);
        ASSERT_TRUE(menu.isOpen());
        EXPECT_TRUE(area.contains(menu.geometry())) << menu.geometry().y() << "+" << menu.geometry().height();
        const bool below = menu.findChild<AppMenuSurface*>()->mapToGlobal(QPoint(0, 0)).y() >=
                           anchor->mapToGlobal(QPoint(0, anchor->height())).y();
        EXPECT_EQ(below, place.anchorY < area.height() / 2);

        auto* scroll = menu.findChild<QScrollArea*>(QStringLiteral("app-menu-scroll"));
        ASSERT_NE(scroll, nullptr);
        // The visible part of the list in global coordinates. An entry counts as in view when its
        // whole rectangle lies inside.
        const QRect view(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
        const auto inView = [&](int i) {
            return view.contains(QRect(menu.item(i)->mapToGlobal(QPoint(0, 0)), menu.item(i)->size()));
        };
        EXPECT_TRUE(menu.item(place.chosen)->hasFocus());
        EXPECT_TRUE(inView(place.chosen));
        // The last entry being hidden shows that the list really scrolls, and leaves the wheel
        // some way to go.
        EXPECT_FALSE(inView(79));

        // The wheel moves the list (a turn over an entry reaches the viewport).
        const int before = scroll->verticalScrollBar()->value();
        const QPointF at(scroll->viewport()->width() / 2.0, scroll->viewport()->height() / 2.0);
        // An angle delta of 120 is one notch of a common wheel. A negative y turns towards the
        // user, which raises the scroll bar's value.
        QWheelEvent down(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &down);
        EXPECT_GT(scroll->verticalScrollBar()->value(), before);

        // The keys bring the last entry into view.
        QTest::keyClick(menu.item(place.chosen), Qt::Key_Up);
        // Going up wraps from the first entry to the last: from 3 it takes 4 presses, from 60 it
        // takes 61. The limit of 80 ends the loop if the focus gets stuck. Keys go to the current
        // focus widget because each press moves the focus.
        for (int i = 0; i < 80 && !menu.item(79)->hasFocus(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        }
        ASSERT_TRUE(menu.item(79)->hasFocus());
        EXPECT_TRUE(inView(79));
        menu.close();
    }
}

TEST(MenuTab, TapsCallBackAndMoveTheSelection)
{
    QWidget window;
    auto* tabs = new MenuTab(&window);
    tabs->setTabs({QStringLiteral("收支"), QStringLiteral("分类"), QStringLiteral("账户")});
    EXPECT_EQ(tabs->width(), 424);
    EXPECT_EQ(tabs->height(), 44);
    QList<int> taps;
    tabs->setOnTap([&](int i) { taps.append(i); });
    window.show();
    QApplication::setActiveWindow(&window);

    QTest::mouseClick(tabs->tab(2), Qt::LeftButton);
    EXPECT_EQ(tabs->currentIndex(), 2);
    tabs->tab(0)->setFocus();
    // The arrow moves the focus without calling back. Return then taps the focused tab, so the
    // taps end up as 2 and 1 with nothing in between.
    QTest::keyClick(tabs->tab(0), Qt::Key_Right);
    ASSERT_TRUE(tabs->tab(1)->hasFocus());
    QTest::keyClick(tabs->tab(1), Qt::Key_Return);
    EXPECT_EQ(taps, QList<int>({2, 1}));
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(tabs->findChild<QAbstractButton*>("menu-tab-1"), tabs->tab(1));
}

TEST(AppSegmentedTabs, CallsBackWithTheValueAndKeepsItsSelectionUntilTold)
{
    QWidget window;
    auto* kind = new AppSegmentedTabs<int>(&window);
    kind->setObjectName(QStringLiteral("finance-target-kind"));
    kind->setItems({{0, QStringLiteral("收入")}, {1, QStringLiteral("支出")}});
    kind->setSelected(0);
    SegmentedTabsLook look;
    look.width = 96;
    look.height = 34;
    look.foregroundColor = QColor::fromRgba(0xFF333333);
    look.backgroundColor = QColor::fromRgba(0xFFF5F5F5);
    look.selectedBackgroundColor = QColor::fromRgba(0xFF54FF9A);
    look.fontSize = 14;
    kind->setLook(look);
    window.show();
    EXPECT_EQ(kind->size(), QSize(96, 34));
    // Together with the standard size checked at the end, this fits (height - 40) / 4: 34 gives
    // -1.5 and 46 gives 1.5.
    EXPECT_DOUBLE_EQ(kind->verticalDensity(), -1.5);

    QTest::mouseClick(kind->segment(1), Qt::LeftButton); // read-only: nothing happens
    EXPECT_EQ(kind->selectedIndex(), 0);

    QList<int> changes;
    // Once a callback is set the segments react. It receives the value of the item, not its
    // position, although the two are equal here.
    kind->setOnChanged([&](const int& v) { changes.append(v); });
    QTest::mouseClick(kind->segment(0), Qt::LeftButton); // already selected
    QTest::mouseClick(kind->segment(1), Qt::LeftButton);
    EXPECT_EQ(changes, QList<int>({1}));
    EXPECT_EQ(kind->selectedIndex(), 0); // the screen decides
    // The selection moves through setSelected(); a click just reports the wish.
    kind->setSelected(1);
    EXPECT_EQ(kind->selectedIndex(), 1);

    AppSegmentedTabs<QString> standard;
    EXPECT_EQ(standard.size(), QSize(200, 46));
    EXPECT_DOUBLE_EQ(standard.verticalDensity(), 1.5);
}

} // namespace
