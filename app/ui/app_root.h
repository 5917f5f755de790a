#pragma once

#include "app/ui/app_navigator.h"
#include "app/desktop/ui/desktop_page_navigation.h"
#include "app/desktop/desktop_window.h"
#include "app/session/app_workspace_session.h"
#include "app/session/local_draft_store.h"
#include "app/session/session_view_model.h"
#include "app/core/set_once.h"
#include "app/theme/ui/theme_controller.h"
#include "app/updates/client_update_controller.h"
#include "app/updates/native_client_update_service.h"
#include "app/workspace/ui/workspace_page.h"

#include "workspace/module_registry.h"

#include "authentication/auth_repository.h"
#include "authorization/access_repository.h"
#include "foundation/core/api_client.h"
#include "foundation/core/file_pickers.h"

#include "authentication/client_configuration.h"
#include "authorization/access_snapshot.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class AppToastHost;
class BinaryMessenger;
class Preferences;
} // namespace foundation

namespace app {

class CorvaneApp;
class WorkspacePage;

// What the process gives the root besides its three inputs. Tests hand in
// their own; the entry uses the build's configuration and the user's settings.
struct CorvaneAppEnvironment {
    authentication::ClientConfiguration configuration;
    std::shared_ptr<foundation::Preferences> preferences;
    foundation::BinaryMessenger* hostMessenger = nullptr;
    // The file dialogs behind the pickers; none: the platform's own.
    std::shared_ptr<foundation::FileDialogs> fileDialogs;
    // Joins the feature packages to the workspace, once, when a session first
    // signs in; none: every module shows its placeholder. The program loads
    // them from the feature library (registerFeaturesFromLibrary); tests hand
    // in registerModuleFeatures.
    std::function<void(workspace::ModuleRegistry&, const workspace::ModuleFeatureServices&)> registerFeatures;
    // Makes the workspace shown once signed in; none (or no page made): the
    // sign-in view stays. The program makes it with the feature library
    // (makeWorkspaceFromLibrary), as the sign-in does not need its code;
    // tests hand in makeWorkspacePage.
    WorkspaceFactory makeWorkspace;

    static CorvaneAppEnvironment standard();
};

// The composition root: makes every long-lived object once, in a fixed
// order, wires the API client's access callbacks to the session, switches
// between the sign-in view and the workspace, closes pushed pages when the
// user's access changes and releases what it owns on disposal.
class CorvaneAppState final : public QObject {
    Q_OBJECT
public:
    // initState: builds every member. An invalid build configuration fails
    // here, and no screen is shown.
    explicit CorvaneAppState(CorvaneApp& app);
    ~CorvaneAppState() override;

    void build();
    void dispose();
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    void onSessionChanged();
    QCoro::Task<std::optional<ClientUpdateChoice>> promptUpdate(QString version);
    QCoro::Task<void> announceUpdate();

    ThemeController& theme() const { return *theme_; }
    foundation::ApiClient& api() const { return *api_; }
    SessionViewModel& session() const { return *session_; }
    ClientUpdateController& updates() const { return *updates_; }
    LocalDraftStore& drafts() const { return *drafts_; }
    foundation::FilePickers& pickers() const { return *pickers_; }
    // What the workspace's pages are handed of the session.
    workspace::WorkspaceSession& pageSession() const { return *pageSession_; }
    const workspace::ModuleRegistry& modules() const { return *modules_; }
    AppNavigator* navigator() const { return navigator_; }
    WorkspacePage* workspace() const;
    int workspaceKey() const noexcept { return workspaceKey_; }
    DesktopPageNavigation* pageNavigation() const { return pageNavigation_; }

private:
    void traverseHistory(bool forward);
    void registerFeatures();
    void showErrorToast(const QString& message);
    // Runs a step nobody awaits; its failure goes to the error toast.
    void startDetached(QCoro::Task<void>&& task, QObject* context);
    QCoro::Task<void> startUpdatesAfterFirstFrame();

    CorvaneApp& app_;
    bool disposed_ = false;
    bool wasActive_ = false;
    bool sawInactive_ = false;

    // Declared so that each object goes after everything that uses it; the
    // preferences, services and repositories are not members of the root's
    // table, but what the theme, the session and the updates work over.
    SetOnce<LocalThemePreferences> themePreferences_{"themePreferences"};
    SetOnce<ThemeController> theme_{"theme"};
    SetOnce<foundation::ApiClient> api_{"api"};
    SetOnce<authentication::RemoteAuthRepository> authRepository_{"authRepository"};
    SetOnce<authorization::RemoteAccessRepository> accessRepository_{"accessRepository"};
    SetOnce<SessionViewModel> session_{"session"};
    SetOnce<NativeClientUpdateService> updateService_{"updateService"};
    SetOnce<ClientUpdateController> updates_{"updates"};
    SetOnce<LocalDraftStore> drafts_{"drafts"};
    SetOnce<foundation::FilePickers> pickers_{"pickers"};
    SetOnce<AppWorkspaceSession> pageSession_{"pageSession"};
    // The feature packages' pages and badges over the repositories they made
    // once, here, over the one API client.
    SetOnce<workspace::ModuleRegistry> modules_{"modules"};
    bool featuresRegistered_ = false;
    // The workspace while it is the navigator's home page.
    QPointer<QWidget> workspace_;
    std::function<void(bool forward)> traverseWorkspaceHistory_;

    foundation::AppToastHost* toastHost_ = nullptr;
    QPointer<AppNavigator> navigator_;
    QPointer<DesktopPageNavigation> pageNavigation_;
    int workspaceKey_ = 0;
    int builtWorkspaceKey_ = -1;
    std::shared_ptr<const authorization::AccessSnapshot> lastSnapshot_;
};

// The root widget of the app: the window's content for the life of the process.
class CorvaneApp final : public QWidget {
    Q_OBJECT
public:
    CorvaneApp(std::shared_ptr<authentication::SessionStore> sessionStore,
               std::unique_ptr<DesktopWindowController> windowController,
               CorvaneAppEnvironment environment = CorvaneAppEnvironment::standard(), QWidget* parent = nullptr);
    ~CorvaneApp() override;

    const std::shared_ptr<authentication::SessionStore>& sessionStore() const { return sessionStore_; }
    DesktopWindowController* windowController() const { return windowController_.get(); }
    const CorvaneAppEnvironment& environment() const { return environment_; }
    CorvaneAppState& state() const { return *state_; }

signals:
    // The first frame of the app was painted.
    void firstFramePainted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CorvaneAppState;
    // The preferences outlive the window controller, which writes to them.
    CorvaneAppEnvironment environment_;
    std::shared_ptr<authentication::SessionStore> sessionStore_;
    std::unique_ptr<DesktopWindowController> windowController_;
    std::unique_ptr<CorvaneAppState> state_;
    bool painted_ = false;
};

} // namespace app
