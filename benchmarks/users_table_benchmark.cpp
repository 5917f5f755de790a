// The staff accounts table with a page of 100 accounts: building it from the
// first page, and re-syncing it after a reload, each against a 16 ms frame.
//
//   corvane_users_table_benchmark [runs]

#include "bench_timing.h"

#include "tenancy/data/repositories/tenancy_repositories.h"
#include "tenancy/ui/users/users_view.h"
#include "tenancy/view_models/users/users_view_model.h"

#include "authorization/access_snapshot.h"

#include "foundation/ui/table/management_table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace tenancy;

// Answers every page at once with 100 accounts of two assignments each.
class MemoryUsers : public UserRepository {
public:
    // The body never suspends, so the page is ready when the call returns. Each account's fields
    // depend on nothing but its position, so a reload brings back equal accounts and the re-sync
    // is timed on rows whose data has not changed.
    QCoro::Task<PageResult<UserEntry>> list(std::optional<DomainId>, QString, int page, int pageSize,
                                            std::optional<DomainId>, std::optional<bool>) override
    {
        PageResult<UserEntry> result;
        // The page size alone decides the rows: 10 gives the ids 10000 to 10009, 100 gives 10000
        // to 10099, so the first ten accounts stay the same when the size changes. The page number
        // is echoed but does not shift the ids.
        for (int i = 0; i < pageSize; ++i) {
            const QString id = QString::number(10000 + i);
            // With i % 7 == 0 the accounts 0, 7, ... 98 are disabled, 15 of a hundred.
            result.items.append(UserEntry{DomainId(id), QStringLiteral("staff") + id, QStringLiteral("1370000%1").arg(1000 + i),
                                          QStringLiteral("员工%1").arg(i), i % 7 == 0 ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED"),
                                          std::nullopt, QStringLiteral("B%1").arg(i), QStringLiteral("s%1@corvane.example").arg(i),
                                          {UserAssignment{DomainId(QStringLiteral("40002")), QStringLiteral("运营部"),
                                                          DomainId(QStringLiteral("41003")), QStringLiteral("运营专员")},
                                           UserAssignment{DomainId(QStringLiteral("40004")), QStringLiteral("技术部"), std::nullopt,
                                                          std::nullopt}},
                                          false, false});
        }
        result.total = 1000;
        result.page = page;
        result.pageSize = pageSize;
        co_return result;
    }
    // Without a co_ keyword this is a plain function, so the exception leaves the call itself
    // instead of being kept in a task.
    QCoro::Task<CreatedAccount> create(UserDraft) override { throw std::logic_error("unused"); }
    QCoro::Task<void> update(DomainId, UserDraft) override { co_return; }
    QCoro::Task<void> assignRoles(DomainId, OrderedSet<DomainId>) override { co_return; }
    QCoro::Task<void> setStatus(DomainId, QString) override { co_return; }
    QCoro::Task<void> resetPassword(DomainId) override { co_return; }
    QCoro::Task<void> remove(DomainId) override { co_return; }
    QCoro::Task<void> reorder(std::optional<DomainId>, QString, QList<DomainId>, int, int, std::optional<DomainId>,
                              QList<DomainId>) override
    {
        co_return;
    }
    QCoro::Task<QList<RoleOption>> roleOptions(DomainId) override { co_return {}; }
    QCoro::Task<QList<RoleOption>> newUserRoleOptions() override { co_return {}; }
    QCoro::Task<QList<UserRoleEntry>> rolePermissions(DomainId) override { co_return {}; }
};

using bench::median;

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed. A platform set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // atoi gives 0 for text that is no number; the lower bound of 1 keeps the loop from leaving
    // the medians without a sample.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const foundation::Json context = {{"user_id", "1"}, {"tenant_id", "2"}, {"nickname", "n"}, {"tenant_name", "t"},
                                      {"administrator", true},
                                      {"permissions", {"SYSTEM_USER_MANAGEMENT.READ", "SYSTEM_USER_MANAGEMENT.WRITE"}}};
    const auto snapshot = authorization::AccessSnapshot::fromJson(context, foundation::Json::array());
    std::vector<double> builds;
    std::vector<double> resyncs;
    std::vector<double> slowestTurns;
    std::vector<double> wholePages;
    for (int run = 0; run < runs; ++run) {
        // Repository, model and window are new in each run, so every build starts from a view that
        // has shown nothing yet.
        auto users = std::make_shared<MemoryUsers>();
        // Declared before the window: locals die in reverse order, so the window is gone before
        // the model whose pointer the view was given.
        UsersViewModel model(users, snapshot, nullptr, nullptr);
        QWidget window;
        window.resize(1600, 1000);
        auto* view = new UsersView(&model, new QLabel(QStringLiteral("员工账号")), &window);
        view->resize(window.size());
        window.show();
        model.initialize();
        QCoreApplication::processEvents();
        model.changePageSize(100);  // with the 10-row page loaded
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::processEvents();  // the coalesced change builds the 100-row table
        builds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // Rows out of view are built in the turns after the first frame.
        auto* table = view->findChild<foundation::ManagementTable*>();
        double slowest = 0;
        // Skipped when there is no table or no row is pending; the slowest turn then counts as 0.
        while (table != nullptr && table->pendingRows() > 0) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            slowest = std::max(slowest, static_cast<double>(turn.nsecsElapsed()) / 1e6);
        }
        slowestTurns.push_back(slowest);
        // The timer has been running since before the build, so this figure holds the first frame
        // and all later turns together.
        wholePages.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // Called before the clock restarts, so the re-sync figure covers the event turn that
        // follows and not the call.
        model.refresh();
        timer.restart();
        QCoreApplication::processEvents();
        resyncs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        model.dispose();
    }
    std::printf("100-row page: build %.2f ms, re-sync after a reload %.2f ms (median of %d runs; frame 16 ms)\n",
                median(builds), median(resyncs), runs);
    std::printf("rows out of view built in later turns: slowest turn %.2f ms, whole page %.2f ms\n", median(slowestTurns),
                median(wholePages));
    // The 16 ms frame is only printed for comparison; a slow run exits with 0 as well.
    return 0;
}
