#pragma once

#include "app/workspace/workspace_page_state.h"

#include "authorization/access_snapshot.h"
#include "foundation/core/file_pickers.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QStackedLayout;

namespace workspace {
class ModulePageSlot;
class ModuleRegistry;
class WorkspaceModuleNavigation;
class WorkspaceModulePages;
class WorkspaceSession;
} // namespace workspace

namespace app {

class AppWorkspaceSession;
class ClientUpdateProgress;
class SessionViewModel;
class ThemeController;
class WorkspaceShell;

// The signed-in screen: the sidebar menus of the readable modules, the page
// of the selected menu with its path navigation or tab bar, the personal
// settings page, the sidebar history, and module pages pushed over it.
class WorkspacePage final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        SessionViewModel* session = nullptr;
        ThemeController* theme = nullptr;
        // What the pages are handed of the session; none: the session alone,
        // without the root's services.
        workspace::WorkspaceSession* pageSession = nullptr;
        // The pages, traits and badges of the feature packages, with the
        // repositories they were given by the root.
        const workspace::ModuleRegistry* modules = nullptr;
        foundation::PickFile pickAvatar;
        foundation::PickFile pickTenantLogo;
        // Hidden from the sidebar besides the modules whose traits hide them.
        QSet<QString> hiddenModules;
        std::function<void()> onCheckUpdates;
        ClientUpdateProgress* downloadProgress = nullptr;
    };

    explicit WorkspacePage(Inputs inputs, QWidget* parent = nullptr);
    ~WorkspacePage() override;

    const WorkspacePageState& state() const noexcept { return state_; }

    // The back and forward keys and mouse buttons on the workspace itself.
    void traverseSidebarHistory(bool forward);
    // A click in the sidebar: a menu's preferred page, or none for settings.
    void visitSidebar(const WorkspaceHistoryEntry& target);
    void selectMenu(const QString& menuCode);
    void refreshCurrentPage();
    // Opens the change-password dialog; completes when it closes.
    QCoro::Task<void> changePassword();
    // Pushes the page of a readable module over the workspace; completes when
    // that page is closed. Nothing happens for a module that is not readable.
    QCoro::Task<void> openModule(QString code);

    // The widget of the page shown now (a module page, a tab group or the
    // settings page).
    QWidget* currentContent() const;
    WorkspaceShell* shell() const { return shell_; }
    workspace::WorkspaceModulePages& modulePages() const { return *pages_; }

private:
    void rebuild();
    void syncShell();
    void showContent(const QString& key, const std::function<QWidget*()>& make);
    void showModulePage(const QString& code, QWidget* header);
    void showSettings();
    void dropContent();
    QWidget* modulePage(const authorization::AccessSnapshot& snapshot, const QString& code, QWidget* header);
    QWidget* pathNavigation(const foundation::WorkspaceMenu& menu, const foundation::WorkspaceMenu& page,
                            const QList<foundation::WorkspaceMenu>& pages);
    QWidget* tabGroup(const authorization::AccessSnapshot& snapshot, const foundation::WorkspaceMenu& menu,
                      const foundation::WorkspaceMenu& page, const QList<foundation::WorkspaceMenu>& pages);
    QWidget* pushedModulePage(const QString& code);
    QString capabilitiesKey(const authorization::AccessSnapshot& snapshot) const;
    WorkspaceTabGroupOf tabGroupOf() const;
    void choose(const QString& menuCode, const QString& pageCode);

    Inputs inputs_;
    WorkspacePageState state_;
    std::shared_ptr<const authorization::AccessSnapshot> snapshot_;
    std::unique_ptr<AppWorkspaceSession> ownSession_;
    workspace::WorkspaceSession* pageSession_ = nullptr;
    workspace::WorkspaceModuleNavigation* navigation_ = nullptr;
    std::unique_ptr<workspace::WorkspaceModulePages> pages_;
    WorkspaceShell* shell_ = nullptr;
    QWidget* contentArea_ = nullptr;
    QStackedLayout* contentStack_ = nullptr;
    workspace::ModulePageSlot* slot_ = nullptr;
    QPointer<QWidget> content_;  // the settings page or a tab group, when shown
    QString contentKey_;
    bool rebuilding_ = false;
    bool rebuildAgain_ = false;
};

// The workspace as the root holds it: the page, and the step the desktop's
// back and forward keys take on it.
struct MadeWorkspace {
    QWidget* page = nullptr;
    std::function<void(bool forward)> traverseHistory;
};
using WorkspaceFactory = std::function<MadeWorkspace(WorkspacePage::Inputs)>;

// A WorkspacePage over `inputs`.
MadeWorkspace makeWorkspacePage(WorkspacePage::Inputs inputs);

} // namespace app
