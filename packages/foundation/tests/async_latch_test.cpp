/*
 * Checks how coroutines that wait on an AsyncLatch get its value or its failure. Two small
 * coroutines, one for a latch with a value and one for a latch without, write what they receive to
 * a list owned by the test. Each test but the last starts such waiters, settles the latch, lets
 * the event loop run and then reads the list. A waiter that had to suspend writes nothing until
 * the loop has run, while one that comes after the latch has settled writes at once.
 */
#include "foundation/core/async_latch.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using foundation::AsyncLatch;

namespace {

// Records "<name>:<value>" once the latch opens, or "<name>!<failure>".
QCoro::Task<void> await(AsyncLatch<QString> latch, QString name, QStringList* log)
{
    try {
        const QString value = co_await latch;
        log->append(name + QLatin1Char(':') + value);
    } catch (const std::exception& failure) {
        log->append(name + QLatin1Char('!') + QString::fromUtf8(failure.what()));
    }
}

QCoro::Task<void> awaitVoid(AsyncLatch<> latch, QString name, QStringList* log)
{
    co_await latch;
    log->append(name);
}

TEST(AsyncLatch, WaitersResumeFromTheEventLoopInTheOrderTheyWaited)
{
    QObject context;
    AsyncLatch<QString> latch(&context);
    QStringList log;
    // A QCoro task runs from the call up to its first suspension, so each waiter has joined the
    // latch before the next one starts. That fixes the order a, b, c checked below.
    auto first = await(latch, QStringLiteral("a"), &log);
    auto second = await(latch, QStringLiteral("b"), &log);
    auto third = await(latch, QStringLiteral("c"), &log);

    latch.open(QStringLiteral("done"));
    EXPECT_TRUE(latch.isOpen());
    EXPECT_TRUE(log.isEmpty()) << "no waiter runs inside open()";

    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{"a:done", "b:done", "c:done"}));

    // An open latch answers at once, and a second open changes nothing.
    latch.open(QStringLiteral("again"));
    // No events are processed before the next check, so the entry must already be there when the
    // call returns. It holds the first value, not "again".
    auto late = await(latch, QStringLiteral("d"), &log);
    EXPECT_EQ(log.last(), "d:done");
}

TEST(AsyncLatch, TheLatchObjectMayGoWhileItsWaitersWait)
{
    QObject context;
    QStringList log;
    auto latch = std::make_unique<AsyncLatch<>>(&context);
    auto waiting = awaitVoid(*latch, QStringLiteral("a"), &log);
    // The waiter was given its latch by value. Opening this separate copy must still wake it, so
    // copies have to share one state that outlives the object they were made from.
    AsyncLatch<> copy = *latch;
    latch.reset();
    copy.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList{"a"});
}

TEST(AsyncLatch, NothingRunsOnceTheContextIsGone)
{
    // Shared by both blocks, so the single check at the end covers them. A stray "a:x" or "b:y" in
    // its message tells which block let a waiter run.
    QStringList log;
    {
        // Gone before the queued resumption is delivered.
        auto context = std::make_unique<QObject>();
        AsyncLatch<QString> latch(context.get());
        auto waiting = await(latch, QStringLiteral("a"), &log);
        latch.open(QStringLiteral("x"));
        context.reset();
        QCoreApplication::processEvents();
    }
    {
        // Gone before the latch opens.
        auto context = std::make_unique<QObject>();
        AsyncLatch<QString> latch(context.get());
        auto waiting = await(latch, QStringLiteral("b"), &log);
        context.reset();
        latch.open(QStringLiteral("y"));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(log.isEmpty()) << log.join(u',').toStdString();
}

TEST(AsyncLatch, AFailureReachesEveryAwaitingCaller)
{
    QObject context;
    AsyncLatch<QString> latch(&context);
    QStringList log;
    auto waiting = await(latch, QStringLiteral("a"), &log);
    // The first outcome settles the latch: the waiter is still suspended when open() follows, yet
    // it gets "broken" and not "ignored".
    latch.fail(std::make_exception_ptr(std::runtime_error("broken")));
    latch.open(QStringLiteral("ignored"));
    QCoreApplication::processEvents();
    auto late = await(latch, QStringLiteral("b"), &log);
    EXPECT_EQ(log, (QStringList{"a!broken", "b!broken"}));
}

TEST(AsyncLatch, RefusesToWorkWithoutAContext)
{
    EXPECT_THROW({ AsyncLatch<> latch(nullptr); }, std::invalid_argument);
}

} // namespace
