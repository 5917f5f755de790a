// The flow detail dialog driven offscreen over a scripted detail: the title's
// five clicks, the raw data, the related-records menu on virtual timers,
// copies and their toasts, actors, party accounts, the skeleton and "编辑".

#include "finance/ui/ledger/flow_detail_dialog.h"
#include "finance/ui/ledger/proof_preview_tile.h"

#include "foundation/core/dispose_guard.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"

#include "finance/view_models/ledger/finance_detail_view_model.h"
#include "foundation/core/api_client.h"

#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/dev_backend_finance_flows.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/virtual_timers.h"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace finance;
using foundation::Json;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

// Literals here are UTF-8 bytes that often hold Chinese text, so they are decoded explicitly.
QString u(const char* text) { return QString::fromUtf8(text); }

// Tests take this record and change keys. The amount counts hundredths, so 1250 shows as ¥12.50,
// and 01:07Z shows as 09:07:00. updated_by equals operator_id while the updater's own name texts
// are empty, which is the case where the updater shows the operator's texts. The channel number
// has spaces on both sides, so a copy that trims would be noticed.
Json flowJson()
{
    return Json::parse(R"({"id":"11","tenant_id":"2","finance_type":"INCOME","category_id":"3",
        "category_code":"TRAVEL","category_name":"差旅","payment_channel":"ALIPAY","paid_at":"2026-01-05T01:07:00Z",
        "icon_asset_id":null,"icon_url":"","title":"三月货款","amount":1250,"has_refund":false,
        "reimbursement_status":"COMPLETED","tax_status":"NO_NEED","invoice_status":"PENDING",
        "updated_at":"2026-01-06T02:00:00Z","created_at":"2026-01-05T02:00:00Z",
        "payee_name":"本公司","payee_id":"","payee_account":"6222",
        "payer_name":"客户甲","payer_account":"","payer_id":"",
        "invoice_asset_ids":[],"channel_trans_no":"  T2026 ","operator_id":"7","operator_nickname":"小王",
        "operator_username":"wang","updated_by":"7","updated_by_nickname":"","updated_by_username":""})");
}

FinanceFlow flowOf(const Json& object) { return FinanceFlow::fromJson(object); }

// An empty array still gives an object with a channel and a capture time, which differs from a
// null channel_raw_data. The capture time 04:00Z shows as 12:00:00, and source decides its label:
// API gives 首次采集时间, FILE gives 文件导入时间.
Json rawData(Json records)
{
    return Json{{"channel", "ALIPAY"}, {"merchant_id", "2088"}, {"captured_at", "2026-01-05T04:00:00Z"},
                {"records", std::move(records)}, {"source", "API"}};
}

// The open detail as the page's view model would hold it.
struct FakeDetail : foundation::DisposeGuard {
    // Matches the id in flowJson(). The dialog treats a held flow with another id as not loaded.
    DomainId current{QStringLiteral("11")};
    bool loading = true;
    std::optional<QString> error;
    // A move or a refresh sets loading again but keeps the old flow here, so a held value is no
    // sign that the load is over.
    std::optional<FinanceFlow> flow;
    // The last entry is the open record. canGoBack asks for two entries, so that one is left to
    // return to after the last is removed.
    QList<DomainId> history{DomainId(QStringLiteral("11"))};
    QList<DomainId> shown;
    int refreshes = 0;

    // The callbacks capture this and read the fields when they are called, so the object must stay
    // alive and in place for as long as a dialog uses the source.
    FlowDetailSource source()
    {
        FlowDetailSource s;
        s.notifier = this;
        s.currentId = [this] { return current; };
        s.loading = [this] { return loading; };
        s.error = [this] { return error; };
        s.flow = [this] { return flow; };
        s.canGoBack = [this] { return history.size() > 1; };
        // The fields are set before listeners are told, because a listener may read them back at
        // once. From 11, asking for 12 gives the history 11, 12 with 12 current and loading.
        s.showRecord = [this](DomainId id) {
            shown.append(id);
            history.append(id);
            current = id;
            loading = true;
            notifyListeners();
        };
        // Needs two or more entries: with one, the list would be empty when last() is read. The
        // history 11, 12 becomes 11, which then counts as loading until a test delivers it.
        s.back = [this] {
            history.removeLast();
            current = history.last();
            loading = true;
            notifyListeners();
        };
        // Leaves error as it was, so after a retry the dialog sees loading together with an old
        // error and has to put loading first.
        s.refresh = [this] {
            ++refreshes;
            loading = true;
            notifyListeners();
        };
        // The co_return after the throw can't be reached, but its presence makes the lambda a
        // coroutine. The exception is therefore kept in the returned task and surfaces where that
        // is awaited, like a failed request, and doesn't escape from the call itself.
        s.loadProof = [](DomainId, DomainId, int, bool, bool) -> QCoro::Task<FinanceProofPreview> {
            throw std::runtime_error("not served");
            co_return FinanceProofPreview{};
        };
        s.loadOriginal = [](DomainId, DomainId) -> QCoro::Task<foundation::PickedFile> {
            co_return foundation::PickedFile{};
        };
        return s;
    }

    // Flow and loading are both settled before the notification. Neither current nor error is
    // changed, so the caller passes a flow whose id matches current.
    void arrive(FinanceFlow value)
    {
        flow = std::move(value);
        loading = false;
        notifyListeners();
    }
};

// Members are destroyed in reverse order, so detail and timers go before the window. The dialog
// that uses them is therefore closed in TearDown().
struct FlowDetailDialogTest : ::testing::Test {
    foundation::AppToastHost window;
    QWidget* page = new QWidget;
    FakeDetail detail;
    testsupport::VirtualTimers timers;
    QStringList copied;
    bool clipboardFails = false;
    // The outer value is set once the dialog has finished. The inner one holds the flow to edit
    // and is empty when the dialog was just closed.
    std::optional<std::optional<FinanceFlow>> result;

    void SetUp() override
    {
        // The size is fixed before showing, as the placement and height checks depend on it.
        // Exposure is awaited because the lookups below skip widgets that aren't visible.
        window.resize(1100, 900);
        window.setChild(page);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // A dialog left open would keep callbacks into detail. Closing it and running the pending
        // events ends that use while the members still exist.
        if (FlowDetailDialog* d = dialog()) {
            foundation::closeAppDialog(d);
        }
        drainEvents();
    }

    FlowDetailDialog* open(bool canWrite = true, std::optional<FinanceFlowSummary> summary = std::nullopt)
    {
        FlowDetailOptions options;
        options.canWrite = canWrite;
        // The throw plays a clipboard that refuses. The dialog has to catch it, and tests then
        // look for a failure toast or for silence.
        options.clipboard = [this](const QString& text) {
            if (clipboardFails) {
                throw std::runtime_error("refused");
            }
            copied.append(text);
        };
        options.timers = [this] { return timers.make(); };
        // The task isn't awaited here, because it ends when the dialog closes. The callback then
        // fills result, with page as its context object.
        QCoro::connect(showFlowDetailDialog(page, detail.source(), options, std::move(summary)), page,
                       [this](std::optional<FinanceFlow> flow) { result = std::move(flow); });
        // An ASSERT can't be used in a function that returns a value, so a timeout is recorded and
        // the function goes on.
        EXPECT_TRUE(waitUntil([this] { return dialog() != nullptr && dialog()->isVisible(); }));
        return dialog();
    }

    // A closed dialog may remain a child of the window until its deletion is processed, so the
    // visible one is chosen. Null when none is open.
    FlowDetailDialog* dialog() const
    {
        for (auto* d : window.findChildren<FlowDetailDialog*>()) {
            if (d->isVisible()) {
                return d;
            }
        }
        return nullptr;
    }

    FlowDetailDialog* shown(const FinanceFlow& flow, bool canWrite = true)
    {
        FlowDetailDialog* d = open(canWrite);
        detail.arrive(flow);
        EXPECT_TRUE(waitUntil([d] { return d->body() == FlowDetailDialog::Body::content; }));
        drainEvents();
        return d;
    }

    // Matches object name and class and skips hidden widgets, so null can mean absent, hidden or
    // of another class.
    template <typename T = QWidget>
    T* visible(const QString& name) const
    {
        for (auto* w : window.findChildren<T*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }

    // The search covers the whole window, so fields of the detail dialog and of the raw data over
    // it are both in reach. The first visible field with exactly this label wins.
    DetailField* fieldOf(const QString& label) const
    {
        for (auto* f : window.findChildren<DetailField*>()) {
            if (f->isVisible() && f->label() == label) {
                return f;
            }
        }
        return nullptr;
    }

    QString valueOf(const QString& label) const
    {
        DetailField* f = fieldOf(label);
        // The marker keeps a field that isn't there apart from one that shows an empty text, which
        // some cases expect.
        return f ? f->valueText() : u("<missing>");
    }

    // QPoint::isNull() is true for (0, 0), so the default means the centre, and the top left
    // corner can't be asked for.
    void click(QWidget* widget, QPoint at = {})
    {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
    }

    void enter(QWidget* widget)
    {
        // The event carries the same point in widget, window and global coordinates. It is sent
        // straight to the widget, as no real pointer moves in the test.
        QEnterEvent event(QPointF(2, 2), widget->mapTo(widget->window(), QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(widget, &event);
    }
    void leave(QWidget* widget)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }

    QString toast() const
    {
        foundation::AppToast* t = window.current();
        return t ? t->message() : QString();
    }
};

} // namespace

TEST_F(FlowDetailDialogTest, FiveClicksWithin500MsOpenTheRawData)
{
    struct Case {
        const char* name;
        std::vector<int> script;  // >0: that many clicks 100 ms apart; -N: a pause of N ms; 0: a click elsewhere
        bool opens;
    };
    // The 500 ms run from the previous click, not from the first. In the last case four clicks
    // fall at 0, 100, 200 and 300, the clock then stands at 400 and the pause takes it to 750, so
    // the fifth click comes 450 ms after the fourth and counts. With the pause of 600 it falls at
    // 1000, 700 ms after the fourth, and a new count has begun.
    const std::vector<Case> cases = {
        {"five quick clicks", {5}, true},
        {"four, a pause, one", {4, -600, 1}, false},
        {"four, a click elsewhere, one", {4, 0, 1}, false},
        {"four, a pause under 500 ms, one", {4, -350, 1}, true},
    };
    Json object = flowJson();
    object["channel_raw_data"] = rawData(Json::array({Json{{"金额", "12.50"}}}));
    FlowDetailDialog* d = shown(flowOf(object));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* title = visible<RawDataTitle>(u("finance-detail-title"));
        ASSERT_NE(title, nullptr);
        for (int step : c.script) {
            if (step > 0) {
                for (int i = 0; i < step; ++i) {
                    click(title);
                    timers.advance(std::chrono::milliseconds(100));
                }
            } else if (step < 0) {
                timers.advance(std::chrono::milliseconds(-step));
            } else {
                // This has to break the run by itself: the next click on the title comes just 100
                // ms after the fourth, well within the time limit.
                click(visible(u("finance-detail-statuses")));
            }
        }
        drainEvents();
        auto* raw = visible(u("finance-raw-data"));
        EXPECT_EQ(raw != nullptr, c.opens);
        if (raw != nullptr) {
            foundation::closeAppDialog(raw);
            ASSERT_TRUE(waitUntil([this] { return visible(u("finance-raw-data")) == nullptr; }));
        }
        // Lets the count run out. A case that doesn't open the raw data leaves a click counted,
        // and the next case would then need fewer than five.
        timers.advance(std::chrono::seconds(1));
        EXPECT_EQ(title->count(), 0);
    }
    EXPECT_EQ(d->body(), FlowDetailDialog::Body::content);
}

TEST_F(FlowDetailDialogTest, TheTitleIsPlainWithoutRawRecords)
{
    for (const Json& raw : {Json(nullptr), rawData(Json::array())}) {
        Json object = flowJson();
        object["channel_raw_data"] = raw;
        shown(flowOf(object));
        auto* title = visible<ClampedLabel>(u("finance-detail-title"));
        ASSERT_NE(title, nullptr);
        // The label was found by name as a ClampedLabel; the failed cast shows that it isn't the
        // one that counts clicks.
        EXPECT_EQ(qobject_cast<RawDataTitle*>(title), nullptr);
        EXPECT_EQ(title->fullText(), u("三月货款"));
        foundation::closeAppDialog(dialog());
        drainEvents();
        // arrive() left loading false and the flow is still held, so without this the next dialog
        // would open on old content instead of waiting for its own flow.
        detail.loading = true;
    }
}

TEST_F(FlowDetailDialogTest, RawDataShowsEachRecordsKeysInOrder)
{
    Json three = Json::array({Json::parse(R"({"交易号":"A1","金额":null,"备注":"","空格":"   ","扩展":{"a":1,"b":[true]}})"),
                              Json{{"交易号", "A2"}}, Json{{"交易号", "A3"}}});
    struct Case {
        const char* name;
        Json records;
        QStringList headings;
    };
    for (const Case& c : {Case{"one record", Json::array({Json{{"交易号", "A1"}}}), {}},
                          Case{"three records", three, {u("明细 1 / 3"), u("明细 2 / 3"), u("明细 3 / 3")}}}) {
        SCOPED_TRACE(c.name);
        Json object = flowJson();
        object["channel_raw_data"] = rawData(c.records);
        shown(flowOf(object));
        auto* title = visible<RawDataTitle>(u("finance-detail-title"));
        // The virtual clock stands still between the clicks, so the five belong to one run however
        // slow the machine is.
        for (int i = 0; i < 5; ++i) {
            click(title);
        }
        ASSERT_TRUE(waitUntil([this] { return visible(u("finance-raw-data")) != nullptr; }));
        QWidget* raw = visible(u("finance-raw-data"));
        QStringList headings;
        for (auto* h : raw->findChildren<QLabel*>(u("finance-raw-heading"))) {
            headings.append(h->text());
        }
        EXPECT_EQ(headings, c.headings);
        EXPECT_EQ(valueOf(u("渠道 · 商户号")), u("支付宝 · 2088"));
        EXPECT_EQ(valueOf(u("首次采集时间")), u("2026-01-05 12:00:00"));
        QStringList labels;
        for (auto* f : raw->findChildren<DetailField*>()) {
            labels.append(f->label());
        }
        // The two header fields come first, then the first record's keys as they were written.
        EXPECT_EQ(labels.mid(0, 3), (QStringList{u("渠道 · 商户号"), u("首次采集时间"), u("交易号")}));
        foundation::closeAppDialog(raw);
        drainEvents();
        foundation::closeAppDialog(dialog());
        drainEvents();
        detail.loading = true;
    }
}

TEST_F(FlowDetailDialogTest, RawValuesAndTheirSilentCopies)
{
    Json object = flowJson();
    object["channel_raw_data"] =
        rawData(Json::array({Json::parse(R"({"单价":null,"备注":"","空格":"   ","扩展":{"a":1,"b":[true]},"号":"X9"})")}));
    object["channel_raw_data"]["source"] = "FILE";
    shown(flowOf(object));
    auto* title = visible<RawDataTitle>(u("finance-detail-title"));
    for (int i = 0; i < 5; ++i) {
        click(title);
    }
    ASSERT_TRUE(waitUntil([this] { return visible(u("finance-raw-data")) != nullptr; }));
    EXPECT_EQ(valueOf(u("文件导入时间")), u("2026-01-05 12:00:00"));
    struct Case {
        const char* label;
        const char* shows;
        bool copies;
    };
    // Showing and copying follow separate rules. A null counts as a value and can be copied, and a
    // nested object appears as compact JSON. An empty text shows a notice in brackets and spaces
    // show as they are, but neither reaches the clipboard.
    for (const Case& c : {Case{"单价", "null", true}, Case{"备注", "（空字符串）", false}, Case{"空格", "   ", false},
                          Case{"扩展", R"({"a":1,"b":[true]})", true}, Case{"号", "X9", true}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(valueOf(u(c.label)), u(c.shows));
        copied.clear();
        QTest::mouseDClick(fieldOf(u(c.label))->valueLabel(), Qt::LeftButton);
        EXPECT_EQ(copied.size(), c.copies ? 1 : 0);
        EXPECT_TRUE(toast().isEmpty());  // raw copies say nothing
    }
    copied.clear();
    click(visible(u("finance-raw-copy")));
    ASSERT_EQ(copied.size(), 1);
    EXPECT_EQ(copied.front(), flowOf(object).channelRawData->prettyJson);
    // A refused copy stays silent here too, unlike that of the order number, which reports its
    // failure.
    clipboardFails = true;
    click(visible(u("finance-raw-copy")));
    EXPECT_TRUE(toast().isEmpty());
}

TEST_F(FlowDetailDialogTest, TheOrderNumberCopiesWithAToast)
{
    shown(flowOf(flowJson()));
    DetailField* number = fieldOf(u("渠道方订单号（渠道方交易号）"));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->valueLabel()->toolTip(), u("双击复制渠道方订单号（渠道方交易号）"));
    QTest::mouseDClick(number->valueLabel(), Qt::LeftButton);
    EXPECT_EQ(copied, QStringList{u("  T2026 ")});  // untrimmed
    EXPECT_EQ(toast(), u("渠道方订单号（渠道方交易号）已复制"));
    clipboardFails = true;
    QTest::mouseDClick(number->valueLabel(), Qt::LeftButton);
    // toast() reads the current toast, so the failure text must have taken the place of the
    // success text.
    EXPECT_EQ(toast(), u("复制失败，请重试"));
    // Other values are not copied this way.
    copied.clear();
    clipboardFails = false;
    QTest::mouseDClick(fieldOf(u("金额"))->valueLabel(), Qt::LeftButton);
    EXPECT_TRUE(copied.isEmpty());
}

TEST_F(FlowDetailDialogTest, ValuesActorsAndPartyAccounts)
{
    struct Case {
        const char* name;
        Json changes;
        std::vector<std::pair<const char*, const char*>> shows;
        std::vector<std::pair<const char*, const char*>> hints = {};
    };
    // The sign stays behind the currency mark: -1230 gives ¥-12.30, and 5 gives ¥0.05. For a
    // person the nickname comes first, then the username, then the id; a nickname of one space
    // counts as empty, so operator 7 shows as 7. A null id shows SYSTEM. Updater 7 takes over
    // operator 7's texts, while updater 8 shows its own username li.
    const std::vector<Case> cases = {
        {"the sample",
         Json::object(),
         {{"分类", "差旅"}, {"渠道", "支付宝"}, {"金额", "¥12.50"}, {"交易时间", "2026-01-05 09:07:00"},
          {"添加人", "小王"}, {"修改人", "小王"}, {"收款账号", "6222"}, {"付款方", "客户甲"}},
         {{"添加人", "wang"}, {"修改人", "wang"}}},
        {"five cents", Json{{"amount", 5}}, {{"金额", "¥0.05"}}},
        {"a negative amount", Json{{"amount", -1230}}, {{"金额", "¥-12.30"}}},
        {"no operator", Json{{"operator_id", nullptr}, {"updated_by", nullptr}}, {{"添加人", "SYSTEM"}, {"修改人", "SYSTEM"}}},
        {"an actor without names",
         Json{{"operator_nickname", " "}, {"operator_username", ""}, {"updated_by", "8"}},
         {{"添加人", "7"}, {"修改人", "8"}},
         {{"添加人", ""}, {"修改人", ""}}},
        {"another updater keeps its own texts",
         Json{{"updated_by", "8"}, {"updated_by_username", "li"}},
         {{"修改人", "li"}},
         {{"修改人", "li"}}},
        {"an account of spaces shows the id", Json{{"payer_account", "   "}, {"payer_id", "ID-77"}}, {{"付款账号", "ID-77"}}},
        {"an account of spaces without id shows nothing", Json{{"payer_account", "   "}, {"payer_id", ""}}, {{"付款账号", ""}}},
        {"empty texts", Json{{"category_code", ""}, {"category_name", ""}, {"channel_trans_no", ""}, {"payer_name", ""}},
         {{"分类", "未记录"}, {"渠道方订单号（渠道方交易号）", "未记录"}, {"付款方", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json object = flowJson();
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it) {
            object[it.key()] = it.value();
        }
        shown(flowOf(object));
        for (const auto& [label, value] : c.shows) {
            EXPECT_EQ(valueOf(u(label)), u(value)) << label;
        }
        for (const auto& [label, hint] : c.hints) {
            EXPECT_EQ(fieldOf(u(label))->valueLabel()->toolTip(), u(hint)) << label;
        }
        // The base record has no children and the history has one entry, so neither the related
        // records nor the way back may be offered.
        EXPECT_EQ(visible(u("finance-related-records")), nullptr);
        EXPECT_EQ(visible(u("finance-detail-back")), nullptr);
        foundation::closeAppDialog(dialog());
        drainEvents();
        detail.loading = true;
    }
}

TEST_F(FlowDetailDialogTest, StatusChipsAndProofSections)
{
    Json object = flowJson();
    // An empty status is read as unknown and still gets its chip, so the row keeps three chips.
    object["invoice_status"] = "";
    object["reimbursement_status"] = "";
    object["tax_status"] = "";
    // Asset 42 is filed under two kinds and gets a tile in both sections: three tiles from two
    // assets. The numbering starts again at 1 for the invoice.
    object["payment_asset_ids"] = Json::array({"41", "42"});
    object["invoice_asset_ids"] = Json::array({"42"});
    shown(flowOf(object));
    QStringList chips;
    for (auto* chip : visible(u("finance-detail-statuses"))->findChildren<QWidget*>(u("finance-detail-status"))) {
        chips.append(chip->accessibleName());
    }
    EXPECT_EQ(chips, (QStringList{u("开票未知"), u("报销未知"), u("入账未知")}));

    QList<ProofPreviewTile*> tiles = dialog()->findChildren<ProofPreviewTile*>();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0]->accessibleName(), u("支付凭证 1"));
    EXPECT_EQ(tiles[1]->accessibleName(), u("支付凭证 2"));
    EXPECT_EQ(tiles[2]->accessibleName(), u("发票凭证 1"));
    EXPECT_EQ(tiles[2]->property("assetId").toString(), u("42"));
    EXPECT_EQ(tiles[2]->size(), QSize(134, 100));
    EXPECT_NE(visible(u("finance-detail-proofs-none")), nullptr);  // 报销凭证: 无
    // Both tiles of asset 42 open the one item that bears the payment proof's title.
    ASSERT_TRUE(waitUntil([&] { return tiles[2]->face() == ProofPreviewTile::Face::Failed; }));
}

TEST_F(FlowDetailDialogTest, SkeletonEditAndFailure)
{
    // Without a summary nothing is known of the flow yet, hence a general title, no icon, and an
    // edit button that is there but disabled.
    FlowDetailDialog* d = open(true);
    auto* skeleton = visible(u("finance-detail-skeleton"));
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->accessibleName(), u("正在加载"));
    EXPECT_TRUE(skeleton->findChildren<QWidget*>().isEmpty());  // one node
    EXPECT_EQ(visible<ClampedLabel>(u("finance-detail-title"))->fullText(), u("收支记录详情"));
    EXPECT_FALSE(visible(u("finance-detail-icon")));
    auto* edit = visible<foundation::AppButton>(u("finance-edit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isEnabled());

    detail.error = u("流水不存在");
    detail.loading = false;
    detail.notifyListeners();
    ASSERT_TRUE(waitUntil([d] { return d->body() == FlowDetailDialog::Body::failure; }));
    EXPECT_EQ(visible<QLabel>(u("finance-detail-error"))->text(), u("流水不存在"));
    EXPECT_EQ(visible(u("finance-edit")), nullptr);
    // Retry calls refresh(), which leaves the old error in place, so the skeleton appearing shows
    // that loading comes before error.
    click(visible(u("finance-detail-retry")));
    EXPECT_EQ(detail.refreshes, 1);
    ASSERT_TRUE(waitUntil([d] { return d->body() == FlowDetailDialog::Body::skeleton; }));
    // Now there is no load, no error and no flow. The dialog still has to say something and falls
    // back to its general failure text.
    detail.error.reset();
    detail.loading = false;
    detail.notifyListeners();
    ASSERT_TRUE(waitUntil([this] { return visible(u("finance-detail-error")) != nullptr; }));
    EXPECT_EQ(visible<QLabel>(u("finance-detail-error"))->text(), u("详情加载失败"));

    detail.arrive(flowOf(flowJson()));
    ASSERT_TRUE(waitUntil([d] { return d->body() == FlowDetailDialog::Body::content; }));
    EXPECT_EQ(visible<ClampedLabel>(u("finance-detail-title"))->fullText(), u("三月货款"));
    // Looked up again, since the failure state had no edit button and the earlier pointer can't be
    // relied on.
    edit = visible<foundation::AppButton>(u("finance-edit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isEnabled());
    click(edit);
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->id.value(), u("11"));
}

TEST_F(FlowDetailDialogTest, NoEditWithoutTheWriteRight)
{
    FlowDetailDialog* d = open(false);
    EXPECT_EQ(visible(u("finance-edit")), nullptr);
    detail.arrive(flowOf(flowJson()));
    ASSERT_TRUE(waitUntil([d] { return d->body() == FlowDetailDialog::Body::content; }));
    EXPECT_EQ(visible(u("finance-edit")), nullptr);
    // Closing with the X finishes the task as well, but with an empty inner value: nothing to
    // edit.
    click(dialog()->findChild<QWidget*>(u("app-dialog-close")));
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
}

TEST_F(FlowDetailDialogTest, RelatedRecordsMenuGraceAndTheWalkBack)
{
    Json object = flowJson();
    object["children"] = Json::parse(R"([{"id":"12","title":"三月货款退款","finance_type":"OUTCOME","amount":1230,
        "paid_at":"2024-03-01T01:30:00Z"},{"id":"13","title":"手续费","finance_type":"OUTCOME","amount":5,
        "paid_at":"2024-03-02T01:30:00Z"}])");
    FlowDetailDialog* d = shown(flowOf(object));
    auto* menu = visible<RelatedRecordsMenu>(u("finance-related-records"));
    ASSERT_NE(menu, nullptr);
    // Hover opens; leaving starts the 200-ms grace, entering the menu keeps it.
    enter(menu->anchor());
    EXPECT_TRUE(menu->isOpen());
    leave(menu->anchor());
    EXPECT_TRUE(menu->closePending());
    timers.advance(std::chrono::milliseconds(150));
    EXPECT_TRUE(menu->isOpen());
    enter(menu->menu());
    EXPECT_FALSE(menu->closePending());
    // Far beyond 200 ms, so the menu would be gone if entering it had merely postponed the close
    // instead of cancelling it.
    timers.advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(menu->isOpen());
    leave(menu->menu());
    // Leaving the menu starts a new full grace. It is open at 199 ms and closed one millisecond
    // later.
    timers.advance(std::chrono::milliseconds(199));
    EXPECT_TRUE(menu->isOpen());
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(menu->isOpen());

    // The placement keeps the menu within the panel's content area.
    click(menu->anchor());
    ASSERT_TRUE(menu->isOpen());
    EXPECT_LE(menu->offset(), 0);
    // Both rectangles are mapped to the window so that they can be compared. The menu has to stay
    // 22 pixels inside the panel on each side.
    const QRect panel(d->mapTo(&window, QPoint(0, 0)), d->size());
    const QRect shownMenu(menu->menu()->mapTo(&window, QPoint(0, 0)), menu->menu()->size());
    EXPECT_TRUE(panel.adjusted(22, 22, -22, -22).contains(shownMenu)) << shownMenu.x() << "," << shownMenu.y();
    EXPECT_LE(menu->maxSize().width(), 320);
    auto* entry = menu->menu()->findChild<QWidget*>(u("finance-related-record-12"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->findChild<QLabel*>(u("finance-related-line"))->text(), u("支出 ¥12.30 · 2024-03-01 09:30:00"));

    // Taken before the click, because the panel must keep this height through the skeleton and the
    // child's content instead of jumping.
    const int before = d->height();
    click(entry);
    EXPECT_EQ(detail.shown, QList<DomainId>{DomainId(u("12"))});
    ASSERT_TRUE(waitUntil([d] { return d->body() == FlowDetailDialog::Body::skeleton; }));
    EXPECT_EQ(d->heldHeight(), before);
    EXPECT_EQ(d->height(), before);
    EXPECT_EQ(visible<ClampedLabel>(u("finance-detail-title"))->fullText(), u("收支记录详情"));
    EXPECT_FALSE(visible(u("finance-detail-icon")));
    EXPECT_EQ(visible(u("finance-edit")), nullptr);  // loading after a move: no button

    // The id must equal current, which the click has set to 12, or the dialog would take the flow
    // as not loaded.
    Json child = flowJson();
    child["id"] = "12";
    child["title"] = "三月货款退款";
    detail.arrive(flowOf(child));
    ASSERT_TRUE(waitUntil([d] { return d->body() == FlowDetailDialog::Body::content; }));
    EXPECT_EQ(d->height(), before);
    auto* back = visible<foundation::AppButton>(u("finance-detail-back"));
    ASSERT_NE(back, nullptr);
    // Back drops 12 from the history, so the first flow is loading again and must be delivered
    // anew. With one entry left the back button disappears.
    click(back);
    ASSERT_TRUE(waitUntil([d] { return d->body() == FlowDetailDialog::Body::skeleton; }));
    detail.arrive(flowOf(object));
    ASSERT_TRUE(waitUntil([d] { return d->body() == FlowDetailDialog::Body::content; }));
    EXPECT_EQ(visible(u("finance-detail-back")), nullptr);
}

TEST_F(FlowDetailDialogTest, OpensWithTheListSummaryUntilTheFlowArrives)
{
    FinanceFlowSummary summary = flowOf(flowJson());
    // Differs from the flow's own title, so the checks can tell which of the two is being shown.
    summary.title = u("列表里的标题");
    FlowDetailDialog* d = open(true, summary);
    EXPECT_EQ(visible<ClampedLabel>(u("finance-detail-title"))->fullText(), u("列表里的标题"));
    EXPECT_TRUE(visible(u("finance-detail-icon")));
    detail.arrive(flowOf(flowJson()));
    ASSERT_TRUE(waitUntil([d] { return d->body() == FlowDetailDialog::Body::content; }));
    EXPECT_EQ(visible<ClampedLabel>(u("finance-detail-title"))->fullText(), u("三月货款"));
    // A loaded flow of another id counts as none.
    detail.current = DomainId(u("99"));
    // The held flow is 11 while 99 is open. With no load and no error, the mismatch alone has to
    // lead to the failure state.
    detail.loading = false;
    detail.notifyListeners();
    ASSERT_TRUE(waitUntil([d] { return d->body() == FlowDetailDialog::Body::failure; }));
}

// Against the development backend: the campaign flow's stored proofs load
// their thumbnails, its statement has three records, and its related flows
// walk there and back through the real detail view model.
TEST(FlowDetailDialogBackend, StoredProofsRawRecordsAndRelatedFlows)
{
    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    backend.mount(server);
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    testsupport::signInAsDemo(api);
    RemoteFinanceRepository repository{FinanceApiService(api), api};

    std::optional<std::string> campaign;
    // The loop doesn't stop at a match, so with several such flows the last one would be used.
    for (const Json& flow : testsupport::devLedger(backend).flows()) {
        if (flow["channel_raw_data"].is_object()) {
            campaign = flow["id"].get<std::string>();
        }
    }
    ASSERT_TRUE(campaign.has_value());
    FinanceDetailViewModel detail(repository, DomainId(QString::fromStdString(*campaign)));
    {
        // The window lives in an inner scope, so it and the dialog are gone before the view model
        // is disposed.
        foundation::AppToastHost window;
        window.setChild(new QWidget);
        window.resize(1100, 900);
        window.show();
        // The load is started but not awaited; the dialog opens meanwhile and follows it through
        // the view model.
        QCoro::connect(detail.refresh(), &detail, [] {});
        FlowDetailOptions options;
        QCoro::connect(showFlowDetailDialog(window.child(), flowDetailSource(&detail), options, std::nullopt), &window,
                       [](std::optional<FinanceFlow>) {});
        FlowDetailDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = window.findChild<FlowDetailDialog*>();
            return dialog != nullptr && dialog->body() == FlowDetailDialog::Body::content;
        }));
        ASSERT_EQ(detail.data()->channelRawData->records.size(), 3);
        QList<ProofPreviewTile*> tiles = dialog->findChildren<ProofPreviewTile*>();
        ASSERT_EQ(tiles.size(), 4);
        // Requests are counted after the four images are in, as an earlier count could miss a late
        // second request for the shared asset.
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(tiles.begin(), tiles.end(),
                               [](ProofPreviewTile* t) { return t->face() == ProofPreviewTile::Face::Image; });
        }));
        // The asset filed under both kinds is one item: one thumbnail request.
        const std::string shared = detail.data()->invoiceAssetIds.front().value().toStdString();
        EXPECT_EQ(server.requestsTo("/api/finance/flows/" + *campaign + "/invoices/" + shared + "/preview").size(), 1u);

        auto* menu = dialog->findChild<RelatedRecordsMenu*>(QStringLiteral("finance-related-records"));
        ASSERT_NE(menu, nullptr);
        QTest::mouseClick(menu->anchor(), Qt::LeftButton);
        ASSERT_TRUE(menu->isOpen());
        // Copied, because data() will hold the child flow after the click, with another list of
        // children.
        const FinanceRelatedFlow child = detail.data()->children.front();
        QTest::mouseClick(menu->menu()->findChild<QWidget*>(QStringLiteral("finance-related-record-") + child.id.value()),
                          Qt::LeftButton);
        // The body is content before the click too, so without the id check the wait could pass on
        // the old flow.
        ASSERT_TRUE(waitUntil([&] {
            return dialog->body() == FlowDetailDialog::Body::content && dialog->shownFlow() &&
                   dialog->shownFlow()->id == child.id;
        }));
        auto* back = dialog->findChild<foundation::AppButton*>(QStringLiteral("finance-detail-back"));
        ASSERT_NE(back, nullptr);
        QTest::mouseClick(back, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return dialog->body() == FlowDetailDialog::Body::content && dialog->shownFlow() &&
                   dialog->shownFlow()->id.value() == QString::fromStdString(*campaign);
        }));
        foundation::closeAppDialog(dialog);
        drainEvents();
    }
    detail.dispose();
}
