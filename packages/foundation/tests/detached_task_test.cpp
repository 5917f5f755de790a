/*
 * Checks where the failure of a task started with startDetached ends up: in the caller's report,
 * or in the warning log when the report is missing, throws, or belongs to a context that is gone.
 * A table drives one test, in which every case starts a task that waits at a gate, may delete the
 * context, and only then opens the gate. The messages reported and logged are compared with the
 * row.
 */
#include "foundation/core/detached_task.h"

#include "foundation/core/api_failure.h"

#include "support/event_loop.h"
#include "support/log_capture.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace foundation;

namespace {

// Ends after the gate opens, with a failure when one is named.
QCoro::Task<int> step(AsyncLatch<> gate, QString failure)
{
    // Holds the task back until the test has had its chance to delete the context. The parameters
    // are taken by value because the coroutine uses them after the call has returned.
    co_await gate;
    if (!failure.isEmpty()) {
        throw ApiFailure(failure);
    }
    co_return 7;
}

enum class Report { none, collects, throws };

struct Case {
    const char* name;
    // Empty means that the task succeeds.
    QString failure;
    Report report;
    bool contextGoesFirst;
    QStringList reported;
    QStringList logged;
};

TEST(DetachedTask, AFailureGoesToTheReportWhileTheContextLivesAndToTheLogOtherwise)
{
    const std::vector<Case> cases = {
        {"success reports nothing", QString(), Report::collects, false, {}, {}},
        {"failure reaches the report", QStringLiteral("网络异常"), Report::collects, false, {"网络异常"}, {}},
        {"failure without a report is logged", QStringLiteral("网络异常"), Report::none, false, {}, {"网络异常"}},
        {"failure the report cannot take is logged", QStringLiteral("网络异常"), Report::throws, false, {}, {"网络异常"}},
        {"failure after the context went is logged", QStringLiteral("网络异常"), Report::collects, true, {}, {"网络异常"}},
        {"success after the context went does nothing", QString(), Report::collects, true, {}, {}},
    };
    // The gates get a context of their own. If they shared the task's context, deleting that would
    // keep the waiting step from ever resuming, and there would be no outcome to report or log.
    QObject gateContext;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WarningCapture log;
        QStringList reported;
        auto context = std::make_unique<QObject>();
        AsyncLatch<> gate(&gateContext);
        // Stays empty for Report::none, which is how the test passes no report.
        FailureReport report;
        if (c.report == Report::collects) {
            report = [&reported](const QString& message) { reported.append(message); };
        } else if (c.report == Report::throws) {
            report = [](const QString&) { throw std::logic_error("no window to show it in"); };
        }
        startDetached(step(gate, c.failure), context.get(), report);
        if (c.contextGoesFirst) {
            context.reset();
        }
        gate.open();
        testsupport::drainEvents();

        EXPECT_EQ(reported, c.reported);
        // Stops the test on a mismatch, since the loop below indexes the captured lines by the
        // expected count.
        ASSERT_EQ(log.lines().size(), c.logged.size()) << log.lines().join(u'\n').toStdString();
        for (qsizetype i = 0; i < c.logged.size(); ++i) {
            EXPECT_TRUE(log.lines()[i].contains(c.logged[i])) << log.lines()[i].toStdString();
        }
    }
}

TEST(DetachedTask, RefusesToStartWithoutAContext)
{
    QObject gateContext;
    AsyncLatch<> gate(&gateContext);
    // With the gate already open the step has nothing to wait for, so the null context alone is
    // what makes the call throw.
    gate.open();
    EXPECT_THROW(startDetached(step(gate, QString()), nullptr), std::invalid_argument);
}

} // namespace
