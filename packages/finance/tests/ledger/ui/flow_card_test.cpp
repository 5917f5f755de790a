// The flow list cards against the development backend, through the page's
// view models, driven offscreen.

#include "finance/ui/ledger/flow_card.h"

#include "finance/view_models/ledger/finance_flows_view_model.h"
#include "finance/view_models/ledger/finance_view_model.h"
#include "foundation/core/api_client.h"
#include "foundation/core/app_time.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_search_field.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/dev_backend_finance_flows.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include "draft_stores.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace finance;
using foundation::Json;
using testsupport::drainEvents;
using testsupport::runTask;
using testsupport::waitUntil;
using finance::testing::NoDrafts;

namespace {

// Test literals are written as UTF-8, so this decodes them as such before they are compared with
// the QString values the widgets return.
QString u(const char* text) { return QString::fromUtf8(text); }

// Drives one card at a time against an in-process server. A test first shapes the backend with
// addFlows() or its own route handler, then calls open(), which does the first load, and after
// that changes the list and calls settle() before it looks at widgets.
class FlowCardTest : public ::testing::Test {
protected:
    // The backend's routes are mounted before the sign-in, so the api client already has something
    // to answer it.
    FlowCardTest()
    {
        backend.mount(server);
        testsupport::signInAsDemo(api);
        content = new QWidget;
        window.setChild(content);
        new QVBoxLayout(content);
        window.resize(700, 900);
    }

    // Teardown order matters: the card was given pointers to the list and to the page's view
    // model, so it goes first. The model is disposed next, and the last drain runs what is still
    // queued while the window, client and server members exist.
    ~FlowCardTest() override
    {
        delete card;
        if (finance) {
            finance->dispose();
        }
        drainEvents();
    }

    // Changes the flow shown at `rank` and reloads the list in place.
    void changeShown(int rank, const std::function<void(Json&)>& change)
    {
        const std::string id = list->items().at(rank).id.value().toStdString();
        testsupport::devLedger(backend).update([&](std::vector<Json>& flows) {
            for (Json& flow : flows) {
                if (flow["id"] == id) {
                    change(flow);
                }
            }
        });
        runTask(list->refresh(true));
        settle();
    }

    // Copies of a flow of the side, a minute apart, so the list pages.
    void addFlows(const char* side, int count)
    {
        // Call this before open(), which does the first load. The loop has no break, so the last
        // stored flow of the side becomes the model.
        auto& ledger = testsupport::devLedger(backend);
        std::optional<Json> model;
        for (const Json& flow : ledger.flows()) {
            if (flow["finance_type"] == side) {
                model = flow;
            }
        }
        // The first minutes of the year the card shows, which has begun already.
        const int year = ledger.busiestYear();
        // Takes eight hours off midnight UTC to reach midnight at UTC+8: for 2025 the start is
        // 2024-12-31T16:00Z, which is 2025-01-01 00:00 there.
        const QDateTime start = QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC).addSecs(-8 * 3600);
        // A fatal assertion leaves just this helper, not the test that called it, and it needs a
        // function returning void, which is why the helpers here return nothing.
        ASSERT_TRUE(model.has_value());
        for (int i = 0; i < count; ++i) {
            Json copy = *model;
            // Without this the copies would all carry the model's id, while changeShown() and the
            // row object names tell flows apart by it.
            copy.erase("id");
            copy["title"] = "批量支出 " + std::to_string(i);
            // The step is one second, so 40 copies take up the first 39 seconds after the start
            // and each has its own time.
            const QDateTime when = start.addSecs(i);
            copy["paid_at"] = when.toString(Qt::ISODateWithMs).toStdString();
            ledger.add(copy);
        }
    }

    // The height decides how paging starts. At 3000 the first page leaves room and the card asks
    // for the next by itself; at 360 the rows overflow, so there is something to scroll. An empty
    // onOpenAccount stands for a page that offers no way to set an account.
    void open(bool canWrite = true, int height = 600, FlowCard::OnOpen onOpenAccount = {}, bool income = false)
    {
        // On a second call this assignment destroys the previous view model, so the card built on
        // it has to be gone by then.
        finance = std::make_unique<FinanceViewModel>(repository, true, canWrite, true, QStringLiteral("20001.1"),
                                                     drafts, nullptr, nullptr, [] {});
        list = income ? finance->income() : finance->expense();
        // The year that holds the demo flows, which early in January is last year.
        const int year = testsupport::devLedger(backend).busiestYear();
        FinanceQuery period;
        period.startDate = financeDate(QDate(year, 1, 1));
        period.endDate = financeDate(QDate(year, 12, 31));
        // The period is set before the first refresh, so that load already asks for the year that
        // holds the flows.
        list->setPeriod(period);
        runTask(list->refresh());
        card = new FlowCard(list, height, finance.get(), [this] { ++creates; },
                            [this](const FinanceFlowSummary& s) { opened.append(s.id.value()); },
                            std::move(onOpenAccount));
        // Adding it to the layout makes content its parent. Deleting the card by hand stays valid,
        // because a QObject takes itself off its parent when it is destroyed.
        content->layout()->addWidget(card);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The first drain gives the card a turn to start loading a further page; without it the
        // wait could find the list idle too early. The second lets the card build rows from what
        // arrived.
        drainEvents(std::chrono::milliseconds(30));
        ASSERT_TRUE(waitUntil([this] { return !list->loading() && !list->loadingMore(); }));
        drainEvents(std::chrono::milliseconds(30));
    }

    // Looks through the whole tree under the window by object name and gives null when there is no
    // such widget or it is not a T. Tests rely on the null to show that something has not been
    // made.
    template <typename T = QWidget>
    T* find(const QString& key) const
    {
        return window.findChild<T*>(key);
    }

    // Needs a list that is not empty.
    QString firstId() const { return list->items().first().id.value(); }

    // Same three steps as the end of open(): let queued work start loads, wait until neither a
    // refresh nor a next page is running, then let the card take the result.
    void settle()
    {
        drainEvents(std::chrono::milliseconds(30));
        ASSERT_TRUE(waitUntil([this] { return !list->loading() && !list->loadingMore(); }));
        drainEvents(std::chrono::milliseconds(30));
    }

    // The order of these members is their order of construction: the client needs the server's
    // origin, the repository needs the client, and the view model needs the repository.
    // Destruction runs the other way.
    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    NoDrafts drafts;
    std::unique_ptr<FinanceViewModel> finance;
    // Not owned: it is one of the two lists of the view model, chosen in open(), and is valid as
    // long as that model is.
    FinanceFlowsViewModel* list = nullptr;
    // The toast host is also the top-level window, so tests read failure messages from
    // window.current().
    foundation::AppToastHost window;
    QWidget* content = nullptr;
    // Deleted by the destructor, so a test that deletes it earlier must set it back to null.
    FlowCard* card = nullptr;
    int creates = 0;
    QStringList opened;
};

} // namespace

TEST(FlowStatusTest, CaptionsAndTheMarksAFlowShows)
{
    struct Case {
        FlowStatus::Member member;
        const char* value;
        const char* caption;
        const char* display;
    };
    // An empty status has two wordings: the caption says it was not filled in, the display caption
    // on a row says it is unknown. A value outside the known ones, such as LATER, is passed
    // through unchanged by both.
    const Case cases[] = {
        {FlowStatus::invoice, "PENDING", "待开票", "待开票"},
        {FlowStatus::reimbursement, "COMPLETED", "已报销", "已报销"},
        {FlowStatus::booking, "NO_NEED", "无需入账", "无需入账"},
        {FlowStatus::invoice, "", "开票未填写", "开票未知"},
        {FlowStatus::reimbursement, "", "报销未填写", "报销未知"},
        {FlowStatus::booking, "LATER", "LATER", "LATER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(FlowStatus::caption(c.member, QString::fromUtf8(c.value)), u(c.caption));
        EXPECT_EQ(FlowStatus::displayCaption(c.member, QString::fromUtf8(c.value)), u(c.display));
    }
    FinanceFlowSummary all;
    // NO_NEED on all three leaves a row without marks, whereas a status that is not set still
    // shows one, as the reimbursement does below.
    all.invoiceStatus = all.reimbursementStatus = all.taxStatus = QStringLiteral("NO_NEED");
    EXPECT_TRUE(FlowStatus::visibleFor(all).isEmpty());
    all.reimbursementStatus = QString();
    EXPECT_EQ(FlowStatus::visibleFor(all), QList<FlowStatus::Member>{FlowStatus::reimbursement});

    QWidget light;
    // The colours are looked up through a widget, so each look needs a widget of its own.
    foundation::WorkspaceAppearance(true).applyTo(&light);
    QWidget dark;
    foundation::WorkspaceAppearance(false).applyTo(&dark);
    EXPECT_EQ(_statusColor(&light, "COMPLETED", false).rgba(), 0xFF666666u);
    EXPECT_EQ(_statusColor(&dark, "COMPLETED", false).rgba(), 0xFFB3B3B3u);
    // The last argument tells whether the flow is pending. A pending flow keeps the light look's
    // colours in the dark too: COMPLETED gives 0xFF666666 here, the same as on the light widget,
    // instead of 0xFFB3B3B3.
    EXPECT_EQ(_statusColor(&dark, "COMPLETED", true).rgba(), 0xFF666666u);
    EXPECT_EQ(_statusColor(&dark, "LATER", false).rgba(), 0xFFFF8A8Au);
    EXPECT_EQ(_statusColor(&dark, "PENDING", true).rgba(), 0xFFD03030u);
    EXPECT_EQ(_pendingColor(&light).rgba(), 0xFFD03030u);
}

TEST_F(FlowCardTest, TheFilterButtonSummarisesTheFilters)
{
    open();
    // Uses the key as the short name as well, so two keys make two distinct accounts.
    auto option = [](const char* key) {
        FinanceChannelFilterOption o;
        o.accountKey = QString::fromLatin1(key);
        o.channelType = QStringLiteral("BANK");
        o.shortName = QString::fromLatin1(key);
        return o;
    };
    struct Case {
        const char* label;
        FinanceFlowFilter filter;
        bool tinted;
    };
    // The label follows from how many kinds of filter are set. None gives the word for all, and a
    // single status gives its caption. One category with two accounts counts as 2 kinds, not 3
    // choices, while two categories alone are counted as categories. An invoice filter set to an
    // empty status differs from no invoice filter.
    const std::vector<Case> cases{
        {"全部", {}, false},
        {"待开票", {.invoice = QStringLiteral("PENDING")}, true},
        {"开票未填写", {.invoice = QString()}, true},
        {"2层筛选", {.categoryLabels = {u("房租")}, .channelAccounts = {option("a"), option("b")}}, true},
        {"2个分类", {.categoryLabels = {u("房租"), u("水电")}}, true},
    };
    auto* button = find<QAbstractButton>("finance-expense-filter");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), u("筛选支出"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each filter replaces the one before it. Were the invoice choice of the third case kept,
        // the fourth would count 3 kinds and not 2.
        runTask(list->filter(c.filter));
        settle();
        EXPECT_EQ(card->filterLabel(), u(c.label));
        // The accessible name follows the label, while the tooltip checked above names the
        // button's purpose.
        EXPECT_EQ(button->accessibleName(), u(c.label));
    }
    EXPECT_EQ(card->searchColor().rgba(), 0xFF166789u);
}

TEST_F(FlowCardTest, RowsShowMarksRefundsAndTheMissingAccount)
{
    open();
    // Builds a row with everything unusual at once: a negative amount in hundredths (-1234 reads
    // as -12.34), a refund, no category and no account. Of the three statuses the empty one shows
    // as unknown, NO_NEED shows nothing and COMPLETED shows its caption, hence the two marks
    // expected below.
    changeShown(0, [](Json& flow) {
        flow["amount"] = -1234;
        flow["has_refund"] = true;
        flow["category_id"] = nullptr;
        flow["category_code"] = nullptr;
        flow["category_name"] = nullptr;
        flow["invoice_status"] = "";
        flow["reimbursement_status"] = "NO_NEED";
        flow["tax_status"] = "COMPLETED";
        flow["channel_account"] = nullptr;
        flow["account_short_name"] = nullptr;
        flow["account_channel"] = nullptr;
    });
    // One unknown status and two NO_NEED ones leave LATER as the single mark of the second row.
    changeShown(1, [](Json& flow) {
        flow["invoice_status"] = "LATER";
        flow["reimbursement_status"] = "NO_NEED";
        flow["tax_status"] = "NO_NEED";
        flow["account_short_name"] = "招行基本户";
    });
    // Read after both changes, since each of them reloads the list.
    const auto items = list->items();
    const QString id = items[0].id.value();
    auto* row = find<QAbstractButton>("finance-flow-" + id);
    ASSERT_NE(row, nullptr);
    QStringList marks;
    for (QLabel* label : row->findChildren<QLabel*>()) {
        // Marks are recognised by their opening bracket, and hidden labels are left out because
        // the test is about what the user sees.
        if (label->text().startsWith('[') && label->isVisible()) {
            marks.append(label->text());
        }
    }
    EXPECT_EQ(marks, (QStringList{u("[开票未知]"), u("[已入账]")}));
    EXPECT_TRUE(find("finance-uncategorized-" + id)->isVisible());
    // Samples the painted background near the corner, so it checks the drawn result and not just a
    // property.
    EXPECT_EQ(row->grab().toImage().pixelColor(4, 4).rgba(), 0xFFFFEFEFu);
    EXPECT_TRUE(row->accessibleName().endsWith(u(" -12.34 元，查看详情")));
    EXPECT_TRUE(row->accessibleName().startsWith(u("支出流水 ")));
    bool sawRefund = false;
    for (QLabel* label : row->findChildren<QLabel*>()) {
        sawRefund = sawRefund || (label->text() == u("已退款") && label->isVisible());
    }
    EXPECT_TRUE(sawRefund);
    QWidget* amount = nullptr;
    // The amount is found by accessible name among all child widgets, so the test does not depend
    // on which widget class draws it.
    for (QWidget* w : row->findChildren<QWidget*>()) {
        if (w->accessibleName() == u("¥-12.34")) {
            amount = w;
        }
    }
    ASSERT_NE(amount, nullptr);
    auto* account = find<QLabel>("finance-flow-channel-" + id);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->text(), u("待设置"));
    EXPECT_EQ(account->property("textColor").value<QColor>().rgba(), 0xFFA50003u);
    // open() was given no account callback here, so the label explains which rights are needed
    // instead of acting as a link.
    EXPECT_EQ(account->toolTip(), u("需要经营收支和渠道账号编辑权限"));
    EXPECT_NE(find("finance-paid-at-" + id), nullptr);
    EXPECT_TRUE(find("finance-paid-at-" + id)->accessibleName().startsWith(u("交易时间 ")));

    const QString other = items[1].id.value();
    QStringList otherMarks;
    for (QLabel* label : find("finance-flow-" + other)->findChildren<QLabel*>()) {
        if (label->text().startsWith('[')) {
            otherMarks.append(label->text());
            // The expected colour depends on the flow's own pending state, so it is worked out
            // from the item rather than written down.
            EXPECT_EQ(label->property("textColor").value<QColor>().rgba(),
                      _statusColor(card, "LATER", items[1].pending()).rgba());
        }
    }
    EXPECT_EQ(otherMarks, QStringList{"[LATER]"});
    EXPECT_EQ(find<QLabel>("finance-flow-channel-" + other)->toolTip(), u("招行基本户"));

    // Tapping the row opens its detail.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 6));
    EXPECT_EQ(opened, QStringList{id});
}

TEST_F(FlowCardTest, TheMissingAccountOpensTheDrawerWhenThePageOffersIt)
{
    QStringList linked;
    // With a callback given, the same label becomes a link and loses the tooltip about missing
    // rights.
    open(true, 600, [&](const FinanceFlowSummary& s) { linked.append(s.id.value()); });
    changeShown(0, [](Json& flow) {
        flow["channel_account"] = nullptr;
        flow["account_short_name"] = nullptr;
    });
    // Looked up after the change, when the row shows the missing account.
    auto* account = find<QLabel>("finance-flow-channel-" + firstId());
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(account->toolTip().isEmpty());
    QTest::mouseClick(account, Qt::LeftButton);
    EXPECT_EQ(linked, QStringList{firstId()});
    // The click on the label must stay there: if it also reached the row, the detail would open as
    // well.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(FlowCardTest, AddButtonOnlyWithTheWriteRight)
{
    open(false);
    EXPECT_EQ(find("finance-expense-add"), nullptr);
    // The card goes before its view model, as in the destructor, because the next open() replaces
    // that model.
    delete card;
    // Keeps the destructor from deleting the same card again should open() stop before it makes a
    // new one.
    card = nullptr;
    finance->dispose();
    // The second round also covers the income side, whose widgets carry their own object names and
    // captions.
    open(true, 600, {}, true);
    auto* add = find<QAbstractButton>("finance-income-add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->toolTip(), u("新增收入"));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(creates, 1);
}

TEST_F(FlowCardTest, AFirstPageThatFitsLoadsTheNextRightAway)
{
    addFlows("OUTCOME", 40);
    open(true, 3000);
    // A page holds ten rows, so a total above ten guarantees that there is a second page to load.
    ASSERT_GT(list->page()->total, 10);
    EXPECT_GT(list->pages(), 1);
    // The card takes each page a turn after the list has it; on a busy machine later than open() waits.
    EXPECT_TRUE(waitUntil([&] { return card->rowCount() == list->items().size(); }))
        << card->rowCount() << " rows for " << list->items().size() << " flows";
}

TEST_F(FlowCardTest, SearchAndFilterScrollToTheTopWhileAKeptRefreshDoesNot)
{
    addFlows("OUTCOME", 40);
    open(true, 360);
    QScrollBar* bar = card->scroll()->verticalScrollBar();
    // Makes sure that 120 is a position inside the range and not its end; otherwise the bar would
    // clamp the value and the check below would prove nothing.
    ASSERT_GT(bar->maximum(), 150);
    bar->setValue(120);
    // Refreshes the whole page model, not just this list, and must leave the reader where they
    // were.
    runTask(finance->refresh(true));
    settle();
    EXPECT_EQ(bar->value(), 120);

    // Enter in the search field searches.
    auto* search = find<QLineEdit>("finance-expense-search");
    ASSERT_NE(search, nullptr);
    search->setFocus();
    // The field is still empty: Enter alone starts a search and takes the list back to the top.
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return bar->value() == 0; }));
    settle();

    // The range may differ after the search, so the position is capped, and the next line makes
    // sure the list really is away from the top before filtering.
    bar->setValue(std::min(100, bar->maximum()));
    ASSERT_GT(bar->value(), 0);
    runTask(list->filter({.invoice = QStringLiteral("PENDING")}));
    settle();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(FlowCardTest, AFailedNextPageLoadsNothingMoreUntilRetried)
{
    addFlows("OUTCOME", 40);
    // The current handler is taken first so that the replacement can pass requests on to it.
    const testsupport::Responder flows = server.route("GET", "/api/finance/flows");
    // The server keeps the handler beyond the end of the test body, so the switch is shared by
    // ownership; a captured reference to a local would dangle.
    auto fail = std::make_shared<bool>(true);
    server.on("GET", "/api/finance/flows", [flows, fail](const testsupport::RecordedRequest& request) {
        // Just the second page fails. Page 1 passes through, so the list has rows and a next page
        // to ask for.
        if (*fail && request.queryValue("page_no") == std::optional<std::string>("2")) {
            return testsupport::Answer::json(500, R"({"code":500,"message":"服务暂不可用","data":null})");
        }
        return flows(request);
    });
    // The tall card asks for page 2 by itself, so the failure has already happened when open()
    // returns.
    open(true, 3000);
    EXPECT_EQ(list->pages(), 1);
    ASSERT_TRUE(list->loadMoreError().has_value());
    auto* retry = find<QAbstractButton>("finance-expense-load-more-retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisible());
    // Counted before scrolling to the end, which would normally ask for the next page; an equal
    // count afterwards shows that the error holds it back.
    const auto before = server.requestsTo("/api/finance/flows").size();
    card->scroll()->verticalScrollBar()->setValue(card->scroll()->verticalScrollBar()->maximum());
    drainEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestsTo("/api/finance/flows").size(), before);
    ASSERT_NE(window.current(), nullptr);
    EXPECT_EQ(window.current()->message(), u("服务暂不可用"));

    *fail = false;
    // Pressing retry is what lifts the hold: the error is cleared and page 2 is added.
    QTest::mouseClick(retry, Qt::LeftButton);
    settle();
    EXPECT_GT(list->pages(), 1);
    EXPECT_FALSE(list->loadMoreError().has_value());
}

// Page 2 answers a total one lower than page 1, every time: the page reloads
// once, then the card stops asking and shows the failure, instead of asking
// for page 2 again after every build.
TEST_F(FlowCardTest, ANextPageThatNeverFitsEndsInTheRetryRowInsteadOfALoop)
{
    addFlows("OUTCOME", 40);
    const testsupport::Responder flows = server.route("GET", "/api/finance/flows");
    server.on("GET", "/api/finance/flows", [flows](const testsupport::RecordedRequest& request) {
        testsupport::Answer answer = flows(request);
        if (request.queryValue("page_no") == std::optional<std::string>("2")) {
            Json data = Json::parse(answer.body)["data"];
            // With a total of 45 on page 1, page 2 would say 44. Since page 1 is left as it is,
            // the two disagree again after the reload.
            data["total"] = data["total"].get<int>() - 1;
            answer = testsupport::Answer::envelope(data.dump());
        }
        return answer;
    });
    open(true, 3000);
    // Long enough for a repeating request to show up in the counts below.
    drainEvents(std::chrono::milliseconds(500));
    // Counts requests by side as well as page number, because a reload of the whole page model can
    // also ask for the other side's flows.
    const auto expensePages = [this](const char* no) {
        int count = 0;
        for (const auto& r : server.requestsTo("/api/finance/flows")) {
            count += r.queryValue("side") == std::optional<std::string>("OUTCOME") &&
                     r.queryValue("page_no") == std::optional<std::string>(no);
        }
        return count;
    };
    // Page 1 of the first load and of the one reload; page 2 before and after it.
    EXPECT_EQ(expensePages("1"), 2);
    EXPECT_EQ(expensePages("2"), 2);
    // open() refreshes the list alone, so a request for the overview is proof of a reload of the
    // whole page, and a second one would mean it reloaded again.
    EXPECT_EQ(server.requestsTo("/api/finance/overview").size(), 1u);  // the reload's
    EXPECT_EQ(list->loadMoreError(), u("请联系管理员"));
    // The rows of page 1 stay in place next to the retry row.
    EXPECT_EQ(card->rowCount(), 10);
    auto* retry = find<QAbstractButton>("finance-expense-load-more-retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisible());
    ASSERT_NE(window.current(), nullptr);
    EXPECT_EQ(window.current()->message(), u("请联系管理员"));

    // Scrolling asks nothing more.
    card->scroll()->verticalScrollBar()->setValue(card->scroll()->verticalScrollBar()->maximum());
    drainEvents(std::chrono::milliseconds(200));
    EXPECT_EQ(expensePages("2"), 2);
}

TEST_F(FlowCardTest, TheFilterButtonOpensTheDialogAndAppliesItsChoice)
{
    open();
    QTest::mouseClick(find<QAbstractButton>("finance-expense-filter"), Qt::LeftButton);
    // The dialog and its choices are awaited separately, as the category entries need not be there
    // in the moment the dialog appears.
    ASSERT_TRUE(waitUntil([this] { return find("finance-flow-filter-dialog") != nullptr; }));
    ASSERT_TRUE(waitUntil([this] { return find("finance-filter-category-none") != nullptr; }));
    QTest::mouseClick(find<QAbstractButton>("finance-filter-category-none"), Qt::LeftButton);
    QTest::mouseClick(find<QAbstractButton>("finance-filter-apply"), Qt::LeftButton);
    // Applying starts its work from the click, so the test waits for the query to change before it
    // settles; settling at once could see the list idle before the load begins.
    ASSERT_TRUE(waitUntil([this] { return list->query().uncategorized; }));
    settle();
    EXPECT_EQ(card->filterLabel(), u("未分类"));
    // Checks the request itself: the latest one for flows has to carry the choice, not just the
    // label.
    EXPECT_EQ(server.requestsTo("/api/finance/flows").back().queryValue("uncategorized"),
              std::optional<std::string>("true"));
}

TEST_F(FlowCardTest, RowsAreReusedWhenTheNextPageArrives)
{
    addFlows("OUTCOME", 40);
    open(true, 360);
    // The low card is filled by the first page, so the next one is still to come and can be loaded
    // by hand.
    ASSERT_TRUE(list->hasMore());
    auto* first = find("finance-flow-" + firstId());
    const int before = card->rowCount();
    runTask(list->loadMore());
    settle();
    EXPECT_GT(card->rowCount(), before);
    // Compares widget addresses: the same pointer means the row was kept, not rebuilt with the
    // same name.
    EXPECT_EQ(find("finance-flow-" + firstId()), first);
}

TEST_F(FlowCardTest, FadesShowOnlyTowardsAnEdgeThatCanStillScroll)
{
    addFlows("OUTCOME", 40);
    open(true, 360);
    QScrollBar* bar = card->scroll()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // A fade that is not needed does not exist at all, so absence is tested by null and each check
    // looks it up afresh.
    EXPECT_EQ(find("finance-expense-scroll-fade-top"), nullptr);
    auto* bottom = find("finance-expense-scroll-fade-bottom");
    ASSERT_NE(bottom, nullptr);
    EXPECT_TRUE(bottom->isVisible());
    EXPECT_EQ(bottom->height(), 7);
    // The fade lies over the rows, so clicks have to pass through it.
    EXPECT_TRUE(bottom->testAttribute(Qt::WA_TransparentForMouseEvents));

    bar->setValue(40);
    // Checked without running events: the fades follow the scroll bar at once.
    EXPECT_NE(find("finance-expense-scroll-fade-top"), nullptr);
    // Scrolled to the end (with loading more held off by the full list), only the top fade stays.
    while (list->hasMore()) {
        runTask(list->loadMore());
    }
    settle();
    // All pages are in by now. With pages left, reaching the end would load more, lengthen the
    // range and bring the bottom fade back.
    bar->setValue(bar->maximum());
    drainEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(find("finance-expense-scroll-fade-bottom"), nullptr);
    EXPECT_NE(find("finance-expense-scroll-fade-top"), nullptr);
}

// Rows away from the view are made only as they come into it; made then,
// they show whole, open their flow and take the look of the moment.
TEST_F(FlowCardTest, RowsScrolledIntoViewAreMadeShownAndOpenTheirFlow)
{
    addFlows("OUTCOME", 40);
    open(true, 360);
    while (list->hasMore()) {
        runTask(list->loadMore());
    }
    settle();
    const auto items = list->items();
    // The 40 copies plus at least the flow they were copied from.
    ASSERT_GT(items.size(), 40);
    // The second last: the last row is made at once for Shift+Tab.
    const FinanceFlowSummary& far = items.at(items.size() - 2);
    const QString key = u("finance-flow-") + far.id.value();
    // Guards the premise: this row has no widget yet, while an early one, checked next, does.
    ASSERT_EQ(find(key), nullptr);
    const QString early = items.at(0).id.value();
    ASSERT_NE(find("finance-paid-at-" + early), nullptr);

    // Switched to the dark look before the row is made.
    foundation::WorkspaceAppearance(false).applyTo(content);
    drainEvents(std::chrono::milliseconds(20));
    QScrollBar* bar = card->scroll()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // No events are run between scrolling and this lookup, so the row must be made as part of the
    // scroll itself.
    auto* row = find<QAbstractButton>(key);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isVisible());
    drainEvents(std::chrono::milliseconds(30));
    // The maximum is read again after events have run, so the view is at the end even if the range
    // changed meanwhile.
    bar->setValue(bar->maximum());
    const QRect shown = card->scroll()->viewport()->rect();
    // The row's position is mapped into the viewport's coordinates first, since the two rectangles
    // are otherwise relative to different widgets.
    EXPECT_TRUE(shown.intersects(QRect(row->mapTo(card->scroll()->viewport(), QPoint(0, 0)), row->size())));
    EXPECT_TRUE(row->accessibleName().startsWith(u("支出流水 ") + far.title + u(" ")));
    bool amountShown = false;
    for (QWidget* w : row->findChildren<QWidget*>()) {
        amountShown = amountShown || (w->accessibleName() == u("¥") + far.amount.yuan() && w->isVisible());
    }
    EXPECT_TRUE(amountShown);
    const auto paymentColor = [this](const QString& id) {
        return find("finance-paid-at-" + id)->property("textColor").value<QColor>().rgba();
    };
    // Colours of the payment time in the dark look. They are checked on the row made after the
    // switch and on one made before it, so both ways of getting the look are covered.
    const auto darkPayment = [](const FinanceFlowSummary& flow) { return flow.pending() ? 0xFF888888u : 0xFFB3B3B3u; };
    EXPECT_EQ(paymentColor(far.id.value()), darkPayment(far));
    EXPECT_EQ(paymentColor(early), darkPayment(items.at(0)));

    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 6));
    EXPECT_EQ(opened, QStringList{far.id.value()});
}

// Tab and Shift+Tab walk the rows in list order, also into rows made on the
// way, without a turn of the event loop between the keys.
TEST_F(FlowCardTest, TabWalksTheRowsInListOrderAsTheyAreMade)
{
    addFlows("OUTCOME", 40);
    open(true, 360);
    // Stops at 30 items or at the last page; the walk below goes as far as index 19 and needs rows
    // beyond it that have not been reached.
    while (list->items().size() < 30 && list->hasMore()) {
        runTask(list->loadMore());
    }
    settle();
    QApplication::setActiveWindow(&window);
    // Qt reports a focus widget for the active window, so without this wait focusedKey() could
    // return an empty name.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto items = list->items();
    ASSERT_GE(items.size(), 30);
    const auto focusedKey = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    find("finance-flow-" + items[0].id.value())->setFocus(Qt::TabFocusReason);
    for (int k = 1; k < 20; ++k) {
        // The key goes to whichever widget has the focus now, as each press moves it on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Stops at the first miss, because every later step starts from the row reached by this
        // one.
        ASSERT_EQ(focusedKey().toStdString(), "finance-flow-" + items[k].id.value().toStdString()) << k;
    }
    // Twenty rows do not fit the low card, so the view must have scrolled along with the focus.
    EXPECT_GT(card->scroll()->verticalScrollBar()->value(), 0);
    // The focus is on index 19 here, so the first Shift+Tab leads to 18 and the ninth to 10.
    for (int k = 18; k >= 10; --k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(focusedKey().toStdString(), "finance-flow-" + items[k].id.value().toStdString()) << k;
    }
    // Shift+Tab into the list from after it (here wrapping round from the
    // card's first control) reaches its last row, made or not.
    find("finance-expense-filter")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // The last item was never reached by the walk, so this shows that the focus chain ends in list
    // order even past rows that have no widget.
    EXPECT_EQ(focusedKey().toStdString(), "finance-flow-" + items.last().id.value().toStdString());
}
