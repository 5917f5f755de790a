// How long a 100-row KOL page takes to build and paint, beside a plain kit
// table of the same size measured in the same run. Not a test: run by hand.

#include "marketing/ui/marketing_view.h"

#include "foundation/core/detached_task.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace marketing;

namespace {

// Serves generated rows from memory. No method here awaits anything, so a load finishes without
// network or disk delay; every method but list returns an empty or zero result.
class MemoryRepository final : public MarketingRepository {
public:
    QCoro::Task<MarketingPage<Kol>> list(std::int64_t page, QString, bool, std::int64_t pageSize,
                                         std::optional<KolSortField>) override
    {
        MarketingPage<Kol> result;
        // The row index drives every field, so each run paints the same mix of states. Amounts
        // agree: row 99 has commission 793.50, withdrawn 297.00 and balance 496.50.
        for (int i = 0; i < pageSize; ++i) {
            Kol kol;
            kol.userId = DomainId(QString::number(70001 + i));
            kol.nickname = QStringLiteral("推广达人%1").arg(i + 1);
            kol.commissionAmount = QStringLiteral("%1.50").arg(100 + i * 7);
            kol.withdrawnAmount = QStringLiteral("%1.00").arg(i * 3);
            kol.balance = QStringLiteral("%1.50").arg(100 + i * 4);
            // Rows 0, 9, 18 and so on carry no rate, which brings the empty case into the page;
            // the others range from 10 to 39.
            kol.commissionRate = i % 9 == 0 ? std::nullopt : std::optional<std::int64_t>(10 + i % 30);
            kol.invitedUsers = i * 3;
            kol.status = i % 5 == 0 ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED");
            kol.accountPresent = i % 17 != 0;
            kol.pendingWithdrawRequests = i % 4;
            result.items.push_back(kol);
        }
        // Claims more rows than one page holds: at 100 per page this makes ten pages. The page
        // number is echoed back but does not change the rows.
        result.total = 1000;
        result.pageNo = page;
        result.pageSize = pageSize;
        co_return result;
    }
    QCoro::Task<MarketingPage<KolCandidate>> candidates(std::int64_t, std::int64_t, QString) override { co_return {}; }
    QCoro::Task<void> create(DomainId, std::int64_t, QString) override { co_return; }
    QCoro::Task<void> edit(Kol, std::int64_t, QString, QString) override { co_return; }
    QCoro::Task<void> remove(DomainId, QString) override { co_return; }
    QCoro::Task<MarketingPage<Invitee>> invitees(DomainId, std::int64_t, bool, QString, std::int64_t,
                                                 InviteeSortField) override
    {
        co_return {};
    }
    QCoro::Task<MarketingPage<MarketingOrder>> orders(DomainId, DomainId, std::int64_t, std::int64_t) override
    {
        co_return {};
    }
    QCoro::Task<QList<KolWithdrawRequest>> withdrawRequests(DomainId) override { co_return {}; }
    QCoro::Task<void> decideWithdrawal(DomainId, bool, QString, std::optional<QString>) override { co_return; }
    QCoro::Task<KolWithdrawalDetail> withdrawalDetail(DomainId) override { co_return {}; }
    QCoro::Task<std::int64_t> withdrawTaskSummary() override { co_return 0; }
};

// Times each call of build, including the destruction of whatever build creates locally, so a page
// and its teardown count together. Needs at least one run, since the middle element is read
// without a check.
template <typename Build>
double medianMs(int runs, Build build)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        build();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // After the sort, 15 runs give index 7, the eighth smallest. An even count takes the upper of
    // the two middle values.
    return times[times.size() / 2];
}

// The kit's own floor: 100 rows of plain text cells in eight columns.
void plainTable()
{
    foundation::ManagementTableParams p;
    for (int c = 0; c < 8; ++c) {
        p.headers.push_back(QStringLiteral("列%1").arg(c));
        p.columns.push_back(foundation::TableColumn::growing(64, 320));
    }
    p.rowCount = 100;
    p.rowHeight = 76;
    p.rowKey = [](int row) { return QString::number(row); };
    p.cellBuilder = [](int row, int column, QWidget* previous) -> QWidget* {
        return foundation::TableValue::reuse(previous, QStringLiteral("%1-%2").arg(row).arg(column), std::nullopt);
    };
    // A new table on every call, so no widgets carry over from the run before.
    foundation::ManagementTable table(p);
    table.resize(1280, 720);
    table.show();
    // Delivers the events that show() queued; grab() then renders the widget into a pixmap, so
    // painting is part of the measured time on a platform without a screen too.
    QCoreApplication::processEvents();
    table.grab();
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    MemoryRepository repository;
    MarketingViewModel model(repository, true, true);
    // The model is filled once, before any timing, so the runs below measure the view and not the
    // load. The repository is declared first and therefore outlives the model that uses it.
    foundation::startDetached(model.changePageSize(100), &model);
    foundation::startDetached(model.refresh(), &model);
    QCoreApplication::processEvents();

    // Builds a new view over the shared, loaded model, at the same size and with the same steps as
    // plainTable, so that the two medians can be compared.
    const auto kolPage = [&] {
        MarketingView view(&model, new QLabel(QStringLiteral("增长营销")));
        view.resize(1280, 720);
        view.show();
        QCoreApplication::processEvents();
        view.grab();
    };
    const int runs = 15;
    // One untimed pass of each keeps first-use costs, such as font loading, out of the medians.
    kolPage();
    plainTable();
    const double kol = medianMs(runs, kolPage);
    const double plain = medianMs(runs, plainTable);
    std::printf("100-row KOL page, built and painted: %.1f ms (median of %d)\n", kol, runs);
    std::printf("100-row plain kit table, same run:   %.1f ms\n", plain);
    std::printf("ratio to the plain table: %.2f; ratio to a 16 ms frame: %.2f\n", kol / plain, kol / 16.0);
    return 0;
}
