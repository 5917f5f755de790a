#include "app/ui/app_root.h"

#include "app/desktop/ui/first_frame.h"

#include "app/ui/app_navigator.h"
#include "app/session/client_configuration.h"
#include "app/desktop/ui/desktop_page_navigation.h"
#include "app/desktop/desktop_window.h"
#include "app/session/local_draft_store.h"
#include "app/module_features.h"
#include "app/session/session_view_model.h"
#include "app/theme/ui/theme_controller.h"
#include "app/theme/ui/theme_cross_fade.h"
#include "foundation/ui/theme/app_theme.h"
#include "app/updates/ui/client_update_dialog.h"
#include "app/updates/native_client_update_service.h"
#include "app/session/ui/login_view.h"
#include "app/workspace/ui/workspace_page.h"

#include "authentication/auth_repository.h"
#include "authorization/access_repository.h"
#include "foundation/core/api_client.h"
#include "foundation/core/preferences.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/detached_task_toast.h"
#include "foundation/ui/picker/native_file_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

// The user and the tenant of a snapshot, none for none.
bool sameIdentity(const SessionViewModel::Snapshot& a, const SessionViewModel::Snapshot& b)
{
    const auto user = [](const auto& s) { return s ? std::optional(s->userId) : std::nullopt; };
    const auto tenant = [](const auto& s) { return s ? std::optional(s->tenantId) : std::nullopt; };
    return user(a) == user(b) && tenant(a) == tenant(b);
}

} // namespace

CorvaneAppEnvironment CorvaneAppEnvironment::standard()
{
    return CorvaneAppEnvironment{clientConfiguration(), std::make_shared<foundation::SettingsPreferences>(),
                                 NativeClientUpdateService::hostMessenger(), nullptr, nullptr, nullptr};
}

// ----- the composition root -------------------------------------------------

CorvaneAppState::CorvaneAppState(CorvaneApp& app) : app_(app)
{
    const CorvaneAppEnvironment& environment = app.environment();
    foundation::Preferences& preferences = *environment.preferences;

    // 1. Lifecycle: a return to the foreground resumes the session.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { didChangeAppLifecycleState(state); });

    // 2. The theme, whose stored choice arrives later and notifies.
    themePreferences_.set(std::make_unique<LocalThemePreferences>(preferences));
    theme_.set(std::make_unique<ThemeController>(*themePreferences_));
    startDetached(theme_->initialize(), this);

    // 3. and 4. The one API client over the configured server.
    const QString baseUrl = environment.configuration.resolveBaseUrl();
    api_.set(std::make_unique<foundation::ApiClient>(baseUrl));

    // 5. to 7. Sign-in, access and the session over them.
    authRepository_.set(std::make_unique<authentication::RemoteAuthRepository>(*api_, app.sessionStore()));
    accessRepository_.set(
        std::make_unique<authorization::RemoteAccessRepository>(authorization::AccessApiService(*api_)));
    session_.set(std::make_unique<SessionViewModel>(*authRepository_, *accessRepository_, api_.operator->()));

    // 8. and 9. Client updates over the session's events, started after the first frame.
    updateService_.set(std::make_unique<NativeClientUpdateService>(preferences, environment.hostMessenger));
    SessionViewModel* session = &*session_;
    ClientUpdateController::EventSubscribe subscribe = [session](ClientUpdateController::EventListener listener) {
        return session->subscribeEvents(
            [listener = std::move(listener)](const foundation::SseEvent& event) { listener(event.name, event.data); });
    };
    updates_.set(std::make_unique<ClientUpdateController>(
        *updateService_, subscribe, [this](const QString& message) { showErrorToast(message); },
        [this] { startDetached(announceUpdate(), this); },
        [this](const QString& version) { return promptUpdate(version); }));
    connect(&app, &CorvaneApp::firstFramePainted, this, [this] {
        if (!disposed_) {
            startDetached(updates_->initialize(), this);
        }
    }, Qt::SingleShotConnection);

    // 10. to 17. The repositories of the feature screens, the drafts and the
    // file pickers that the screens are handed.
    std::shared_ptr<foundation::FileDialogs> dialogs = environment.fileDialogs;
    if (!dialogs) {
        dialogs = std::make_shared<foundation::NativeFileDialogs>([this]() -> QWidget* { return app_.window(); });
    }
    pickers_.set(std::make_unique<foundation::FilePickers>(std::move(dialogs)));
    drafts_.set(std::make_unique<LocalDraftStore>(
        environment.configuration, [preferences = environment.preferences] { return preferences; }));
    AppWorkspaceSession::Services pageServices;
    pageServices.api = &*api_;
    pageServices.pickers = &*pickers_;
    pageServices.preferences = &preferences;
    pageServices.drafts = &*drafts_;
    pageServices.toastHost = [this] { return toastHost_; };
    pageServices.overlayHost = [this]() -> foundation::AppOverlayHost* {
        return navigator_ ? foundation::AppOverlayHost::of(navigator_) : nullptr;
    };
    pageSession_.set(std::make_unique<AppWorkspaceSession>(*session_, std::move(pageServices)));
    // Filled when a session first signs in: the sign-in needs none of the
    // feature packages, so their code is neither loaded nor run before it.
    modules_.set(std::make_unique<workspace::ModuleRegistry>());

    // 18. Access answers for the token that is still current reach the session.
    api_->onUnauthorized = [this, session](std::optional<int> code) {
        startDetached(session->expireUnauthorized(code), session);
    };
    api_->onForbidden = [this, session] { startDetached(session->refreshAccess(), session); };

    // 19. and 20. Follow the session, then restore the last one.
    connect(session, &SessionViewModel::changed, this, &CorvaneAppState::onSessionChanged);
    connect(session, &SessionViewModel::changed, this, &CorvaneAppState::build);
    connect(&*theme_, &ThemeController::changed, this, &CorvaneAppState::build);
    // The keychain read waits for the first frame; the sign-in view shows the restore meanwhile.
    runAfterFirstFrame(&app_, [this, session] { startDetached(session->restore(), session); });
}

CorvaneAppState::~CorvaneAppState()
{
    dispose();
}

void CorvaneAppState::build()
{
    if (disposed_) {
        return;
    }
    if (toastHost_ == nullptr) {
        // Toasts above everything, the keys and side buttons around the routes.
        auto* layout = new QVBoxLayout(&app_);
        layout->setContentsMargins(0, 0, 0, 0);
        toastHost_ = new foundation::AppToastHost(&app_);
        toastHost_->setObjectName(QStringLiteral("app-toast-host"));
        layout->addWidget(toastHost_);
        navigator_ = new AppNavigator(toastHost_);
        toastHost_->setChild(navigator_);
        pageNavigation_ = new DesktopPageNavigation([this](bool forward) { traverseHistory(forward); }, this);
        pageNavigation_->wrapNavigator(toastHost_, navigator_);
    }

    const bool signedIn = session_->signedIn();
    const bool light = effectiveLightMode(*theme_, signedIn);
    if (foundation::AppTheme::current().isLight() != light) {
        // A picture of the old look fades out over the new one.
        ThemeCrossFade::start(&app_);
    }
    applyApplicationTheme(light);

    if (signedIn) {
        registerFeatures();
        if (workspace() == nullptr || builtWorkspaceKey_ != workspaceKey_) {
            WorkspacePage::Inputs inputs;
            inputs.session = &*session_;
            inputs.theme = &*theme_;
            inputs.pageSession = &*pageSession_;
            inputs.modules = &*modules_;
            foundation::FilePickers* pickers = &*pickers_;
            inputs.pickAvatar = [pickers] { return pickers->pickLocalAvatar(); };
            inputs.pickTenantLogo = [pickers] { return pickers->pickTenantLogo(); };
            inputs.onCheckUpdates = [this] { startDetached(updates_->checkForUpdates(), this); };
            inputs.downloadProgress = &NativeClientUpdateService::progress();
            MadeWorkspace made;
            if (app_.environment().makeWorkspace) {
                made = app_.environment().makeWorkspace(std::move(inputs));
            }
            if (made.page == nullptr) {
                // An installation without its feature library: say so, and keep the sign-in view.
                qWarning("No workspace was made; the sign-in view stays.");
                showErrorToast(QStringLiteral("工作台未能加载，请重新安装客户端"));
                return;
            }
            workspace_ = made.page;
            traverseWorkspaceHistory_ = std::move(made.traverseHistory);
            navigator_->setHome(made.page);
            builtWorkspaceKey_ = workspaceKey_;
        }
    } else if (qobject_cast<LoginView*>(navigator_->home()) == nullptr) {
        // Made in its place: moving it there later would restyle all of it again.
        navigator_->setHome(new LoginView(&*session_, navigator_));
        builtWorkspaceKey_ = -1;
    }
}

void CorvaneAppState::registerFeatures()
{
    if (featuresRegistered_) {
        return;
    }
    featuresRegistered_ = true;
    const CorvaneAppEnvironment& environment = app_.environment();
    if (environment.registerFeatures) {
        environment.registerFeatures(*modules_, ModuleFeatureServices{&*api_, &*pageSession_, &*pickers_,
                                                                      environment.preferences.get(), &*drafts_});
    }
}

WorkspacePage* CorvaneAppState::workspace() const
{
    // Told by identity, not by a cast: the workspace's code may live in the
    // feature library.
    return navigator_ && workspace_ && navigator_->home() == workspace_ ? static_cast<WorkspacePage*>(workspace_.data())
                                                                        : nullptr;
}

void CorvaneAppState::traverseHistory(bool forward)
{
    if (workspace() != nullptr && traverseWorkspaceHistory_) {
        traverseWorkspaceHistory_(forward);
    }
}

void CorvaneAppState::onSessionChanged()
{
    if (disposed_) {
        return;
    }
    const SessionViewModel::Snapshot snapshot = session_->snapshot();
    if (!sameIdentity(snapshot, lastSnapshot_)) {
        // Another user or tenant starts from a fresh workspace.
        ++workspaceKey_;
    }
    if (lastSnapshot_) {
        if (snapshot && snapshot->capabilities() == lastSnapshot_->capabilities()) {
            lastSnapshot_ = snapshot;
            return;
        }
        if (navigator_) {
            navigator_->popUntilFirst();
        }
    }
    lastSnapshot_ = snapshot;
}

void CorvaneAppState::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (disposed_) {
        return;
    }
    if (state != Qt::ApplicationActive) {
        sawInactive_ = wasActive_;
        return;
    }
    // The first activation is the start itself, not a return.
    const bool returning = wasActive_ && sawInactive_;
    wasActive_ = true;
    sawInactive_ = false;
    if (returning) {
        startDetached(session_->resumeSession(), &*session_);
    }
}

void CorvaneAppState::showErrorToast(const QString& message)
{
    foundation::showFailure(navigator_, message);
}

void CorvaneAppState::startDetached(QCoro::Task<void>&& task, QObject* context)
{
    foundation::startDetached(std::move(task), context, [this](const QString& message) { showErrorToast(message); });
}

QCoro::Task<std::optional<ClientUpdateChoice>> CorvaneAppState::promptUpdate(QString version)
{
    QPointer<AppNavigator> context = navigator_;
    if (!context) {
        co_return std::nullopt;
    }
    const std::optional<ClientUpdateChoice> choice = co_await showClientUpdateDialog(context, version);
    if (choice == ClientUpdateChoice::install && context) {
        foundation::AppToast::info(context, QStringLiteral("正在准备更新，完成后将自动重启"));
    }
    co_return choice;
}

QCoro::Task<void> CorvaneAppState::announceUpdate()
{
    QPointer<CorvaneAppState> self(this);
    QString version;
    try {
        version = co_await NativeClientUpdateService::readCurrentVersion(app_.environment().hostMessenger);
    } catch (...) {
        co_return;
    }
    if (self && self->navigator_) {
        foundation::AppToast::show(self->navigator_, QStringLiteral("已更新至 ") + version + QStringLiteral(" 版本"),
                                   std::chrono::seconds(4));
    }
}

void CorvaneAppState::dispose()
{
    if (disposed_) {
        return;
    }
    disposed_ = true;
    if (DesktopWindowController* window = app_.windowController()) {
        window->dispose();
    }
    disconnect(qApp, nullptr, this, nullptr);
    if (session_.isSet()) {
        disconnect(&*session_, nullptr, this, nullptr);
        session_->dispose();
    }
    if (updates_.isSet()) {
        updates_->dispose();
    }
    if (theme_.isSet()) {
        theme_->dispose();
    }
    if (api_.isSet()) {
        api_->close();
    }
}

// ----- the root widget -------------------------------------------------------

CorvaneApp::CorvaneApp(std::shared_ptr<authentication::SessionStore> sessionStore,
                       std::unique_ptr<DesktopWindowController> windowController, CorvaneAppEnvironment environment,
                       QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      sessionStore_(std::move(sessionStore)),
      windowController_(std::move(windowController))
{
    setObjectName(QStringLiteral("app-root"));
    if (!environment_.preferences) {
        environment_.preferences = std::make_shared<foundation::SettingsPreferences>();
    }
    qApp->installEventFilter(this);
    state_ = std::make_unique<CorvaneAppState>(*this);
    state_->build();
}

CorvaneApp::~CorvaneApp()
{
    qApp->removeEventFilter(this);
    state_->dispose();
    // The screens hold the session and the repositories: they go before them.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    state_.reset();
}

bool CorvaneApp::eventFilter(QObject* watched, QEvent* event)
{
    // The first paint of anything of the app is its first frame.
    if (event->type() == QEvent::Paint && !painted_ && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == this || isAncestorOf(widget)) {
            painted_ = true;
            qApp->removeEventFilter(this);
            // After this frame, not inside it.
            QTimer::singleShot(0, this, [this] { emit firstFramePainted(); });
        }
    }
    return false;
}

} // namespace app

#include "moc_app_root.cpp"
