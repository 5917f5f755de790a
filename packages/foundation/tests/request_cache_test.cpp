/*
 * Exercises a request cache with a clock the tests move by hand and loaders they count or hold
 * open, so expiry, eviction and sharing show up without real waiting. CountingLoader puts its call
 * number into the answer, so the text a read returns tells a cached value from a new load.
 * GatedLoad keeps a load running until open(), which lets a second read, an invalidation or the
 * cache's destruction happen in the middle of it. Reads are coroutine tasks, and runTask drives
 * them to a value or an exception.
 */
#include "foundation/core/request_cache.h"

#include "support/run_task.h"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace foundation;
using namespace std::chrono_literals;
using testsupport::runTask;

namespace {

using Cache = RequestCache<QString>;

struct FakeClock {
    std::chrono::steady_clock::time_point at{std::chrono::hours(1)};
    Cache::Clock clock()
    {
        // Captures this, so a change to at is seen by the next call, and the FakeClock must
        // outlive the cache that holds the function.
        return [this] { return at; };
    }
};

QCoro::Task<QString> immediately(QString value)
{
    co_return value;
}

// Both parameters are taken by value, so the coroutine frame owns them while it waits. An
// exception from produce becomes the failure of the task.
QCoro::Task<QString> afterGate(QFuture<void> gate, std::function<QString()> produce)
{
    co_await gate;
    co_return produce();
}

// A loader that counts its calls and answers "<key>#<call>".
struct CountingLoader {
    int calls = 0;
    Cache::Loader forKey(const QString& key)
    {
        // The count goes up when the loader runs, not when forKey is called, so a cache hit leaves
        // it unchanged. It is shared by all keys: A, then B, then A again gives A#1, B#2, A#3.
        return [this, key] { return immediately(key + QLatin1Char('#') + QString::number(++calls)); };
    }
};

// A load that runs until the test opens its gate.
struct GatedLoad {
    QPromise<void> gate;
    int calls = 0;
    std::function<QString()> produce = [] { return QStringLiteral("loaded"); };

    // Without start() the future would not count as running while the load waits for open().
    GatedLoad() { gate.start(); }
    Cache::Loader loader()
    {
        return [this] {
            ++calls;
            // produce is copied here, so a test has to replace it before the read that starts the
            // load.
            return afterGate(gate.future(), produce);
        };
    }
    void open() { gate.finish(); }
};

TEST(RequestCache, DefaultsKeepOneEntryForFiveMinutes)
{
    FakeClock time;
    Cache cache({.now = time.clock()});
    CountingLoader load;

    EXPECT_EQ(runTask(cache.read(load.forKey("A"), QStringLiteral("A"))), "A#1");
    EXPECT_EQ(runTask(cache.read(load.forKey("A"), QStringLiteral("A"))), "A#1");
    EXPECT_EQ(runTask(cache.read(load.forKey("B"), QStringLiteral("B"))), "B#2");
    // B took the single place, so A has to be loaded again, as call 3.
    EXPECT_EQ(runTask(cache.read(load.forKey("A"), QStringLiteral("A"))), "A#3");

    // The clock has not moved since A#3 was stored, so the entry is now 299,999 ms old. The hit
    // below does not renew its age: 1 ms later it expires, counted from the load and not from the
    // last read.
    time.at += 300s - 1ms;
    EXPECT_EQ(runTask(cache.read(load.forKey("A"), QStringLiteral("A"))), "A#3");
    time.at += 1ms;  // exactly at expiry: loads again
    EXPECT_EQ(runTask(cache.read(load.forKey("A"), QStringLiteral("A"))), "A#4");
}

TEST(RequestCache, EvictsTheLeastRecentlyUsedAndKeysByValueIncludingNone)
{
    FakeClock time;
    Cache cache({.maxAge = 60s, .maxEntries = 2, .now = time.clock()});
    CountingLoader load;

    runTask(cache.read(load.forKey("A"), QStringLiteral("A")));
    runTask(cache.read(load.forKey("B"), QStringLiteral("B")));
    runTask(cache.read(load.forKey("A"), QStringLiteral("A")));  // hit, now the newest
    // The cache is full with A and B; B was used longer ago, so C takes its place.
    runTask(cache.read(load.forKey("C"), QStringLiteral("C")));
    EXPECT_EQ(load.calls, 3);
    EXPECT_EQ(runTask(cache.read(load.forKey("A"), QStringLiteral("A"))), "A#1");
    EXPECT_EQ(runTask(cache.read(load.forKey("C"), QStringLiteral("C"))), "C#3");
    // B is read last because its load needs a place in the full cache; read earlier, it could push
    // out an entry whose hit is checked above.
    EXPECT_EQ(runTask(cache.read(load.forKey("B"), QStringLiteral("B"))), "B#4");

    // No key is a key of its own, apart from the empty text.
    EXPECT_EQ(runTask(cache.read(load.forKey("none"))), "none#5");
    EXPECT_EQ(runTask(cache.read(load.forKey("none"))), "none#5");
    // The empty text is passed as a key here, and call 6 shows that it does not find the entry
    // stored without a key.
    EXPECT_EQ(runTask(cache.read(load.forKey("empty"), QString())), "empty#6");
}

TEST(RequestCache, CallersOfOneKeyShareOneLoadAndItsOutcome)
{
    Cache cache;
    GatedLoad first;
    auto a = cache.read(first.loader(), QStringLiteral("k"));
    // The gate is still shut, so this read finds the first load running and joins it instead of
    // calling the loader.
    auto b = cache.read(first.loader(), QStringLiteral("k"));
    first.open();
    EXPECT_EQ(runTask(std::move(a)), "loaded");
    EXPECT_EQ(runTask(std::move(b)), "loaded");
    EXPECT_EQ(first.calls, 1);

    Cache failing;
    GatedLoad broken;
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void, which does not convert to a function giving a QString.
    broken.produce = []() -> QString { throw std::runtime_error("offline"); };
    auto c = failing.read(broken.loader(), QStringLiteral("k"));
    auto d = failing.read(broken.loader(), QStringLiteral("k"));
    broken.open();
    EXPECT_THROW(runTask(std::move(c)), std::runtime_error);
    EXPECT_THROW(runTask(std::move(d)), std::runtime_error);
    EXPECT_EQ(broken.calls, 1);

    // Nothing was stored: the next read loads again.
    CountingLoader load;
    EXPECT_EQ(runTask(failing.read(load.forKey("k"), QStringLiteral("k"))), "k#1");
}

TEST(RequestCache, RetainTestRefusingDeliversButKeepsNothing)
{
    Cache cache;
    CountingLoader load;
    // Refuses the first answer, k#1, and accepts k#2, so the third read below is a hit; had k#2
    // been refused too, it would give k#3.
    const Cache::Retain onlyComplete = [](const QString& v) { return !v.endsWith(QLatin1String("#1")); };
    EXPECT_EQ(runTask(cache.read(load.forKey("k"), QStringLiteral("k"), onlyComplete)), "k#1");
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(runTask(cache.read(load.forKey("k"), QStringLiteral("k"), onlyComplete)), "k#2");
    EXPECT_EQ(runTask(cache.read(load.forKey("k"), QStringLiteral("k"), onlyComplete)), "k#2");
}

TEST(RequestCache, InvalidateOrClearDuringALoadAnswersWaitersButStoresNothing)
{
    for (const bool useClear : {false, true}) {
        SCOPED_TRACE(useClear ? "clear" : "invalidate");
        Cache cache({.maxEntries = 4});
        GatedLoad running;
        auto waiting = cache.read(running.loader(), QStringLiteral("k"));
        if (useClear) {
            cache.clear();
        } else {
            cache.invalidate(QStringLiteral("k"));
        }
        // A read after the invalidation starts a fresh load.
        GatedLoad fresh;
        fresh.produce = [] { return QStringLiteral("fresh"); };
        auto after = cache.read(fresh.loader(), QStringLiteral("k"));
        // The old load ends while the fresh one for the same key is still running. Its answer goes
        // to its own waiter and must neither be stored nor replace the fresh load.
        running.open();
        EXPECT_EQ(runTask(std::move(waiting)), "loaded");
        fresh.open();
        EXPECT_EQ(runTask(std::move(after)), "fresh");
        EXPECT_EQ(fresh.calls, 1);

        CountingLoader load;
        // The counting loader stays unused: the entry found is the one from the load begun after
        // the invalidation.
        EXPECT_EQ(runTask(cache.read(load.forKey("k"), QStringLiteral("k"))), "fresh");
        EXPECT_EQ(load.calls, 0);
    }
}

TEST(RequestCache, InvalidateDropsAStoredEntry)
{
    Cache cache({.maxEntries = 2});
    CountingLoader load;
    runTask(cache.read(load.forKey("a"), QStringLiteral("a")));
    runTask(cache.read(load.forKey("b"), QStringLiteral("b")));
    cache.invalidate(QStringLiteral("a"));
    // a#3 proves a new load, and b#2 below proves that the other key kept its entry.
    EXPECT_EQ(runTask(cache.read(load.forKey("a"), QStringLiteral("a"))), "a#3");
    EXPECT_EQ(runTask(cache.read(load.forKey("b"), QStringLiteral("b"))), "b#2");
}

TEST(RequestCache, ALoadOutlivingItsCacheStillAnswers)
{
    GatedLoad running;
    // The optional lets the task be created inside the scope of the cache and awaited after the
    // cache is destroyed.
    std::optional<QCoro::Task<QString>> waiting;
    {
        Cache cache;
        waiting.emplace(cache.read(running.loader(), QStringLiteral("k")));
    }
    running.open();
    EXPECT_EQ(runTask(std::move(*waiting)), "loaded");
}

} // namespace
