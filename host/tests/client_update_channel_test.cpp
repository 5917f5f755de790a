#include "host/qt_client_update_channel.h"

#include "fake_update_library.h"

#include "app/updates/native_client_update_service.h"
#include "foundation/core/preferences.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace host;
using foundation::CodecMap;
using foundation::CodecValue;
using host::testing::FakeUpdateLibrary;
using testsupport::runTask;

namespace {

constexpr const char* feed = "https://updates.example.com/clients/corvane/windows";

// The app's own update service, over the real messenger, against the host's channel.
class ClientUpdateChannelTest : public ::testing::Test {
protected:
    ClientUpdateChannelTest()
    {
        QObject::connect(&app::NativeClientUpdateService::progress(), &app::ClientUpdateProgress::changed, &context,
                         [this] { progress.push_back(app::NativeClientUpdateService::progress().value()); });
    }

    // Progress calls still on their way are answered before the messengers go,
    // so no sending coroutine is left waiting for ever.
    ~ClientUpdateChannelTest() override { testsupport::drainEvents(); }

    CodecValue call(const QString& method, const CodecValue& argument = {})
    {
        return runTask(appChannel.invokeMethod(method, argument));
    }

    FakeUpdateLibrary library;
    ClientUpdater updater{library};
    foundation::LocalMessenger::Pair link = foundation::LocalMessenger::linkedPair();
    std::unique_ptr<QtClientUpdateChannel> host =
        std::make_unique<QtClientUpdateChannel>(*link.first, updater, feed, [this] { ++closes; });
    foundation::MemoryPreferences preferences;
    app::NativeClientUpdateService service{preferences, link.second.get(), true};
    foundation::MethodChannel appChannel{*link.second, QtClientUpdateChannel::channelName};
    QObject context;
    std::vector<std::optional<int>> progress;
    int closes = 0;
};

} // namespace

TEST_F(ClientUpdateChannelTest, NothingIsCheckedOrInstalledBeforeInitialize)
{
    EXPECT_EQ(runTask(app::NativeClientUpdateService::readCurrentVersion(link.second.get())),
              QStringLiteral("2.9.19+1"));
    EXPECT_EQ(runTask(service.checkForUpdates()), std::nullopt);
    EXPECT_FALSE(runTask(service.installUpdate(QStringLiteral("2.9.20"))));
    EXPECT_EQ(library.managersMade, 0);

    library.makesSource = false;
    EXPECT_EQ(runTask(service.initialize()), (app::ClientUpdateInfo{true, false, false}));
    EXPECT_EQ(runTask(service.checkForUpdates()), std::nullopt);
    EXPECT_EQ(library.managersMade, 0);
}

TEST_F(ClientUpdateChannelTest, InitializeReportsARestartAndNamesAreComparedExactly)
{
    library.restartedOnRun = true;
    updater.start();
    EXPECT_EQ(call(QStringLiteral("initialize")),
              CodecValue(CodecMap{{"configured", true}, {"restarted", true}, {"version", "2.9.19+1"}}));
    for (const char* name : {"Initialize", "getversion", "checkForUpdate", "installupdate"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(call(QString::fromLatin1(name)), foundation::MethodNotImplemented);
    }
}

TEST_F(ClientUpdateChannelTest, RefusedInstallArgumentsStartNoWork)
{
    call(QStringLiteral("initialize"));
    const int managers = library.managersMade;
    for (const CodecValue& refused : {CodecValue(3), CodecValue(QString()), CodecValue()}) {
        EXPECT_EQ(call(QStringLiteral("installUpdate"), refused), CodecValue(false));
    }
    EXPECT_EQ(library.managersMade, managers) << "no worker made a manager";
}

TEST_F(ClientUpdateChannelTest, ASecondCheckWhileOneRunsAnswersNone)
{
    runTask(service.initialize());
    EXPECT_EQ(runTask(service.checkForUpdates()), QStringLiteral("2.9.20"));

    library.holdDownloads();
    library.holdChecksToo = true;
    std::optional<std::optional<QString>> first;
    // A named closure: the coroutine reads its captures after the first suspension.
    auto check = [&]() -> QCoro::Task<void> { first = co_await service.checkForUpdates(); };
    auto checking = check();
    ASSERT_TRUE(testsupport::waitUntil([&] { return library.isChecking(); }));
    EXPECT_EQ(runTask(service.checkForUpdates()), std::nullopt) << "the second quick check";
    library.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first.has_value(); }));
    EXPECT_EQ(*first, QStringLiteral("2.9.20"));
    library.holdChecksToo = false;

    library.holdDownloads();
    std::optional<bool> installed;
    auto install = [&]() -> QCoro::Task<void> { installed = co_await service.installUpdate(QStringLiteral("2.9.20")); };
    auto installing = install();
    ASSERT_TRUE(testsupport::waitUntil([&] { return library.isDownloading(); }));
    EXPECT_EQ(runTask(service.checkForUpdates()), std::nullopt);
    library.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return installed.has_value() && closes == 1; }));
    EXPECT_TRUE(*installed);
}

TEST_F(ClientUpdateChannelTest, ProgressArrivesInOrderAndTheWindowClosesAfterAnInstallation)
{
    runTask(service.initialize());
    library.percentages = {30, 70};
    EXPECT_TRUE(runTask(service.installUpdate(QStringLiteral("2.9.20"))));
    ASSERT_TRUE(testsupport::waitUntil([&] { return closes == 1 && progress.size() == 4; }));
    EXPECT_EQ(progress, (std::vector<std::optional<int>>{0, 30, 70, 100}));
    EXPECT_EQ(library.applies, 1);
    EXPECT_TRUE(library.allFreed());
}

TEST_F(ClientUpdateChannelTest, AFailedDownloadSendsNoneAfterItsProgressAndAnotherVersionSendsNothing)
{
    runTask(service.initialize());
    EXPECT_FALSE(runTask(service.installUpdate(QStringLiteral("2.9.21"))));
    testsupport::drainEvents(std::chrono::milliseconds(50));
    EXPECT_TRUE(progress.empty());

    library.percentages = {40};
    library.downloadSucceeds = false;
    EXPECT_FALSE(runTask(service.installUpdate(QStringLiteral("2.9.20"))));
    ASSERT_TRUE(testsupport::waitUntil([&] { return progress.size() == 3; }));
    EXPECT_EQ(progress, (std::vector<std::optional<int>>{0, 40, std::nullopt}));
    EXPECT_EQ(closes, 0);
}

TEST_F(ClientUpdateChannelTest, ClosingTheWindowDuringADownloadRegistersNothing)
{
    runTask(service.initialize());
    library.holdDownloads();
    std::optional<CodecValue> answer;
    auto install = [&]() -> QCoro::Task<void> {
        answer = co_await appChannel.invokeMethod(QStringLiteral("installUpdate"), QStringLiteral("2.9.20"));
    };
    auto installing = install();
    ASSERT_TRUE(testsupport::waitUntil([&] { return library.isDownloading(); }));
    host.reset();
    library.release();
    testsupport::drainEvents(std::chrono::milliseconds(100));
    EXPECT_FALSE(answer.has_value()) << "the answer of a gone channel is dropped";
    EXPECT_EQ(library.applies, 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return library.allFreed(); }));
}
