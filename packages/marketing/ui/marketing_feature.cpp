/*
 * Registers the KOL page and the pending-withdraw badge with the workspace. Registration itself
 * only stores two factories; both reach one repository through a shared getter, so page and badge
 * work over the same API service. The badge owns the withdraw events fed by the session, and a
 * page built later looks that badge up by its resource and borrows the events, so both follow one
 * stream.
 */
#include "marketing/ui/marketing_feature.h"

#include "marketing/ui/marketing_view.h"

#include "foundation/core/detached_task.h"
#include "foundation/ui/feedback/detached_task_toast.h"

#include "workspace/ui/module_pages.h"
#include "workspace/ui/workspace_module_pages.h"
#include "workspace/workspace_session.h"

#include <QVBoxLayout>

namespace marketing {

namespace {

// The workspace's badge: the withdraw events and the count live together,
// and the badge goes before the events.
class MarketingWorkspaceBadge final : public workspace::WorkspaceBadge {
public:
    MarketingWorkspaceBadge(MarketingRepository& repository, workspace::WorkspaceSession* session)
        : events_(
              [session](QObject* context, std::function<void(const foundation::SseEvent&)> listener) {
                  // The connection is tied to `context`, so Qt drops it when that object is
                  // destroyed.
                  return QObject::connect(session, &workspace::WorkspaceSession::events, context, std::move(listener));
              },
              session->eventsConnected()),
          badge_(repository)
    {
        connect(&badge_, &foundation::DisposeGuard::changed, this, &WorkspaceBadge::countChanged);
    }

    int count() const override { return static_cast<int>(badge_.count()); }
    void start() override { badge_.start(events_); }
    void refresh() override { foundation::startDetached(badge_.refresh(), this); }
    void dispose() override
    {
        badge_.dispose();
        events_.dispose();
    }
    MarketingWithdrawEvents* events() { return &events_; }

private:
    // Declared before the badge, so member destruction also takes the badge first, the same order
    // as in dispose().
    MarketingWithdrawEvents events_;
    MarketingWithdrawBadge badge_;
};

class MarketingModulePage final : public workspace::ModuleHostPage {
public:
    MarketingModulePage(const workspace::ModulePageContext& context, MarketingRepository& repository)
    {
        setObjectName(QStringLiteral("marketing-page"));
        const auto& snapshot = context.snapshot;
        // Null when the workspace has no badge for this resource or holds one of another class;
        // the model then gets an empty refresh function and no events.
        auto* badge = dynamic_cast<MarketingWorkspaceBadge*>(context.workspace.badge(kMarketingResource));
        model_ = std::make_unique<MarketingViewModel>(
            repository, snapshot.allows(kMarketingResource + QStringLiteral(".WRITE")),
            snapshot.allows(kMarketingResource + QStringLiteral(".READ")),
            badge != nullptr ? context.workspace.badgeRefresh(kMarketingResource) : std::function<void()>{},
            badge != nullptr ? badge->events() : nullptr);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new MarketingView(model_.get(), headerSlot()));
        // Started after the view is made, so the view is already connected when the load reports
        // its changes.
        foundation::startDetachedWithToast(model_->initialize(), this);
    }
    // The model goes with the members, before QWidget deletes the child view, so the view has to
    // test its model pointer before each late use.
    ~MarketingModulePage() override { model_->dispose(); }

private:
    std::unique_ptr<MarketingViewModel> model_;
};

} // namespace

void registerMarketingFeature(workspace::ModuleRegistry& registry, const workspace::ModuleFeatureServices& services)
{
    // Made once over the one API client, when first needed; the registrations keep them.
    struct Data {
        // The repository is built from the service, so the service must stay declared first.
        explicit Data(foundation::ApiClient& api) : service(api), repository(service) {}
        MarketingApiService service;
        RemoteMarketingRepository repository;
    };
    // Both factories hold copies of the getter; the shared slot makes them see the same Data,
    // whichever is called first.
    auto made = std::make_shared<std::unique_ptr<Data>>();
    const auto data = [made, api = services.api]() -> RemoteMarketingRepository& {
        if (!*made) {
            *made = std::make_unique<Data>(*api);
        }
        return (*made)->repository;
    };
    registry.registerPage({kMarketingResource}, [data](const workspace::ModulePageContext& context) {
        return new MarketingModulePage(context, data());
    });
    registry.registerBadge({kMarketingResource, kMarketingResource + QStringLiteral(".WRITE"),
                            [data](const workspace::WorkspaceBadgeContext& context) -> std::unique_ptr<workspace::WorkspaceBadge> {
                                return std::make_unique<MarketingWorkspaceBadge>(data(), context.session);
                            }});
}

} // namespace marketing
