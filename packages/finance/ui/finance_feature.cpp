#include "finance/ui/finance_feature.h"

#include "finance/ui/finance_categories_view.h"
#include "finance/ui/finance_channel_accounts_view.h"
#include "finance/view_models/finance_channel_accounts_view_model.h"
#include "finance/view_models/finance_categories_view_model.h"

#include "authorization/workspace_modules.h"
#include "workspace/ui/module_pages.h"
#include "workspace/ui/workspace_module_pages.h"
#include "workspace/workspace_session.h"

#include <QVBoxLayout>

#include <memory>

namespace finance {

namespace {

class FinanceCategoriesPage final : public workspace::ModuleHostPage {
public:
    FinanceCategoriesPage(const workspace::ModulePageContext& context, RemoteFinanceRepository& repository)
    {
        setObjectName(QStringLiteral("finance-categories-page"));
        FinanceIconCatalog& catalog = context.workspace.tenantObject<FinanceIconCatalog>(
            kIconCatalogObject, context.snapshot,
            [&repository] { return std::make_unique<FinanceIconCatalog>(repository); },
            [](FinanceIconCatalog& made) { made.dispose(); });
        foundation::FilePickers* pickers = &context.session->pickers();
        model_ = std::make_unique<FinanceCategoriesViewModel>(
            repository, context.snapshot.allows(kCategoryModule + QStringLiteral(".WRITE")), &catalog,
            [pickers] { return pickers->pickFinanceIcon(); });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new FinanceCategoriesView(model_.get(), headerSlot()));
        QCoro::connect(model_->refresh(), this, [] {});
    }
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
        const bool canReadSync = authorization::readableWorkspaceModule(snapshot, kAlipaySyncModule).has_value();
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

} // namespace

FinanceRepositoryAccess registerFinanceFeature(workspace::ModuleRegistry& registry,
                                               const workspace::ModuleFeatureServices& services)
{
    // Made once over the one API client, when first needed; the registrations keep them.
    struct Data {
        explicit Data(foundation::ApiClient& api) : service(api), repository(service, api) {}
        FinanceApiService service;
        RemoteFinanceRepository repository;
    };
    auto made = std::make_shared<std::unique_ptr<Data>>();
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
    registry.registerPage({kCategoryModule}, [data](const workspace::ModulePageContext& context) {
        return new FinanceCategoriesPage(context, data());
    }, catalogue);
    registry.registerPage({kChannelAccountModule}, [data](const workspace::ModulePageContext& context) {
        return new FinanceChannelAccountsPage(context, data());
    }, catalogue);
    workspace::ModuleTraits sync;
    sync.hiddenFromSidebar = true;
    registry.registerModule({kAlipaySyncModule}, sync);
    // The flows, loans and dividends share one tab bar; the loan and dividend
    // placeholders stay while the workspace refreshes.
    workspace::ModuleTraits flows;
    flows.tabGroup = QStringLiteral("finance-flows");
    registry.registerModule({kBusinessFlowModule}, flows);
    flows.unregistered = workspace::ModuleTraits::Unregistered::keptPlaceholder;
    registry.registerModule({QStringLiteral("FINANCE_MANAGEMENT-INVESTMENT_LOAN"),
                             QStringLiteral("FINANCE_MANAGEMENT-INCOME_DIVIDEND")},
                            flows);
    return data;
}

} // namespace finance
