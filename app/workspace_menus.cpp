/*
 * Turns an access snapshot into the sidebar menus a user may see, and lets a widget deep inside a
 * page open another module. Hidden modules are taken out of the readable ones before the menus are
 * built from the rest. The navigation object lives as a direct child of a host widget, and widgets
 * below that host reach it by climbing their parents.
 */
#include "app/workspace_menus.h"

#include <QWidget>

namespace app {

using authorization::AccessSnapshot;
using foundation::WorkspaceMenu;

const QSet<QString>& hiddenWorkspaceModules()
{
    static const QSet<QString> hidden{QStringLiteral("FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT"),
                                      QStringLiteral("FINANCE_MANAGEMENT-CHANNEL_ACCOUNT"),
                                      QStringLiteral("FINANCE_MANAGEMENT-ALIPAY_SYNC")};
    return hidden;
}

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
        if (child.path.size() > 1) {
            pages.append(child);
        }
    }
    // One child with a longer path is enough to leave the one-segment children out; without such a
    // child all children count as pages.
    return pages.isEmpty() ? menu.children : pages;
}

WorkspaceModuleNavigation::WorkspaceModuleNavigation(QWidget* host,
                                                     std::shared_ptr<const AccessSnapshot> snapshot, Open open)
    : QObject(host), snapshot_(std::move(snapshot)), open_(std::move(open))
{
}

void WorkspaceModuleNavigation::update(std::shared_ptr<const AccessSnapshot> snapshot, Open open, quintptr openKey)
{
    // Snapshots are compared by address, not by content, and the opener through its key alone: a
    // new opener under the same key is stored without a signal. The fields are set before the
    // signal, so a slot that asks again gets the new ones.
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
    // Starts at the context itself, so the nearest host wins over one further up.
    for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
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

} // namespace app
