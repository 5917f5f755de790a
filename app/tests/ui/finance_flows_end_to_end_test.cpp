// The whole client against the development backend: the demo account opens
// 收支流水 from the sidebar, sees the period's figures, picks a month, opens a
// stored flow's detail with its proofs and raw statement, and hands it to the
// entry sheet.

#include "dev_backend_app.h"

#include "finance/ui/finance_view.h"
#include "finance/ui/flow_detail_dialog.h"
#include "finance/ui/flow_dialog.h"
#include "finance/ui/proof_preview_tile.h"
#include "finance/ui/trend_card.h"
#include "finance/ui/trend_plot.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/picker/date_selector.h"

#include "support/dev_backend_finance_flows.h"

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

class FinanceFlowsEndToEnd : public testsupport::DevBackendApp {
protected:
    static finance::FinanceView* page()
    {
        return qobject_cast<finance::FinanceView*>(shownWidget(QStringLiteral("finance-view")));
    }
    static QString figure(const char* name)
    {
        auto* metrics = page() ? page()->findChild<finance::Metrics*>() : nullptr;
        return metrics ? metrics->valueText(QString::fromLatin1(name)) : QString();
    }
    void grab(const QString& name) const
    {
        if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
            testsupport::drainEvents(std::chrono::milliseconds(300));
            window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + QStringLiteral("/") + name + ".png");
        }
    }
};

TEST_F(FinanceFlowsEndToEnd, TheDemoAccountOpensTheLedgerPicksAMonthAndOpensADetail)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);

    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("menu-MENU:财务收支")) != nullptr; }));
    QWidget* menu = shownWidget(QStringLiteral("menu-MENU:财务收支"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
    ASSERT_TRUE(waitUntil([] { return page() != nullptr; })) << toast().toStdString();
    ASSERT_TRUE(waitUntil([] {
        return !figure("cash-in").isEmpty() && figure("cash-in") != QStringLiteral("…") &&
               figure("cash-in") != QStringLiteral("—");
    })) << toast().toStdString();
    const QString yearIncome = figure("cash-in");
    const auto overviews = [this] { return server.requestsTo("/api/finance/overview").size(); };
    ASSERT_EQ(overviews(), 1u);
    grab(QStringLiteral("finance-page"));

    // Pick January as a user would.
    auto* month = dynamic_cast<foundation::DateSelector::PartSelector*>(shownWidget(QStringLiteral("finance-period-month")));
    ASSERT_NE(month, nullptr);
    QTest::mouseClick(month->trigger(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return month->isMenuOpen(); }));
    int january = -1;
    for (int i = 0; i < month->params().items.size(); ++i) {
        if (month->params().items[i].value == 1) {
            january = i;
        }
    }
    ASSERT_GE(january, 0);
    QWidget* entry = month->menuContent()->findChild<QWidget*>(QStringLiteral("menu-selector-item-%1").arg(january));
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return overviews() == 2u; }));
    const auto january1 = server.requestsTo("/api/finance/overview").back().queryValue("start_date");
    EXPECT_EQ(january1.value_or("").substr(4), "-01-01");
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-period-day")) != nullptr; }));

    // Daily targets: today's income target is saved and the trend draws it dashed.
    auto* card = qobject_cast<finance::TrendCard*>(shownWidget(QStringLiteral("finance-trend-card")));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-target-open")) != nullptr; }));
    QTest::mouseClick(shownWidget(QStringLiteral("finance-target-open")), Qt::LeftButton);
    const auto today = page()->model()->businessToday().wall;
    const QString todayKey = QString::asprintf("%04d-%02d-%02d", today.year, today.month, today.day);
    ASSERT_TRUE(waitUntil([&] { return shownWidget(QStringLiteral("finance-target-cell-") + todayKey) != nullptr; }))
        << toast().toStdString();
    auto* cell = qobject_cast<QLineEdit*>(shownWidget(QStringLiteral("finance-target-cell-") + todayKey));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !cell->isReadOnly() && cell->isEnabled(); }));
    cell->setFocus();
    cell->selectAll();
    QTest::keyClicks(cell, QStringLiteral("4321.00"));
    grab(QStringLiteral("finance-targets"));
    QTest::mouseClick(shownWidget(QStringLiteral("finance-target-save")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-target-dialog")) == nullptr; }))
        << toast().toStdString();
    const auto targetRequests = server.requestsTo("/api/finance/targets");
    ASSERT_TRUE(std::any_of(targetRequests.begin(), targetRequests.end(), [&](const auto& r) {
        return r.method == "PUT" && r.body.find(todayKey.toStdString()) != std::string::npos &&
               r.body.find("432100") != std::string::npos;
    }));
    const auto dashedAtToday = [card] {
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

    // The campaign flow's detail: its stored proofs load, its title opens the raw statement.
    std::string campaign;
    for (const auto& flow : testsupport::devLedger(backend).flows()) {
        if (flow["channel_raw_data"].is_object()) {
            campaign = flow["id"].get<std::string>();
        }
    }
    ASSERT_FALSE(campaign.empty());
    QCoro::connect(page()->_showDetailById(foundation::DomainId(QString::fromStdString(campaign)), std::nullopt), root,
                   [] {});
    finance::FlowDetailDialog* detail = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        detail = qobject_cast<finance::FlowDetailDialog*>(shownWidget(QStringLiteral("finance-flow-detail")));
        return detail != nullptr && detail->body() == finance::FlowDetailDialog::Body::content;
    })) << toast().toStdString();
    const auto tiles = detail->findChildren<finance::ProofPreviewTile*>();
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
    foundation::closeAppDialog(shownWidget(QStringLiteral("finance-raw-data")));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-raw-data")) == nullptr; }));

    // "编辑" hands the flow to the entry sheet.
    QTest::mouseClick(shownWidget(QStringLiteral("finance-edit")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] {
        for (QWidget* w : QApplication::allWidgets()) {
            if (qobject_cast<finance::FlowDialog*>(w) && w->isVisible()) {
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(shownWidget(QStringLiteral("finance-flow-detail")), nullptr);
    EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();
    EXPECT_NE(yearIncome, QString());
}

} // namespace
