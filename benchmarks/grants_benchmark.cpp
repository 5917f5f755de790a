// The module grants of a company with 1,000 modules over four menu levels,
// fully expanded: the visible rows, one move of a top-level group, and the
// dialog table's re-sync after a reload, each against a 16 ms frame.
//
//   corvane_grants_benchmark [runs]

#include "bench_timing.h"

#include "tenancy/ui/tenants/tenant_grants_dialog.h"
#include "tenancy/view_models/tenants/tenant_grants_view_model.h"

#include "foundation/ui/table/management_table.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace tenancy;

QList<ModuleOption> catalogue()
{
    QList<ModuleOption> modules;
    int id = 60000;
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            for (int c = 0; c < 10; ++c) {
                const QString name = QStringLiteral("组%1:菜单%2:分区%3:模块%4").arg(a).arg(b).arg(c).arg(id);
                modules.append(ModuleOption{DomainId(QString::number(++id)), name, QStringLiteral("M-%1").arg(id), false, false});
            }
        }
    }
    return modules;
}

class MemoryTenants : public TenantRepository {
public:
    QList<ModuleOption> all = catalogue();
    QCoro::Task<PageResult<TenantEntry>> list(QString, int, int) override { co_return {}; }
    // Without a co_return this is no coroutine, so the exception leaves the call itself and not an
    // awaited task.
    QCoro::Task<CreatedAccount> create(TenantDraft) override { throw std::logic_error("unused"); }
    QCoro::Task<void> update(DomainId, QString) override { co_return; }
    QCoro::Task<void> remove(DomainId) override { co_return; }
    QCoro::Task<void> setStatus(DomainId, QString) override { co_return; }
    QCoro::Task<void> reorder(QString, QList<DomainId>, int, int, QList<DomainId>) override { co_return; }
    QCoro::Task<QList<ModuleOption>> modules(DomainId) override
    {
        const QList<ModuleOption> answer = all;
        co_return answer;
    }
    QCoro::Task<QList<ModuleGrant>> grants(DomainId) override
    {
        QList<ModuleGrant> answer;
        // Every third module is granted, 334 of 1,000. The step is odd, so the states alternate:
        // index 0 is ENABLED, 3 SUSPENDED, 6 ENABLED.
        for (int i = 0; i < all.size(); i += 3) {
            answer.append(ModuleGrant{all[i].id, i % 2 ? QStringLiteral("SUSPENDED") : QStringLiteral("ENABLED"),
                                      std::nullopt, std::nullopt});
        }
        co_return answer;
    }
    QCoro::Task<void> grant(DomainId, DomainId, GrantDraft) override { co_return; }
    QCoro::Task<void> renameModule(ModuleOption, QString) override { co_return; }
    QCoro::Task<void> reorderModules(QList<DomainId>, QList<DomainId>) override { co_return; }
};

using bench::median;

double ms(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the default has to be in
    // the environment before that. A value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // An argument that is not a number reads as 0 and is raised to 1, so the loop below runs at
    // least once and sets shown.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    auto tenants = std::make_shared<MemoryTenants>();
    QSet<QString> expanded;
    {
        const GrantData data(tenants->all, {});
        for (auto it = data.tree().children().constBegin(); it != data.tree().children().constEnd(); ++it) {
            expanded.insert(it.key());
        }
    }
    std::vector<double> trees, rows, moves, resyncs;
    qsizetype shown = 0;
    for (int run = 0; run < runs; ++run) {
        // A new instance for each run, constructed before the timer starts, so the first figure
        // covers its first tree() call and not the constructor.
        const GrantData data(tenants->all, {});
        QElapsedTimer timer;
        timer.start();
        data.tree();
        trees.push_back(ms(timer));
        timer.restart();
        shown = data.tree().visibleRows(expanded).size();
        rows.push_back(ms(timer));
        timer.restart();
        const auto moved = data.move(QStringLiteral("MENU:组0"), QStringLiteral("MENU:组9"));
        moves.push_back(ms(timer));
        // The move has to return one entry per module, 1,000 here.
        if (moved.size() != tenants->all.size()) {
            return 1;
        }
    }

    TenantEntry company{DomainId(QStringLiteral("20100")), QStringLiteral("基准公司"), {}, QStringLiteral("CUSTOMER"),
                        QStringLiteral("ENABLED"), {}};
    auto* vm = new TenantGrantsViewModel(tenants, company, true, true, [] () -> QCoro::Task<void> { co_return; });
    QWidget window;
    window.resize(1400, 1000);
    auto* dialog = new TenantGrantsDialog(vm, &window);
    window.show();
    QCoreApplication::processEvents();
    // Expanding and the event turn after it stay outside the timer, so the loop measures reloads
    // of a table that is already expanded.
    dialog->setExpanded(expanded);
    QCoreApplication::processEvents();
    // A quarter of the runs, but at least three: 20 gives 5, and 8 gives 3.
    for (int run = 0; run < std::max(3, runs / 4); ++run) {
        // The memory repository answers at once, so one turn holds the
        // reload's notification and the live table's re-sync.
        QElapsedTimer timer;
        timer.start();
        vm->refresh();
        QCoreApplication::processEvents();
        resyncs.push_back(ms(timer));
        // A reload that lost the expansion or some rows would be timed on a smaller table, so the
        // count must still match.
        if (dialog->table()->params().rowCount != shown) {
            return 1;
        }
    }
    std::printf("modules %lld, visible rows %lld\n", static_cast<long long>(tenants->all.size()),
                static_cast<long long>(shown));
    std::printf("tree build    median %.2f ms\n", median(trees));
    std::printf("visibleRows   median %.2f ms\n", median(rows));
    std::printf("move          median %.2f ms\n", median(moves));
    std::printf("table re-sync median %.2f ms (frame 16 ms)\n", median(resyncs));
    return 0;
}
