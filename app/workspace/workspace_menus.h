#pragma once

#include "authorization/access_snapshot.h"
#include "authorization/workspace_modules.h"

#include "foundation/core/module_catalogue.h"

#include <QSet>
#include <QString>

namespace app {

// The sidebar's group menus: the readable modules, in order, less the hidden
// ones (those whose registrations hide them from the sidebar).
QList<foundation::WorkspaceMenu> visibleWorkspaceMenus(const authorization::AccessSnapshot& snapshot,
                                                       const QSet<QString>& hidden = {});

// The pages of a group menu: its children with a path of more than one
// segment, or all of them when none has.
QList<foundation::WorkspaceMenu> workspacePages(const foundation::WorkspaceMenu& menu);

} // namespace app
