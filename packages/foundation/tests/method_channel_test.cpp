/*
 * Drives two MethodChannels joined by an in-process pair of messengers, so a call made on one side
 * is encoded, given to the other side's handler and answered without any platform behind it.
 * runTask waits for one call's coroutine, and waitUntil waits for a condition where a test has to
 * look at a call half way. A call ends in one of four ways here: a value, MethodCallFailure with
 * the peer's error, MethodNotImplemented when nobody answers, or FormatFailure when the answer
 * does not decode.
 */
#include "foundation/core/format_failure.h"
#include "foundation/core/method_channel.h"

#include "support/event_loop.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QThread>

#include <optional>
#include <thread>

using namespace foundation;
using testsupport::runTask;

namespace {

// Messages are routed by this name, so both ends have to use the same one.
const QString channelName = QStringLiteral("test/channel");

// The link is declared before the channels because members are built in order and both channels
// take a reference to one of its messengers. Destruction runs the other way, so the channels go
// first.
class MethodChannelTest : public ::testing::Test {
protected:
    LocalMessenger::Pair link = LocalMessenger::linkedPair();
    MethodChannel host{*link.first, channelName};
    MethodChannel app{*link.second, channelName};
};

} // namespace

TEST_F(MethodChannelTest, CallsTravelBothWaysWithTheirArgumentsAndResults)
{
    std::vector<MethodCall> hostSaw;
    host.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        hostSaw.push_back(call);
        result.success(CodecMap{{"echo", call.arguments}});
    });
    std::vector<MethodCall> appSaw;
    app.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        appSaw.push_back(call);
        result.success();
    });

    const CodecValue answer = runTask(app.invokeMethod(QStringLiteral("installUpdate"), QStringLiteral("2.9.20")));
    EXPECT_EQ(*answer.find(QStringLiteral("echo")), CodecValue(QStringLiteral("2.9.20")));
    // The app's handler calls success() with no argument, which reaches the caller as a default
    // CodecValue rather than as a failure.
    EXPECT_EQ(runTask(host.invokeMethod(QStringLiteral("downloadProgress"), 42)), CodecValue());

    ASSERT_EQ(hostSaw.size(), 1u);
    EXPECT_EQ(hostSaw[0], (MethodCall{QStringLiteral("installUpdate"), QStringLiteral("2.9.20")}));
    ASSERT_EQ(appSaw.size(), 1u);
    EXPECT_EQ(appSaw[0], (MethodCall{QStringLiteral("downloadProgress"), 42}));
}

TEST_F(MethodChannelTest, UnansweredCallsAreNotImplemented)
{
    // The handler covers three endings: an answer, a result destroyed unanswered, and an explicit
    // refusal. The last two must look the same to the caller.
    host.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        if (call.method == QLatin1String("known")) {
            result.success(true);
        } else if (call.method == QLatin1String("dropped")) {
            // Never answered: dropping the result must not leave the caller waiting.
        } else {
            result.notImplemented();
        }
    });
    // This channel shares the app's messenger, but its name has no handler at the host's end. The
    // method is "known" there too, so only the channel name can make the call fail.
    MethodChannel otherChannel(*link.second, QStringLiteral("test/nobody"));

    EXPECT_EQ(runTask(app.invokeMethod(QStringLiteral("known"))), CodecValue(true));
    EXPECT_THROW(runTask(app.invokeMethod(QStringLiteral("unknown"))), MethodNotImplemented);
    EXPECT_THROW(runTask(app.invokeMethod(QStringLiteral("dropped"))), MethodNotImplemented);
    EXPECT_THROW(runTask(otherChannel.invokeMethod(QStringLiteral("known"))), MethodNotImplemented);

    // An empty handler takes the earlier one away: "known", which answered true above, is now not
    // implemented.
    host.setMethodCallHandler({});
    EXPECT_THROW(runTask(app.invokeMethod(QStringLiteral("known"))), MethodNotImplemented);
}

TEST_F(MethodChannelTest, ErrorsReachTheCallerWithCodeMessageAndDetails)
{
    host.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        if (call.method == QLatin1String("fail")) {
            result.error(QStringLiteral("busy"), QStringLiteral("另一个更新正在进行"), CodecList{1, 2});
        } else {
            // An exception that leaves the handler becomes an error answer with the code "error"
            // and the what() text as its message, so the caller fails instead of waiting.
            throw std::runtime_error("handler broke");
        }
    });

    try {
        runTask(app.invokeMethod(QStringLiteral("fail")));
        FAIL() << "no failure";
    } catch (const MethodCallFailure& failure) {
        EXPECT_EQ(failure.error(), (MethodError{QStringLiteral("busy"), QStringLiteral("另一个更新正在进行"), CodecList{1, 2}}));
    }
    try {
        runTask(app.invokeMethod(QStringLiteral("throw")));
        FAIL() << "no failure";
    } catch (const MethodCallFailure& failure) {
        EXPECT_EQ(failure.error().code, QStringLiteral("error"));
        EXPECT_EQ(failure.error().message, QStringLiteral("handler broke"));
    }
}

TEST_F(MethodChannelTest, MalformedBytesAreRefusedOnBothSides)
{
    host.setMethodCallHandler([](const MethodCall&, MethodResult result) { result.success(); });
    std::optional<QByteArray> reply;
    // The bytes go straight to the messenger, past the encoding a MethodChannel would do. The
    // handler would answer success, so the "malformed" error shows that they were refused before
    // becoming a call.
    link.second->send(channelName, QByteArray("\x07\x09no"), [&](const QByteArray& bytes) { reply = bytes; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return reply.has_value(); }));
    const MethodAnswer answer = StandardCodec::decodeAnswer(*reply);
    ASSERT_TRUE(std::holds_alternative<MethodError>(answer));
    EXPECT_EQ(std::get<MethodError>(answer).code, QStringLiteral("malformed"));

    // A peer whose answer does not decode.
    link.first->setMessageHandler(channelName, [](const QByteArray&, BinaryMessenger::Reply r) { r("\x05"); });
    // The answer is decoded on the caller's side, so bad bytes surface there as FormatFailure and
    // not as an error sent by the peer.
    EXPECT_THROW(runTask(app.invokeMethod(QStringLiteral("x"))), FormatFailure);
}

TEST_F(MethodChannelTest, LaterAnswersFromAWorkerThreadArriveOnTheCallersThread)
{
    std::optional<MethodResult> pending;
    // Moving the result out of the handler keeps the call open after the handler returns. Letting
    // it be destroyed here would end the call as not implemented.
    host.setMethodCallHandler([&](const MethodCall&, MethodResult result) { pending = std::move(result); });

    std::optional<CodecValue> answer;
    Qt::HANDLE answeredOn = nullptr;
    auto call = [&]() -> QCoro::Task<void> {
        answer = co_await app.invokeMethod(QStringLiteral("checkForUpdates"));
        answeredOn = QThread::currentThreadId();
    };
    // The coroutine starts at once and runs up to its co_await, so the call is already on its way
    // when the wait begins.
    auto task = call();
    ASSERT_TRUE(testsupport::waitUntil([&] { return pending.has_value(); }));
    EXPECT_FALSE(answer.has_value());

    std::thread worker([&] { pending->success(QStringLiteral("2.9.20")); });
    // The worker has finished before the event loop runs again, so the answer has to be carried
    // over to this thread, where the coroutine resumes.
    worker.join();
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, CodecValue(QStringLiteral("2.9.20")));
    EXPECT_EQ(answeredOn, QThread::currentThreadId());
    // A result takes one answer; a second one throws in the code that gives it.
    EXPECT_THROW(pending->success(), std::logic_error);
}

TEST(LocalMessenger, ACallToAGoneOrVanishingPeerIsNotImplemented)
{
    auto link = LocalMessenger::linkedPair();
    MethodChannel app(*link.second, channelName);
    {
        MethodChannel host(*link.first, channelName);
        host.setMethodCallHandler([](const MethodCall&, MethodResult result) { result.success(1); });
    }
    // A call posted just before the peer goes away.
    auto inFlight = [&]() -> QCoro::Task<bool> {
        try {
            co_await app.invokeMethod(QStringLiteral("m"));
        } catch (const MethodNotImplemented&) {
            co_return true;
        }
        co_return false;
    };
    // The call is sent before this line returns, but the event loop has not run since, so the peer
    // is destroyed with the call still undelivered. The coroutine must then end with true instead
    // of hanging.
    auto task = inFlight();
    link.first.reset();
    EXPECT_TRUE(runTask(std::move(task)));
    EXPECT_THROW(runTask(app.invokeMethod(QStringLiteral("m"))), MethodNotImplemented);
}
