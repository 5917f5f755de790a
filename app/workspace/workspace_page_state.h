#pragma once

#include "foundation/core/module_catalogue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace app {

// A page of the sidebar history: a module page's code, or none for the
// personal settings page.
using WorkspaceHistoryEntry = std::optional<QString>;

// What the workspace shows and how the user got there: the selected group
// menu, the page last shown in each menu and the back and forward history of
// sidebar visits. Pure state, so the rules are tested without widgets; the
// workspace page rebuilds its widgets from it.
class WorkspacePageState {
public:
    // Brings the state in line with the menus of a new build: every page of
    // the visible menus is mapped to its menu, history entries of pages no
    // longer visible are dropped and the selected menu is settled (the menu of
    // the current page, else the selected one, else the first, else none).
    void sync(const QList<foundation::WorkspaceMenu>& menus);

    const QList<foundation::WorkspaceMenu>& menus() const noexcept { return menus_; }
    const std::optional<QString>& selectedMenu() const noexcept { return selectedMenu_; }
    // The selected group menu of the last sync, or null when there is none.
    const foundation::WorkspaceMenu* selectedMenuEntry() const;
    bool settingsShown() const noexcept { return settingsShown_; }
    int refreshGeneration() const noexcept { return refreshGeneration_; }
    const QList<WorkspaceHistoryEntry>& backHistory() const noexcept { return backHistory_; }
    const QList<WorkspaceHistoryEntry>& forwardHistory() const noexcept { return forwardHistory_; }

    // None while the settings page is shown, else the page last shown in the
    // selected menu (none until that menu's content was built once).
    std::optional<QString> currentPage() const;

    // A sidebar visit: records the page shown now in the back history and
    // clears the forward history, unless `target` is already shown.
    void visitSidebar(const WorkspaceHistoryEntry& target);
    // A click on a group menu: visits its preferred page.
    void selectMenu(const QString& menuCode);
    // Shows a page (or the settings page) without touching the history.
    void showPage(const WorkspaceHistoryEntry& target);
    // The page of `menu` shown last, else its first page.
    std::optional<foundation::WorkspaceMenu> preferredPage(const foundation::WorkspaceMenu& menu) const;
    // One step back or forward; entries equal to the page shown now are
    // skipped. Answers whether the page changed.
    bool traverseSidebarHistory(bool forward);

    // The page that the content of `menu` shows, remembered as that menu's
    // page (the first build of a menu settles on its first page).
    std::optional<foundation::WorkspaceMenu> contentPage(const foundation::WorkspaceMenu& menu);
    // Another page chosen in the path selectors or the tab bar: no history.
    void choosePage(const QString& menuCode, const QString& pageCode);
    // Recreates the page shown now with fresh state.
    void refreshCurrentPage() { ++refreshGeneration_; }

private:
    QList<foundation::WorkspaceMenu> menus_;
    std::optional<QString> selectedMenu_;
    QHash<QString, QString> pageByMenu_;
    QHash<QString, QString> menuOfPage_;
    QList<WorkspaceHistoryEntry> backHistory_;
    QList<WorkspaceHistoryEntry> forwardHistory_;
    bool settingsShown_ = false;
    int refreshGeneration_ = 0;
};

// The tab group of a module code, empty for a module shown on its own.
using WorkspaceTabGroupOf = std::function<QString(const QString& code)>;

// The tab group of a page whose code belongs to one: the tabs are the pages
// of the same group with the same path but for the last segment.
struct WorkspaceTabGroup {
    QList<foundation::WorkspaceMenu> tabs;
    int index = 0;
    // The pages for the path selectors beside the tab bar: the page itself
    // and every page that is not one of the tabs.
    QList<foundation::WorkspaceMenu> otherPages;
};
std::optional<WorkspaceTabGroup> workspaceTabGroup(const foundation::WorkspaceMenu& page,
                                                   const QList<foundation::WorkspaceMenu>& pages,
                                                   const WorkspaceTabGroupOf& tabGroupOf);

// One selector of the path navigation above a module page.
struct WorkspacePathSelector {
    QString key;  // "workspace-module", or "workspace-level" + (level + 1)
    int level = 0;  // the path segment it chooses; 0 for the one-segment selector
    QString label;
    QString selected;
    int minWidth = 200;
    QList<QPair<QString, QString>> items;  // value, label
};
QList<WorkspacePathSelector> workspacePathSelectors(const foundation::WorkspaceMenu& page,
                                                    const QList<foundation::WorkspaceMenu>& pages);
// The page that choosing `value` in `selector` leads to, or none when it is
// the page shown now (or nothing matches).
std::optional<QString> workspacePathChoice(const WorkspacePathSelector& selector, const QString& value,
                                           const foundation::WorkspaceMenu& page,
                                           const QList<foundation::WorkspaceMenu>& pages);

} // namespace app
