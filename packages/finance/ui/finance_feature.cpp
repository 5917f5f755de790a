/*
 * Adds the finance modules to the workspace's registry and builds their pages on demand.
 * Registration runs first and creates no finance objects; the repository comes into being when a
 * page factory or the returned accessor first asks for it, and they all share that one. A page
 * takes its rights from the access snapshot, owns a view model, hangs a view on it and then starts
 * the first load. The categories page and the ledger also share an icon catalogue held by the
 * workspace, and ledger pages on the same draft store share one adapter.
 */
#include "finance/ui/finance_feature.h"

#include "finance/ui/catalogues/finance_categories_view.h"
#include "finance/ui/catalogues/finance_channel_accounts_view.h"
#include "finance/view_models/catalogues/finance_channel_accounts_view_model.h"
#include "finance/ui/ledger/finance_view.h"
#include "finance/view_models/catalogues/finance_categories_view_model.h"
#include "finance/view_models/ledger/finance_view_model.h"

#include "workspace/draft_store.h"
#include "workspace/ui/workspace_module_navigation.h"

#include "authorization/workspace_modules.h"
#include "workspace/ui/module_pages.h"
#include "workspace/ui/workspace_module_pages.h"
#include "workspace/workspace_session.h"

#include "foundation/core/coroutine_closure.h"

#include <QVBoxLayout>

#include <map>
#include <memory>

namespace finance {

namespace {

// The workspace looks the catalogue up under kIconCatalogObject and is given two functions, one to
// make it and one to dispose of it. The maker holds the repository by reference, so the repository
// has to outlive the catalogue.
FinanceIconCatalog& iconCatalog(const workspace::ModulePageContext& context, RemoteFinanceRepository& repository)
{
    return context.workspace.tenantObject<FinanceIconCatalog>(
        kIconCatalogObject, context.snapshot, [&repository] { return std::make_unique<FinanceIconCatalog>(repository); },
        [](FinanceIconCatalog& made) { made.dispose(); });
}

// The page owns the model and the view holds a plain pointer to it. The view is a child widget,
// deleted by the QWidget base after model_ is already gone, so its destructor must not use the
// model.
class FinanceCategoriesPage final : public workspace::ModuleHostPage {
public:
    FinanceCategoriesPage(const workspace::ModulePageContext& context, RemoteFinanceRepository& repository)
    {
        setObjectName(QStringLiteral("finance-categories-page"));
        FinanceIconCatalog& catalog = iconCatalog(context, repository);
        // The lambda below outlives this constructor, while context is just a reference parameter,
        // so the pickers' address is taken out first. The pickers must outlive the page.
        foundation::FilePickers* pickers = &context.session->pickers();
        // A right is named by the module code plus a suffix, here
        // "FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT.WRITE". It is read once, so a page already open
        // keeps the rights it was made with.
        model_ = std::make_unique<FinanceCategoriesViewModel>(
            repository, context.snapshot.allows(kCategoryModule + QStringLiteral(".WRITE")), &catalog,
            [pickers] { return pickers->pickFinanceIcon(); });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new FinanceCategoriesView(model_.get(), headerSlot()));
        // Started once the view is in place. Nothing has to happen on completion, hence the empty
        // callback; the page is its context, so it is dropped if the page goes first.
        QCoro::connect(model_->refresh(), this, [] {});
    }
    // Runs while model_ still exists; the member itself is destroyed right after this body.
    ~FinanceCategoriesPage() override { model_->dispose(); }

private:
    std::unique_ptr<FinanceCategoriesViewModel> model_;
};

class FinanceChannelAccountsPage final : public workspace::ModuleHostPage {
public:
    FinanceChannelAccountsPage(const workspace::ModulePageContext& context, RemoteFinanceRepository& repository)
    {
        setObjectName(QStringLiteral("finance-channel-accounts-page"));
        const authorization::AccessSnapshot& snapshot = context.snapshot;
        // The sync module has no page here; its rights matter because the channel accounts view
        // model takes them. Just whether a readable module was found counts, not which one.
        const bool canReadSync = authorization::readableWorkspaceModule(snapshot, kAlipaySyncModule).has_value();
        // Two write rights go in: one for the channel accounts themselves and one for the sync.
        // The AfterLinked argument is left empty, so this page asks for no follow-up.
        model_ = std::make_unique<FinanceChannelAccountsViewModel>(
            repository, snapshot.allows(kChannelAccountModule + QStringLiteral(".WRITE")),
            FinanceChannelAccountsViewModel::AfterLinked{}, snapshot.allows(kAlipaySyncModule + QStringLiteral(".WRITE")),
            canReadSync);
        foundation::FilePickers* pickers = &context.session->pickers();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new FinanceChannelAccountsView(model_.get(), headerSlot(),
                                                         [pickers] { return pickers->pickPaymentCredential(); }));
        QCoro::connect(model_->refresh(), this, [] {});
    }
    ~FinanceChannelAccountsPage() override { model_->dispose(); }

private:
    std::unique_ptr<FinanceChannelAccountsViewModel> model_;
};

// The workspace's local drafts as the ledger's draft store.
class WorkspaceFinanceDrafts final : public FinanceDraftStore {
public:
    // Keeps the store's address and passes calls straight through, moving the strings along; it
    // holds no drafts of its own.
    explicit WorkspaceFinanceDrafts(workspace::DraftStore& drafts) : drafts_(&drafts) {}
    QCoro::Task<std::optional<QString>> read(QString key) override { return drafts_->read(std::move(key)); }
    QCoro::Task<void> write(QString key, QString text) override { return drafts_->write(std::move(key), std::move(text)); }
    QCoro::Task<void> remove(QString key) override { return drafts_->remove(std::move(key)); }

    // Draft writes queue behind each other and may still run after the page
    // and its editors are gone, so the adapter lives as long as the process
    // (one per store; the store itself outlives every window).
    static WorkspaceFinanceDrafts& of(workspace::DraftStore& drafts)
    {
        // Keyed by the store's address, so asking again with the same store gives the same
        // adapter. Nothing is erased, which keeps the returned references valid. There is no lock,
        // so calls must come from one thread.
        static std::map<workspace::DraftStore*, std::unique_ptr<WorkspaceFinanceDrafts>> adapters;
        // For a store not seen before, the lookup itself inserts an empty pointer, which the next
        // test fills.
        auto& adapter = adapters[&drafts];
        if (!adapter) {
            adapter = std::make_unique<WorkspaceFinanceDrafts>(drafts);
        }
        return *adapter;
    }

private:
    workspace::DraftStore* drafts_;
};

// The ledger's page: one FinanceViewModel for as long as the page lives.
class OperatingFinancePage final : public workspace::ModuleHostPage {
public:
    OperatingFinancePage(const workspace::ModulePageContext& context, RemoteFinanceRepository& repository)
        : drafts_(WorkspaceFinanceDrafts::of(context.session->drafts()))
    {
        setObjectName(QStringLiteral("finance-business-flow-page"));
        const auto& snapshot = context.snapshot;
        const auto tenant = context.session->tenantId();
        const auto user = context.session->userId();
        // Tenant "t1" and user "u7" give the scope "t1.u7". If either is absent the scope is an
        // empty string.
        const QString scope = tenant && user ? tenant->value() + QStringLiteral(".") + user->value() : QString();
        // The session's events reach the ledger only through the statement
        // import, which subscribes through the page's services.
        model_ = std::make_unique<FinanceViewModel>(
            repository, snapshot.allows(kChannelAccountModule + QStringLiteral(".WRITE")),
            snapshot.allows(kBusinessFlowModule + QStringLiteral(".WRITE")),
            snapshot.allows(kBusinessFlowModule + QStringLiteral(".READ")), scope, drafts_, nullptr,
            &iconCatalog(context, repository), context.workspace.badgeRefresh(kBusinessFlowModule));
        foundation::FilePickers* pickers = &context.session->pickers();
        // The view reaches pickers and session through these closures alone. They capture pointers
        // taken from the session, so the session must outlive the page.
        FinanceView::Services services;
        services.save = [pickers](QString name, QByteArray bytes) { return pickers->saveAppFile(name, bytes); };
        services.pickAttachments = [pickers] { return pickers->pickFinanceAttachments(); };
        services.pickCredential = [pickers] { return pickers->pickPaymentCredential(); };
        services.pickImportFiles = [pickers] { return pickers->pickFinanceImportFiles(); };
        workspace::WorkspaceSession* session = context.session;
        // Whatever subscribeEvents returns is handed on to the import, which thereby holds the
        // result of its own subscription.
        services.events = [session](FinanceImportViewModel::EventListener listener) {
            return session->subscribeEvents(std::move(listener));
        };
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new FinanceView(model_.get(), headerSlot(), entry(snapshot, kCategoryModule),
                                          entry(snapshot, kChannelAccountModule), std::move(services)));
        QCoro::connect(model_->initialize(), this, [] {});
    }
    ~OperatingFinancePage() override { model_->dispose(); }

private:
    // Found when used: the page joins the workspace only after it is made.
    FinanceView::Entry entry(const authorization::AccessSnapshot& snapshot, const QString& code)
    {
        // Without the read right the entry is an empty function, so the view can tell that there
        // is nothing to open.
        if (!snapshot.allows(code + QStringLiteral(".READ"))) {
            return {};
        }
        // coroutine-closure: kept alive by keepClosure
        return foundation::keepClosure([page = QPointer<QWidget>(this), code]() -> QCoro::Task<void> {
            // The closure may be called after the page is gone; the QPointer is then null and the
            // call ends quietly.
            if (!page) {
                co_return;
            }
            // The navigation may have no entry for this code, in which case nothing opens.
            if (auto open = workspace::WorkspaceModuleNavigation::entryFor(page, code)) {
                co_await open();
            }
        });
    }

    WorkspaceFinanceDrafts& drafts_;
    std::unique_ptr<FinanceViewModel> model_;
};

} // namespace

FinanceRepositoryAccess registerFinanceFeature(workspace::ModuleRegistry& registry,
                                               const workspace::ModuleFeatureServices& services)
{
    // Made once over the one API client, when first needed; the registrations keep them.
    struct Data {
        // The repository is built from the service, and members are initialised in the order they
        // are declared, so service must stay above repository.
        explicit Data(foundation::ApiClient& api) : service(api), repository(service, api) {}
        FinanceApiService service;
        RemoteFinanceRepository repository;
    };
    // Copies of the accessor must all see the same slot, which starts empty, so the slot itself is
    // shared. A unique_ptr captured directly would make the lambda uncopyable, and std::function
    // needs a copy.
    auto made = std::make_shared<std::unique_ptr<Data>>();
    // Captures the API client's pointer, not the services struct. It is dereferenced on the first
    // call, perhaps long after registration, and must still be valid then.
    const auto data = [made, api = services.api]() -> RemoteFinanceRepository& {
        if (!*made) {
            *made = std::make_unique<Data>(*api);
        }
        return (*made)->repository;
    };

    // The catalogues and the statement sync are opened from inside the ledger.
    workspace::ModuleTraits catalogue;
    catalogue.hiddenFromSidebar = true;
    catalogue.openedFromPage = true;
    // The factory calls data() when a page is made, not while registering.
    registry.registerPage({kCategoryModule}, [data](const workspace::ModulePageContext& context) {
        return new FinanceCategoriesPage(context, data());
    }, catalogue);
    registry.registerPage({kChannelAccountModule}, [data](const workspace::ModulePageContext& context) {
        return new FinanceChannelAccountsPage(context, data());
    }, catalogue);
    // Unlike the catalogues, this module gets no page and is not marked as opened from one.
    workspace::ModuleTraits sync;
    sync.hiddenFromSidebar = true;
    registry.registerModule({kAlipaySyncModule}, sync);
    // The flows, loans and dividends share one tab bar; the loan and dividend
    // placeholders stay while the workspace refreshes.
    workspace::ModuleTraits flows;
    flows.tabGroup = QStringLiteral("finance-flows");
    registry.registerPage({kBusinessFlowModule}, [data](const workspace::ModulePageContext& context) {
        return new OperatingFinancePage(context, data());
    }, flows);
    // Changed after the flow page has been registered, so just the loan and dividend modules are
    // registered with it.
    flows.unregistered = workspace::ModuleTraits::Unregistered::keptPlaceholder;
    registry.registerModule({QStringLiteral("FINANCE_MANAGEMENT-INVESTMENT_LOAN"),
                             QStringLiteral("FINANCE_MANAGEMENT-INCOME_DIVIDEND")},
                            flows);
    // The caller's copy also keeps the repository alive, even if the registry lets its copies go.
    return data;
}

} // namespace finance
