/*
 * Keeps the current access snapshot and opener on a host widget, where pages below find them by
 * walking up their parents. A page asks for an entry that opens a module, and asks again after
 * changed().
 */
#include "workspace/ui/workspace_module_navigation.h"

#include "authorization/workspace_modules.h"

#include <QWidget>

namespace workspace {

using authorization::AccessSnapshot;

WorkspaceModuleNavigation::WorkspaceModuleNavigation(QWidget* host,
                                                     std::shared_ptr<const AccessSnapshot> snapshot, Open open)
    : QObject(host), snapshot_(std::move(snapshot)), open_(std::move(open))
{
}

void WorkspaceModuleNavigation::update(std::shared_ptr<const AccessSnapshot> snapshot, Open open, quintptr openKey)
{
    // Compared before the moves below empty the arguments. The key stands for the opener because
    // std::function objects cannot be compared with each other.
    const bool notify = snapshot.get() != snapshot_.get() || openKey != openKey_;
    snapshot_ = std::move(snapshot);
    open_ = std::move(open);
    openKey_ = openKey;
    if (notify) {
        emit changed();
    }
}

WorkspaceModuleNavigation* WorkspaceModuleNavigation::of(const QWidget* context)
{
    for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
        // Direct children only, since a deeper search would also find a navigation hosted in a
        // sibling branch.
        if (auto* navigation = w->findChild<WorkspaceModuleNavigation*>(QString(), Qt::FindDirectChildrenOnly)) {
            return navigation;
        }
    }
    return nullptr;
}

WorkspaceModuleNavigation::Entry WorkspaceModuleNavigation::entryFor(const QWidget* context, const QString& code)
{
    WorkspaceModuleNavigation* navigation = of(context);
    if (navigation == nullptr || !navigation->snapshot_ || !navigation->open_ ||
        !authorization::readableWorkspaceModule(*navigation->snapshot_, code)) {
        return {};
    }
    // The opener of the moment of asking; a changed() makes the caller ask again.
    return [open = navigation->open_, code] { return open(code); };
}

} // namespace workspace

#include "moc_workspace_module_navigation.cpp"
