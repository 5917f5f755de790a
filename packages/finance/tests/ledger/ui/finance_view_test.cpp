// The finance page offscreen against the development backend: the card
// layout rules, the key figures, the refusal without the view right, the
// detail from the page with its edit hand-over, and the icon pre-caching.

#include "finance/ui/ledger/finance_view.h"
#include "finance/ui/ledger/flow_detail_dialog.h"
#include "finance/ui/ledger/flow_dialog.h"
#include "finance/view_models/ledger/finance_view_model.h"

#include "foundation/core/api_client.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/text_controller.h"
#include "foundation/ui/picker/date_selector.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "draft_stores.h"
#include "leaf_category.h"

#include <QAbstractButton>

#include "support/deferred.h"
#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/dev_backend_finance_flows.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace finance;
using foundation::Json;
using testsupport::drainEvents;
using testsupport::waitUntil;
using finance::testing::MemoryDrafts;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// Each test gets its own loopback server with the development backend mounted, a signed-in client
// and a toast host as its window. The constructor builds neither model nor page: a test calls
// open() with the rights it wants and then, when it needs data, loaded().
class FinanceViewTest : public ::testing::Test {
protected:
    FinanceViewTest()
    {
        backend.mount(server);
        testsupport::signInAsDemo(api);
    }
    ~FinanceViewTest() override
    {
        // A test that stopped halfway can leave a dialog or sheet open. Every layer is closed here
        // with an empty result, so that whatever waits for it can end.
        if (foundation::AppOverlayHost* host = foundation::AppOverlayHost::of(window.child())) {
            for (const auto& layer : host->layers()) {
                if (layer) {
                    layer->close({});
                }
            }
        }
        // Tasks that were waiting on those dialogs get their turn here, while the view and the
        // model they use still exist.
        drainEvents();
        // The page goes before the model because it was built with a raw pointer to it, and the
        // model goes before the catalogue, which it also holds by pointer. The last drain handles
        // whatever the two dispose calls left in the event queue.
        delete window.child();
        if (model) {
            model->dispose();
        }
        catalog.dispose();
        drainEvents();
    }

    // Builds the model and the page and shows them at 1280 by 900, but loads nothing, so a test
    // can still look at the state before the first answer or change a route first. It is meant to
    // be called once per test.
    FinanceView* open(bool canRead = true, bool canWrite = true, FinanceView::Services services = {},
                      bool canManageAccounts = false)
    {
        // The model takes its three rights in the reverse order of open(): manage accounts, write,
        // read. All are plain bools, so a swapped pair would compile and only show up as a wrong
        // refusal.
        model = std::make_unique<FinanceViewModel>(repository, canManageAccounts, canWrite, canRead, u("20001.10001"), drafts,
                                                   nullptr, &catalog, [] {});
        view = new FinanceView(model.get(), new QLabel(u("收支流水")), {}, {}, std::move(services));
        window.setChild(view);
        window.resize(1280, 900);
        window.show();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns the view.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return view;
    }

    // Starts the first load and waits until there is data and no load is running, then lets the
    // page catch up with the model. The ASSERT leaves only this helper; the calling test goes on
    // after a failure.
    void loaded()
    {
        QCoro::connect(model->initialize(), model.get(), [] {});
        ASSERT_TRUE(waitUntil([this] { return model->data().has_value() && !model->loading(); }));
        drainEvents();
    }

    // Resizes the window until the page's dashboard column is `column` wide.
    void columnWidth(int column, int height)
    {
        // The column is taken to be 40 pixels narrower than the scroll viewport, so the goal is a
        // viewport of column + 40. Each pass corrects the window by the remaining difference: for
        // a column of 720 the first window is 780 wide, and if the viewport came out at 750 the
        // next would be 790. Several passes are made because a new width can change the layout,
        // and with it the viewport.
        auto* scroll = view->findChild<QScrollArea*>(u("finance-scroll"));
        int width = column + 60;
        for (int i = 0; i < 4; ++i) {
            window.resize(width, height);
            drainEvents();
            width += column + 40 - scroll->viewport()->width();
        }
    }

    // Returns the first descendant of the window that has this type and name and is really on
    // screen, or null. Tests use the null to show that something is absent, so a widget that
    // exists but is hidden counts as absent here, unlike with findChild.
    template <typename T = QWidget>
    T* visible(const QString& name = {}) const
    {
        // An empty name is turned into a null QString, which findChildren takes as "any name".
        for (auto* w : window.findChildren<T*>(name.isEmpty() ? QString() : name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }

    // The order of these members matters: the client reads the server's origin, the repository is
    // built on the client and the catalogue on the repository. Destruction runs the other way
    // round.
    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    FinanceIconCatalog catalog{repository};
    MemoryDrafts drafts;
    foundation::AppToastHost window;
    std::unique_ptr<FinanceViewModel> model;
    // Not owned here: the window holds the page as its child, and the destructor deletes it
    // through window.child().
    FinanceView* view = nullptr;
};

} // namespace

// Four sizes pin both rules: the cards go side by side from a column of 720, and the list height
// follows the page height with a lower limit.
TEST_F(FinanceViewTest, CardsStackBelow720AndTakeThePageHeight)
{
    open();
    loaded();
    struct Case {
        const char* name;
        int column;
        int height;
        bool side;
        int cards;
    };
    // Side by side, the list is the page height less 498: 1000 gives 502 and 1200 gives 702. At
    // 700 that would be 202, so the minimum of 352 applies. Stacked cards take 352 even on a page
    // 1000 high.
    for (const Case& c : {Case{"719 wide stacks", 719, 1000, false, 352}, Case{"720 wide in 1000", 720, 1000, true, 502},
                          Case{"720 wide in 700", 720, 700, true, 352}, Case{"wide and tall", 1100, 1200, true, 702}}) {
        SCOPED_TRACE(c.name);
        columnWidth(c.column, c.height);
        // The expected list heights are worked out from the page height, so a window that did not
        // get the size asked for must stop the test here and not fail later with confusing
        // numbers.
        ASSERT_EQ(view->height(), c.height);
        EXPECT_EQ(view->sideBySide(), c.side);
        EXPECT_EQ(view->listHeight(), c.cards);
        QWidget* income = visible(u("finance-income-list"));
        QWidget* expense = visible(u("finance-expense-list"));
        ASSERT_TRUE(income && expense);
        EXPECT_EQ(income->height(), c.cards);
        if (c.side) {
            EXPECT_EQ(income->y(), expense->y());
            EXPECT_EQ(income->width(), expense->width());
            // The gap between the cards is 20 in both arrangements, measured from the right edge
            // of the income card in a row and from its bottom edge in a stack.
            EXPECT_EQ(expense->x() - (income->x() + income->width()), 20);
        } else {
            EXPECT_EQ(expense->y() - (income->y() + income->height()), 20);
        }
        // Pictures are saved only when the variable names a directory; an ordinary run skips this
        // block and checks the same things.
        if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
            for (bool light : {true, false}) {
                foundation::WorkspaceAppearance(light).applyTo(&window);
                drainEvents(std::chrono::milliseconds(100));
                window.grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") +
                                   QStringLiteral("/finance-page-%1-%2.png").arg(c.column).arg(light ? "light" : "dark"));
            }
            // Back to the light look, so the next size is not laid out and checked in the dark
            // one.
            foundation::WorkspaceAppearance(true).applyTo(&window);
        }
    }
}

TEST_F(FinanceViewTest, KeyFiguresFollowTheDashboard)
{
    open();
    auto* metrics = view->findChild<Metrics*>();
    ASSERT_NE(metrics, nullptr);
    EXPECT_EQ(metrics->valueText(u("cash-in")), u("—"));  // nothing loaded yet
    // The figures' answer comes late, so their loading state lasts long
    // enough to be seen however busy the machine is.
    const testsupport::Responder figures = server.route("GET", "/api/finance/overview");
    // The handler in place is taken before the new one is registered, so the wrapper passes the
    // request to the backend and does not call itself. The figures stay the backend's own; only
    // their arrival is put off by 400 ms.
    ASSERT_TRUE(figures);
    server.on("GET", "/api/finance/overview", [figures](const testsupport::RecordedRequest& request) {
        testsupport::Answer answer = figures(request);
        answer.delay = std::chrono::milliseconds(400);
        return answer;
    });
    QCoro::connect(model->initialize(), model.get(), [] {});
    // The ellipsis stands for a running load and the dash for no figures. The load is not awaited
    // at its start, so the first can be seen before the answer arrives.
    ASSERT_TRUE(waitUntil([&] { return metrics->valueText(u("cash-in")) == u("…"); }));
    ASSERT_TRUE(waitUntil([this] { return model->data().has_value() && !model->loading(); }));
    drainEvents();
    // A copy, so the comparisons do not depend on what the model holds later.
    const FinanceOverview overview = model->data()->overview;
    EXPECT_EQ(metrics->valueText(u("cash-in")), overview.cashIn.yuan());
    EXPECT_EQ(metrics->valueText(u("cash-out")), overview.cashOut.yuan());
    EXPECT_EQ(metrics->valueText(u("cashflow")), overview.netCashflow.yuan());
    // The page shows the amount without thousands separators, so an amount such as 12345.60 has to
    // appear just like that.
    EXPECT_FALSE(metrics->valueText(u("cashflow")).contains(u(",")));

    // A failed load empties the figures and toasts its reason.
    server.on("GET", "/api/finance/overview", [](const testsupport::RecordedRequest&) {
        // This replaces the delayed handler. The message inside the failed answer's body is the
        // text the toast is expected to show.
        return testsupport::Answer::json(500, R"({"code":500,"message":"统计服务暂不可用","data":null})");
    });
    QCoro::connect(model->refresh(), model.get(), [] {});
    ASSERT_TRUE(waitUntil([&] { return metrics->valueText(u("cash-in")) == u("—"); }));
    // The window is itself the toast host. current() is null until a toast is up, hence the check
    // before its message is read.
    ASSERT_TRUE(waitUntil([this] { return window.current() && window.current()->message() == u("统计服务暂不可用"); }));
}

// loaded() is left out on purpose: the refusal must be there as soon as the page opens, and
// waiting for data would not fit a page that may not read any.
TEST_F(FinanceViewTest, WithoutTheViewRightOnlyTheRefusalShows)
{
    open(false, false);
    auto* refusal = visible<QLabel>(u("finance-read-refusal"));
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->text(), u("当前角色没有经营收支查看权限"));
    EXPECT_EQ(visible(u("finance-period")), nullptr);
    EXPECT_EQ(visible(u("finance-metrics")), nullptr);
    EXPECT_EQ(visible(u("finance-income-list")), nullptr);
}

TEST_F(FinanceViewTest, ThePeriodSelectorOffersWhatTheModelAllows)
{
    open();
    loaded();
    auto* period = view->findChild<foundation::DateSelector*>(u("finance-period"));
    ASSERT_NE(period, nullptr);
    const auto& params = period->params();
    EXPECT_EQ(params.year, model->year());
    // No month means the whole year is selected, which is how the page starts.
    EXPECT_FALSE(params.month.has_value());
    // Years run from the newest to the oldest, from the current business year down to 2000.
    EXPECT_EQ(params.years.front(), model->businessToday().wall.year);
    EXPECT_EQ(params.years.back(), 2000);
    // Only months up to the last available one are offered: if that is 4, the list has four
    // entries.
    EXPECT_EQ(params.months.size(), model->lastAvailableMonth());
    // The callback is called directly, so no popup has to be opened. The choice must come back
    // through the model: the wait ends once the selector itself shows January and the reload is
    // over.
    params.onMonthChanged(1);
    ASSERT_TRUE(waitUntil([&] { return period->params().month == std::optional(1) && !model->loading(); }));
    // January of 2026, for example, must start the query at 2026-01-01.
    EXPECT_EQ(model->query().startDate, QString::number(model->year()) + u("-01-01"));
}

TEST_F(FinanceViewTest, TheDetailOpensOnceAndHandsAnEditToTheSheet)
{
    open();
    loaded();
    // The id comes from the backend's own ledger, so the detail request is sure to find a flow
    // whatever the demo data holds.
    const std::string id = testsupport::devLedger(backend).flows().front()["id"].get<std::string>();
    const DomainId flowId(QString::fromStdString(id));
    bool done = false;
    // This task covers the whole visit: it ends only when the detail, and any sheet opened from
    // it, are closed. That is why done is checked at the very end.
    QCoro::connect(view->_showDetailById(flowId, std::nullopt), view, [&] { done = true; });
    ASSERT_TRUE(waitUntil([this] {
        auto* d = visible<FlowDetailDialog>(u("finance-flow-detail"));
        return d != nullptr && d->body() == FlowDetailDialog::Body::content;
    }));
    // A second row while the detail is open does nothing.
    bool second = false;
    // The refused call ends without waiting for anything, so its callback has already run on the
    // next line, with no event loop in between.
    QCoro::connect(view->_showDetailById(flowId, std::nullopt), view, [&] { second = true; });
    EXPECT_TRUE(second);
    EXPECT_EQ(window.findChildren<FlowDetailDialog*>().size(), 1);

    QTest::mouseClick(visible<foundation::AppButton>(u("finance-edit")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return visible<FlowDialog>() != nullptr; }));
    EXPECT_EQ(model->detail(), nullptr);  // closed before the sheet opened
    // Closed without saving. The task then ends and no detail comes back, while a saved edit opens
    // the detail again, as a later test shows.
    foundation::closeAppDialog(visible<FlowDialog>());
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(model->detail(), nullptr);
}

TEST_F(FinanceViewTest, WithoutTheWriteRightTheSheetDoesNotOpen)
{
    open(true, false);
    loaded();
    bool done = false;
    // The refusal still ends the task normally. Waiting for it first matters, since otherwise a
    // sheet that opened a little late would go unnoticed.
    QCoro::connect(view->_create(u("INCOME")), view, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // findChild also finds hidden widgets, so this says the sheet was never built, not merely that
    // it is out of sight.
    EXPECT_EQ(window.findChild<FlowDialog*>(), nullptr);
}

TEST_F(FinanceViewTest, AtMostFourIconsPrecacheAtOnce)
{
    // One entry for each started load, in starting order, with the handle that lets the test
    // finish it whenever it likes.
    std::vector<std::pair<QString, testsupport::Deferred<void>>> loads;
    FinanceView::Services services;
    services.precache = [&loads](QString url, int) -> QCoro::Task<void> {
        loads.emplace_back(url, testsupport::Deferred<void>());
        // Taken as a copy, because a later load can make the vector grow and move its entries
        // while this one is still waiting. The copies share one state, so resolving the entry in
        // the vector wakes this coroutine.
        const testsupport::Deferred<void> wait = loads.back().second;
        co_await wait;
    };
    open(true, true, services);
    QList<FinanceIcon> icons;
    for (int i = 1; i <= 10; ++i) {
        // The remainder makes the tenth icon repeat the first one's URL: 1 % 9 and 10 % 9 are both
        // 1.
        icons.append(FinanceIcon{DomainId(QString::number(i)), u("https://cdn.example/i") + QString::number(i % 9)});
    }
    catalog.replace(icons);  // nine distinct URLs
    ASSERT_TRUE(waitUntil([&] { return loads.size() == 4; }));
    // Gives a fifth load the chance to start, so that the count of four below means a limit and
    // not just an early look.
    drainEvents();
    EXPECT_EQ(loads.size(), 4u);
    EXPECT_EQ(view->activePreloads(), 4);

    // A new catalogue while four run starts nobody new; the running ones take its URLs.
    QList<FinanceIcon> fresh;
    for (int i = 1; i <= 3; ++i) {
        fresh.append(FinanceIcon{DomainId(QString::number(20 + i)), u("https://cdn.example/new") + QString::number(i)});
    }
    catalog.replace(fresh);
    drainEvents();
    EXPECT_EQ(loads.size(), 4u);
    // The freed place goes at once to the first URL of the new catalogue. The five URLs of the old
    // one that had not started are dropped.
    loads[0].second.resolve();
    EXPECT_EQ(loads.size(), 5u);
    EXPECT_EQ(loads.back().first, u("https://cdn.example/new1"));
    // The size is read on every pass because finishing a load can add another. Entries 1 and 2
    // bring in new2 and new3, which makes seven; entry 3 finds nothing left, and entries 4 to 6
    // are then finished by the same loop.
    for (std::size_t i = 1; i < loads.size(); ++i) {
        if (!loads[i].second.settled()) {
            loads[i].second.resolve();
        }
    }
    for (std::size_t i = 0; i < loads.size(); ++i) {
        if (!loads[i].second.settled()) {
            loads[i].second.resolve();
        }
    }
    EXPECT_EQ(loads.size(), 7u);  // the first four, then the three new URLs
    EXPECT_EQ(view->activePreloads(), 0);
}

TEST_F(FinanceViewTest, ANewFlowIsToastedAndAnEditReopensItsDetail)
{
    open();
    loaded();
    const auto sheet = [this] { return visible<FlowDialog>(); };
    // Waits for the save button to become enabled, clicks it and skips the account offer if one
    // comes up. A failed ASSERT leaves only this lambda, and the result of the second wait is not
    // checked; the waits after each call notice a save that did not go through.
    const auto saveSheet = [this, &sheet] {
        auto* button = visible<QAbstractButton>(u("finance-form-save"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(waitUntil([button] { return button->isEnabled(); }));
        QTest::mouseClick(button, Qt::LeftButton);
        // A saved sheet may first offer its new counterparties as frequent accounts.
        waitUntil([this, &sheet] { return sheet() == nullptr || visible(u("finance-flow-account-offer")) != nullptr; },
                  std::chrono::seconds(10));
        if (auto* skip = visible<QAbstractButton>(u("finance-flow-account-offer-skip"))) {
            QTest::mouseClick(skip, Qt::LeftButton);
        }
    };

    bool created = false;
    QCoro::connect(view->_create(u("OUTCOME")), view, [&] { created = true; });
    // The category tree arrives after the sheet opens, and leafCategory() below needs it filled.
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr && !sheet()->state().categoryTree().categoriesById().isEmpty(); }));
    FlowDialog* dialog = sheet();
    dialog->controller(u("title"))->setText(u("团建场地费"));
    dialog->controller(u("amount"))->setText(u("880.00"));
    dialog->controller(u("paid_at"))->setText(u("2026-01-05 09:30:00"));
    dialog->controller(u("payee_name"))->setText(u("杭州云栖咖啡有限公司"));
    dialog->controller(u("payee_account"))->setText(u("6222 0000 1111"));
    dialog->controller(u("channel_trans_no"))->setText(u("WX-TEAM-1"));
    dialog->state().setCategory(finance::testing::leafCategory(dialog->state().categoryTree()));
    for (const char* key : {"invoice_status", "reimbursement_status", "tax_status"}) {
        dialog->state().setStatus(u(key), u("NO_NEED"));
    }
    dialog->state().setChannel(u("WXPAY"));
    dialog->controller(u("payer_id"))->setText(u("1601234567"));
    saveSheet();
    ASSERT_TRUE(waitUntil([&] { return created; }, std::chrono::seconds(10)));
    // Without a toast this compares an empty text with the expected one, which gives a readable
    // failure and no null access.
    EXPECT_EQ(window.current() ? window.current()->message() : QString(), FinanceView::savedText);
    EXPECT_EQ(visible<FlowDetailDialog>(), nullptr);  // a new flow opens no detail
    EXPECT_EQ(model->detail(), nullptr);

    // An edit: the detail hands the flow to the sheet and comes back, loaded fresh.
    const std::string id = testsupport::devLedger(backend).flows().front()["id"].get<std::string>();
    bool edited = false;
    QCoro::connect(view->_showDetailById(DomainId(QString::fromStdString(id)), std::nullopt), view,
                   [&] { edited = true; });
    ASSERT_TRUE(waitUntil([this] {
        auto* d = visible<FlowDetailDialog>(u("finance-flow-detail"));
        return d != nullptr && d->body() == FlowDetailDialog::Body::content;
    }));
    QTest::mouseClick(visible<foundation::AppButton>(u("finance-edit")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr && !sheet()->state().categoryTree().categoriesById().isEmpty(); }));
    dialog = sheet();
    dialog->controller(u("remark"))->setText(u("补充说明"));
    dialog->controller(u("payer_id"))->setText(u("M-1"));
    dialog->controller(u("payee_id"))->setText(u("M-2"));
    // Only a flow without a category is given one; an existing category is left as the sheet
    // loaded it.
    if (dialog->state().categoryId().isEmpty()) {
        dialog->state().setCategory(finance::testing::leafCategory(dialog->state().categoryTree()));
    }
    // Counted before saving, so the comparison further down sees only requests made from here on.
    const auto details = server.requestsTo("/api/finance/flows/" + id).size();
    saveSheet();
    // Visible content is not enough here: the remark must already be the new one, so a detail
    // still showing the old flow does not end the wait. The streamed text is printed only on
    // failure and tells which of the toast, sheet and detail was there.
    ASSERT_TRUE(waitUntil([this] {
        auto* d = visible<FlowDetailDialog>(u("finance-flow-detail"));
        return d != nullptr && d->body() == FlowDetailDialog::Body::content && d->shownFlow() &&
               d->shownFlow()->remark == u("补充说明");
    }, std::chrono::seconds(10))) << (window.current() ? window.current()->message().toStdString() : "no toast")
                                   << " sheet " << (sheet() != nullptr) << " detail "
                                   << (visible<FlowDetailDialog>(u("finance-flow-detail")) != nullptr);
    EXPECT_GT(server.requestsTo("/api/finance/flows/" + id).size(), details);
    EXPECT_EQ(window.current() ? window.current()->message() : QString(), FinanceView::savedText);
    // The detail that came back still belongs to the task started above, which ends only when this
    // one is closed too.
    foundation::closeAppDialog(visible<FlowDetailDialog>(u("finance-flow-detail")));
    ASSERT_TRUE(waitUntil([&] { return edited; }));
    EXPECT_EQ(model->detail(), nullptr);
}

TEST_F(FinanceViewTest, TheAccountDrawerOpensOnlyWithTheCreator)
{
    open(true, true, {}, false);
    loaded();
    const FinanceFlowSummary row = FinanceFlow::fromJson(testsupport::devLedger(backend).flows().front());
    view->_openAccount(row);
    // Gives a drawer time to appear; without it the check for its absence could pass too early.
    drainEvents();
    EXPECT_EQ(visible(u("finance-account-drawer")), nullptr);
}

TEST_F(FinanceViewTest, TheAccountDrawerOpensAndClosesAroundTheEditor)
{
    open(true, true, {}, true);
    loaded();
    // The account creator exists only when the model was given the right to manage accounts, and
    // the drawer depends on it.
    ASSERT_NE(model->accountCreator(), nullptr);
    const FinanceFlowSummary row = FinanceFlow::fromJson(testsupport::devLedger(backend).flows().front());
    view->_openAccount(row);
    ASSERT_TRUE(waitUntil([this] { return visible(u("finance-account-drawer")) != nullptr; }));
    QWidget* drawer = visible(u("finance-account-drawer"));
    EXPECT_NE(drawer->findChild<QWidget*>(), nullptr);
    // The title is searched among all labels of the drawer, so the test does not depend on where
    // it sits or what its object is called.
    bool titled = false;
    for (auto* label : drawer->findChildren<QLabel*>()) {
        titled = titled || label->text() == u("新增渠道账号");
    }
    EXPECT_TRUE(titled);
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        drainEvents(std::chrono::milliseconds(400));
        window.grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + QStringLiteral("/finance-account-drawer.png"));
    }
    view->_closeAccount();
    // Waited for and not checked at once, since the drawer may stay visible for a moment after the
    // call.
    ASSERT_TRUE(waitUntil([this] { return visible(u("finance-account-drawer")) == nullptr; }));
}
