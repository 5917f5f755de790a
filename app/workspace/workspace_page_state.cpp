/*
 * Keeps track of which menu and page the sidebar shows, which page each menu last had, and the way
 * back and forward. sync() has to supply the visible menus first, because the page-to-menu map it
 * builds decides which pages can be shown or stay in the history. An empty history entry stands
 * for the settings page. The free functions at the end keep no state: they work out tabs and path
 * selectors from the pages' paths.
 */
#include "app/workspace/workspace_page_state.h"

#include "app/workspace/workspace_menus.h"
#include "authorization/workspace_modules.h"

#include <QSet>

namespace app {

using foundation::WorkspaceMenu;

// The map is rebuilt before anything else, since the history filter and the selection below read
// it. If two menus contain the same page code, the later menu wins.
void WorkspacePageState::sync(const QList<WorkspaceMenu>& menus)
{
    menus_ = menus;
    menuOfPage_.clear();
    for (const WorkspaceMenu& menu : menus_) {
        for (const WorkspaceMenu& page : workspacePages(menu)) {
            menuOfPage_.insert(page.code, menu.code);
        }
    }
    // Empty entries are kept, because the settings page does not depend on the menus.
    const auto gone = [this](const WorkspaceHistoryEntry& entry) { return entry && !menuOfPage_.contains(*entry); };
    backHistory_.removeIf(gone);
    forwardHistory_.removeIf(gone);

    // The selection follows the current page if that now belongs to another menu. Otherwise the
    // old menu stays while it exists, then the first menu is taken, and with no menus there is no
    // selection.
    std::optional<QString> wanted = selectedMenu_;
    if (const auto page = currentPage(); page && menuOfPage_.contains(*page)) {
        wanted = menuOfPage_.value(*page);
    }
    const auto known = [this](const QString& code) {
        return std::any_of(menus_.begin(), menus_.end(), [&](const WorkspaceMenu& m) { return m.code == code; });
    };
    if (!wanted || !known(*wanted)) {
        wanted = menus_.isEmpty() ? std::nullopt : std::optional<QString>(menus_.first().code);
    }
    selectedMenu_ = wanted;
}

// The pointer leads into menus_ and is valid only until the next sync().
const WorkspaceMenu* WorkspacePageState::selectedMenuEntry() const
{
    if (!selectedMenu_) {
        return nullptr;
    }
    for (const WorkspaceMenu& menu : menus_) {
        if (menu.code == *selectedMenu_) {
            return &menu;
        }
    }
    return nullptr;
}

// None while the settings are shown, without a selected menu, or when no page has been recorded
// for that menu yet.
std::optional<QString> WorkspacePageState::currentPage() const
{
    if (settingsShown_ || !selectedMenu_) {
        return std::nullopt;
    }
    const auto it = pageByMenu_.constFind(*selectedMenu_);
    return it == pageByMenu_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

// The page being left is read before showPage changes it. A new visit ends the way forward, as in
// a browser.
void WorkspacePageState::visitSidebar(const WorkspaceHistoryEntry& target)
{
    const WorkspaceHistoryEntry shown = currentPage();
    if (target == shown) {
        return;
    }
    backHistory_.append(shown);
    forwardHistory_.clear();
    showPage(target);
}

// An unknown code does nothing. From the settings page, choosing the selected menu leads back to
// its remembered page.
void WorkspacePageState::selectMenu(const QString& menuCode)
{
    for (const WorkspaceMenu& menu : menus_) {
        if (menu.code == menuCode) {
            if (const auto page = preferredPage(menu)) {
                visitSidebar(page->code);
            }
            return;
        }
    }
}

void WorkspacePageState::showPage(const WorkspaceHistoryEntry& target)
{
    settingsShown_ = !target.has_value();
    if (!target) {
        return;
    }
    const auto menu = menuOfPage_.constFind(*target);
    if (menu == menuOfPage_.constEnd()) {
        return;  // not a visible page: only the settings flag changes
    }
    selectedMenu_ = *menu;
    pageByMenu_.insert(*menu, *target);
}

// A remembered page counts only while it is among the menu's pages. Otherwise the first page is
// used, but the memory is kept, so the old page is preferred again if it returns.
std::optional<WorkspaceMenu> WorkspacePageState::preferredPage(const WorkspaceMenu& menu) const
{
    const QList<WorkspaceMenu> pages = workspacePages(menu);
    if (pages.isEmpty()) {
        return std::nullopt;
    }
    const auto remembered = pageByMenu_.constFind(menu.code);
    if (remembered != pageByMenu_.constEnd()) {
        for (const WorkspaceMenu& page : pages) {
            if (page.code == *remembered) {
                return page;
            }
        }
    }
    return pages.first();
}

// With A and B in the back list and C shown, going back shows B and leaves A behind and C ahead;
// going forward then shows C with A and B behind. Answers false when no usable entry is left.
bool WorkspacePageState::traverseSidebarHistory(bool forward)
{
    QList<WorkspaceHistoryEntry>& source = forward ? forwardHistory_ : backHistory_;
    QList<WorkspaceHistoryEntry>& target = forward ? backHistory_ : forwardHistory_;
    const WorkspaceHistoryEntry shown = currentPage();
    while (!source.isEmpty()) {
        // Entries that equal the shown page are dropped as well, since a step to them would change
        // nothing visible.
        const WorkspaceHistoryEntry entry = source.takeLast();
        // An entry of a page that is no longer visible is as good as gone.
        if (entry == shown || (entry && !menuOfPage_.contains(*entry))) {
            continue;
        }
        target.append(shown);
        showPage(entry);
        return true;
    }
    return false;
}

// Also records the page it falls back to, so that currentPage() and the history know about a page
// the user never chose explicitly.
std::optional<WorkspaceMenu> WorkspacePageState::contentPage(const WorkspaceMenu& menu)
{
    auto page = preferredPage(menu);
    if (page) {
        pageByMenu_.insert(menu.code, page->code);
    }
    return page;
}

// Adds no history entry and does not check the codes.
void WorkspacePageState::choosePage(const QString& menuCode, const QString& pageCode)
{
    pageByMenu_.insert(menuCode, pageCode);
}

std::optional<WorkspaceTabGroup> workspaceTabGroup(const WorkspaceMenu& page, const QList<WorkspaceMenu>& pages,
                                                   const WorkspaceTabGroupOf& tabGroupOf)
{
    // Without a callback the name is empty and the function ends here, so the calls below can rely
    // on tabGroupOf being set.
    const QString groupName = tabGroupOf ? tabGroupOf(page.code) : QString();
    if (groupName.isEmpty()) {
        return std::nullopt;
    }
    // Tabs must share the group name and everything before the last segment: {Sales, Orders, Open}
    // goes with {Sales, Orders, Closed}, not with {Sales, Returns, Open}.
    const QStringList prefix = page.path.mid(0, page.path.size() - 1);
    WorkspaceTabGroup group;
    for (const WorkspaceMenu& candidate : pages) {
        if (tabGroupOf(candidate.code) == groupName && candidate.path.mid(0, candidate.path.size() - 1) == prefix) {
            if (candidate.code == page.code) {
                group.index = static_cast<int>(group.tabs.size());
            }
            group.tabs.append(candidate);
        }
    }
    if (group.tabs.isEmpty()) {
        // The page is not among the pages (it should be): it is its own tab.
        group.tabs.append(page);
    }
    const auto isTab = [&](const WorkspaceMenu& candidate) {
        return std::any_of(group.tabs.begin(), group.tabs.end(),
                           [&](const WorkspaceMenu& tab) { return tab.code == candidate.code; });
    };
    for (const WorkspaceMenu& candidate : pages) {
        // The page stands for its whole group here. With tabs Open and Closed, Open shown and a
        // further page Stock, the list is Open and Stock.
        if (candidate.code == page.code || !isTab(candidate)) {
            group.otherPages.append(candidate);
        }
    }
    return group;
}

namespace {

// The pages that share the page's path before `level` and reach past it.
QList<const WorkspaceMenu*> pagesAtLevel(int level, const WorkspaceMenu& page, const QList<WorkspaceMenu>& pages)
{
    QList<const WorkspaceMenu*> out;
    for (const WorkspaceMenu& candidate : pages) {
        if (candidate.path.size() > level && candidate.path.mid(0, level) == page.path.mid(0, level)) {
            out.append(&candidate);
        }
    }
    return out;
}

} // namespace

// A one-segment path gets a single selector over all pages, by code. A longer one gets a selector
// for each level after the first: {Sales, Orders, Open} gives "workspace-level2" with Orders and
// "workspace-level3" with Open, each at least 160 wide.
QList<WorkspacePathSelector> workspacePathSelectors(const WorkspaceMenu& page, const QList<WorkspaceMenu>& pages)
{
    QList<WorkspacePathSelector> selectors;
    if (page.path.size() <= 1) {
        WorkspacePathSelector selector;
        selector.key = QStringLiteral("workspace-module");
        selector.label = page.label;
        selector.selected = page.code;
        selector.minWidth = 200;
        for (const WorkspaceMenu& candidate : pages) {
            selector.items.append({candidate.code, candidate.label});
        }
        selectors.append(selector);
        return selectors;
    }
    const int length = static_cast<int>(page.path.size());
    for (int level = 1; level < length; ++level) {
        WorkspacePathSelector selector;
        selector.key = QStringLiteral("workspace-level") + QString::number(level + 1);
        selector.level = level;
        selector.label = page.path.at(level);
        selector.selected = page.path.at(level);
        selector.minWidth = length <= 2 ? 200 : 160;
        QStringList seen;
        for (const WorkspaceMenu* candidate : pagesAtLevel(level, page, pages)) {
            const QString& segment = candidate->path.at(level);
            // Orders/Open and Orders/Closed both yield Orders at level 1, which is listed once, at
            // its first position.
            if (!seen.contains(segment)) {
                seen.append(segment);
                selector.items.append({segment, segment});
            }
        }
        selectors.append(selector);
    }
    return selectors;
}

// The value is a page code for the module selector and a path segment for the others. A segment
// leads to the first page below it in list order; none means that there is nothing to switch to.
std::optional<QString> workspacePathChoice(const WorkspacePathSelector& selector, const QString& value,
                                           const WorkspaceMenu& page, const QList<WorkspaceMenu>& pages)
{
    if (selector.key == QStringLiteral("workspace-module")) {
        return value == page.code ? std::nullopt : std::optional<QString>(value);
    }
    for (const WorkspaceMenu* candidate : pagesAtLevel(selector.level, page, pages)) {
        if (candidate->path.at(selector.level) == value) {
            return candidate->code == page.code ? std::nullopt : std::optional<QString>(candidate->code);
        }
    }
    return std::nullopt;
}

} // namespace app
