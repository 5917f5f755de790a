/*
 * Turns the session's access snapshot and the sidebar state into the signed-in screen. Session
 * changes and navigation calls both end in rebuild(), which syncs the menus into state_, picks the
 * page and then hands the shell its inputs through syncShell(). The content stack shows either
 * slot_, with a single module page or the settings, or content_, a tab group kept while its key
 * stays the same. Pages opened by openModule() are pushed on the navigator instead and follow the
 * session on their own.
 */
#include "app/workspace/ui/workspace_page.h"

#include "app/session/app_workspace_session.h"
#include "app/session/session_view_model.h"
#include "app/session/ui/change_password_dialog.h"
#include "app/ui/app_navigator.h"
#include "app/workspace/ui/workspace_shell.h"
#include "app/workspace/workspace_menus.h"

#include "workspace/module_registry.h"
#include "workspace/ui/module_pages.h"
#include "workspace/ui/workspace_module_navigation.h"
#include "workspace/ui/workspace_module_pages.h"

#include "authorization/workspace_modules.h"
#include "foundation/core/coroutine_closure.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/detached_task_toast.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/picker/menu_selector.h"
#include "foundation/ui/menu/menu_tab.h"

#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

using authorization::AccessSnapshot;
using foundation::WorkspaceMenu;
using workspace::ModulePageSlot;
using workspace::WorkspaceModuleNavigation;
using workspace::WorkspaceModulePages;
using workspace::WorkspacePageKey;

namespace {

// A group of tabs: tabs once shown keep their page while another is shown;
// tabs never shown are not built.
class TabGroup final : public QWidget {
public:
    using Builder = std::function<QWidget*(int index)>;
    // Starts with one empty placeholder per tab, so a tab's index is its stack index and show()
    // can fill the tabs in any order.
    TabGroup(QWidget* header, foundation::MenuTab* tabs, int count, Builder builder)
        : tabs_(tabs), builder_(std::move(builder))
    {
        setObjectName(QStringLiteral("workspace-tab-group"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(header);
        slots_ = new QStackedWidget(this);
        for (int i = 0; i < count; ++i) {
            slots_->addWidget(new QWidget);
        }
        layout->addWidget(slots_, 1);
    }

    void show(int index)
    {
        if (index < 0 || index >= slots_->count()) {
            return;
        }
        if (!shown_.contains(index)) {
            shown_.insert(index);
            QWidget* empty = slots_->widget(index);
            QWidget* page = builder_(index);
            // The page pushes the placeholder one place up, and removing the placeholder restores
            // the count. With three tabs and index 1 the stack goes from 0,1,2 to 0,page,1,2 and
            // then 0,page,2, so later tabs keep their indices.
            slots_->insertWidget(index, page);
            slots_->removeWidget(empty);
            empty->deleteLater();
        }
        slots_->setCurrentIndex(index);
        if (tabs_->currentIndex() != index) {
            tabs_->setCurrentIndex(index);
        }
    }

private:
    foundation::MenuTab* tabs_;
    Builder builder_;
    QStackedWidget* slots_;
    QSet<int> shown_;
};

} // namespace

WorkspacePage::WorkspacePage(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("workspace-page"));
    pageSession_ = inputs_.pageSession;
    if (pageSession_ == nullptr) {
        // The fallback session has an empty set of services. ownSession_ is declared before pages_
        // and so destroyed after it, which keeps the raw pointer given to pages_ valid to the end.
        ownSession_ = std::make_unique<AppWorkspaceSession>(*inputs_.session, AppWorkspaceSession::Services{});
        pageSession_ = ownSession_.get();
    }
    inputs_.hiddenModules.unite(inputs_.modules->hiddenModules());
    pages_ = std::make_unique<WorkspaceModulePages>(*inputs_.modules, pageSession_, inputs_.pickTenantLogo, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    shell_ = new WorkspaceShell(*inputs_.theme, this);
    layout->addWidget(shell_);
    contentArea_ = new QWidget;
    contentArea_->setObjectName(QStringLiteral("workspace-content"));
    contentStack_ = new QStackedLayout(contentArea_);
    slot_ = new ModulePageSlot;
    contentStack_->addWidget(slot_);
    shell_->setContent(contentArea_);

    // The session's failed reloads, toasted while signed in.
    SessionViewModel* session = inputs_.session;
    new foundation::ErrorToastListener(this, session, [session]() -> std::optional<QString> {
        return session->signedIn() ? session->message() : std::nullopt;
    });
    connect(pages_.get(), &WorkspaceModulePages::badgesChanged, this, &WorkspacePage::syncShell);
    connect(pages_.get(), &WorkspaceModulePages::uploadingLogoChanged, this, &WorkspacePage::syncShell);
    connect(session, &SessionViewModel::changed, this, &WorkspacePage::rebuild);
    // Comes last because it needs the shell, the stack, the slot and pages_. Without a snapshot it
    // returns at once, and a later session change fills the screen.
    rebuild();
}

// The slot is emptied while pages_ still exists. Child widgets left to ~QWidget go only after the
// members, pages_ included, are destroyed.
WorkspacePage::~WorkspacePage()
{
    // The kept badges and catalogues end with the workspace, and only here.
    slot_->clear();
    pages_->dispose();
}

WorkspaceTabGroupOf WorkspacePage::tabGroupOf() const
{
    const workspace::ModuleRegistry* modules = inputs_.modules;
    return [modules](const QString& code) { return modules->traits(code).tabGroup; };
}

QString WorkspacePage::capabilitiesKey(const AccessSnapshot& snapshot) const
{
    const auto capabilities = snapshot.capabilities();
    QStringList permissions(capabilities.permissions.begin(), capabilities.permissions.end());
    QStringList modules(capabilities.moduleCodes.begin(), capabilities.moduleCodes.end());
    // Sorted so that the order the codes come in does not alter the key. User u1 of tenant t1,
    // administrator but not super administrator, with permissions b and a and module m gives
    // u1/t1/10/a,b/m, which is hashed to 40 hex characters.
    permissions.sort();
    modules.sort();
    const QString text = capabilities.userId.value() + QLatin1Char('/') + capabilities.tenantId.value() +
                         QLatin1Char('/') + QString::number(capabilities.administrator) +
                         QString::number(capabilities.superAdministrator) + QLatin1Char('/') +
                         permissions.join(QLatin1Char(',')) + QLatin1Char('/') + modules.join(QLatin1Char(','));
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// content_ holds tab groups; a single module page and the settings page are both read from the
// slot.
QWidget* WorkspacePage::currentContent() const
{
    return content_ ? content_.data() : static_cast<QWidget*>(slot_->page());
}

void WorkspacePage::rebuild()
{
    // A call that arrives during a rebuild is only noted. However many arrive in one pass, they
    // lead to one more pass after it, and the steps below never run nested.
    if (rebuilding_) {
        rebuildAgain_ = true;
        return;
    }
    const auto snapshot = inputs_.session->snapshot();
    if (!snapshot) {
        return;  // signed out: the root replaces this page
    }
    rebuilding_ = true;
    snapshot_ = snapshot;
    if (navigation_ == nullptr) {
        navigation_ = new WorkspaceModuleNavigation(this, snapshot_, [this](const QString& code) {
            return openModule(code);
        });
    } else {
        navigation_->update(snapshot_, [this](const QString& code) { return openModule(code); }, 0);
    }
    pages_->syncBadges(*snapshot_);

    // The state must take in the current menus before it is asked for a selection, or the answer
    // would rest on the menus of an earlier snapshot.
    state_.sync(visibleWorkspaceMenus(*snapshot_, inputs_.hiddenModules));
    const WorkspaceMenu* menu = state_.selectedMenuEntry();
    if (state_.settingsShown() || menu == nullptr) {
        showSettings();
    } else {
        // Copied, so the steps below do not depend on the pointer into the state staying valid.
        const WorkspaceMenu selected = *menu;
        const auto page = state_.contentPage(selected);
        const QList<WorkspaceMenu> pages = workspacePages(selected);
        // When the state names no page for the menu, the content area stays as it is and only the
        // shell is updated.
        if (page) {
            const WorkspaceMenu shown = *page;
            if (const auto group = workspaceTabGroup(shown, pages, tabGroupOf())) {
                QStringList codes;
                for (const auto& tab : group->tabs) {
                    codes.append(tab.code);
                }
                // For menu m with tabs a and b at generation 2 the key ends in m/a:b/2. The active
                // tab is not in it, so moving from a to b keeps the group and the pages it has
                // built, while a new generation or changed rights replace the group.
                const QString key = QStringLiteral("tabs/") + capabilitiesKey(*snapshot_) + QLatin1Char('/') +
                                    selected.code + QLatin1Char('/') + codes.join(QLatin1Char(':')) +
                                    QLatin1Char('/') + QString::number(state_.refreshGeneration());
                showContent(key, [&] { return tabGroup(*snapshot_, selected, shown, pages); });
                // Runs for a kept group too, and is what moves it to the chosen tab. TabGroup has
                // no Q_OBJECT, hence dynamic_cast rather than qobject_cast.
                if (auto* tabs = dynamic_cast<TabGroup*>(content_.data())) {
                    tabs->show(group->index);
                }
            } else {
                showModulePage(shown.code, pathNavigation(selected, shown, pages));
            }
        }
    }
    syncShell();
    rebuilding_ = false;
    // rebuilding_ is already false here; otherwise the repeated call would only note itself and
    // return.
    if (std::exchange(rebuildAgain_, false)) {
        rebuild();
    }
}

// Gives the shell a complete new set of inputs, at the end of rebuild() and also when badges or
// the logo upload change, which leaves the page on screen alone.
void WorkspacePage::syncShell()
{
    if (!snapshot_) {
        return;
    }
    WorkspaceShellInputs in;
    in.access = snapshot_;
    in.menus = state_.menus();
    in.selectedCode = state_.settingsShown() ? std::nullopt : state_.selectedMenu();
    in.onSelectMenu = [this](const QString& code) { selectMenu(code); };
    // While the session is busy onLogout stays empty, so the shell has no logout to start.
    // onUploadTenantLogo is likewise left empty when the upload is not allowed.
    if (!inputs_.session->busy()) {
        in.onLogout = [this] { foundation::startDetachedWithToast(inputs_.session->logout(), this); };
    }
    in.onOpenSettings = [this] { visitSidebar(std::nullopt); };
    if (pages_->canUploadTenantLogo(*snapshot_)) {
        in.onUploadTenantLogo = [this] { foundation::startDetachedWithToast(pages_->uploadTenantLogo(), this); };
    }
    in.uploadingTenantLogo = pages_->uploadingLogo();
    in.onRefresh = [this] { refreshCurrentPage(); };
    in.onAiToggle = inputs_.onCheckUpdates;
    in.downloadProgress = inputs_.downloadProgress;
    in.badges = pages_->menuBadges(state_.menus());
    shell_->setInputs(std::move(in));
}

// Calls make only when the key changed or no group is shown, and always before returning, so
// callers may capture their locals by reference.
void WorkspacePage::showContent(const QString& key, const std::function<QWidget*()>& make)
{
    if (content_ && key == contentKey_) {
        return;
    }
    // The module page leaves the screen, and with it its view models.
    slot_->clear();
    QWidget* old = content_;
    contentKey_ = key;
    content_ = make();
    contentStack_->addWidget(content_);
    // The new widget becomes current before the old one is removed, so the stack does not fall
    // back to the slot in between.
    contentStack_->setCurrentWidget(content_);
    if (old != nullptr) {
        contentStack_->removeWidget(old);
        old->hide();
        // Deletion waits for the event loop, because this call may come from a selector in the old
        // group's own header.
        old->deleteLater();
    }
}

// Lets the slot take over from a tab group. With content_ and its key cleared, the next group is
// built anew even under the same key.
void WorkspacePage::dropContent()
{
    if (content_) {
        contentStack_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
        contentKey_.clear();
    }
}

void WorkspacePage::showModulePage(const QString& code, QWidget* header)
{
    dropContent();
    contentStack_->setCurrentWidget(slot_);
    const int generation = state_.refreshGeneration();
    const auto description =
        pages_->modulePage(*snapshot_, code, WorkspacePageKey::of(snapshot_->capabilities(), code, generation),
                           generation);
    slot_->show(description, header);
}

// Makes a page as a plain widget, outside the slot, for one tab of a group. It uses the snapshot
// it is given, since snapshot_ may have been replaced by the time the tab is first opened.
QWidget* WorkspacePage::modulePage(const AccessSnapshot& snapshot, const QString& code, QWidget* header)
{
    const int generation = state_.refreshGeneration();
    const auto description =
        pages_->modulePage(snapshot, code, WorkspacePageKey::of(snapshot.capabilities(), code, generation), generation);
    return description.create(header);
}

// Builds one selector per level of the page's path. A choice is resolved to a page code and goes
// through choose(), so the row does not change the content itself.
QWidget* WorkspacePage::pathNavigation(const WorkspaceMenu& menu, const WorkspaceMenu& page,
                                       const QList<WorkspaceMenu>& pages)
{
    const QList<WorkspacePathSelector> selectors = workspacePathSelectors(page, pages);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("workspace-path"));
    // Level selectors wrap, 20 apart and 12 between runs.
    auto* layout = new foundation::FlowLayout(row, 20, 12);
    for (const WorkspacePathSelector& selector : selectors) {
        foundation::MenuSelector<QString>::Params params;
        params.label = selector.label;
        params.selected = selector.selected;
        for (const auto& [value, label] : selector.items) {
            params.items.append({value, label});
        }
        params.look.minWidth = selector.minWidth;
        params.look.pinSelected = false;
        params.look.raised = true;
        params.look.tableStyle = false;
        params.look.fitted = false;
        params.look.menuKey = selector.key + QStringLiteral("-menu");
        const QString menuCode = menu.code;
        QPointer<WorkspacePage> self(this);
        // The callback outlives this call, so page, pages and the menu code are captured by value.
        // A value that leads to no page is ignored.
        params.onSelected = [self, selector, menuCode, page, pages](const QString& value) {
            if (!self) {
                return;
            }
            if (const auto target = workspacePathChoice(selector, value, page, pages)) {
                self->choose(menuCode, *target);
            }
        };
        auto* box = new foundation::MenuSelector<QString>(params, row);
        box->setObjectName(selector.key);
        layout->addWidget(box);
    }
    return row;
}

QWidget* WorkspacePage::tabGroup(const AccessSnapshot& snapshot, const WorkspaceMenu& menu, const WorkspaceMenu& page,
                                 const QList<WorkspaceMenu>& pages)
{
    // Worked out again from the arguments rebuild() has just tested, and used without a check:
    // call this only for a page that has a tab group.
    const auto group = workspaceTabGroup(page, pages, tabGroupOf());
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("workspace-tab-header"));
    auto* layout = new foundation::FlowLayout(header, 16, 16);
    auto* tabs = new foundation::MenuTab(header);
    QStringList labels;
    for (const auto& tab : group->tabs) {
        labels.append(tab.path.isEmpty() ? tab.label : tab.path.last());
    }
    tabs->setTabs(labels);
    tabs->setCurrentIndex(group->index);
    const QList<WorkspaceMenu> tabPages = group->tabs;
    const QString menuCode = menu.code;
    // A tap does not switch the stack directly. It records the page in state_, rebuild() finds the
    // same key and keeps this group, and TabGroup::show() then moves to the tab. The handler is
    // installed after setCurrentIndex(), so the initial selection cannot set it off.
    tabs->setOnTap([this, tabPages, menuCode](int index) {
        if (index >= 0 && index < tabPages.size()) {
            choose(menuCode, tabPages.at(index).code);
        }
    });
    layout->addWidget(tabs);
    if (group->otherPages.size() > 1) {
        layout->addWidget(pathNavigation(menu, page, group->otherPages));
    }
    // The builder runs whenever a tab is first opened, possibly after a later rebuild() has
    // replaced snapshot_, so it shares ownership of the snapshot instead of keeping the reference.
    const std::shared_ptr<const AccessSnapshot> held = snapshot_;
    Q_UNUSED(snapshot);
    return new TabGroup(header, tabs, static_cast<int>(tabPages.size()), [this, held, tabPages](int index) {
        return modulePage(*held, tabPages.at(index).code, nullptr);
    });
}

// Also the fallback when no menu is selected. Settings use the slot, so a tab group is dropped
// first.
void WorkspacePage::showSettings()
{
    dropContent();
    contentStack_->setCurrentWidget(slot_);
    QPointer<WorkspacePage> self(this);
    slot_->show(pages_->settingsPage(state_.refreshGeneration(),
                                     [self] {
                                         if (self) {
                                             foundation::startDetachedWithToast(self->changePassword(), self.data());
                                         }
                                     }),
                nullptr);
}

QCoro::Task<void> WorkspacePage::changePassword()
{
    co_await showChangePasswordDialog(this, *inputs_.session);
}

// The common end of a tab tap and a path selector choice: the state takes the page first, then
// rebuild() draws from it.
void WorkspacePage::choose(const QString& menuCode, const QString& pageCode)
{
    state_.choosePage(menuCode, pageCode);
    rebuild();
}

void WorkspacePage::traverseSidebarHistory(bool forward)
{
    if (state_.traverseSidebarHistory(forward)) {
        rebuild();
    }
}

void WorkspacePage::visitSidebar(const WorkspaceHistoryEntry& target)
{
    state_.visitSidebar(target);
    rebuild();
}

void WorkspacePage::selectMenu(const QString& menuCode)
{
    state_.selectMenu(menuCode);
    rebuild();
}

void WorkspacePage::refreshCurrentPage()
{
    state_.refreshCurrentPage();
    rebuild();
}

// Builds a page that lives on the navigator and may outlast the workspace, so it reads the session
// itself and reaches the workspace only through a QPointer.
QWidget* WorkspacePage::pushedModulePage(const QString& code)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("workspace-pushed-") + code);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* holder = new QStackedLayout;
    layout->addLayout(holder, 1);
    // Rebuilt on every change of the session: empty once the workspace, the
    // snapshot or the read right is gone.
    QPointer<WorkspacePage> self(this);
    // Shared because connect() stores a copy of the lambda: the first direct run and the later
    // signal runs must compare against the same last key.
    auto key = std::make_shared<QString>();
    auto sync = [self, page, holder, code, key] {
        const auto snapshot = self ? self->inputs_.session->snapshot() : nullptr;
        const auto module = snapshot ? authorization::readableWorkspaceModule(*snapshot, code) : std::nullopt;
        const QString next = module ? self->capabilitiesKey(*snapshot) + QLatin1Char('/') + code : QString();
        // The count matters on the first run: for an unreadable module both keys are empty, yet
        // the blank widget still has to be added. Later changes that leave rights and module alone
        // keep the content.
        if (next == *key && holder->count() > 0) {
            return;
        }
        *key = next;
        while (holder->count() > 0) {
            QWidget* old = holder->widget(0);
            holder->removeWidget(old);
            old->deleteLater();
        }
        if (!module) {
            holder->addWidget(new QWidget);
            return;
        }
        auto* header = new QWidget;
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        auto* back = new QPushButton(QStringLiteral("返回"), header);
        back->setObjectName(QStringLiteral("workspace-pushed-back"));
        // The navigator is looked up on the click, because the first build runs before
        // openModule() has pushed the page.
        QObject::connect(back, &QPushButton::clicked, page, [page] {
            if (auto* navigator = AppNavigator::of(page)) {
                navigator->maybePop();
            }
        });
        row->addWidget(back);
        const QStringList path = foundation::menuPath(module->moduleName);
        row->addWidget(new QLabel(path.isEmpty() ? module->moduleName : path.last(), header));
        row->addStretch(1);
        // Generation 0 is fixed here, so refreshing the workspace does not reload a pushed page.
        const auto description = self->pages_->modulePage(
            *snapshot, module->moduleCode, WorkspacePageKey{snapshot->capabilities(), {code}}, 0);
        QWidget* content = description.create(header);
        // coroutine-closure: kept alive by keepClosure
        new WorkspaceModuleNavigation(content, snapshot, foundation::keepClosure([self](const QString& next) -> QCoro::Task<void> {
            // A module opened from a pushed page is pushed over it in turn. The navigation object
            // is a child of the content and goes with it.
            if (self) {
                co_await self->openModule(next);
            }
        }));
        holder->addWidget(content);
    };
    sync();
    // With page as the context object the connection ends when the page is destroyed, so the raw
    // page and holder pointers are not used after that.
    connect(inputs_.session, &SessionViewModel::changed, page, sync);
    return page;
}

// The code is taken by value because the coroutine may be suspended long after the caller's string
// is gone. Rights are checked against the session's present snapshot, not the one last drawn.
QCoro::Task<void> WorkspacePage::openModule(QString code)
{
    const auto snapshot = inputs_.session->snapshot();
    AppNavigator* navigator = AppNavigator::of(this);
    if (!snapshot || navigator == nullptr || !authorization::readableWorkspaceModule(*snapshot, code)) {
        co_return;
    }
    AppNavigator::PageOptions options;
    options.dismissibleByEscape = inputs_.modules->traits(code).openedFromPage;
    co_await navigator->push(pushedModulePage(code), options);
}

MadeWorkspace makeWorkspacePage(WorkspacePage::Inputs inputs)
{
    auto* page = new WorkspacePage(std::move(inputs));
    // The page is created without a parent, so the receiver has to give it one or delete it. The
    // history callback does nothing once the page is gone.
    return {page, [page = QPointer<WorkspacePage>(page)](bool forward) {
                if (page) {
                    page->traverseSidebarHistory(forward);
                }
            }};
}

} // namespace app

#include "moc_workspace_page.cpp"
