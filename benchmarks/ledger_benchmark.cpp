// The finance page opened over a ledger that has already loaded 20, 1,000 and
// 5,000 flows (half incomes, half expenses), as when a user comes back to it:
// the page built, laid out and painted once, inside a workspace root with the
// application's theme and the workspace's appearance, as the client shows it.
// Prints the median time and the heap the page holds, and the cost of a
// flow at 5,000 against one at 1,000, measured in the same run (1.0: linear).
// The goal is 1,000 flows within 100 ms and 120 MB. Not a test: run by hand.
//   corvane_ledger_benchmark [runs [sizes]]   (default 5, and 20,1000,5000)

#include "bench_flows.h"
#include "bench_timing.h"

#include "finance/ui/ledger/finance_view.h"
#include "finance/view_models/ledger/finance_flows_view_model.h"
#include "finance/view_models/ledger/finance_view_model.h"
#include "foundation/core/api_client.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/loopback_server.h"
#include "support/run_task.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace finance;
using Json = nlohmann::ordered_json;

using bench::flow;
using bench::NoDrafts;
using bench::heapMiB;

namespace {

int loadedPerSide = 0;


void trimHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool loadAll(FinanceFlowsViewModel* list, int count)
{
    testsupport::runTask(list->refresh());
    while (list->items().size() < count) {
        const auto had = list->items().size();
        testsupport::runTask(list->loadMore());
        if (list->items().size() == had) {
            std::printf("the list stopped growing at %lld\n", static_cast<long long>(had));
            return false;
        }
    }
    return true;
}

struct Figure {
    int flows;
    double ms;
    double mib;
    double phases[4]; // built, placed in the workspace, laid out, painted
};

double ms(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    foundation::AppTheme::install(foundation::AppTheme::of(true));

    testsupport::LoopbackServer server;
    server.on("GET", "/api/finance/flows", [](const testsupport::RecordedRequest& request) {
        const int pageNo = std::stoi(request.queryValue("page_no").value_or("1"));
        const int size = std::stoi(request.queryValue("page_size").value_or("10"));
        const std::string side = request.queryValue("side").value_or("OUTCOME");
        Json items = Json::array();
        for (int i = (pageNo - 1) * size; i < std::min(loadedPerSide, pageNo * size); ++i) {
            items.push_back(flow(i, side));
        }
        const Json page = {{"items", items}, {"total", loadedPerSide}, {"page_no", pageNo}, {"page_size", size}};
        return testsupport::Answer::envelope(page.dump());
    });
    foundation::ApiClient api(QString::fromStdString(server.origin()));
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    NoDrafts drafts;

    // The workspace root: the shell's appearance over the application's theme.
    QWidget root;
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    foundation::WorkspaceAppearance(true).applyTo(&root);
    root.resize(1400, 900);
    root.show();
    QApplication::processEvents();

    // A second argument picks other sizes, for profiling one of them.
    std::vector<int> sizes{20, 1000, 5000};
    if (argc > 2) {
        sizes.clear();
        for (const QString& size : QString::fromLocal8Bit(argv[2]).split(u',')) {
            sizes.push_back(size.toInt());
        }
    }
    std::vector<Figure> figures;
    for (const int flows : sizes) {
        loadedPerSide = flows / 2;
        FinanceViewModel model(repository, true, true, true, QStringLiteral("1.1"), drafts, nullptr, nullptr, [] {});
        if (!loadAll(model.income(), loadedPerSide) || !loadAll(model.expense(), loadedPerSide)) {
            return 1;
        }
        std::vector<double> times;
        std::vector<double> heaps;
        std::vector<double> phases[4];
        for (int run = 0; run < runs; ++run) {
            QApplication::processEvents();
            trimHeap();
            const double before = heapMiB();
            const auto start = std::chrono::steady_clock::now();
            auto* view = new FinanceView(&model, new QLabel(QStringLiteral("收支流水")), {}, {}, {});
            const auto built = std::chrono::steady_clock::now();
            column->addWidget(view);
            view->show(); // what the layout's queued show does a turn later
            const auto placed = std::chrono::steady_clock::now();
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const auto laid = std::chrono::steady_clock::now();
            root.repaint();
            const auto painted = std::chrono::steady_clock::now();
            times.push_back(ms(painted - start));
            phases[0].push_back(ms(built - start));
            phases[1].push_back(ms(placed - built));
            phases[2].push_back(ms(laid - placed));
            phases[3].push_back(ms(painted - laid));
            heaps.push_back(heapMiB() - before);
            delete view;
            QApplication::processEvents();
        }
        figures.push_back(
            {flows,
             bench::median(times),
             bench::median(heaps),
             {bench::median(phases[0]), bench::median(phases[1]), bench::median(phases[2]), bench::median(phases[3])}});
        model.dispose();
        QApplication::processEvents();
    }

    // The floor in the same root: a page of one label, placed, laid out and painted the same way.
    std::vector<double> bare;
    for (int run = 0; run < runs; ++run) {
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        auto* page = new QWidget;
        (new QVBoxLayout(page))->addWidget(new QLabel(QStringLiteral("收支流水")));
        column->addWidget(page);
        page->show();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        root.repaint();
        bare.push_back(ms(std::chrono::steady_clock::now() - start));
        delete page;
    }
    const double floor = bench::median(bare);

    std::printf("finance page over loaded flows, built, laid out and painted (median of %d)\n", runs);
    std::printf("%8s %10s %10s   %s\n", "flows", "time ms", "heap MiB", "built / placed / laid out / painted (ms)");
    for (const Figure& f : figures) {
        std::printf("%8d %10.1f %10.1f   %.1f / %.1f / %.1f / %.1f\n", f.flows, f.ms, f.mib, f.phases[0], f.phases[1],
                    f.phases[2], f.phases[3]);
    }
    std::printf("a bare page in the same root: %.1f ms; the finance page at %d flows is %.1f× it, %.2f× a 16 ms frame\n",
                floor, figures.front().flows, figures.front().ms / floor, figures.front().ms / 16.0);
    if (figures.size() == 3) {
        // Linear growth: a flow of the 5,000 costs what one of the 1,000 does.
        const double perFlow1000 = figures[1].ms / figures[1].flows;
        const double perFlow5000 = figures[2].ms / figures[2].flows;
        std::printf("time per flow at 5,000 against 1,000: %.2f× (1.0: linear); heap per flow %.2f×\n",
                    perFlow5000 / perFlow1000, (figures[2].mib / figures[2].flows) / (figures[1].mib / figures[1].flows));
        std::printf("1,000 flows against the goal: %.2f× of 100 ms, %.2f× of 120 MB\n", figures[1].ms / 100.0,
                    figures[1].mib * 1.048576 / 120.0);
    }
    return 0;
}
