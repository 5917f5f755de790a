#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

using namespace foundation;

namespace {

ManagementTableParams tableOf(int rows, bool autoRowHeight, int salt = 0)
{
    ManagementTableParams p;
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

void buildPage(benchmark::State& state)
{
    const bool autoRows = state.range(0) != 0;
    for (auto _ : state) {
        ManagementTable table(tableOf(100, autoRows));
        table.resize(1280, 720);
        table.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(table.cellWidget(0, 0));
    }
}
BENCHMARK(buildPage)->ArgName("autoRowHeight")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void resyncTree(benchmark::State& state)
{
    ManagementTable table(tableOf(1000, false));
    table.resize(1280, 720);
    table.show();
    QCoreApplication::processEvents();
    int salt = 0;
    for (auto _ : state) {
        table.sync(tableOf(1000, false, ++salt));
        benchmark::DoNotOptimize(table.cellWidget(0, 0));
    }
}
BENCHMARK(resyncTree)->Unit(benchmark::kMillisecond);

} // namespace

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
