// The whole client against the development backend: the demo account opens
// 收支流水 from the sidebar, sees the period's figures, picks a month, opens a
// stored flow's detail with its proofs and raw statement, and hands it to the
// entry sheet.

#include "dev_backend_app.h"

#include "finance/ui/ledger/finance_view.h"
#include "finance/ui/ledger/flow_detail_dialog.h"
#include "finance/ui/ledger/flow_dialog.h"
#include "finance/ui/ledger/proof_preview_tile.h"
#include "finance/ui/ledger/trend_card.h"
#include "finance/ui/ledger/trend_plot.h"
#include "finance/models/finance_time.h"
#include "finance/tests/leaf_category.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/field/text_controller.h"
#include "foundation/ui/picker/date_selector.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>

#include "support/dev_backend_finance_flows.h"

using testsupport::chooseFrom;
using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

// Drives the full client window against the development backend with simulated clicks and
// keystrokes, then checks both what the screen shows and what the server and its ledger recorded.
// The fixture's helpers look up the visible page, sheet or detail afresh at each call and answer
// null or an empty string while it is absent, so tests can poll them through waitUntil. The first
// test is one long chain in which later steps rely on earlier ones: the month picked at the start
// keeps the flow's row listed for the steps that open and edit it. The second test measures the
// laid-out amount widgets at a fixed window size.
class FinanceFlowsEndToEnd : public testsupport::DevBackendApp {
protected:
    static finance::FinanceView* page()
    {
        return qobject_cast<finance::FinanceView*>(shownWidget(QStringLiteral("finance-view")));
    }
    static QString figure(const char* name)
    {
        // Gives an empty string while the page or its metrics do not exist yet, so a caller can
        // poll this during loading without checking for null first.
        auto* metrics = page() ? page()->findChild<finance::Metrics*>() : nullptr;
        return metrics ? metrics->valueText(QString::fromLatin1(name)) : QString();
    }
    // Opens a period selector and picks the entry with `value`, as a user would.
    static void pick(const char* key, std::optional<int> value)
    {
        QWidget* found = shownWidget(QString::fromLatin1(key));
        // A failed ASSERT returns from this helper only, not from the calling test; the waits that
        // callers place after the pick are what stop the test then.
        ASSERT_NE(found, nullptr) << key;
        if (auto* part = dynamic_cast<foundation::DateSelector::PartSelector*>(found)) {
            // This selector's entries are compared with the optional itself, so an empty `value`
            // picks the entry that has no value. The year branch below dereferences it, so a year
            // must always be given.
            chooseFrom(part, [&](const auto& item) { return item.value == value; });
        } else if (auto* year = dynamic_cast<foundation::DateSelector::YearSelector*>(found)) {
            chooseFrom(year, [&](const auto& item) { return item.value == *value; });
        } else {
            FAIL() << "no period selector " << key;
        }
    }
    static finance::FlowDialog* sheet()
    {
        // Searches by type and visibility, not by object name, so a dialog that is closed but not
        // yet destroyed does not count as open.
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* dialog = qobject_cast<finance::FlowDialog*>(w); dialog && dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }
    static void saveSheet()
    {
        QWidget* button = shownWidget(QStringLiteral("finance-form-save"));
        ASSERT_NE(button, nullptr);
        // A click on a disabled button has no effect, so the helper waits for the form to allow
        // saving before it clicks.
        ASSERT_TRUE(waitUntil([button] { return button->isEnabled(); }));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // After a save the sheet may offer the new counterparties as frequent
    // accounts; the user skips that here.
    void skipAccountOffer() const
    {
        // Two outcomes end this wait: the sheet has closed by itself, or the offer is on screen.
        // The skip button is looked up again afterwards, and without an offer nothing is clicked.
        const bool settled = waitUntil(
            [] { return sheet() == nullptr || shownWidget(QStringLiteral("finance-flow-account-offer-skip")) != nullptr; });
        ASSERT_TRUE(settled) << toast().toStdString();
        if (QWidget* skip = shownWidget(QStringLiteral("finance-flow-account-offer-skip"))) {
            QTest::mouseClick(skip, Qt::LeftButton);
        }
    }
    static finance::FlowDetailDialog* shownDetail()
    {
        auto* d = qobject_cast<finance::FlowDetailDialog*>(shownWidget(QStringLiteral("finance-flow-detail")));
        // Non-null means that the detail is open and its content is showing. Null also covers a
        // detail in another state, so checks that it has closed look for the widget by name
        // instead.
        return d != nullptr && d->body() == finance::FlowDetailDialog::Body::content ? d : nullptr;
    }

};

TEST_F(FinanceFlowsEndToEnd, TheDemoAccountOpensTheLedgerPicksAMonthAndOpensADetail)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);

    // The wrapper ends the test when the navigation helper fails; otherwise a fatal failure would
    // leave only the helper and the test would go on without a page.
    ASSERT_NO_FATAL_FAILURE(openFromSidebar(QStringLiteral("menu-MENU:财务收支"), QStringLiteral("finance-view")));
    ASSERT_TRUE(waitUntil([] {
        // An empty text and the two placeholder signs all count as not loaded, so the wait ends
        // only when a real figure is shown.
        return !figure("cash-in").isEmpty() && figure("cash-in") != QStringLiteral("…") &&
               figure("cash-in") != QStringLiteral("—");
    })) << toast().toStdString();
    const auto overviews = [this] { return server.requestsTo("/api/finance/overview").size(); };
    // Opening the page must cost exactly one overview request; a second one means that it loads
    // its figures twice.
    ASSERT_EQ(overviews(), 1u);
    grab(QStringLiteral("finance-page"));

    // Pick the month of the campaign flow, as a user would.
    std::string campaign;
    std::string campaignDate;
    // Only flows whose raw channel data is a JSON object qualify. The loop has no break, so with
    // several such flows the last one is used.
    for (const auto& flow : testsupport::devLedger(backend).flows()) {
        if (flow["channel_raw_data"].is_object()) {
            campaign = flow["id"].get<std::string>();
            campaignDate = testsupport::DevLedger::businessDate(flow);
        }
    }
    ASSERT_FALSE(campaign.empty());
    // The date is cut by position and must start as YYYY-MM-DD: "2026-03-07" gives year 2026 and
    // month 3, and the expected start date further down becomes "2026-03-01".
    const int year = std::stoi(campaignDate.substr(0, 4));
    const int monthOfYear = std::stoi(campaignDate.substr(5, 2));
    if (year != page()->model()->year()) {
        pick("finance-period-year", year);
        ASSERT_TRUE(waitUntil([&] { return page()->model()->year() == year && !page()->model()->loading(); }));
    }
    // Counted after any year change has finished loading, so that only a request caused by the
    // month pick can raise it. The last recorded request is then the one whose start date is
    // checked.
    const auto before = overviews();
    pick("finance-period-month", monthOfYear);
    ASSERT_TRUE(waitUntil([&] { return overviews() > before && page()->model()->month() == monthOfYear; }));
    const auto monthStart = server.requestsTo("/api/finance/overview").back().queryValue("start_date");
    EXPECT_EQ(monthStart.value_or(""), campaignDate.substr(0, 8) + "01");
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-period-day")) != nullptr; }));
    const QString row = QStringLiteral("finance-flow-") + QString::fromStdString(campaign);
    ASSERT_TRUE(waitUntil([&] { return shownWidget(row) != nullptr; })) << toast().toStdString();
    grab(QStringLiteral("finance-page-month"));

    // Daily targets: today's income target is saved and the trend draws it dashed.
    auto* card = qobject_cast<finance::TrendCard*>(shownWidget(QStringLiteral("finance-trend-card")));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-target-open")) != nullptr; }));
    QTest::mouseClick(shownWidget(QStringLiteral("finance-target-open")), Qt::LeftButton);
    // Today comes from the page's model rather than the machine's clock, so the key matches the
    // page's own business day. Zero padding matters because the key is part of the cell's object
    // name: 2026, 3, 7 becomes "2026-03-07".
    const auto today = page()->model()->businessToday().wall;
    const QString todayKey = QString::asprintf("%04d-%02d-%02d", today.year, today.month, today.day);
    ASSERT_TRUE(waitUntil([&] { return shownWidget(QStringLiteral("finance-target-cell-") + todayKey) != nullptr; }))
        << toast().toStdString();
    auto* cell = qobject_cast<QLineEdit*>(shownWidget(QStringLiteral("finance-target-cell-") + todayKey));
    ASSERT_NE(cell, nullptr);
    // Keystrokes sent to a read-only or disabled field are dropped, so the cell must be editable
    // first. Selecting everything then makes the typed amount replace the old one instead of
    // joining it.
    ASSERT_TRUE(waitUntil([&] { return !cell->isReadOnly() && cell->isEnabled(); }));
    cell->setFocus();
    cell->selectAll();
    QTest::keyClicks(cell, QStringLiteral("4321.00"));
    grab(QStringLiteral("finance-targets"));
    QTest::mouseClick(shownWidget(QStringLiteral("finance-target-save")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-target-dialog")) == nullptr; }))
        << toast().toStdString();
    const auto targetRequests = server.requestsTo("/api/finance/targets");
    // The amount is sent in hundredths, so the typed 4321.00 must appear as 432100, in the same
    // PUT body as today's date.
    ASSERT_TRUE(std::any_of(targetRequests.begin(), targetRequests.end(), [&](const auto& r) {
        return r.method == "PUT" && r.body.find(todayKey.toStdString()) != std::string::npos &&
               r.body.find("432100") != std::string::npos;
    }));
    const auto dashedAtToday = [card] {
        // The plot may be absent for a while; answering false keeps the wait polling. Lines
        // without spots are skipped before back() is called, which needs a non-empty list.
        if (card->plot() == nullptr) {
            return false;
        }
        for (const finance::TrendLine& line : card->plot()->model().lines) {
            if (line.dashed && !line.spots.isEmpty() && line.spots.back().x() >= 14) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(dashedAtToday)) << toast().toStdString();
    grab(QStringLiteral("finance-page-targets"));

    // The campaign flow's row opens its detail: its stored proofs load, its
    // title opens the raw statement.
    QWidget* campaignRow = shownWidget(row);
    ASSERT_NE(campaignRow, nullptr);
    // The point inside the row matters, since parts of a row such as its channel label react to
    // clicks of their own.
    QTest::mouseClick(campaignRow, Qt::LeftButton, {}, QPoint(campaignRow->width() / 3, campaignRow->height() / 2));
    ASSERT_TRUE(waitUntil([] { return shownDetail() != nullptr; })) << toast().toStdString();
    finance::FlowDetailDialog* detail = shownDetail();
    const auto tiles = detail->findChildren<finance::ProofPreviewTile*>();
    // The count is checked first because all_of is true for an empty list, so the wait below would
    // pass with no tiles at all.
    ASSERT_EQ(tiles.size(), 4);
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(tiles.begin(), tiles.end(),
                           [](auto* t) { return t->face() == finance::ProofPreviewTile::Face::Image; });
    }));
    grab(QStringLiteral("finance-detail"));
    auto* title = detail->findChild<finance::RawDataTitle*>(QStringLiteral("finance-detail-title"));
    ASSERT_NE(title, nullptr);
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(title, Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-raw-data")) != nullptr; }));
    EXPECT_EQ(shownWidget(QStringLiteral("finance-raw-data"))->findChildren<QLabel*>(QStringLiteral("finance-raw-heading")).size(),
              3);
    grab(QStringLiteral("finance-raw-data"));
    // The close button is searched inside the raw statement dialog, because the detail dialog has
    // a child with the same object name.
    QTest::mouseClick(shownWidget(QStringLiteral("finance-raw-data"))->findChild<QWidget*>(QStringLiteral("app-dialog-close")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-raw-data")) == nullptr; }));

    // "编辑" hands the flow to the sheet; saving it reopens the detail, loaded fresh.
    QTest::mouseClick(shownWidget(QStringLiteral("finance-edit")), Qt::LeftButton);
    // A visible sheet is not enough: its category tree arrives separately, so the wait also
    // requires it to be filled before the form is used.
    ASSERT_TRUE(waitUntil([] { return sheet() != nullptr && !sheet()->state().categoryTree().categoriesById().isEmpty(); }));
    EXPECT_EQ(shownWidget(QStringLiteral("finance-flow-detail")), nullptr);
    sheet()->controller(QStringLiteral("remark"))->setText(QStringLiteral("两期合并入账"));
    sheet()->controller(QStringLiteral("payer_id"))->setText(QStringLiteral("M-1"));
    sheet()->controller(QStringLiteral("payee_id"))->setText(QStringLiteral("M-2"));
    saveSheet();
    skipAccountOffer();
    // The toast shows for two seconds, so it is read before the detail's fresh load.
    EXPECT_TRUE(waitUntil([this] { return toast() == finance::FinanceView::savedText; })) << toast().toStdString();
    ASSERT_TRUE(waitUntil([] {
        // The flow is tested for presence before its remark is read. Waiting for the new remark
        // proves that the reopened detail holds the saved data and not the earlier copy.
        return shownDetail() != nullptr && shownDetail()->shownFlow() &&
               shownDetail()->shownFlow()->remark == QStringLiteral("两期合并入账");
    })) << toast().toStdString();
    QTest::mouseClick(shownDetail()->findChild<QWidget*>(QStringLiteral("app-dialog-close")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-flow-detail")) == nullptr; }));

    // A new expense from the expense card's add button.
    QTest::mouseClick(shownWidget(QStringLiteral("finance-expense-add")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return sheet() != nullptr && !sheet()->state().categoryTree().categoriesById().isEmpty(); }));
    finance::FlowDialog* entry = sheet();
    entry->controller(QStringLiteral("title"))->setText(QStringLiteral("团建场地费"));
    entry->controller(QStringLiteral("amount"))->setText(QStringLiteral("880.00"));
    // The campaign's own time: in the chosen month and never in the future.
    const auto stored = testsupport::devLedger(backend).find(campaign);
    ASSERT_TRUE(stored.has_value());
    // The stored flow is parsed and formatted by the client's own functions, so the text has the
    // form that the time field expects.
    entry->controller(QStringLiteral("paid_at"))->setText(finance::financeFormTime(finance::FinanceFlow::fromJson(*stored).paidAt));
    entry->controller(QStringLiteral("payee_name"))->setText(QStringLiteral("杭州云栖咖啡有限公司"));
    entry->controller(QStringLiteral("payee_account"))->setText(QStringLiteral("6222 0000 1111"));
    entry->controller(QStringLiteral("channel_trans_no"))->setText(QStringLiteral("WX-TEAM-1"));
    // The leaf is taken from the loaded tree, which is why the wait above requires categories.
    entry->state().setCategory(finance::testing::leafCategory(entry->state().categoryTree()));
    for (const char* key : {"invoice_status", "reimbursement_status", "tax_status"}) {
        entry->state().setStatus(QString::fromLatin1(key), QStringLiteral("NO_NEED"));
    }
    entry->state().setChannel(QStringLiteral("WXPAY"));
    entry->controller(QStringLiteral("payer_id"))->setText(QStringLiteral("1601234567"));
    // Counted right before saving, so the later check measures this entry alone: 12 flows must
    // become 13.
    const auto flowsBefore = testsupport::devLedger(backend).flows().size();
    saveSheet();
    skipAccountOffer();
    EXPECT_TRUE(waitUntil([this] { return toast() == finance::FinanceView::savedText; })) << toast().toStdString();
    ASSERT_TRUE(waitUntil([&] { return testsupport::devLedger(backend).flows().size() == flowsBefore + 1; }))
        << toast().toStdString();
    ASSERT_TRUE(waitUntil([] { return sheet() == nullptr; })) << toast().toStdString();
    // Unlike an edit, saving a new flow must not open a detail.
    EXPECT_EQ(shownWidget(QStringLiteral("finance-flow-detail")), nullptr);

    // "待设置" on a row without its own account opens the account drawer.
    QWidget* unset = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* label = qobject_cast<QLabel*>(w);
            // The name is matched by prefix because it continues differently per row. The
            // predicate stores the label it finds, so `unset` is non-null once the wait has
            // succeeded.
            if (label && label->isVisible() && label->objectName().startsWith(QStringLiteral("finance-flow-channel-")) &&
                label->text() == QStringLiteral("待设置")) {
                unset = label;
                return true;
            }
        }
        return false;
    }));
    QTest::mouseClick(unset, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-account-drawer")) != nullptr; }))
        << toast().toStdString();
    grab(QStringLiteral("finance-account-drawer"));
}

} // namespace

namespace {

// At the window's default 1280 × 720 every row of both cards shows its whole
// amount inside the list: rows take the list's width instead of their own.
TEST_F(FinanceFlowsEndToEnd, EveryAmountShowsWholeAtTheDefaultWindowSize)
{
    start();
    // The size is set before sign-in, so the page is laid out at these dimensions from the start.
    window->resize(1280, 720);
    signIn(testsupport::DevBackend::kDemoAccount);
    ASSERT_NO_FATAL_FAILURE(openFromSidebar(QStringLiteral("menu-MENU:财务收支"), QStringLiteral("finance-view")));
    // The year that holds the demo flows, which early in January is last year.
    const int year = testsupport::devLedger(backend).busiestYear();
    if (year != page()->model()->year()) {
        pick("finance-period-year", year);
        ASSERT_TRUE(waitUntil([&] { return page()->model()->year() == year && !page()->model()->loading(); }));
    }
    for (const QString& side : {QStringLiteral("finance-income"), QStringLiteral("finance-expense")}) {
        SCOPED_TRACE(side.toStdString());
        QScrollArea* list = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            list = qobject_cast<QScrollArea*>(shownWidget(side + QStringLiteral("-scroll")));
            // The list counts as filled once it holds a flow button. The anchored pattern accepts
            // "finance-flow-12" but not "finance-flow-channel-12".
            return list != nullptr && list->widget() != nullptr &&
                   !list->widget()->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^finance-flow-\\d+$"))).isEmpty();
        })) << toast().toStdString();
        // Pending layout work must run before geometry is read, or the sizes could be those of an
        // unfinished layout.
        testsupport::drainEvents(std::chrono::milliseconds(300));
        const QRect shown = list->viewport()->rect();
        int amounts = 0;
        for (QWidget* w : list->widget()->findChildren<QWidget*>()) {
            if (!w->isVisible() || !w->accessibleName().startsWith(QStringLiteral("¥"))) {
                continue;
            }
            ++amounts;
            // Positions are mapped to the viewport so that both right edges share one origin.
            // QRect::right() is left + width - 1: an amount at x 300 and 80 wide ends at 379,
            // which just fits a viewport 380 wide. Vertical position is not compared, so rows
            // scrolled out of view are measured too.
            const QRect at(w->mapTo(list->viewport(), QPoint(0, 0)), w->size());
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->accessibleName().toStdString() << " is cut";
            EXPECT_LE(at.right(), shown.right()) << w->accessibleName().toStdString() << " ends outside the list";
        }
        // Without this, a list in which no amount is found would pass, since the loop would check
        // nothing.
        EXPECT_GT(amounts, 0);
    }
}

} // namespace
