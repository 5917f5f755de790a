/*
 * Derives the sidebar's menus from an access snapshot and picks the pages of one menu.
 */
#include "app/workspace/workspace_menus.h"

namespace app {

using authorization::AccessSnapshot;
using foundation::WorkspaceMenu;

QList<WorkspaceMenu> visibleWorkspaceMenus(const AccessSnapshot& snapshot, const QSet<QString>& hidden)
{
    QList<foundation::WorkspaceModule> visible;
    for (const auto& module : authorization::readableWorkspaceModules(snapshot)) {
        if (!authorization::workspaceMenuContains(hidden, module.moduleCode)) {
            visible.append(foundation::WorkspaceModule{module.moduleCode, module.moduleName});
        }
    }
    return foundation::workspaceMenusFor(visible);
}

QList<WorkspaceMenu> workspacePages(const WorkspaceMenu& menu)
{
    QList<WorkspaceMenu> pages;
    for (const WorkspaceMenu& child : menu.children) {
        // Once one child has a longer path, its one-segment siblings are dropped. The result is
        // empty only for a menu without children.
        if (child.path.size() > 1) {
            pages.append(child);
        }
    }
    return pages.isEmpty() ? menu.children : pages;
}

} // namespace app
