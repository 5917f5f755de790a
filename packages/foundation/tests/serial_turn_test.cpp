/*
 * Checks that a turn passes between coroutines one at a time in order of arrival, that a handover
 * goes through the event loop, and that waiters stay asleep once the context object is destroyed.
 * hold() logs its entry and exit around a latch, so the order of the log shows who had the turn
 * when. The tests open latches or release a Hold, then drain the event loop so that resumed
 * coroutines can run.
 */
#include "foundation/core/serial_turn.h"

#include "support/event_loop.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using foundation::AsyncLatch;
using foundation::SerialTurn;

namespace {

// Takes the turn, logs "<name>+", holds it until gate opens, logs "<name>-".
QCoro::Task<void> hold(SerialTurn* turn, AsyncLatch<> gate, QString name, QStringList* log)
{
    auto acquiring = turn->acquire();
    // Kept until the coroutine ends: its destruction passes the turn on, after the "-" entry is
    // logged. That is why "a-" always comes before "b+".
    const SerialTurn::Hold held = co_await acquiring;
    log->append(name + QLatin1Char('+'));
    co_await gate;
    log->append(name + QLatin1Char('-'));
}

// Hands the Hold out to the test, which then decides itself when the turn is released.
QCoro::Task<SerialTurn::Hold> take(SerialTurn* turn)
{
    auto acquiring = turn->acquire();
    co_return co_await acquiring;
}

AsyncLatch<> opened(QObject* context)
{
    AsyncLatch<> latch(context);
    latch.open();
    return latch;
}

QCoro::Task<int> answer(int value, bool fails)
{
    if (fails) {
        throw std::runtime_error("operation failed");
    }
    co_return value;
}

TEST(SerialTurn, HoldersTakeTheTurnOneAtATimeInArrivalOrder)
{
    QObject context;
    SerialTurn turn(&context);
    QStringList log;
    // hold() takes its latch by value, yet opening it here wakes the coroutine, so copies of a
    // latch share one state.
    AsyncLatch<> gateA(&context), gateB(&context), gateC(&context);
    auto a = hold(&turn, gateA, QStringLiteral("a"), &log);
    auto b = hold(&turn, gateB, QStringLiteral("b"), &log);
    auto c = hold(&turn, gateC, QStringLiteral("c"), &log);
    EXPECT_EQ(log, QStringList{"a+"}) << "the first arrival takes a free turn at once";

    // C's gate opens first, yet C still waits behind B.
    gateC.open();
    gateA.open();
    testsupport::drainEvents();
    EXPECT_EQ(log, (QStringList{"a+", "a-", "b+"}));
    EXPECT_TRUE(turn.held());

    gateB.open();
    testsupport::drainEvents();
    // C's gate was opened long before, so C logs both entries in one go as soon as it gets the
    // turn.
    EXPECT_EQ(log, (QStringList{"a+", "a-", "b+", "b-", "c+", "c-"}));
    EXPECT_FALSE(turn.held());
}

TEST(SerialTurn, TheNextInLineResumesFromTheEventLoopNotInsideTheRelease)
{
    QObject context;
    SerialTurn turn(&context);
    QStringList log;
    SerialTurn::Hold held = testsupport::runTask(take(&turn));
    // The gate is already open, so the turn alone keeps b back.
    auto waiting = hold(&turn, opened(&context), QStringLiteral("b"), &log);

    held.release();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(turn.held()) << "the turn belongs to the next in line at once";
    testsupport::drainEvents();
    EXPECT_EQ(log, (QStringList{"b+", "b-"}));
    EXPECT_FALSE(turn.held());
}

TEST(SerialTurn, NothingRunsOnceTheContextIsGone)
{
    QObject gateContext;
    QStringList log;
    // Releasing first leaves b's wake-up queued when the context dies; releasing second tries to
    // pass the turn on with no context left. In both orders b must log nothing.
    for (const bool releaseFirst : {true, false}) {
        auto context = std::make_unique<QObject>();
        SerialTurn turn(context.get());
        SerialTurn::Hold held = testsupport::runTask(take(&turn));
        auto waiting = hold(&turn, opened(&gateContext), QStringLiteral("b"), &log);
        if (releaseFirst) {
            held.release();
            context.reset();
        } else {
            context.reset();
            held.release();
        }
        testsupport::drainEvents();
    }
    EXPECT_TRUE(log.isEmpty()) << log.join(u',').toStdString();
}

TEST(SerialTurn, RunHandsAFailureToItsCallerAndPassesTheTurnOn)
{
    QObject context;
    SerialTurn turn(&context);
    auto failing = turn.run<int>([] { return answer(1, true); });
    // Asked for while the first operation may still have the turn. It must get its result of 2
    // although the operation ahead of it threw.
    auto next = turn.run<int>([] { return answer(2, false); });
    EXPECT_THROW(testsupport::runTask(std::move(failing)), std::runtime_error);
    EXPECT_EQ(testsupport::runTask(std::move(next)), 2);
    EXPECT_FALSE(turn.held());
}

} // namespace
