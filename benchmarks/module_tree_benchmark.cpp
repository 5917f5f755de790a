// Building the module menu tree and its fully expanded rows for 1,000
// modules over five levels; the grants and permission trees rebuild on
// every change, so both must stay far below a frame.

#include "tenancy/models/module_menu_tree.h"

#include <benchmark/benchmark.h>

#include <QSet>

namespace {

QList<QPair<QString, QString>> modules()
{
    // 4 groups x 5 x 5 x 2 menus, 5 modules each: 1,000 modules, paths of five segments.
    QList<QPair<QString, QString>> list;
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 5; ++b) {
            for (int c = 0; c < 5; ++c) {
                for (int d = 0; d < 2; ++d) {
                    for (int e = 0; e < 5; ++e) {
                        list.append({QStringLiteral("M-%1-%2-%3-%4-%5").arg(a).arg(b).arg(c).arg(d).arg(e),
                                     QStringLiteral("分组%1:子组%2:菜单%3:页面%4:模块%5").arg(a).arg(b).arg(c).arg(d).arg(e)});
                    }
                }
            }
        }
    }
    return list;
}

void buildTree(benchmark::State& state)
{
    const auto list = modules();
    for (auto _ : state) {
        tenancy::ModuleMenuTree tree(list);
        benchmark::DoNotOptimize(tree.roots().size());
    }
}

void expandedRows(benchmark::State& state)
{
    const tenancy::ModuleMenuTree tree(modules());
    QSet<QString> expanded(tree.parents().keyBegin(), tree.parents().keyEnd());
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.visibleRows(expanded).size());
    }
}

} // namespace

BENCHMARK(buildTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(expandedRows)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
