/*
 * Checks how colon-separated module names become menu paths, and how modules are gathered under
 * top-level menus. A path's first segment picks the group, and the group's label picks its icon.
 * The grouping tests feed in names with uneven blanks, so they cover splitting, icon lookup and
 * ordering together.
 */
#include "foundation/core/module_catalogue.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {

struct PathCase {
    // It becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* label;
    QString name;
    QStringList path;
};

class MenuPathTest : public ::testing::TestWithParam<PathCase> {};

// For "财务收支::流水:" the split gives four pieces, of which the two empty ones are dropped. If no
// piece is left, the whole trimmed name becomes the one segment: " :: " gives "::" and a blank
// name gives "", so these paths still have a first segment to group by.
TEST_P(MenuPathTest, SplitsTrimsAndDropsEmptySegments)
{
    EXPECT_EQ(menuPath(GetParam().name), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Names, MenuPathTest,
    ::testing::Values(
        PathCase{"three", QStringLiteral("数据分析:Plimo:看板"), {"数据分析", "Plimo", "看板"}},
        PathCase{"blanks", QStringLiteral("  数据分析 :  Plimo  : 看板 "), {"数据分析", "Plimo", "看板"}},
        PathCase{"one", QStringLiteral("工作任务"), {"工作任务"}},
        PathCase{"emptyInner", QStringLiteral("财务收支::流水:"), {"财务收支", "流水"}},
        PathCase{"empty", QString(), {""}},
        PathCase{"blank", QStringLiteral("   "), {""}},
        PathCase{"onlyColons", QStringLiteral(" :: "), {"::"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WorkspaceGroupIcon, KnowsTheEightGroupsAndNothingElse)
{
    const QList<std::pair<QString, QString>> known{
        {"团队协作", "team-collaboration"}, {"工作任务", "work-task"},      {"用户管理", "user-management"},
        {"增长营销", "growth-marketing"},   {"数据分析", "data-analysis"},  {"财务收支", "finance"},
        {"开发管理", "dev-management"},     {"系统管理", "system-management"}};
    for (const auto& [label, slug] : known) {
        EXPECT_EQ(workspaceGroupIcon(label), slug) << label.toStdString();
    }
    // The table above has eight rows, so a group added to the catalogue without a row here fails
    // this check.
    EXPECT_EQ(workspaceGroups().size(), 8);
    EXPECT_EQ(workspaceGroupIcon(QStringLiteral("其他")), std::nullopt);
    // The lookup is exact and does not trim, so it needs a segment that menuPath has already
    // cleaned.
    EXPECT_EQ(workspaceGroupIcon(QStringLiteral(" 财务收支")), std::nullopt);
}

TEST(WorkspaceMenusFor, GroupsByFirstSegmentInOrderOfFirstAppearance)
{
    // Five modules fall into three groups. The third module joins the first group although another
    // group's module stands between them, and the children keep their given order.
    const QList<WorkspaceMenu> menus = workspaceMenusFor({
        {"DATA_ANALYSIS-PLIMO", QStringLiteral("数据分析 : Plimo : 看板")},
        {"WORK_TASK", QStringLiteral("工作任务")},
        {"DATA_ANALYSIS-USERS", QStringLiteral("数据分析:用户")},
        {"OTHER-X", QStringLiteral("实验室:X")},
        {"WORK_TASK-B", QStringLiteral("工作任务:看板")},
    });
    ASSERT_EQ(menus.size(), 3);

    const WorkspaceMenu& data = menus[0];
    EXPECT_EQ(data.code, "MENU:数据分析");
    EXPECT_EQ(data.label, "数据分析");
    // A known group has a slug and a colour but no stock icon. A group outside the catalogue, like
    // the last one here, has the stock icon and neither of the others.
    EXPECT_EQ(data.iconSlug, "data-analysis");
    EXPECT_EQ(data.color, 0xFFAAFF82u);
    EXPECT_EQ(data.icon, std::nullopt);
    EXPECT_TRUE(data.path.isEmpty());
    ASSERT_EQ(data.children.size(), 2);
    EXPECT_EQ(data.children[0].code, "DATA_ANALYSIS-PLIMO");
    // A child's label is its path without the group's segment, joined again by ":" with the blanks
    // gone. The path itself keeps all three segments.
    EXPECT_EQ(data.children[0].label, "Plimo:看板");
    EXPECT_EQ(data.children[0].path, QStringList({"数据分析", "Plimo", "看板"}));
    EXPECT_EQ(data.children[0].icon, StockIcon::Module);
    EXPECT_EQ(data.children[0].color, std::nullopt);
    EXPECT_EQ(data.children[0].iconSlug, std::nullopt);
    EXPECT_TRUE(data.children[0].children.isEmpty());
    EXPECT_EQ(data.children[1].code, "DATA_ANALYSIS-USERS");

    const WorkspaceMenu& work = menus[1];
    EXPECT_EQ(work.code, "MENU:工作任务");
    EXPECT_EQ(work.color, 0xFF54FF9Au);
    ASSERT_EQ(work.children.size(), 2);
    // This module's path has one segment, so nothing is left after the group's. It keeps that
    // segment as its label instead of showing an empty one.
    EXPECT_EQ(work.children[0].label, "工作任务");
    EXPECT_EQ(work.children[0].path, QStringList({"工作任务"}));
    EXPECT_EQ(work.children[1].label, "看板");

    const WorkspaceMenu& other = menus[2];
    EXPECT_EQ(other.code, "MENU:实验室");
    EXPECT_EQ(other.icon, StockIcon::Module);
    EXPECT_EQ(other.color, std::nullopt);
    EXPECT_EQ(other.iconSlug, std::nullopt);
    ASSERT_EQ(other.children.size(), 1);
    EXPECT_EQ(other.children[0].label, "X");
}

TEST(WorkspaceMenusFor, NoModulesGiveNoMenus)
{
    EXPECT_TRUE(workspaceMenusFor({}).isEmpty());
}

} // namespace
