/*
 * These tests put a navigation column in a real window, sync it with a fixed set of menus and then
 * read back what its entries look like and report. Data goes in only through sync: the menus, the
 * selected code, the light flag, the badge counts and a click callback. A click comes out as a
 * code appended to a list, and the entry's selected state changes with the next sync. Entries and
 * badges are found by object name, so the prefixes "menu-" and "menu-badge-" are part of what is
 * tested.
 */
#include "app/workspace/ui/workspace_navigation.h"

#include "foundation/ui/feedback/app_count_badge.h"
#include "foundation/ui/theme/module_icon.h"

#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using app::NavigationDestination;
using app::WorkspaceNavigation;
using foundation::WorkspaceMenu;

namespace {

// Each name is "group:page", and the part before the colon makes the menu code: "财务收支:收支流水" ends
// up as "MENU:财务收支". The tests rely on the order of this list, since the entries are expected in
// the same order.
QList<WorkspaceMenu> groupMenus()
{
    // Two known groups (picture, colour) and one the catalogue does not know.
    return foundation::workspaceMenusFor({
        {QStringLiteral("FINANCE_MANAGEMENT-BUSINESS_FLOW"), QStringLiteral("财务收支:收支流水")},
        {QStringLiteral("SYSTEM_MANAGEMENT-USER"), QStringLiteral("系统管理:员工")},
        {QStringLiteral("CUSTOM-ONE"), QStringLiteral("自定义:其一")},
    });
}

// These have to match the group names in groupMenus character for character, because they serve
// both as the selected code and as the tail of the object names searched for.
const QString financeMenu = QStringLiteral("MENU:财务收支");
const QString systemMenu = QStringLiteral("MENU:系统管理");
const QString customMenu = QStringLiteral("MENU:自定义");

// Holds one window with its navigation for the length of a test. The click callback keeps a
// pointer to this object, so it has to stay where it was built while clicks can arrive.
struct Sidebar {
    QWidget window;
    // Created without a parent. Adding it to the window's layout makes the window its parent,
    // which then deletes it.
    WorkspaceNavigation* navigation = new WorkspaceNavigation;
    QStringList selected;

    Sidebar()
    {
        auto* column = new QVBoxLayout(&window);
        // The margins shift the navigation away from the window's origin, so a position in the
        // navigation differs from one in the window and has to be mapped. They leave 303 - 30 - 30
        // = 243 pixels of width.
        column->setContentsMargins(30, 30, 30, 30);
        column->addWidget(navigation);
        column->addStretch();
        window.resize(303, 400);
    }
    // May be called repeatedly on one Sidebar. The window is shown on the first call only, and
    // later calls update the same widgets.
    void sync(const std::optional<QString>& selectedCode, bool light, const QMap<QString, int>& badges = {})
    {
        navigation->sync(groupMenus(), selectedCode, [this](const QString& code) { selected << code; }, light, badges);
        if (!window.isVisible()) {
            window.show();
        }
        // Layout and show events are handled here, so that geometry and visibility can be read as
        // soon as this returns.
        QCoreApplication::processEvents();
    }
    // Searches all descendants of the window and gives null when there is no entry for the code.
    // Tests that expect an entry to be gone rely on that null.
    NavigationDestination* entry(const QString& code) const
    {
        return window.findChild<NavigationDestination*>(QStringLiteral("menu-") + code);
    }
};

} // namespace

// One row of the look table. Colours are 0xAARRGGBB with full alpha, and the dimming of unselected
// entries is checked separately through opacity. An empty border means that the entry must report
// none.
struct LookCase {
    const char* name;
    bool light;
    bool selected;
    QString code;
    QRgb foreground;
    QRgb background;
    std::optional<QRgb> border;
    qreal opacity;
};

class DestinationLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(DestinationLook, FollowsSelectionAndLook)
{
    const LookCase& c = GetParam();
    Sidebar sidebar;
    // An unselected case still selects another entry, so it differs from having no selection at
    // all. With financeMenu under test, systemMenu is selected; with systemMenu under test,
    // financeMenu is.
    sidebar.sync(c.selected ? std::optional<QString>(c.code) : std::optional<QString>(systemMenu == c.code ? financeMenu : systemMenu),
                 c.light);
    NavigationDestination* entry = sidebar.entry(c.code);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->selected(), c.selected);
    EXPECT_EQ(entry->foreground().rgba(), c.foreground);
    EXPECT_EQ(entry->background().rgba(), c.background);
    // Has to be an ASSERT: past this point both optionals are filled or both are empty, so the
    // dereferences below cannot hit an empty one.
    ASSERT_EQ(entry->border().has_value(), c.border.has_value());
    if (c.border) {
        EXPECT_EQ(entry->border()->rgba(), *c.border);
        // Drawn as the entry's last pixel row, in the middle.
        const QImage picture = entry->grab().toImage();
        // Rows count from 0, so an entry 40 pixels high has its last row at 39. The cases with a
        // border all have opacity 1.0, so the colour is compared unblended.
        EXPECT_EQ(picture.pixelColor(entry->width() / 2, entry->height() - 1).rgba(), *c.border);
    }
    EXPECT_DOUBLE_EQ(entry->opacity(), c.opacity);
    EXPECT_EQ(entry->height(), 40);
}

// The name field becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Entries, DestinationLook,
    ::testing::Values(
        LookCase{"LightSelectedWithColour", true, true, financeMenu, 0xFF222222, 0xFFFFFFFF, 0xFFFFF589, 1.0},
        LookCase{"DarkSelectedWithColour", false, true, systemMenu, 0xFF222222, 0xFFFFFFFF, 0xFFFFE921, 1.0},
        LookCase{"SelectedWithoutColourHasNoBorder", true, true, customMenu, 0xFF222222, 0xFFFFFFFF, std::nullopt, 1.0},
        LookCase{"LightUnselected", true, false, financeMenu, 0xFF222222, 0xFFFFFFFF, std::nullopt, 0.5},
        LookCase{"DarkUnselected", false, false, financeMenu, 0xFFFFFFFF, 0xFF444444, std::nullopt, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkspaceNavigation, WithoutASelectionEveryEntryIsHalfOpaqueAndNoneSelected)
{
    Sidebar sidebar;
    sidebar.sync(std::nullopt, true);
    ASSERT_EQ(sidebar.navigation->codes(), (QStringList{financeMenu, systemMenu, customMenu}));
    for (const QString& code : sidebar.navigation->codes()) {
        EXPECT_FALSE(sidebar.entry(code)->selected()) << qPrintable(code);
        EXPECT_DOUBLE_EQ(sidebar.entry(code)->opacity(), 0.5);
    }
    // In order, stretched to the width, 15 pixels apart.
    const QRect first = sidebar.entry(financeMenu)->geometry();
    const QRect second = sidebar.entry(systemMenu)->geometry();
    EXPECT_EQ(first.width(), sidebar.navigation->width());
    // QRect::bottom() is top + height - 1, hence the extra 1. With the first entry at 0 and 40
    // high, bottom is 39; the second starts at 55, and 55 - 39 - 1 = 15.
    EXPECT_EQ(second.top() - first.bottom() - 1, 15);
}

TEST(WorkspaceNavigation, AClickReportsTheCodeAndLeavesTheSelectionToTheWorkspace)
{
    Sidebar sidebar;
    sidebar.sync(financeMenu, true);
    NavigationDestination* target = sidebar.entry(systemMenu);
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(sidebar.selected, QStringList{systemMenu});
    EXPECT_FALSE(target->selected());
    EXPECT_TRUE(sidebar.entry(financeMenu)->selected());

    // Re-synced with the new selection, the same entries change in place.
    sidebar.sync(systemMenu, true);
    // Comparing pointers proves that the entry was reused and not rebuilt with the same code.
    EXPECT_EQ(sidebar.entry(systemMenu), target);
    EXPECT_TRUE(target->selected());
    EXPECT_FALSE(sidebar.entry(financeMenu)->selected());

    // Accessibility: an item of the list with its selected state, not a check box.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(target);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::ListItem);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("系统管理"));
    EXPECT_TRUE(node->state().selected);
    EXPECT_FALSE(node->state().checkable);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(sidebar.entry(financeMenu))->state().selected);
}

TEST(WorkspaceNavigation, IconsAreTheGroupsPicturesOrTheStockIcon)
{
    Sidebar sidebar;
    sidebar.sync(financeMenu, false);
    // The picture depends on selection as well as look: in this dark sync the selected entry takes
    // its "selected" file, the unselected one its "dark" file.
    EXPECT_EQ(sidebar.entry(financeMenu)->icon()->picturePath(), QStringLiteral(":/images/sidebar/finance-selected.svg"));
    EXPECT_EQ(sidebar.entry(systemMenu)->icon()->picturePath(), QStringLiteral(":/images/sidebar/system-management-dark.svg"));
    EXPECT_EQ(sidebar.entry(customMenu)->icon()->picturePath(), QString());  // the stock icon, in the entry's colour
    EXPECT_TRUE(sidebar.entry(customMenu)->icon()->isVisible());
}

TEST(WorkspaceNavigation, BadgesSitOverTheirEntryAndOnlyCountsAboveZeroShowOne)
{
    Sidebar sidebar;
    sidebar.sync(financeMenu, true, {{financeMenu, 3}, {systemMenu, 0}});
    // The entry without a badge gives the baseline width, so the checks hold whatever the window's
    // width is.
    const int plainWidth = sidebar.entry(customMenu)->labelRect().width();
    EXPECT_EQ(sidebar.entry(systemMenu)->labelRect().width(), plainWidth);  // 0: no badge, no reserve
    EXPECT_EQ(sidebar.entry(financeMenu)->labelRect().width(), plainWidth - 28);
    EXPECT_EQ(sidebar.navigation->badge(systemMenu), nullptr);
    EXPECT_EQ(sidebar.navigation->badge(customMenu), nullptr);

    auto* pill = sidebar.window.findChild<foundation::CountBadgePill*>(QStringLiteral("menu-badge-") + financeMenu);
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->height(), 14);
    EXPECT_EQ(pill->accessibleName(), QStringLiteral("3 条待处理"));
    const QRect entry(sidebar.entry(financeMenu)->mapTo(&sidebar.window, QPoint()), sidebar.entry(financeMenu)->size());
    const QRect badge(pill->mapTo(&sidebar.window, QPoint()), pill->size());
    // Both right() values are the last pixel inside their rectangle, so the plain difference is
    // the gap, with no correction by 1.
    EXPECT_EQ(entry.right() - badge.right(), 10);
    EXPECT_LE(std::abs(entry.center().y() - badge.center().y()), 1);

    // A click on the badge selects the entry under it.
    QWidget* hit = sidebar.window.childAt(badge.center());
    // childAt passes over widgets that are transparent for mouse events. Getting the entry at the
    // badge's centre shows that the pill lets the mouse through.
    ASSERT_EQ(hit, sidebar.entry(financeMenu));
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&sidebar.window, badge.center()));
    EXPECT_EQ(sidebar.selected, QStringList{financeMenu});

    // The count drops to none: the badge and the reserve go.
    sidebar.sync(financeMenu, true, {});
    EXPECT_EQ(sidebar.navigation->badge(financeMenu), nullptr);
    // The pill is still read through the pointer taken before the sync, so it has to outlive that
    // sync as a hidden widget, although badge() already gives null.
    EXPECT_FALSE(pill->isVisible());
    EXPECT_EQ(sidebar.entry(financeMenu)->labelRect().width(), plainWidth);
}

TEST(WorkspaceNavigation, AnotherSetOfMenusKeepsTheEntriesOfCodesThatStay)
{
    Sidebar sidebar;
    sidebar.sync(financeMenu, true, {{customMenu, 2}});
    NavigationDestination* kept = sidebar.entry(systemMenu);
    QList<WorkspaceMenu> fewer = groupMenus();
    fewer.removeFirst();  // financeMenu goes
    std::reverse(fewer.begin(), fewer.end());
    // Calls the navigation directly because the helper always passes groupMenus and a callback.
    // Events therefore have to be processed by hand afterwards.
    sidebar.navigation->sync(fewer, std::nullopt, {}, true, {{customMenu, 2}});
    QCoreApplication::processEvents();
    EXPECT_EQ(sidebar.navigation->codes(), (QStringList{customMenu, systemMenu}));
    EXPECT_EQ(sidebar.entry(systemMenu), kept);
    EXPECT_EQ(sidebar.entry(financeMenu), nullptr);
    EXPECT_LT(sidebar.entry(customMenu)->y(), sidebar.entry(systemMenu)->y());
    // Its badge moved with its entry.
    auto* pill = sidebar.window.findChild<foundation::CountBadgePill*>(QStringLiteral("menu-badge-") + customMenu);
    ASSERT_NE(pill, nullptr);
    // The pill is centred in the entry's height: (40 - 14) / 2 = 13.
    EXPECT_EQ(pill->mapTo(&sidebar.window, QPoint()).y(),
              sidebar.entry(customMenu)->mapTo(&sidebar.window, QPoint()).y() + 13);
    // Without a callback the entries are disabled and a click does nothing.
    EXPECT_FALSE(kept->isEnabled());
    QTest::mouseClick(kept, Qt::LeftButton);
    EXPECT_TRUE(sidebar.selected.isEmpty());
}
