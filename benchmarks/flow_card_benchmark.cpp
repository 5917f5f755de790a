// A flow card holding 1,000 flows: the re-sync that appends a page of 10
// (with the layout it causes), and a full rebuild of the card. The goal is
// one 16 ms frame for the append. The pages come from a loopback server; only
// the card's own work is timed. Not a test: run by hand.

#include "bench_flows.h"
#include "bench_timing.h"

#include "finance/ui/ledger/flow_card.h"

#include "finance/view_models/ledger/finance_flows_view_model.h"
#include "finance/view_models/ledger/finance_view_model.h"
#include "foundation/core/api_client.h"

#include "support/loopback_server.h"
#include "support/run_task.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace finance;
using Json = nlohmann::ordered_json;

using bench::NoDrafts;

namespace {

Json flow(int index) { return bench::flow(index, "OUTCOME"); }

constexpr int total = 1200;


using bench::median;

double ms(std::chrono::steady_clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    testsupport::LoopbackServer server;
    server.on("GET", "/api/finance/flows", [](const testsupport::RecordedRequest& request) {
        const int pageNo = std::stoi(request.queryValue("page_no").value_or("1"));
        const int size = std::stoi(request.queryValue("page_size").value_or("10"));
        Json items = Json::array();
        for (int i = (pageNo - 1) * size; i < std::min(total, pageNo * size); ++i) {
            items.push_back(flow(i));
        }
        const Json page = {{"items", items}, {"total", total}, {"page_no", pageNo}, {"page_size", size}};
        return testsupport::Answer::envelope(page.dump());
    });
    foundation::ApiClient api(QString::fromStdString(server.origin()));
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    NoDrafts drafts;
    FinanceViewModel finance(repository, true, true, true, QStringLiteral("1.1"), drafts, nullptr, nullptr, [] {});
    FinanceFlowsViewModel* list = finance.expense();

    QWidget window;
    auto* column = new QVBoxLayout(&window);
    window.resize(560, 900);
    window.show();

    // Timed around the card's own slot: connected before the card, and after it.
    std::chrono::steady_clock::time_point start;
    int before = 0;
    std::vector<double> appends;
    std::vector<double> syncs;
    FlowCard* card = nullptr;
    QObject::connect(list, &FinanceFlowsViewModel::changed, &window, [&] {
        start = std::chrono::steady_clock::now();
        before = card ? card->rowCount() : 0;
    });
    testsupport::runTask(list->refresh());
    // Grown to 1,000 rows without a card, so the loading is not what is timed.
    while (list->items().size() < 1000) {
        const auto had = list->items().size();
        testsupport::runTask(list->loadMore());
        if (list->items().size() == had) {
            std::printf("the list stopped growing at %lld: %s\n", static_cast<long long>(had),
                        qPrintable(list->error().value_or(list->loadMoreError().value_or(QStringLiteral("?")))));
            return 1;
        }
    }

    std::vector<double> rebuilds;
    for (int run = 0; run < 5; ++run) {
        delete card;
        const auto t0 = std::chrono::steady_clock::now();
        card = new FlowCard(list, 860, &finance, [] {}, [](const FinanceFlowSummary&) {}, {});
        column->addWidget(card);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        card->scroll()->widget()->layout()->activate();
        rebuilds.push_back(ms(std::chrono::steady_clock::now() - t0));
        QApplication::processEvents();
    }
    QObject::connect(list, &FinanceFlowsViewModel::changed, &window, [&] {
        if (card->rowCount() > before) {
            syncs.push_back(ms(std::chrono::steady_clock::now() - start));
            // The layout of the new rows belongs to the append.
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            card->scroll()->widget()->layout()->activate();
            appends.push_back(ms(std::chrono::steady_clock::now() - start));
        }
    });
    while (list->hasMore() && appends.size() < 15) {
        testsupport::runTask(list->loadMore());
        QApplication::processEvents();
    }
    std::printf("flow card, %d rows then pages of 10\n", card->rowCount());
    std::printf("  append a page of 10 with its re-sync: median %.2f ms over %zu pages (goal 16 ms)\n",
                median(appends), appends.size());
    std::printf("    of which the re-sync before layout:   median %.2f ms\n", median(syncs));
    std::printf("  full rebuild of 1,000 rows:           median %.2f ms over %zu runs\n", median(rebuilds),
                rebuilds.size());
    delete card;
    finance.dispose();
    return 0;
}
