/*
 * Checks a drop-down selector over integer values: when it may open, where its menu lies, how
 * entries are ordered, focused and picked, and how it reacts to new parameters. Tests fill in a
 * parameter set with items, a selected value, a callback and a look, hand it to the selector, then
 * open the menu and inspect its entries by object name. Values and entry indexes differ in most of
 * the data, since numbered items start at 1 while entries are found by index from 0. A pick is
 * reported through the callback, and the shown label changes when the owner passes new parameters.
 * The last test writes pictures of the looks to disk.
 */
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/picker/menu_selector.h"
#include "foundation/ui/theme/workspace_appearance.h"
#include "support/event_loop.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

using Selector = MenuSelector<int>;

// Values run from first to first + count - 1, and each label carries its value: numbered(4) gives
// the values 1 to 4 at the indexes 0 to 3.
QList<Selector::Item> numbered(int count, int first = 1)
{
    QList<Selector::Item> items;
    for (int i = 0; i < count; ++i) {
        items.append({first + i, QStringLiteral("%1月").arg(first + i)});
    }
    return items;
}

// Leaves pinSelected and maxVisibleItems at their defaults; tests that need pinning or a row limit
// set them on their own copy.
MenuSelectorLook listLook()
{
    MenuSelectorLook look;
    look.minWidth = 200;
    look.menuKey = QStringLiteral("workspace-module-menu");
    return look;
}

MenuSelectorLook panelLook(int minWidth, int maxVisible, bool fitted = false)
{
    MenuSelectorLook look;
    // A fitted panel ignores the minWidth argument and has no minimum width.
    look.minWidth = fitted ? 0 : minWidth;
    look.maxVisibleItems = maxVisible;
    look.pinSelected = true;
    look.fitted = fitted;
    look.panel = PageMenuPanel();
    look.menuKey = QStringLiteral("dashboard-filter-menu");
    return look;
}

class SelectorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        layout->addWidget(before);
        selector = new Selector(&window);
        selector->setObjectName(QStringLiteral("workspace-module"));
        layout->addWidget(selector);
        layout->addStretch();
        window.resize(480, 600);
        params.label = QStringLiteral("3月");
        params.items = numbered(4);
        // A value, not an index: 3 sits at index 2 of the four items.
        params.selected = 3;
        // Records the pick without passing new parameters back, so the selector keeps its label
        // and selection after a pick.
        params.onSelected = [this](const int& v) { picks.append(v); };
        params.look = listLook();
        selector->setParams(params);
        window.show();
        QApplication::setActiveWindow(&window);
        // Keyboard focus goes to the active window, so the hasFocus() checks would fail without
        // this wait. A failed assertion in SetUp() also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // item is the index in params.items, whatever the order on screen: entry(2) is the value 3
    // even when pinning shows it first.
    QWidget* entry(int item) const
    {
        return selector->menuContent()->findChild<QWidget*>(QStringLiteral("menu-selector-item-%1").arg(item));
    }

    QWidget window;
    QLineEdit* before = nullptr;
    Selector* selector = nullptr;
    Selector::Params params;
    QList<int> picks;
};

TEST_F(SelectorFixture, OneItemOrNoCallbackCannotOpen)
{
    for (const bool noCallback : {false, true}) {
        // Each pass starts from a fresh copy, so one reason for not opening is tested at a time:
        // first a single item, then a missing callback.
        Selector::Params p = params;
        if (noCallback) {
            p.onSelected = nullptr;
        } else {
            p.items = numbered(1);
        }
        selector->setParams(p);
        EXPECT_FALSE(selector->canOpen());
        EXPECT_FALSE(selector->trigger()->isEnabled());
        EXPECT_NEAR(selector->findChild<PageMenuChevron*>()->color().alphaF(), 0.3, 0.01);
        QTest::mouseClick(selector->trigger(), Qt::LeftButton);
        // The disabled trigger already swallows the click, so the direct call shows that
        // openMenu() refuses by itself too.
        selector->openMenu();
        EXPECT_FALSE(selector->isMenuOpen());
    }
    selector->setParams(params);
    EXPECT_EQ(selector->findChild<PageMenuChevron*>()->color().rgba(), 0xFF444444u);
}

TEST_F(SelectorFixture, ListLookOpensBelowAndClicksPick)
{
    // The width is the minWidth of listLook(), as the short label needs less.
    EXPECT_EQ(selector->size(), QSize(200, 46));
    EXPECT_EQ(selector->findChild<QLabel*>(QStringLiteral("menu-selector-label"))->text(), "3月");

    QTest::mouseClick(selector->trigger(), Qt::LeftButton);
    ASSERT_TRUE(selector->isMenuOpen());
    EXPECT_EQ(selector->menuContent()->objectName(), "workspace-module-menu");
    const MenuSelectorGeometry g = selector->geometry();
    EXPECT_EQ(g.width, 200);
    EXPECT_EQ(g.maxHeight, 360);
    EXPECT_EQ(g.offset, QPoint(0, 4));
    // Steps back from the first entry by the padding to reach the outer corner of the menu. That
    // corner should lie 46 + 4 = 50 px below the top of the trigger: its height plus the vertical
    // offset.
    const QPoint menuTop = entry(0)->mapToGlobal(QPoint(0, 0)) - QPoint(g.padding.left(), g.padding.top());
    EXPECT_EQ(menuTop, selector->trigger()->mapToGlobal(QPoint(0, 46 + 4)));
    EXPECT_TRUE(entry(0)->hasFocus()); // not pinned: the first entry

    QTest::mouseClick(selector->trigger(), Qt::LeftButton); // a second press closes
    EXPECT_FALSE(selector->isMenuOpen());

    // Picking the entry that is already selected calls back all the same.
    selector->openMenu();
    // Index 2 holds the value 3, which is the selected one.
    QTest::mouseClick(entry(2), Qt::LeftButton);
    EXPECT_FALSE(selector->isMenuOpen());
    EXPECT_EQ(picks, QList<int>({3}));
    EXPECT_TRUE(selector->trigger()->hasFocus());
    EXPECT_EQ(selector->label(), "3月"); // the selector never changes itself
}

// A menu whose rows need more than the screen is cut to the screen and
// scrolls, and opens with its selected entry in view.
TEST_F(SelectorFixture, AMenuTallerThanTheScreenFitsItAndShowsTheChoice)
{
    const QRect area = window.screen()->availableGeometry();
    params.items = numbered(60);
    // Value 50 is at index 49, which is why entry(49) is checked below. 60 rows of 32 px need 1920
    // px, so the test relies on a screen with less height than that.
    params.selected = 50;
    params.look.maxVisibleItems = 60; // taller than the screen: 60 rows of 32 px
    selector->setParams(params);
    selector->openMenu();
    ASSERT_TRUE(selector->isMenuOpen());
    EXPECT_TRUE(area.contains(selector->menu()->geometry())) << selector->menu()->geometry().height();
    auto* scroll = selector->menu()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Entries that are scrolled out still have a geometry, so visibility is judged by comparing
    // global rectangles. The viewport must contain the whole entry, not just overlap it.
    const QRect view(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
    EXPECT_TRUE(view.contains(QRect(entry(49)->mapToGlobal(QPoint(0, 0)), entry(49)->size())));
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    selector->closeMenu();
}

TEST_F(SelectorFixture, LongLabelsWrapWithoutARowLimitAndAreCutWithOne)
{
    const QString longName = QStringLiteral("增长营销：达人佣金提现申请与打款明细");
    // Keeps the value 2 and swaps the label alone, leaving entry(0) as a one-line row to compare
    // heights with.
    params.items[1] = {2, longName};
    selector->setParams(params);
    selector->openMenu();
    ASSERT_TRUE(selector->isMenuOpen());
    auto* wrapped = entry(1)->findChild<QLabel*>(QStringLiteral("menu-selector-item-label"));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->text(), longName);
    EXPECT_GT(entry(1)->height(), entry(0)->height());
    // A long label makes its row taller, not wider: the entry stays at 192 px in the 200 px menu.
    EXPECT_EQ(entry(1)->width(), 200 - 8);
    selector->closeMenu();

    // The limit equals the number of items, so it hides none of them. Having a limit is enough to
    // switch the rows to one height and to drop the wrapping label widget.
    params.look.maxVisibleItems = 4;
    selector->setParams(params);
    selector->openMenu();
    EXPECT_EQ(entry(1)->findChild<QLabel*>(QStringLiteral("menu-selector-item-label")), nullptr);
    EXPECT_EQ(entry(1)->height(), entry(0)->height());
}

TEST_F(SelectorFixture, KeyboardOpensWalksPicksAndEscapeCloses)
{
    // Gives Tab a known starting point; the selector follows this field in the layout.
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(selector->trigger()->hasFocus());
    QTest::keyClick(selector->trigger(), Qt::Key_Return);
    ASSERT_TRUE(selector->isMenuOpen());
    // Sent to whichever widget holds the focus, so the test does not assume which entry got it on
    // opening.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(selector->isMenuOpen());
    EXPECT_TRUE(selector->trigger()->hasFocus());
    EXPECT_TRUE(picks.isEmpty());

    // Down on the closed trigger opens the menu as well. From here the focus goes from index 0 up
    // to 3, Home back to 0, and down to 1.
    QTest::keyClick(selector->trigger(), Qt::Key_Down);
    ASSERT_TRUE(entry(0)->hasFocus());
    QTest::keyClick(entry(0), Qt::Key_Up); // wraps to the last
    EXPECT_TRUE(entry(3)->hasFocus());
    QTest::keyClick(entry(3), Qt::Key_Home);
    QTest::keyClick(entry(0), Qt::Key_Down);
    ASSERT_TRUE(entry(1)->hasFocus());
    QTest::keyClick(entry(1), Qt::Key_Tab); // the focus stays in the open menu
    EXPECT_TRUE(entry(1)->hasFocus());
    // Index 1 holds the value 2, which is what the callback receives.
    QTest::keyClick(entry(1), Qt::Key_Space);
    EXPECT_EQ(picks, QList<int>({2}));
    EXPECT_FALSE(selector->isMenuOpen());

    // Hovering an entry gives it the focus.
    selector->openMenu();
    // The event is sent straight to the entry, so the result does not depend on where the real
    // mouse pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(entry(3), &enter);
    EXPECT_TRUE(entry(3)->hasFocus());
}

TEST_F(SelectorFixture, PinnedSelectionComesFirstAndResyncsCloseOnlyOnChange)
{
    params.look.pinSelected = true;
    selector->setParams(params);
    // These are indexes into the items: the selected value 3 at index 2 moves to the front, and
    // the others keep their order.
    EXPECT_EQ(selector->entryOrder(), QList<int>({2, 0, 1, 3}));
    selector->openMenu();
    ASSERT_TRUE(selector->isMenuOpen());
    EXPECT_TRUE(entry(2)->hasFocus());

    selector->setParams(params); // equal items and value: stays open
    // Closing is deferred, so a wrongly scheduled close would show up only after the pending
    // events have run.
    testsupport::drainEvents();
    EXPECT_TRUE(selector->isMenuOpen());

    params.label = QStringLiteral("2月");
    params.selected = 2;
    selector->setParams(params);
    EXPECT_TRUE(selector->isMenuOpen()); // closed after the frame, not at once
    testsupport::drainEvents();
    EXPECT_FALSE(selector->isMenuOpen());
}

struct PanelCase {
    // Becomes part of the test name, so it may hold only letters, digits and underscores.
    const char* name;
    // Counts the extra "all" entry, so the test generates one numbered item fewer.
    int items;
    // A value to look for among the items; 99 matches none and so gives a panel without a header.
    int selected;
    int maxVisible;
    int rows;
    bool header;
    bool scrolls;
};

class PanelRowsTest : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelRowsTest, RowsHeaderAndScrolling)
{
    const PanelCase& c = GetParam();
    QWidget window;
    auto* selector = new Selector(&window);
    Selector::Params params;
    params.label = QStringLiteral("选择");
    // The months and days selectors list an extra "all" entry (none) first.
    params.items = numbered(c.items - 1);
    // Brings the total back to c.items: for 13, the values 1 to 12 plus 0 in front. Value and
    // index are then the same.
    params.items.prepend({0, QStringLiteral("全部")});
    params.selected = c.selected;
    params.onSelected = [](const int&) {};
    params.look = panelLook(100, c.maxVisible);
    selector->setParams(params);
    window.resize(300, 900);
    window.show();
    QApplication::setActiveWindow(&window);

    const MenuSelectorGeometry g = selector->geometry();
    EXPECT_EQ(g.rows, c.rows);
    // headerItem() is negative when no item matches the selected value.
    EXPECT_EQ(selector->headerItem() >= 0, c.header);
    // n rows have n - 1 gaps of 15 px between them: 14 rows have 13 gaps, 195 px in all, on top of
    // the row heights and the padding.
    EXPECT_EQ(g.maxHeight, c.rows * g.rowHeight + (c.rows - 1) * 15 + g.padding.top() + g.padding.bottom());
    // Centres the first row in the 46 px height of the trigger, so the panel can lie exactly over
    // it. A row of 22 px would get (46 - 22) / 2 = 12 px, and a row taller than the trigger gets 0
    // rather than a negative padding.
    EXPECT_EQ(g.padding.top(), std::max(0, (46 - g.rowHeight) / 2));
    EXPECT_EQ(g.offset, QPoint(0, 0));

    selector->openMenu();
    ASSERT_TRUE(selector->isMenuOpen());
    auto* scroll = selector->menu()->findChild<QScrollArea*>();
    // The scroll bar has a range above 0 only when the rows are taller than the viewport.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, c.scrolls);
    // The panel lies over the trigger.
    EXPECT_EQ(scroll->mapToGlobal(QPoint(0, 0)) - QPoint(g.padding.left(), g.padding.top()),
              selector->trigger()->mapToGlobal(QPoint(0, 0)));
    QWidget* header = selector->menuContent()->findChild<QWidget*>(QStringLiteral("menu-selector-header"));
    EXPECT_EQ(header != nullptr, c.header);
    if (header) {
        QTest::mouseClick(header, Qt::LeftButton); // closes without a pick
        EXPECT_FALSE(selector->isMenuOpen());
    }
}

// The expected rows are the items plus one for the header, capped at maxVisible. 13 + 1 = 14 just
// fits the cap of 14; 32 + 1 = 33 is cut to 10 and scrolls; 5 items without a header stay at 5.
INSTANTIATE_TEST_SUITE_P(Panels, PanelRowsTest,
                         ::testing::Values(PanelCase{"MonthsFitWithHeader", 13, 5, 14, 14, true, false},
                                           PanelCase{"DaysScroll", 32, 5, 10, 10, true, true},
                                           PanelCase{"NoMatchNoHeader", 5, 99, 10, 5, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MenuSelector, FittedChevronTurnsWhileOpenAndTableLookIsFlat)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* fitted = new Selector(&window);
    Selector::Params params;
    params.label = QStringLiteral("2026年");
    params.items = {{2025, QStringLiteral("2025年")}, {2026, QStringLiteral("2026年")}};
    params.selected = 2026;
    params.onSelected = [](const int&) {};
    params.look = panelLook(0, 10, true);
    fitted->setParams(params);
    layout->addWidget(fitted);
    auto* table = new Selector(&window);
    Selector::Params status = params;
    status.label = QStringLiteral("启用");
    // Replaces the whole look, so the panel, the pinning and the row limit copied from the fitted
    // selector do not carry over.
    status.look = MenuSelectorLook();
    status.look.minWidth = 108;
    status.look.raised = false;
    status.look.tableStyle = true;
    table->setParams(status);
    layout->addWidget(table);
    window.show();
    QApplication::setActiveWindow(&window);

    auto* chevron = fitted->findChild<FittedChevron*>();
    ASSERT_TRUE(chevron->isVisible());
    EXPECT_FALSE(chevron->isTurned());
    fitted->openMenu();
    EXPECT_TRUE(chevron->isTurned());
    // The panel starts one pixel above and to the left of the trigger, unlike the panel that is
    // not fitted, which starts exactly on it.
    EXPECT_EQ(fitted->geometry().offset, QPoint(-1, -1));
    EXPECT_EQ(fitted->geometry().padding, QMargins(11, 11, 11, 11));
    fitted->closeMenu();
    EXPECT_FALSE(chevron->isTurned());

    EXPECT_EQ(table->size(), QSize(108, 46));
    // Alpha 0 means the trigger paints no background of its own in the default state.
    EXPECT_EQ(table->trigger()->effectiveStyle().background({}).alpha(), 0);
    EXPECT_EQ(table->geometry().offset, QPoint(0, 0));
    EXPECT_EQ(table->geometry().padding, QMargins());
}

TEST(MenuSelector, ChevronAndPanelLabels)
{
    EXPECT_EQ(MenuSelectorBase::panelColor(false, true).rgba(), 0xFF444444u);
    EXPECT_NEAR(MenuSelectorBase::panelColor(true, false).alphaF(), 0.5, 0.01);
    const QFont style = AppTheme::font(14);
    EXPECT_EQ(MenuSelectorBase::panelFont(false, true, style, nullptr).weight(), QFont::DemiBold);
    EXPECT_EQ(MenuSelectorBase::panelFont(false, false, style, nullptr).pixelSize(), 16);
    const ButtonStyle entry = MenuSelectorBase::panelItemStyle(false, false, QSize(80, 22), style, nullptr);
    EXPECT_EQ(entry.background(InteractionState::Hovered).alpha(), 0);
    EXPECT_EQ(entry.padding, QMargins(0, 0, 4, 0));
    EXPECT_EQ(entry.fixedSize, QSize(80, 22));
    // Bold or regular, a label is measured the same.
    const QSize measured = MenuSelectorBase::measureLabel(QStringLiteral("12月"), style);
    QFont bold = style;
    // The size was measured with the regular font, yet it must hold the bold text too. Otherwise a
    // label would be cut, or its row would change width, when it turns bold.
    bold.setWeight(QFont::Bold);
    EXPECT_GE(measured.width(), QFontMetrics(bold).horizontalAdvance(QStringLiteral("12月")));

    PageMenuChevron chevron(Qt::red);
    chevron.resize(10, 8);
    // The same size as the chevron, so pixel positions in the image are positions in the widget.
    QImage image(10, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out the window background. Pixels that the chevron does
    // not paint therefore stay transparent, which the alpha check on the corner relies on.
    chevron.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(5, 2).rgb(), QColor(Qt::red).rgb()); // filled in the middle
    EXPECT_EQ(image.pixelColor(0, 7).alpha(), 0);                     // the tip is at the bottom
}

// Renders the three looks with their menus open, in both appearances, to PNG
// files under the temp directory for a look by eye.
TEST(MenuSelector, RendersTheLooks)
{
    for (const bool light : {true, false}) {
        QWidget window;
        window.resize(760, 520);
        window.setAutoFillBackground(true);
        WorkspaceAppearance(light).applyTo(&window);
        QList<Selector*> selectors;
        // Places a selector at a fixed point, as the window has no layout. The window owns it, and
        // the list keeps the pointers for the drawing loop below.
        const auto add = [&](const Selector::Params& params, QPoint at) {
            auto* s = new Selector(params, &window);
            s->move(at);
            selectors.append(s);
        };
        Selector::Params list;
        list.label = QStringLiteral("财务收支");
        list.items = {{1, QStringLiteral("财务收支")}, {2, QStringLiteral("分类管理")},
                      {3, QStringLiteral("渠道账户与支付宝、微信账单同步设置")}};
        list.selected = 1;
        list.onSelected = [](const int&) {};
        list.look = listLook();
        add(list, QPoint(20, 20));
        Selector::Params months;
        months.label = QStringLiteral("3月");
        months.items = numbered(12);
        months.items.prepend({0, QStringLiteral("全部")});
        months.selected = 3;
        months.onSelected = [](const int&) {};
        months.look = panelLook(100, 14);
        add(months, QPoint(260, 20));
        // Shares the items and selection of the months selector, so the two pictures differ in the
        // look alone.
        Selector::Params fitted = months;
        fitted.look = panelLook(0, 14, true);
        add(fitted, QPoint(420, 20));
        Selector::Params table = list;
        table.label = QStringLiteral("启用");
        // The selected value 1 copied from the list is still among the new items, so the table
        // selector has a valid choice.
        table.items = {{1, QStringLiteral("启用")}, {0, QStringLiteral("停用")}};
        table.look = MenuSelectorLook();
        table.look.minWidth = 108;
        table.look.raised = false;
        table.look.tableStyle = true;
        add(table, QPoint(560, 20));
        window.show();
        QApplication::setActiveWindow(&window);

        // Taken while the menus are closed. Each one is then opened in turn, grabbed by itself and
        // painted over the sheet at its place relative to the window, and closed again before the
        // next, so all four appear together in one picture.
        QImage sheet = window.grab().toImage();
        QPainter p(&sheet);
        for (Selector* s : selectors) {
            s->openMenu();
            QWidget* menu = s->menu();
            ASSERT_NE(menu, nullptr);
            p.drawImage(window.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab().toImage());
            s->closeMenu();
        }
        // Painting must be finished before the image is saved.
        p.end();
        // The test checks that each menu exists and that the file could be written; it compares no
        // pixels.
        EXPECT_TRUE(sheet.save(testsupport::picturePath(light ? "corvane-menu-selector-light.png"
                                                            : "corvane-menu-selector-dark.png")));
    }
}

} // namespace
