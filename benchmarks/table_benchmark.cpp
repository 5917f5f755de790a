#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

using namespace foundation;

namespace {

ManagementTableParams tableOf(int rows, bool autoRowHeight, int salt = 0, bool sliced = false)
{
    ManagementTableParams p;
    p.buildInSlices = sliced;
    p.headers = {QStringLiteral("名称"), QStringLiteral("编码"), QStringLiteral("负责人"), QStringLiteral("手机号"),
                 QStringLiteral("创建时间"), QStringLiteral("操作")};
    auto text = [salt](int row, int column) {
        return QStringLiteral("第%1行 第%2列 内容%3").arg(row).arg(column).arg(salt);
    };
    for (int c = 0; c < 5; ++c) {
        p.columns.push_back(TableColumn::growing(80, 260, [text, c](int row) -> std::optional<QString> {
            return text(row, c);
        }));
    }
    p.columns.push_back(TableColumn::fixed(120));
    p.rowCount = rows;
    p.rowHeight = 52;
    p.showIndex = true;
    p.autoRowHeight = autoRowHeight;
    p.rowKey = [](int row) { return QString::number(row); };
    p.cellBuilder = [text](int row, int column, QWidget* previous) -> QWidget* {
        if (column == 5) {
            return previous != nullptr ? previous : new QPushButton(QStringLiteral("编辑"));
        }
        return TableValue::reuse(previous, text(row, column), column == 0 ? std::optional(QStringLiteral("次要")) : std::nullopt);
    };
    return p;
}

void measureWidths(benchmark::State& state)
{
    ManagementTable table(tableOf(static_cast<int>(state.range(0)), false));
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.measure());
    }
}
BENCHMARK(measureWidths)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The window a page opens in exists already; making a native window per
// page would time the platform, not the table.
QWidget* window()
{
    static QWidget* host = [] {
        auto* w = new QWidget;
        w->resize(1280, 720);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }();
    return host;
}

// A frame: the page built, shown and painted once, as a user first sees it.
// Tearing the previous page down is not part of it.
void buildPage(benchmark::State& state)
{
    const bool autoRows = state.range(0) != 0;
    QWidget* host = window();
    for (auto _ : state) {
        auto* table = new ManagementTable(tableOf(100, autoRows), host);
        table->setGeometry(0, 0, 1280, 720);
        table->show();
        QCoreApplication::processEvents();
        table->repaint();
        benchmark::DoNotOptimize(table->cellWidget(0, 0));
        state.PauseTiming();
        delete table;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(buildPage)->ArgName("autoRowHeight")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// New texts for every row of a long list (a category tree reloaded), synced and painted.
void resyncTree(benchmark::State& state)
{
    const bool autoRows = state.range(0) != 0;
    ManagementTable table(tableOf(1000, autoRows));
    table.resize(1280, 720);
    table.show();
    QCoreApplication::processEvents();
    int salt = 0;
    for (auto _ : state) {
        table.sync(tableOf(1000, autoRows, ++salt));
        table.repaint();
        benchmark::DoNotOptimize(table.cellWidget(0, 0));
    }
}
BENCHMARK(resyncTree)->ArgName("autoRowHeight")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Growing rows built in slices: the frame a page or a re-sync asks for,
// with the rows out of view left to the turns after it.
void buildPageSliced(benchmark::State& state)
{
    QWidget* host = window();
    for (auto _ : state) {
        auto* table = new ManagementTable(tableOf(100, true, 0, true), host);
        table->setGeometry(0, 0, 1280, 720);
        table->show();
        QCoreApplication::processEvents();
        table->repaint();
        benchmark::DoNotOptimize(table->cellWidget(0, 0));
        state.PauseTiming();
        delete table;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(buildPageSliced)->Unit(benchmark::kMillisecond);

void resyncTreeSliced(benchmark::State& state)
{
    ManagementTable table(tableOf(1000, true, 0, true));
    table.resize(1280, 720);
    table.show();
    QCoreApplication::processEvents();
    while (table.pendingRows() > 0) {
        QCoreApplication::processEvents();
    }
    int salt = 0;
    for (auto _ : state) {
        table.sync(tableOf(1000, true, ++salt, true));
        table.repaint();
        benchmark::DoNotOptimize(table.cellWidget(0, 0));
        state.PauseTiming();
        while (table.pendingRows() > 0) {
            QCoreApplication::processEvents();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(resyncTreeSliced)->Unit(benchmark::kMillisecond);

// Scrolls a 1,000-row page from top to bottom three rows a frame, each
// frame being what the event loop does for the step (new rows built, the
// exposed part painted). The counters are the slowest frame of the sweeps,
// which a user sees as a stutter, and the 95th percentile, which a busy
// machine's hiccups do not move.
void scrollPage(benchmark::State& state)
{
    const bool autoRows = state.range(0) != 0;
    ManagementTable table(tableOf(1000, autoRows));
    table.resize(1280, 720);
    table.show();
    QCoreApplication::processEvents();
    QScrollBar* bar = table.body()->verticalScrollBar();
    std::vector<double> frames;
    for (auto _ : state) {
        bar->setValue(0);
        QCoreApplication::processEvents();
        while (bar->value() < bar->maximum()) {
            QElapsedTimer clock;
            clock.start();
            bar->setValue(bar->value() + 3 * 52);
            QCoreApplication::processEvents();
            frames.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    std::sort(frames.begin(), frames.end());
    state.counters["slowest_frame_ms"] = frames.empty() ? 0 : frames.back();
    state.counters["p95_frame_ms"] = frames.empty() ? 0 : frames[frames.size() * 95 / 100];
}
BENCHMARK(scrollPage)->ArgName("autoRowHeight")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Where a growing-row page's time goes: building, showing with its first
// paint, a second paint, and tearing it down.
void buildPageParts(benchmark::State& state)
{
    QWidget* host = window();
    double t[4] = {0, 0, 0, 0};
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer c;
        c.start();
        auto* table = new ManagementTable(tableOf(100, true), host);
        table->setGeometry(0, 0, 1280, 720);
        t[0] += c.nsecsElapsed() / 1e6;
        c.restart();
        table->show();
        QCoreApplication::processEvents();
        t[1] += c.nsecsElapsed() / 1e6;
        c.restart();
        table->repaint();
        t[2] += c.nsecsElapsed() / 1e6;
        c.restart();
        delete table;
        QCoreApplication::processEvents();
        t[3] += c.nsecsElapsed() / 1e6;
        ++n;
    }
    state.counters["build"] = t[0] / n;
    state.counters["show"] = t[1] / n;
    state.counters["paint"] = t[2] / n;
    state.counters["destroy"] = t[3] / n;
}
BENCHMARK(buildPageParts)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
