/*
 * Tests ClientUpdatesHost from the app's side of a linked messenger pair: calls go in through a
 * method channel, and the host passes the work to a backend. HeldBackend keeps the callbacks it is
 * given, so a test decides when a check or installation ends and runs them on another thread.
 * Answers, progress and the close request are then awaited through the event loop. The host must
 * be initialized before it checks or installs, and it runs one operation at a time.
 */
#include "host/client_updates_host.h"

#include "support/event_loop.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <thread>

using namespace host;
using foundation::CodecMap;
using foundation::CodecValue;
using foundation::MethodCall;
using foundation::MethodResult;
using testsupport::runTask;

namespace {

// A backend whose work the test finishes by hand, from a worker thread.
class HeldBackend final : public UpdateBackend {
public:
    bool initialize() override { return configured; }
    bool restarted() const override { return true; }
    // Only stores the callback, so a non-empty checkDone tells a test that the host has reached
    // the backend.
    void checkForUpdates(std::function<void(std::optional<QString>)> done) override { checkDone = std::move(done); }
    // Stores installDone last and returns at once; a test that sees it set can use the other
    // callbacks too.
    void installUpdate(const QString& version, std::function<void(int)> progress, std::function<bool()> shuttingDown,
                       std::function<void(bool)> done) override
    {
        installed = version;
        installProgress = std::move(progress);
        isShuttingDown = std::move(shuttingDown);
        installDone = std::move(done);
    }

    bool configured = true;
    std::function<void(std::optional<QString>)> checkDone;
    QString installed;
    std::function<void(int)> installProgress;
    std::function<bool()> isShuttingDown;
    std::function<void(bool)> installDone;
};

template <typename F>
void onWorker(F&& work)
{
    std::thread worker(std::forward<F>(work));
    worker.join();
}

class ClientUpdatesHostTest : public ::testing::Test {
protected:
    ClientUpdatesHostTest()
    {
        // Records the argument of whatever the host calls on the app, without looking at the
        // method name. A null entry is the reset of the progress.
        app.setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
            progress.push_back(call.arguments);
            result.success();
        });
    }

    CodecValue call(const QString& method, const CodecValue& argument = {})
    {
        return runTask(app.invokeMethod(method, argument));
    }

    // Declared before app, which is built on its second end; each test gives the first end to its
    // host.
    foundation::LocalMessenger::Pair link = foundation::LocalMessenger::linkedPair();
    foundation::MethodChannel app{*link.second, ClientUpdatesHost::channelName};
    std::vector<CodecValue> progress;
    int closes = 0;
};

} // namespace

TEST_F(ClientUpdatesHostTest, WithoutAnUpdateLibraryUpdatesAreNotConfigured)
{
    NoUpdateBackend backend;
    ClientUpdatesHost host(*link.first, backend, QStringLiteral("2.9.19+1"), [this] { ++closes; });

    EXPECT_EQ(call(QStringLiteral("getVersion")), CodecValue(QStringLiteral("2.9.19+1")));
    EXPECT_EQ(call(QStringLiteral("initialize")),
              CodecValue(CodecMap{{"configured", false}, {"restarted", false}, {"version", "2.9.19+1"}}));
    EXPECT_EQ(call(QStringLiteral("checkForUpdates")), CodecValue());
    EXPECT_EQ(call(QStringLiteral("installUpdate"), QStringLiteral("2.9.20")), CodecValue(false));
    // An unknown method reaches the caller as an exception, unlike a refused update call, which
    // gets an ordinary null or false.
    EXPECT_THROW(call(QStringLiteral("uninstall")), foundation::MethodNotImplemented);
    EXPECT_EQ(closes, 0);
}

TEST_F(ClientUpdatesHostTest, ChecksAnswerLaterAndNeverOverlap)
{
    HeldBackend backend;
    ClientUpdatesHost host(*link.first, backend, QStringLiteral("2.9.19+1"), [this] { ++closes; });
    // Not initialized yet: not configured.
    EXPECT_EQ(call(QStringLiteral("checkForUpdates")), CodecValue());
    // Still empty, so the host refused by itself and never asked the backend.
    EXPECT_FALSE(backend.checkDone);
    EXPECT_EQ(*call(QStringLiteral("initialize")).find(QStringLiteral("configured")), CodecValue(true));

    struct Case {
        const char* name;
        std::optional<QString> found;
        CodecValue expected;
    };
    // The longest version passed on has 127 characters; with 128 the app gets the same null as
    // when nothing newer exists.
    const std::vector<Case> cases = {
        {"a newer version", QStringLiteral("2.9.20-build.3"), QStringLiteral("2.9.20-build.3")},
        {"nothing newer", std::nullopt, CodecValue()},
        {"127 bytes", QString(127, QLatin1Char('9')), QString(127, QLatin1Char('9'))},
        {"128 bytes", QString(128, QLatin1Char('9')), CodecValue()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outer optional tells "not answered yet" from an answer that is itself null.
        std::optional<CodecValue> answer;
        // The lambda has a name because a suspended coroutine reads its captures through the
        // lambda object, which must live until the task ends.
        auto first = [&]() -> QCoro::Task<void> { answer = co_await app.invokeMethod(QStringLiteral("checkForUpdates")); };
        auto running = first();
        ASSERT_TRUE(testsupport::waitUntil([&] { return bool(backend.checkDone); }));
        // A second check while one runs answers none at once.
        EXPECT_EQ(call(QStringLiteral("checkForUpdates")), CodecValue());
        // Taking the callback out empties checkDone, so the wait in the next round sees a new
        // check and not the old one. That round also shows that an answered check leaves the host
        // free again.
        onWorker([&, done = std::exchange(backend.checkDone, nullptr)] { done(c.found); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expected);
    }
}

TEST_F(ClientUpdatesHostTest, AnArrangedInstallationReportsProgressAndClosesTheWindow)
{
    HeldBackend backend;
    ClientUpdatesHost host(*link.first, backend, QStringLiteral("2.9.19+1"), [this] { ++closes; });
    call(QStringLiteral("initialize"));
    // Null, an empty string and a number are no version. The accepted installation that follows
    // shows that these refusals do not leave the host busy.
    for (const CodecValue& refused : {CodecValue(), CodecValue(""), CodecValue(3)}) {
        EXPECT_EQ(call(QStringLiteral("installUpdate"), refused), CodecValue(false));
    }

    std::optional<CodecValue> answer;
    auto install = [&]() -> QCoro::Task<void> {
        answer = co_await app.invokeMethod(QStringLiteral("installUpdate"), QStringLiteral("2.9.20"));
    };
    auto running = install();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bool(backend.installDone); }));
    EXPECT_EQ(backend.installed, QStringLiteral("2.9.20"));
    EXPECT_EQ(call(QStringLiteral("checkForUpdates")), CodecValue()) << "busy while installing";
    onWorker([&] {
        backend.installProgress(0);
        // Above the range on purpose: the app receives 100.
        backend.installProgress(150);
        EXPECT_FALSE(backend.isShuttingDown());
        backend.installDone(true);
    });
    // Waits for all three effects, since the answer, the close request and the progress need not
    // arrive in the same turn of the event loop.
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value() && closes == 1 && progress.size() == 2; }));
    EXPECT_EQ(*answer, CodecValue(true));
    EXPECT_EQ(progress, (std::vector<CodecValue>{0, 100}));
    // Shutting down now: nothing more is checked.
    EXPECT_EQ(call(QStringLiteral("checkForUpdates")), CodecValue());
    // The installation never used checkDone, so its being empty proves that the last check stopped
    // in the host.
    EXPECT_FALSE(backend.checkDone);
}

TEST_F(ClientUpdatesHostTest, AFailedInstallationResetsTheProgress)
{
    HeldBackend backend;
    ClientUpdatesHost host(*link.first, backend, QStringLiteral("2.9.19+1"), [this] { ++closes; });
    call(QStringLiteral("initialize"));

    std::optional<CodecValue> answer;
    auto install = [&]() -> QCoro::Task<void> {
        answer = co_await app.invokeMethod(QStringLiteral("installUpdate"), QStringLiteral("2.9.20"));
    };
    auto running = install();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bool(backend.installDone); }));
    // The installation is already under way, so shutting down does not cut it off: its progress
    // and its answer still reach the app.
    host.shutDown();
    onWorker([&] {
        // The callback was handed over before the shutdown and still answers true, so it reads the
        // current state and not a copy taken at the start.
        EXPECT_TRUE(backend.isShuttingDown());
        backend.installProgress(40);
        backend.installDone(false);
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value() && progress.size() == 2; }));
    EXPECT_EQ(*answer, CodecValue(false));
    // The null after 40 clears the progress shown by the app; a failure leaves the window open.
    EXPECT_EQ(progress, (std::vector<CodecValue>{40, CodecValue()}));
    EXPECT_EQ(closes, 0);
}
