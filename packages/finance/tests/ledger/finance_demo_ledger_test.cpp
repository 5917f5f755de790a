// The finance page's state over the development backend's demo ledger: its
// flows, figures, trend, detail and pending count read strictly, so the
// client started against it shows a full ledger.

#include "finance/view_models/ledger/finance_pending_badge.h"
#include "finance/view_models/ledger/finance_view_model.h"

#include "foundation/core/api_client.h"

#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/dev_backend_finance_flows.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include "draft_stores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace finance;
using foundation::Json;
using testsupport::runTask;
using finance::testing::NoDrafts;

namespace {

// Members are built from top to bottom and destroyed in reverse, so their order is part of the
// setup: the client needs the server's origin, the repository needs the client, and the model
// takes the repository, the draft store and the catalog's address. The constructor body runs last,
// so the routes are mounted and the sign-in is done before a test body starts.
struct DemoLedgerTest : ::testing::Test {
    DemoLedgerTest()
    {
        backend.mount(server);
        testsupport::signInAsDemo(api);
    }
    // The model was given a pointer to the catalog, so it is disposed first. Both are disposed
    // while the repository and client still exist.
    ~DemoLedgerTest() override
    {
        model.dispose();
        catalog.dispose();
    }

    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    FinanceIconCatalog catalog{repository};
    NoDrafts drafts;
    FinanceViewModel model{repository, true, true, true, QStringLiteral("20001.10001"), drafts, nullptr, &catalog, {}};
};

} // namespace

TEST_F(DemoLedgerTest, TheYearShowsBothSidesPageByPageWithFiguresThatAddUp)
{
    runTask(model.initialize());
    ASSERT_TRUE(model.data()) << model.error().value_or(QString()).toStdString();
    ASSERT_EQ(model.income()->error(), std::nullopt);
    ASSERT_EQ(model.expense()->error(), std::nullopt);
    // The expected values come from the backend's own flows instead of fixed numbers, because the
    // ledger moves with today's date.
    const auto all = testsupport::devLedger(backend).flows();
    // Without a floor, an empty ledger would let the loops below pass without checking anything.
    ASSERT_GE(all.size(), 40u);

    // The flows spread over the weeks before today, so over one year or two:
    // both lists of each year, paged to their ends, hold its flows once.
    std::map<int, std::pair<int, int>> sides;  // year to its income and expense flows
    // The first four characters of the business date are the year. A new map entry starts at 0 and
    // 0, and every type other than INCOME counts as an expense, so two incomes and one expense of
    // a year give {2, 1}.
    for (const auto& flow : all) {
        auto& side = sides[std::stoi(testsupport::DevLedger::businessDate(flow).substr(0, 4))];
        ++(flow["finance_type"] == "INCOME" ? side.first : side.second);
    }
    // Gathers ids over both lists and all years. A set drops repeats, so a flow that turns up
    // twice leaves it smaller than the ledger.
    QSet<DomainId> ids;
    for (const auto& [year, side] : sides) {
        SCOPED_TRACE(year);
        // With zero for the first two arguments, the year alone sets the period, which is what the
        // counts per year rely on.
        runTask(model.period(0, 0, year));
        ASSERT_TRUE(model.data()) << model.error().value_or(QString()).toStdString();
        std::int64_t in = 0;
        std::int64_t out = 0;
        for (FinanceFlowsViewModel* list : {model.income(), model.expense()}) {
            const int expected = list == model.income() ? side.first : side.second;
            // The first page holds at most ten flows. With 23 expected, ten show at first and
            // loadMore has to bring the other 13; with seven, all show at once.
            EXPECT_EQ(list->items().size(), std::min(10, expected));
            while (list->hasMore()) {
                runTask(list->loadMore());
                // Has to be an assertion that ends the test: a failed load that left hasMore true
                // would keep this loop going forever.
                ASSERT_EQ(list->loadMoreError(), std::nullopt);
            }
            EXPECT_EQ(list->items().size(), expected);
            for (const FinanceFlowSummary& flow : list->items()) {
                EXPECT_EQ(flow.income(), list == model.income());
                (flow.income() ? in : out) += flow.amount.cents;
                ids.insert(flow.id);
            }
        }
        // The sums cover all pages of both lists, so the figures must describe the whole year and
        // not just the flows loaded first.
        EXPECT_EQ(model.data()->overview.cashIn.cents, in);
        EXPECT_EQ(model.data()->overview.cashOut.cents, out);
    }
    // Each list already has its expected length, and those lengths add up to the ledger. An equal
    // number of distinct ids therefore means that no flow was listed twice.
    EXPECT_EQ(static_cast<std::size_t>(ids.size()), all.size());
    EXPECT_EQ(model.data()->trend.points.size(), 15);

    // The weekly trend rises and falls over the weeks the flows cover, whatever today is.
    for (const char* granularity : {"WEEK", "MONTH"}) {
        runTask(model.changeGranularity(QString::fromLatin1(granularity)));
        ASSERT_TRUE(model.data()) << granularity;
        EXPECT_EQ(model.data()->trend.points.size(), 15) << granularity;
    }
    // The loop above ends on MONTH, so the weekly points have to be loaded again before they are
    // counted.
    runTask(model.changeGranularity(QStringLiteral("WEEK")));
    const auto weeks = model.data()->trend.points;
    // A week counts if money moved on either side: 0 in and 500 out is enough. Ten of the 15
    // points must qualify, which leaves room for a few quiet weeks.
    EXPECT_GE(std::count_if(weeks.begin(), weeks.end(), [](const FinanceTrendPoint& p) { return p.cashIn.cents + p.cashOut.cents > 0; }),
              10);

    // The rest looks at the year that holds most of the flows.
    const auto busiest = std::max_element(sides.begin(), sides.end(), [](const auto& a, const auto& b) {
        return a.second.first + a.second.second < b.second.first + b.second.second;
    });
    // The loop over the years left the model on the latest one, which may hold very few flows
    // early in January.
    runTask(model.period(0, 0, busiest->first));

    // The search and the filters narrow the lists on the server.
    runTask(model.income()->search(QStringLiteral("推广")));
    // An empty result would let the loop below pass without looking at a single title.
    ASSERT_FALSE(model.income()->items().isEmpty());
    for (const auto& flow : model.income()->items()) {
        EXPECT_TRUE(flow.title.contains(QStringLiteral("推广"))) << flow.title.toStdString();
    }
    const auto choices = runTask(model.flowChannelAccountOptions(QStringLiteral("OUTCOME")));
    ASSERT_FALSE(choices.isEmpty());
    FinanceFlowFilter filter;
    // The account comes from the options the server offers for expenses, so the filter names one
    // that exists. The rows are then compared by that account's channel.
    filter.channelAccounts = {choices.front()};
    filter.uncategorized = false;
    runTask(model.expense()->filter(filter));
    ASSERT_FALSE(model.expense()->items().isEmpty());
    for (const auto& flow : model.expense()->items()) {
        EXPECT_EQ(flow.paymentChannel, choices.front().channelType);
    }
}

TEST_F(DemoLedgerTest, TheDetailOfARefundedAndOfARelatedFlowAndThePendingCount)
{
    // Each keeps the last matching flow. If the ledger has none of a kind, its optional stays
    // empty and the assertion after the loop stops the test before it is read.
    std::optional<std::string> refunded;
    std::optional<std::string> withRaw;
    for (const auto& flow : testsupport::devLedger(backend).flows()) {
        if (flow["has_refund"] == true) {
            refunded = flow["id"].get<std::string>();
        }
        if (!flow["channel_raw_data"].is_null()) {
            withRaw = flow["id"].get<std::string>();
        }
    }
    ASSERT_TRUE(refunded && withRaw);

    FinanceDetailViewModel* detail = model.openDetailById(DomainId(QString::fromStdString(*withRaw)));
    ASSERT_NE(detail, nullptr);
    runTask(detail->refresh());
    ASSERT_TRUE(detail->data()) << detail->error().value_or(QString()).toStdString();
    EXPECT_EQ(detail->data()->children.size(), 2);
    ASSERT_TRUE(detail->data()->channelRawData);
    EXPECT_TRUE(detail->data()->channelRawData->fromFile);
    // Moves the same detail view model on to a child record. Its data is replaced, so the parent
    // ids now read must name the flow the test came from.
    runTask(detail->showRecord(detail->data()->children.front().id));
    ASSERT_TRUE(detail->data());
    EXPECT_EQ(detail->data()->parentIds, QList<DomainId>{DomainId(QString::fromStdString(*withRaw))});
    model.closeDetail();

    detail = model.openDetailById(DomainId(QString::fromStdString(*refunded)));
    runTask(detail->refresh());
    ASSERT_TRUE(detail->data());
    EXPECT_TRUE(detail->data()->hasRefund);
    EXPECT_EQ(detail->data()->children.size(), 1);

    // The badge gets its count through the repository alone, independent of the model and its
    // loaded lists.
    FinancePendingBadge badge(repository);
    runTask(badge.refresh());
    int pending = 0;
    for (const auto& flow : testsupport::devLedger(backend).flows()) {
        pending += testsupport::DevLedger::pending(flow) ? 1 : 0;
    }
    EXPECT_EQ(badge.count(), pending);
    // Rules out agreement at zero, which a badge that never loaded could also show.
    EXPECT_GT(pending, 0);
    badge.dispose();
}

// What the client sends is what it reads back: a flow entered with the
// company's own Alipay account carries that account and its holder, and the
// list finds it by its amount.
TEST_F(DemoLedgerTest, AFlowEnteredWithItsOwnAccountReadsBackAsSentAndIsFoundByItsAmount)
{
    runTask(model.initialize());
    const Instant now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    FinanceFlowDraft draft;
    draft.recordType = QStringLiteral("OUTCOME");
    draft.channel = QStringLiteral("ALIPAY");
    draft.channelAccountId = DomainId(QStringLiteral("8101"));
    draft.categoryId = DomainId(QStringLiteral("6220"));
    draft.title = QStringLiteral("云服务器续费");
    draft.amount = QStringLiteral("388.80");
    // One minute back, so the payment does not lie in the future when the server receives it.
    draft.paidAt = financeFormTime(now - std::chrono::minutes(1));
    draft.payerId = QStringLiteral("2088621000000011");
    draft.payeeName = QStringLiteral("阿里云计算有限公司");
    draft.payeeId = QStringLiteral("2088000000000099");
    draft.reimbursementStatus = draft.taxStatus = draft.invoiceStatus = QStringLiteral("NO_NEED");
    // No original flow is passed, so this editor creates a flow instead of changing a stored one.
    auto editor = model._editor(QStringLiteral("OUTCOME"), std::nullopt, {});
    ASSERT_TRUE(runTask(editor->submit(draft)))
        << editor->failure().value_or(editor->message().value_or(QString())).toStdString();
    editor->dispose();

    // Both spellings mean 38880 cents and must find the flow. Exactly one hit also shows that no
    // demo expense matches that search.
    for (const char* amount : {"388.8", "388.80"}) {
        SCOPED_TRACE(amount);
        runTask(model.expense()->search(QString::fromLatin1(amount)));
        ASSERT_EQ(model.expense()->items().size(), 1);
        const FinanceFlowSummary flow = model.expense()->items().front();
        EXPECT_EQ(flow.title, QStringLiteral("云服务器续费"));
        // The draft sent only the ids 8101 and 6220 for account and category; the names checked
        // here were filled in by the server.
        EXPECT_EQ(flow.accountShortName, QStringLiteral("日常收款"));
        EXPECT_EQ(flow.accountChannel, QStringLiteral("ALIPAY"));
        EXPECT_EQ(flow.ownName, QStringLiteral("杭州特维克科技有限公司"));
        EXPECT_EQ(flow.ownNumber, QStringLiteral("2088621000000011"));
        EXPECT_EQ(flow.categoryName, QStringLiteral("服务器"));
    }
    // Not an amount of any flow, and no text of one either.
    runTask(model.expense()->search(QStringLiteral("388.81")));
    EXPECT_TRUE(model.expense()->items().isEmpty());
}

TEST_F(DemoLedgerTest, FlowsTheClientStoresInACategoryWithoutDemoFlowsReadBackWithTheirCategory)
{
    // A leaf that no demo flow uses: the client sends only its id.
    const Json list = runTask(api.request(QStringLiteral("GET"), QStringLiteral("/finance/categories")));
    std::optional<FinanceCategory> leaf;
    for (const Json& item : foundation::jsonList(list)) {
        const FinanceCategory category = FinanceCategory::fromJson(item);
        if (category.code == QStringLiteral("PLIMO_REFUND_MANUAL")) {
            leaf = category;
        }
    }
    ASSERT_TRUE(leaf);
    // Checks the premise of the test: no demo flow may use this category. A flow without the key
    // yields null, which differs from any id string.
    for (const auto& flow : testsupport::devLedger(backend).flows()) {
        ASSERT_NE(flow.value("category_id", Json()), Json(leaf->id.value().toStdString()));
    }
    // Names the category by id alone, with no code. The amount is in cents, so 2990 stands for
    // 29.90.
    const Json body = {{"finance_type", "OUTCOME"},
                       {"category_id", leaf->id.value().toStdString()},
                       {"payment_channel", "ALIPAY"},
                       {"paid_at", "2026-06-01T02:00:00.000Z"},
                       {"title", "人工退款"},
                       {"amount", 2990},
                       {"payer_name", ""},
                       {"payer_account", nullptr},
                       {"payee_name", "李思琪"},
                       {"payee_account", "lisiqi@example.com"},
                       {"reimbursement_status", nullptr},
                       {"tax_status", nullptr},
                       {"invoice_status", "NO_NEED"},
                       {"payment_asset_ids", Json::array()},
                       {"invoice_asset_ids", Json::array()},
                       {"reimbursement_asset_ids", Json::array()},
                       {"parent_ids", Json::array()},
                       {"parent_transaction_nos", Json::array()},
                       {"channel_trans_no", ""},
                       {"channel_refund_no", ""},
                       {"remark", ""}};
    // The second one is filled from the first, which carries no category code of its own.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Json stored = runTask(FinanceApiService(api).submitFlow(body, {}));
        const FinanceFlow flow = FinanceFlow::fromJson(stored);
        EXPECT_EQ(flow.categoryId, leaf->id);
        // Reads the flow back by its id as well, so the category must be right in the stored
        // record and not only in the answer to the submission.
        const FinanceFlow again = FinanceFlow::fromJson(
            runTask(api.request(QStringLiteral("GET"), QStringLiteral("/finance/flows/") + flow.id.value())));
        EXPECT_EQ(again.categoryId, leaf->id);
    }
}
