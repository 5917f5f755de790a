#pragma once

// The module catalogue: turns the server's module names ("group:sub:name")
// into the workspace's menu groups. Pure logic, so logic packages can group
// and label modules without linking widgets; ModuleIcon draws the result.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace foundation {

// Colours are 32-bit ARGB values, as QRgb, without needing Qt Gui here.
using Argb = std::uint32_t;

// The generic outlined icon that stands for a module or an unknown group.
enum class StockIcon { Module };

struct WorkspaceGroup {
    QString name;
    QString slug;
    Argb color = 0;
    bool operator==(const WorkspaceGroup&) const = default;
};

// The eight groups with their own pictures, in the sidebar's usual order.
const QList<WorkspaceGroup>& workspaceGroups();

// One visible module as the server names it.
struct WorkspaceModule {
    QString code;
    QString name;
    bool operator==(const WorkspaceModule&) const = default;
};

// A group menu of the sidebar or one module entry inside it.
struct WorkspaceMenu {
    QString code;
    QString label;
    std::optional<StockIcon> icon;
    std::optional<Argb> color;
    std::optional<QString> iconSlug;
    QList<WorkspaceMenu> children;
    QStringList path;

    bool operator==(const WorkspaceMenu&) const = default;
};

// Segments of `name` split at ":", trimmed, empty ones dropped; when nothing is
// left, the whole name trimmed as the one segment.
QStringList menuPath(const QString& name);

// The slug of a known group label, or none.
std::optional<QString> workspaceGroupIcon(const QString& label);

// The known group of a label, or none.
std::optional<WorkspaceGroup> workspaceGroup(const QString& label);

// One group menu per first segment, in order of first appearance, each with
// its modules in input order.
QList<WorkspaceMenu> workspaceMenusFor(const QList<WorkspaceModule>& modules);

} // namespace foundation
