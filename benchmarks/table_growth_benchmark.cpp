// Growing-row tables at 1,000 and 10,000 rows, each figure beside its
// reference measured in the same run: the build in slices against the build
// in one go (goal: the slices add up to at most 1.2× and each stays within
// 8 ms), a re-sync of 1,000 rows with new texts (goal 16 ms), and 10,000 rows
// against 1,000, in one go and in slices (goal at most 11×). Every build ends
// with the frame painted.
// Not a test: run by hand.
//   corvane_table_growth_benchmark [runs [1|resync]]   (default 3; 1: 1,000 rows only; resync: that alone)

#include "bench_timing.h"

#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace foundation;

namespace {

ManagementTableParams tableOf(int rows, int salt, bool sliced)
{
    ManagementTableParams p;
    p.buildInSlices = sliced;
    p.headers = {QStringLiteral("名称"),   QStringLiteral("编码"),     QStringLiteral("负责人"),
                 QStringLiteral("手机号"), QStringLiteral("创建时间"), QStringLiteral("操作")};
    auto text = [salt](int row, int column) {
        return QStringLiteral("第%1行 第%2列 内容%3").arg(row).arg(column).arg(salt);
    };
    for (int c = 0; c < 5; ++c) {
        p.columns.push_back(
            TableColumn::growing(80, 260, [text, c](int row) -> std::optional<QString> { return text(row, c); }));
    }
    p.columns.push_back(TableColumn::fixed(120));
    p.rowCount = rows;
    p.rowHeight = 52;
    p.showIndex = true;
    p.autoRowHeight = true;
    p.rowKey = [](int row) { return QString::number(row); };
    p.cellBuilder = [text](int row, int column, QWidget* previous) -> QWidget* {
        if (column == 5) {
            return previous != nullptr ? previous : new QPushButton(QStringLiteral("编辑"));
        }
        return TableValue::reuse(previous, text(row, column),
                                 column == 0 ? std::optional(QStringLiteral("次要")) : std::nullopt);
    };
    return p;
}

double ms(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

QWidget* host()
{
    static QWidget* window = [] {
        auto* w = new QWidget;
        w->resize(1280, 720);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }();
    return window;
}

// Built in one go, shown and painted.
double whole(int rows)
{
    QElapsedTimer clock;
    clock.start();
    auto* table = new ManagementTable(tableOf(rows, 0, false), host());
    table->setGeometry(0, 0, 1280, 720);
    table->show();
    QCoreApplication::processEvents();
    table->repaint();
    const double spent = ms(clock);
    delete table;
    QCoreApplication::processEvents();
    return spent;
}

struct Sliced {
    double first = 0;   // the frame that shows the table
    double total = 0;   // every turn until no row is left to build
    double slowest = 0; // the slowest turn after the first frame
};

Sliced sliced(int rows)
{
    Sliced out;
    QElapsedTimer clock;
    clock.start();
    auto* table = new ManagementTable(tableOf(rows, 0, true), host());
    table->setGeometry(0, 0, 1280, 720);
    table->show();
    QCoreApplication::processEvents();
    table->repaint();
    out.first = ms(clock);
    out.total = out.first;
    while (table->pendingRows() > 0) {
        clock.restart();
        QCoreApplication::processEvents();
        const double turn = ms(clock);
        out.total += turn;
        out.slowest = std::max(out.slowest, turn);
    }
    delete table;
    QCoreApplication::processEvents();
    return out;
}

// 1,000 growing rows all given new texts, synced and painted.
double resync(int runs)
{
    ManagementTable table(tableOf(1000, 0, false));
    table.resize(1280, 720);
    table.show();
    QCoreApplication::processEvents();
    int salt = 0;
    return 1000 * bench::medianSeconds(runs, [&] {
               table.sync(tableOf(1000, ++salt, false));
               table.repaint();
           });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("growing rows (medians of %d)\n", runs);
    if (argc > 2 && std::string(argv[2]) == "resync") {
        // The re-sync alone, for a profiler.
        std::printf("re-sync of 1,000 rows with new texts: %.1f ms\n", resync(runs));
        return 0;
    }
    // A second argument of 1 leaves out the 10,000 rows, for a quick look.
    const int count = argc > 2 && std::atoi(argv[2]) == 1 ? 1 : 2;
    double build[2] = {0, 0};
    double slicedBuild[2] = {0, 0};
    const int sizes[2] = {1000, 10000};
    for (int i = 0; i < count; ++i) {
        std::vector<double> ones, firsts, totals, slowest;
        for (int run = 0; run < runs; ++run) {
            // Interleaved, so neither profits from a quieter moment.
            ones.push_back(whole(sizes[i]));
            const Sliced s = sliced(sizes[i]);
            firsts.push_back(s.first);
            totals.push_back(s.total);
            slowest.push_back(s.slowest);
        }
        build[i] = bench::median(ones);
        const double total = bench::median(totals);
        slicedBuild[i] = total;
        std::printf("%6d rows: in one go %.1f ms; in slices %.1f ms in all = %.2f× (goal ≤ 1.2), first frame %.1f ms, "
                    "slowest slice %.1f ms (goal ≤ 8)\n",
                    sizes[i], build[i], total, total / build[i], bench::median(firsts), bench::median(slowest));
    }
    if (count == 2) {
        std::printf("10,000 rows against 1,000: in one go %.1f×, in slices %.1f× (goal ≤ 11)\n", build[1] / build[0],
                    slicedBuild[1] / slicedBuild[0]);
    }
    std::printf("re-sync of 1,000 rows with new texts: %.1f ms (goal 16)\n", resync(std::max(runs, 5)));
    return 0;
}
