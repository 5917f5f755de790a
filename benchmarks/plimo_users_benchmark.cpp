// How long a 100-row page of Plimo users (with orders and avatars) takes to
// build and paint its table, and what building the rows out of view costs in
// the turns after the first frame. Not a test: run by hand.

#include "bench_plimo_users.h"
#include "bench_timing.h"

#include "analytics/ui/plimo_users_view.h"

#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace analytics;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    bench::MemoryRepository repository;
    PlimoUsersViewModel model(repository, true, true, {});
    PlimoAiBalanceViewModel balances(repository, true, true, {});
    QCoro::connect(model.changePageSize(100), &model, [] {});
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    PlimoUsersView view(&model, &balances, new QLabel(QStringLiteral("普丽摩用户")));
    view.resize(1440, 900);
    view.show();
    QCoreApplication::processEvents();
    auto* table = view.table();
    if (table == nullptr || !model.data() || model.data()->data.size() != 100) {
        std::printf("the page did not load\n");
        return 1;
    }
    std::vector<double> times;
    std::vector<double> slowestTurns;
    std::vector<double> wholePages;
    for (int run = 0; run < 15; ++run) {
        // A fresh table for the same page: every row and cell built anew, then painted.
        auto params = table->params();
        params.rowKey = [run](int row) { return QString::number(run) + QLatin1Char('-') + QString::number(row); };
        const auto start = std::chrono::steady_clock::now();
        table->sync(std::move(params));
        QCoreApplication::processEvents();
        table->grab();
        const auto firstFrame = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(firstFrame - start).count());
        // Rows out of view are built in the turns that follow; each turn is a frame the user may see.
        double slowest = 0;
        while (table->pendingRows() > 0) {
            const auto turn = std::chrono::steady_clock::now();
            QCoreApplication::processEvents();
            slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - turn).count());
        }
        slowestTurns.push_back(slowest);
        wholePages.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // The kit's own floor, in the same run: a table of as many rows, columns
    // and the same row height, of plain text cells, built anew and painted.
    const auto shape = table->params();
    std::vector<double> plainTimes;
    for (int run = 0; run < 15; ++run) {
        foundation::ManagementTableParams p;
        for (qsizetype c = 0; c < shape.headers.size(); ++c) {
            p.headers.push_back(QStringLiteral("列%1").arg(c));
            p.columns.push_back(foundation::TableColumn::growing(64, 320));
        }
        p.rowCount = shape.rowCount;
        p.rowHeight = shape.rowHeight;
        p.rowKey = [](int row) { return QString::number(row); };
        p.cellBuilder = [](int row, int column, QWidget* previous) -> QWidget* {
            return foundation::TableValue::reuse(previous, QStringLiteral("%1-%2").arg(row).arg(column), std::nullopt);
        };
        const auto start = std::chrono::steady_clock::now();
        foundation::ManagementTable plain(p);
        plain.resize(1440, 900);
        plain.show();
        QCoreApplication::processEvents();
        plain.grab();
        plainTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        while (plain.pendingRows() > 0) {
            QCoreApplication::processEvents();
        }
    }
    using bench::median;
    std::sort(times.begin(), times.end());
    std::sort(plainTimes.begin(), plainTimes.end());
    std::printf("100-row Plimo users page, table built and painted: %.1f ms (median of 15, %.1f-%.1f); ratio to a 16 ms frame: %.2f\n",
                median(times), times.front(), times.back(), median(times) / 16.0);
    std::printf("plain kit table of the same shape, same run: %.1f ms (%.1f-%.1f); ratio to it: %.2f\n", median(plainTimes),
                plainTimes.front(), plainTimes.back(), median(times) / median(plainTimes));
    std::printf("rows out of view built in later turns: slowest turn %.1f ms, whole page %.1f ms (medians of 15)\n",
                median(slowestTurns), median(wholePages));
    model.dispose();
    balances.dispose();
    return 0;
}
