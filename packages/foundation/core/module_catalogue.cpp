/*
 * Turns colon-separated module names into a two-level menu tree. workspaceMenusFor splits each
 * name with menuPath, collects entries under their first segment, then dresses each group from the
 * fixed table that workspaceGroup searches by exact label. Nothing here keeps state beyond that
 * constant table.
 */
#include "foundation/core/module_catalogue.h"

#include <QHash>

namespace foundation {

const QList<WorkspaceGroup>& workspaceGroups()
{
    static const QList<WorkspaceGroup> groups{
        {QStringLiteral("团队协作"), QStringLiteral("team-collaboration"), 0xFF47FFB8},
        {QStringLiteral("工作任务"), QStringLiteral("work-task"), 0xFF54FF9A},
        {QStringLiteral("用户管理"), QStringLiteral("user-management"), 0xFFF5FF64},
        {QStringLiteral("增长营销"), QStringLiteral("growth-marketing"), 0xFFC7D5FF},
        {QStringLiteral("数据分析"), QStringLiteral("data-analysis"), 0xFFAAFF82},
        {QStringLiteral("财务收支"), QStringLiteral("finance"), 0xFFFFF589},
        {QStringLiteral("开发管理"), QStringLiteral("dev-management"), 0xFF82E6FF},
        {QStringLiteral("系统管理"), QStringLiteral("system-management"), 0xFFFFE921},
    };
    return groups;
}

QStringList menuPath(const QString& name)
{
    QStringList segments;
    for (const QString& part : name.split(QLatin1Char(':'))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty()) {
            segments.append(trimmed);
        }
    }
    // workspaceMenusFor takes first() of the result, so it must hold a segment: " : " gives ":",
    // and an empty name gives one empty segment.
    if (segments.isEmpty()) {
        segments.append(name.trimmed());
    }
    return segments;
}

std::optional<WorkspaceGroup> workspaceGroup(const QString& label)
{
    for (const WorkspaceGroup& group : workspaceGroups()) {
        if (group.name == label) {
            return group;
        }
    }
    return std::nullopt;
}

std::optional<QString> workspaceGroupIcon(const QString& label)
{
    if (const auto group = workspaceGroup(label)) {
        return group->slug;
    }
    return std::nullopt;
}

QList<WorkspaceMenu> workspaceMenusFor(const QList<WorkspaceModule>& modules)
{
    // QHash has no stable order, so the keys are also listed as they first appear.
    QStringList order;
    QHash<QString, QList<WorkspaceMenu>> entries;
    for (const WorkspaceModule& module : modules) {
        const QStringList path = menuPath(module.name);
        const QString& key = path.first();
        if (!entries.contains(key)) {
            order.append(key);
        }
        WorkspaceMenu entry;
        entry.code = module.code;
        // The name "a: b:c" gives key "a" and label "b:c"; plain "a" has no rest, so the entry
        // repeats the group's label.
        entry.label = path.size() > 1 ? path.mid(1).join(QLatin1Char(':')) : key;
        entry.icon = StockIcon::Module;
        entry.path = path;
        entries[key].append(entry);
    }

    QList<WorkspaceMenu> menus;
    menus.reserve(order.size());
    for (const QString& key : order) {
        WorkspaceMenu menu;
        menu.code = QStringLiteral("MENU:") + key;
        menu.label = key;
        // A known group gets its colour and slug but no stock icon; an unknown one gets only the
        // stock icon.
        if (const auto group = workspaceGroup(key)) {
            menu.color = group->color;
            menu.iconSlug = group->slug;
        } else {
            menu.icon = StockIcon::Module;
        }
        menu.children = entries.value(key);
        menus.append(menu);
    }
    return menus;
}

} // namespace foundation
