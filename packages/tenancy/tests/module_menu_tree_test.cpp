/*
 * Checks how flat (id, name) pairs become a menu tree by splitting names at ":", and how modules
 * are ordered by the initial of their name. One table of cases compares the tree's roots, labels,
 * parents and visible rows. Further tests cover sibling checks, subtree walks and the stable
 * ordering. Nodes are addressed by string key: the module's id where a module has that path, or a
 * "MENU:" key where a path is only implied by longer names.
 */
#include "tenancy/models/module_menu_tree.h"
#include "tenancy/models/module_order.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tenancy;

namespace {

using Modules = QList<QPair<QString, QString>>;
using Row = ModuleMenuTree::Row;

// Key of a node that no module stands for; it carries the full path, so the parent of "MENU:A:B"
// is "MENU:A". The path is decoded as UTF-8 because the cases pass Chinese names.
QString menu(const char* path) { return QStringLiteral("MENU:") + QString::fromUtf8(path); }

// One input with everything expected of its tree. The maps must match completely, so an extra node
// fails a case as surely as a missing one, and a root is present in parents with nullopt. Each row
// is a key and its depth, with roots at 0.
struct TreeCase {
    const char* label;
    Modules modules;
    QList<QString> roots;
    QHash<QString, QString> labels;
    QHash<QString, std::optional<QString>> parents;
    QSet<QString> expanded;
    QList<Row> rows;
};

} // namespace

TEST(ModuleMenuTree, BuildsItsNodesFromTheNames)
{
    const QString S = QStringLiteral("S"), U = QStringLiteral("U"), X = QStringLiteral("X"), Y = QStringLiteral("Y");
    // Only the ASCII ":" splits a name; the full-width one stays part of the label. Segments are
    // trimmed and empty ones dropped, so " : 财务 : " is a single root, while an all-blank name
    // still keeps its module as a root with an empty label.
    const std::vector<TreeCase> cases = {
        {"a module that is its own group",
         {{S, QStringLiteral("系统管理")}, {U, QStringLiteral("系统管理:用户管理")}},
         {S},
         {{S, QStringLiteral("系统管理")}, {U, QStringLiteral("用户管理")}},
         {{S, std::nullopt}, {U, S}},
         {S},
         {{S, 0}, {U, 1}}},
        {"without the group's module a menu node stands in",
         {{U, QStringLiteral("系统管理:用户管理")}},
         {menu("系统管理")},
         {{menu("系统管理"), QStringLiteral("系统管理")}, {U, QStringLiteral("用户管理")}},
         {{menu("系统管理"), std::nullopt}, {U, menu("系统管理")}},
         {},
         {{menu("系统管理"), 0}}},
        {"A:B:C with A:D",
         {{X, QStringLiteral("A:B:C")}, {Y, QStringLiteral("A:D")}},
         {menu("A")},
         {{menu("A"), QStringLiteral("A")}, {menu("A:B"), QStringLiteral("B")}, {X, QStringLiteral("C")}, {Y, QStringLiteral("D")}},
         {{menu("A"), std::nullopt}, {menu("A:B"), menu("A")}, {X, menu("A:B")}, {Y, menu("A")}},
         {menu("A"), menu("A:B")},
         {{menu("A"), 0}, {menu("A:B"), 1}, {X, 2}, {Y, 1}}},
        {"a collapsed node hides an expanded child",
         {{X, QStringLiteral("A:B:C")}, {Y, QStringLiteral("A:D")}},
         {menu("A")},
         {{menu("A"), QStringLiteral("A")}, {menu("A:B"), QStringLiteral("B")}, {X, QStringLiteral("C")}, {Y, QStringLiteral("D")}},
         {{menu("A"), std::nullopt}, {menu("A:B"), menu("A")}, {X, menu("A:B")}, {Y, menu("A")}},
         {menu("A:B")},
         {{menu("A"), 0}}},
        {"colons and blanks",
         {{X, QStringLiteral(" : 财务 : ")}, {Y, QStringLiteral("   ")}, {S, QStringLiteral("系统：用户")}},
         {X, Y, S},
         {{X, QStringLiteral("财务")}, {Y, QString()}, {S, QStringLiteral("系统：用户")}},
         {{X, std::nullopt}, {Y, std::nullopt}, {S, std::nullopt}},
         {},
         {{X, 0}, {Y, 0}, {S, 0}}},
        {"two modules of one name are siblings, the modules below hang under the first",
         {{S, QStringLiteral("A")}, {Y, QStringLiteral("A")}, {U, QStringLiteral("A:B")}},
         {S, Y},
         {{S, QStringLiteral("A")}, {Y, QStringLiteral("A")}, {U, QStringLiteral("B")}},
         {{S, std::nullopt}, {Y, std::nullopt}, {U, S}},
         {S, Y},
         {{S, 0}, {U, 1}, {Y, 0}}},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.label);
        const ModuleMenuTree tree(c.modules);
        EXPECT_EQ(tree.roots().values(), c.roots);
        EXPECT_EQ(tree.labels(), c.labels);
        EXPECT_EQ(tree.parents(), c.parents);
        // A row shows only when every ancestor is expanded. With just "MENU:A:B" expanded, its
        // parent "MENU:A" stays closed and the result is that one root row.
        EXPECT_EQ(tree.visibleRows(c.expanded), c.rows);
        // With nothing expanded, the visible rows are exactly the roots.
        EXPECT_EQ(tree.visibleRows({}).size(), c.roots.size());
    }
}

TEST(ModuleMenuTree, SiblingsAndSubtrees)
{
    // Two modules share the branch A:B, but Y is listed between them, so grouping by parent and
    // input order give different sequences.
    const ModuleMenuTree tree({{QStringLiteral("X"), QStringLiteral("A:B:C")},
                               {QStringLiteral("Y"), QStringLiteral("A:D")},
                               {QStringLiteral("Z"), QStringLiteral("A:B:E")},
                               {QStringLiteral("R"), QStringLiteral("R")}});
    // A menu node and a module count as siblings when they share a parent, here "MENU:A".
    EXPECT_TRUE(tree.areSiblings(menu("A:B"), QStringLiteral("Y")));
    EXPECT_TRUE(tree.areSiblings(QStringLiteral("X"), QStringLiteral("Z")));
    EXPECT_TRUE(tree.areSiblings(menu("A"), QStringLiteral("R")));  // two roots
    EXPECT_FALSE(tree.areSiblings(QStringLiteral("X"), QStringLiteral("X")));
    EXPECT_FALSE(tree.areSiblings(QStringLiteral("X"), QStringLiteral("Y")));
    // An unknown key has no parent, and neither does a root. Comparing the missing parents alone
    // would wrongly make Q and R siblings, and likewise the two unknown keys below.
    EXPECT_FALSE(tree.areSiblings(QStringLiteral("Q"), QStringLiteral("R")));
    EXPECT_FALSE(tree.areSiblings(QStringLiteral("Q"), QStringLiteral("W")));

    QList<QString> all;
    for (const QString& key : tree.subtree(menu("A"))) {
        all.append(key);
    }
    // Depth first, parent before children: Z comes ahead of Y although Y was listed earlier,
    // because Z belongs to the branch A:B.
    EXPECT_EQ(all, (QList<QString>{menu("A"), menu("A:B"), QStringLiteral("X"), QStringLiteral("Z"), QStringLiteral("Y")}));

    QList<QString> firstTwo;
    for (const QString& key : tree.subtree(menu("A"))) {
        firstTwo.append(key);
        // Leaving the walk early must be possible and must yield the same leading keys as the full
        // walk.
        if (firstTwo.size() == 2) {
            break;
        }
    }
    EXPECT_EQ(firstTwo, (QList<QString>{menu("A"), menu("A:B")}));

    QList<QString> leaf;
    // A key the tree does not know yields just itself, so callers get a non-empty walk for any key
    // they pass here.
    for (const QString& key : tree.subtree(QStringLiteral("unknown"))) {
        leaf.append(key);
    }
    EXPECT_EQ(leaf, QList<QString>{QStringLiteral("unknown")});
}

TEST(ModuleOrder, ByThePinyinInitialOnly)
{
    const std::function<QString(const QString&)> self = [](const QString& name) { return name; };
    // Names without a letter initial go last and keep their given order, so "123" stays ahead of
    // the empty name.
    EXPECT_EQ(orderModulesByName(QList<QString>{QStringLiteral("用户"), QStringLiteral("Apple"), QStringLiteral("123"), QString()}, self),
              (QList<QString>{QStringLiteral("Apple"), QStringLiteral("用户"), QStringLiteral("123"), QString()}));
    // Same initial: the original order stays, whatever follows the first letter.
    EXPECT_EQ(orderModulesByName(QList<QString>{QStringLiteral("财务"), QStringLiteral("Bz"), QStringLiteral("cat"),
                                                QStringLiteral("Ba"), QStringLiteral("员工")},
                                 self),
              (QList<QString>{QStringLiteral("Bz"), QStringLiteral("Ba"), QStringLiteral("财务"), QStringLiteral("cat"),
                              QStringLiteral("员工")}));

    struct Initial {
        QString name;
        QChar initial;
    };
    // Leading blanks are skipped and a Latin letter is upper-cased. '~' marks names with no usable
    // initial; its code lies above 'Z', which agrees with such names sorting last. The
    // supplementary character spans two UTF-16 units, so its H can only be found by reading both
    // together.
    for (const Initial& c : std::vector<Initial>{{QStringLiteral("  数据分析"), u'S'},
                                                 {QStringLiteral("zeta"), u'Z'},
                                                 {QStringLiteral("#1"), u'~'},
                                                 {QStringLiteral("·"), u'~'},
                                                 {QStringLiteral("𠀀"), u'H'}, {QStringLiteral("\uE000"), u'~'},
                                                 // Phrase readings: not Z and X.
                                                 {QStringLiteral("长城宽带"), u'C'}, {QStringLiteral("行长办公"), u'H'},
                                                 // Other characters are kept, so not A and E.
                                                 {QStringLiteral("Ärger"), u'~'}, {QStringLiteral("éclair"), u'~'}}) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(moduleNameInitial(c.name), c.initial);
    }
}
