/*
 * Registers a page and a badge with the workspace under one resource key. Both factories draw on
 * the same lazily built service and repository, which their shared closure keeps alive. The page
 * owns the view models for the user list and the AI balances, lends them to its view as plain
 * pointers, and disposes both when it is destroyed. The badge forwards its calls to an inner
 * counter and relays that counter's changes.
 */
#include "analytics/ui/plimo_users_feature.h"
#include "foundation/ui/feedback/detached_task_toast.h"

#include "analytics/data/plimo_users_api_service.h"
#include "analytics/data/plimo_users_repository.h"
#include "analytics/ui/plimo_users_view.h"
#include "analytics/view_models/plimo_ai_balance_view_model.h"
#include "analytics/view_models/plimo_users_view_model.h"

#include "workspace/ui/module_pages.h"
#include "workspace/ui/workspace_module_pages.h"
#include "workspace/workspace_session.h"

#include <QVBoxLayout>

#include <memory>

namespace analytics {

namespace {

// Without a session the result is an empty function, so the receiver has to test it before
// calling. Otherwise each call connects one listener, and the connection ends with its context
// object. The session pointer is captured raw and must outlive the calls.
PlimoServerEvents sessionEvents(workspace::WorkspaceSession* session)
{
    if (session == nullptr) {
        return {};
    }
    return [session](QObject* context, std::function<void(const foundation::SseEvent&)> listener) {
        return QObject::connect(session, &workspace::WorkspaceSession::events, context, std::move(listener));
    };
}

class PlimoAiWorkspaceBadge final : public workspace::WorkspaceBadge {
public:
    explicit PlimoAiWorkspaceBadge(PlimoUsersRepository& repository) : badge_(repository)
    {
        // The inner counter is not a workspace badge itself, so its change signal is passed on as
        // countChanged.
        connect(&badge_, &foundation::DisposeGuard::changed, this, &WorkspaceBadge::countChanged);
    }
    int count() const override { return static_cast<int>(badge_.count()); }
    void start() override { badge_.start(); }
    void refresh() override { foundation::startDetached(badge_.refresh(), this); }
    void dispose() override { badge_.dispose(); }

private:
    PlimoAiMissingBadge badge_;
};

class PlimoUsersModulePage final : public workspace::ModuleHostPage {
public:
    PlimoUsersModulePage(const workspace::ModulePageContext& context, PlimoUsersRepository& repository)
    {
        setObjectName(QStringLiteral("plimo-users-page"));
        const auto& snapshot = context.snapshot;
        const bool canRead = snapshot.allows(kPlimoUsersResource + QStringLiteral(".READ"));
        const bool canEdit = snapshot.allows(kPlimoUsersResource + QStringLiteral(".WRITE"));
        // Stays empty when the workspace has no badge under this key.
        std::function<void()> refreshBadge;
        if (context.workspace.badge(kPlimoUsersResource) != nullptr) {
            refreshBadge = context.workspace.badgeRefresh(kPlimoUsersResource);
        }
        model_ = std::make_unique<PlimoUsersViewModel>(repository, canEdit, canRead, std::move(refreshBadge));
        balances_ = std::make_unique<PlimoAiBalanceViewModel>(
            repository, canRead, context.session != nullptr && context.session->eventsConnected(),
            sessionEvents(context.session));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new PlimoUsersView(model_.get(), balances_.get(), headerSlot()));
        foundation::startDetachedWithToast(model_->initialize(), this);
    }
    ~PlimoUsersModulePage() override
    {
        // The members are destroyed after this body but before QWidget deletes its children, so
        // the view briefly outlives both models.
        balances_->dispose();
        model_->dispose();
    }

private:
    std::unique_ptr<PlimoUsersViewModel> model_;
    std::unique_ptr<PlimoAiBalanceViewModel> balances_;
};

} // namespace

void registerPlimoUsersFeature(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services)
{
    // Made once over the one API client, when first needed; the registrations keep them.
    struct Data {
        explicit Data(foundation::ApiClient& api) : service(api), repository(service) {}
        // Declared before the repository, which is constructed from it; swapping the two would
        // hand over an unconstructed service.
        PlimoUsersApiService service;
        RemoteUsers repository;
    };
    // The shared outer pointer gives every copy of the lambda the same slot. With a plain
    // unique_ptr the lambda could not be copied into both registrations.
    auto made = std::make_shared<std::unique_ptr<Data>>();
    const auto data = [made, api = services.api]() -> RemoteUsers& {
        if (!*made) {
            *made = std::make_unique<Data>(*api);
        }
        return (*made)->repository;
    };
    registry.registerPage({kPlimoUsersResource}, [data](const workspace::ModulePageContext& context) {
        return new PlimoUsersModulePage(context, data());
    });
    // The badge is tied to the same READ right that the page checks for canRead.
    registry.registerBadge({kPlimoUsersResource, kPlimoUsersResource + QStringLiteral(".READ"),
                            [data](const workspace::WorkspaceBadgeContext&) -> std::unique_ptr<workspace::WorkspaceBadge> {
                                return std::make_unique<PlimoAiWorkspaceBadge>(data());
                            }});
}

} // namespace analytics
