/*
 * Runs ClientUpdateController against a scripted update host, in-memory preferences, virtual
 * timers and a hand-fed event stream, then checks which host methods were called, which versions
 * were offered, which errors were shown and what the timer is set to. The fixture holds these
 * parts, passes them to the controller as service and callbacks, and records what comes back. Most
 * tests script the host's answers first, then run initialize(), which makes the first check
 * itself, and then trigger more checks by hand, by event or by timer. Checks started by an event
 * or the timer return no task to the test, so settle() must run before their effects are counted.
 */
#include "app/updates/client_update_controller.h"

#include "scripted_update_host.h"

#include "support/event_loop.h"
#include "support/run_task.h"
#include "support/virtual_timers.h"

#include <gtest/gtest.h>

#include <deque>

using namespace app;
using foundation::CodecMap;
using foundation::CodecValue;
using foundation::Json;
using testsupport::runTask;
using namespace std::chrono_literals;

namespace {

// Event stream with room for one listener. A second subscription would replace the first, so only
// one controller at a time can listen through it.
class FakeEvents {
public:
    // Both the returned function and the unsubscribe function it hands back capture this, so the
    // object must outlive every controller subscribed to it.
    ClientUpdateController::EventSubscribe subscribe()
    {
        return [this](ClientUpdateController::EventListener listener) {
            listener_ = std::move(listener);
            return [this] { listener_ = nullptr; };
        };
    }
    void send(const QString& name, const Json& data = Json::object())
    {
        // Once unsubscribed, events are dropped, so a test may go on sending after the controller
        // has let go.
        if (listener_) {
            listener_(name, data);
        }
    }
    bool subscribed() const { return bool(listener_); }

private:
    ClientUpdateController::EventListener listener_;
};

const QString initializeMethod = QStringLiteral("initialize");
const QString checkMethod = QStringLiteral("checkForUpdates");
const QString installMethod = QStringLiteral("installUpdate");
// The usual answer to initialize: updates are available on this host, and the app was not just
// restarted into a new version, so no update notice is due.
const CodecValue configured = CodecMap{{"configured", true}, {"restarted", false}, {"version", "2.9.19+1"}};

class ClientUpdateControllerTest : public ::testing::Test {
protected:
    // Builds the controller on first use, so a test can script the host before anything
    // subscribes. After controller_.reset() the next call builds a new one, which stands for a new
    // start of the app on the same preferences.
    ClientUpdateController& controller()
    {
        if (!controller_) {
            controller_ = std::make_unique<ClientUpdateController>(
                service, events.subscribe(), [this](const QString& message) { errors.push_back(message); },
                [this] { ++updatedNotices; }, [this](const QString& version) { return ask(version); },
                timers.make());
        }
        return *controller_;
    }

    // Stands in for the update dialog: notes the version offered and answers with the next
    // scripted choice. An empty queue answers later, while a queued nullopt is a dialog closed
    // without a choice.
    QCoro::Task<std::optional<ClientUpdateChoice>> ask(const QString& version)
    {
        offered.push_back(version);
        std::optional<ClientUpdateChoice> choice = ClientUpdateChoice::later;
        if (!choices.empty()) {
            choice = choices.front();
            choices.pop_front();
        }
        co_return choice;
    }

    // Lets a check that was started without waiting run to its end.
    static void settle() { testsupport::drainEvents(); }

    apptest::ScriptedUpdateHost host;
    foundation::MemoryPreferences preferences;
    // Built from preferences and host, so it has to be declared after both. The flag says whether
    // the platform has an update host; the last test passes false.
    NativeClientUpdateService service{preferences, &host.appMessenger(), true};
    FakeEvents events;
    testsupport::VirtualTimers timers;
    // The schedule of the controller made last.
    testsupport::VirtualTimers::Timer* timer() const { return timers.last(); }
    std::vector<QString> errors;
    std::vector<QString> offered;
    std::deque<std::optional<ClientUpdateChoice>> choices;
    int updatedNotices = 0;
    // Declared last so that it is destroyed first, while the service, event stream and timers it
    // uses still exist.
    std::unique_ptr<ClientUpdateController> controller_;
};

// One row of the decision table: what the host, the stored preferences and the user answer,
// followed by the state expected at the end.
struct DecisionCase {
    const char* name;
    CodecValue initialize;
    CodecValue found;
    // The version already stored as skipped before the controller starts; none leaves the key
    // absent.
    std::optional<QString> skipped;
    std::deque<std::optional<ClientUpdateChoice>> choices;
    CodecValue installAnswer;  // none: the host fails the call
    bool failSkipWrite;
    // After the first check and one manual check:
    std::vector<QString> methods;
    std::vector<QString> offered;
    // The skipped version expected in the preferences afterwards. It stays none when the write
    // fails, and an older stored value survives any choice but skip.
    std::optional<QString> storedSkip;
    std::vector<QString> errors;
    bool timerRunning;
};

} // namespace

TEST_F(ClientUpdateControllerTest, DecidesWhatToAskAndOffer)
{
    const QString v = QStringLiteral("2.9.20-build.3");
    const QString older = QStringLiteral("2.9.19-build.9");
    const QString installFailed = QStringLiteral("更新未完成，请稍后重试");
    const auto install = ClientUpdateChoice::install;
    const auto skip = ClientUpdateChoice::skip;
    const auto later = ClientUpdateChoice::later;
    // How often checkForUpdates appears shows whether the manual check reached the host. After
    // skip it does, but the answer equals the skipped version, so v is offered once. After later,
    // or an accepted install, the manual check never gets there and the timer is stopped. A
    // refused install leaves checking on, so v is offered a second time and the queued later then
    // ends it.
    const std::vector<DecisionCase> cases = {
        {"not configured: only initialize, once", CodecMap{{"configured", false}}, v, {}, {}, {}, false,
         {initializeMethod}, {}, {}, {}, true},
        {"initialize answered none", CodecValue(), v, {}, {}, {}, false, {initializeMethod}, {}, {}, {}, true},
        {"nothing newer", configured, CodecValue(), {}, {}, {}, false, {initializeMethod, checkMethod, checkMethod},
         {}, {}, {}, true},
        {"the skipped version again", configured, v, v, {}, {}, false, {initializeMethod, checkMethod, checkMethod},
         {}, v, {}, true},
        {"later stops everything", configured, v, older, {later}, {}, false, {initializeMethod, checkMethod}, {v},
         older, {}, false},
        {"a dismissed dialog counts as later", configured, v, {}, {std::nullopt}, {}, false,
         {initializeMethod, checkMethod}, {v}, {}, {}, false},
        {"skip: stored, never offered again", configured, v, older, {skip}, {}, false,
         {initializeMethod, checkMethod, checkMethod}, {v}, v, {}, true},
        {"skip not stored: skipped for this start", configured, v, {}, {skip}, {}, true,
         {initializeMethod, checkMethod, checkMethod}, {v}, {}, {QStringLiteral("未能保存跳过设置，下次打开时可能再次询问")},
         true},
        {"install accepted: paused", configured, v, {}, {install}, true, false,
         {initializeMethod, checkMethod, installMethod}, {v}, {}, {}, false},
        {"install refused: offered again", configured, v, {}, {install, later}, false, false,
         {initializeMethod, checkMethod, installMethod, checkMethod}, {v, v}, {}, {installFailed}, false},
        {"install failed on the host", configured, v, {}, {install, later}, CodecValue(), false,
         {initializeMethod, checkMethod, installMethod, checkMethod}, {v, v}, {}, {installFailed}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        host.answers.clear();
        host.errors.clear();
        preferences.values.clear();
        preferences.failWrites = c.failSkipWrite;
        errors.clear();
        offered.clear();
        // Dropped before the new answers are set, so that each row begins with a new controller
        // that remembers no skip, pause or initialize from the row before.
        controller_.reset();
        host.answers.insert(initializeMethod, c.initialize);
        host.answers.insert(checkMethod, c.found);
        // A null answer makes the host fail the call instead of replying. Rows that never install
        // also land here, without effect.
        if (c.installAnswer.isNull()) {
            host.errors.insert(installMethod, QStringLiteral("download failed"));
        } else {
            host.answers.insert(installMethod, c.installAnswer);
        }
        if (c.skipped) {
            // Written straight into the map, so the seed is there whatever failWrites says.
            preferences.values.insert(NativeClientUpdateService::skippedVersionKey, *c.skipped);
        }
        choices = c.choices;

        runTask(controller().initialize());
        runTask(controller().checkForUpdates());

        EXPECT_EQ(host.methods(), c.methods);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(preferences.text(NativeClientUpdateService::skippedVersionKey), c.storedSkip);
        EXPECT_EQ(errors, c.errors);
        // timer() gives the schedule made last, which belongs to this row's controller.
        EXPECT_EQ(timer()->active(), c.timerRunning);
        // Not reset between rows: it stays 0 because no row reports a restart.
        EXPECT_EQ(updatedNotices, 0);
        // When an install happens it is the third call, after initialize and the first check,
        // hence index 2. The count is needed for refused and failed installs, where another check
        // follows and install is no longer the last method.
        if (c.methods.back() == installMethod || host.count(installMethod) > 0) {
            // Installed (or skipped) exactly as the host reported it.
            EXPECT_EQ(host.calls[2].arguments, CodecValue(v));
        }
    }
}

TEST_F(ClientUpdateControllerTest, ASkippedVersionGivesWayToANewerOne)
{
    host.answers.insert(initializeMethod, configured);
    host.answers.insert(checkMethod, QStringLiteral("2.9.20"));
    choices = {ClientUpdateChoice::skip, ClientUpdateChoice::later};
    runTask(controller().initialize());
    // Finds 2.9.20 again, which is now skipped, so no dialog opens and the queued later is left
    // for 2.9.21.
    runTask(controller().checkForUpdates());
    host.answers.insert(checkMethod, QStringLiteral("2.9.21"));
    runTask(controller().checkForUpdates());
    EXPECT_EQ(offered, (std::vector<QString>{QStringLiteral("2.9.20"), QStringLiteral("2.9.21")}));
}

TEST_F(ClientUpdateControllerTest, TheUpdateNoticeComesOncePerStart)
{
    host.answers.insert(initializeMethod, CodecMap{{"configured", true}, {"restarted", true}});
    host.answers.insert(checkMethod, CodecValue());
    runTask(controller().initialize());
    runTask(controller().checkForUpdates());
    runTask(controller().checkForUpdates());
    EXPECT_EQ(updatedNotices, 1);
    EXPECT_EQ(host.count(initializeMethod), 1);
    // One check from initialize() and two by hand; the notice comes from the single initialize
    // answer, not from the checks.
    EXPECT_EQ(host.count(checkMethod), 3);
}

TEST_F(ClientUpdateControllerTest, AFailedInitializeIsAskedAgainSilently)
{
    // The host does not implement the channel.
    runTask(controller().initialize());
    // The manual check asks initialize again because the first attempt failed, and stops there
    // when it fails too: two initialize calls, no check and no error shown.
    runTask(controller().checkForUpdates());
    EXPECT_EQ(host.methods(), (std::vector<QString>{initializeMethod, initializeMethod}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClientUpdateControllerTest, ThePeriodFollowsTheStream)
{
    host.answers.insert(initializeMethod, configured);
    host.answers.insert(checkMethod, CodecValue());
    controller();
    // Starts no check yet, but the connected state is remembered: the first period below is 3600s,
    // against 60s when no ready event came.
    events.send(QStringLiteral("ready"));
    events.send(QStringLiteral("client.update"), Json{{"platform", "windows"}, {"channel", "win-x64"}});
    settle();
    EXPECT_TRUE(host.calls.empty()) << "nothing before the first frame";
    EXPECT_FALSE(timer()->active());

    runTask(controller().initialize());
    EXPECT_EQ(timer()->pendingDelay(), 3600s);
    EXPECT_EQ(host.count(checkMethod), 1);

    // Losing the stream shortens the period at once without checking; coming back lengthens it and
    // also checks, since an announcement may have been missed meanwhile.
    events.send(QStringLiteral("disconnected"));
    settle();
    EXPECT_EQ(timer()->pendingDelay(), 60s);
    EXPECT_EQ(host.count(checkMethod), 1);

    timer()->fire();
    settle();
    EXPECT_EQ(host.count(checkMethod), 2);
    EXPECT_EQ(timer()->pendingDelay(), 60s) << "each period arms the next";

    events.send(QStringLiteral("ready"));
    EXPECT_EQ(timer()->pendingDelay(), 3600s);
    settle();
    EXPECT_EQ(host.count(checkMethod), 3);
}

TEST_F(ClientUpdateControllerTest, WithoutAStreamTheFirstPeriodIsAMinute)
{
    host.answers.insert(initializeMethod, configured);
    host.answers.insert(checkMethod, CodecValue());
    runTask(controller().initialize());
    EXPECT_EQ(timer()->pendingDelay(), 60s);
    // A second initialize neither checks nor reschedules.
    runTask(controller().initialize());
    EXPECT_EQ(host.count(checkMethod), 1);
}

TEST_F(ClientUpdateControllerTest, AnnouncementsDuringACheckBecomeOneMoreCheck)
{
    host.answers.insert(initializeMethod, configured);
    host.held.insert(checkMethod);
    auto first = controller().initialize();
    ASSERT_TRUE(host.waitForHeld(checkMethod));

    const Json announcement{{"platform", "windows"}, {"channel", "win-x64"}};
    // Platform and channel must both match; a missing field counts as a mismatch.
    for (const Json& ignored : {Json{{"platform", "windows"}, {"channel", "osx-arm64"}},
                                Json{{"platform", "macos"}, {"channel", "win-x64"}},
                                Json{{"platform", "windows"}}, Json::object()}) {
        events.send(QStringLiteral("client.update"), ignored);
    }
    events.send(QStringLiteral("access.changed"));
    ASSERT_TRUE(host.release(checkMethod, CodecValue()));
    runTask(std::move(first));
    settle();
    EXPECT_EQ(host.count(checkMethod), 1) << "other platforms and channels are ignored";

    events.send(QStringLiteral("client.update"), announcement);
    ASSERT_TRUE(host.waitForHeld(checkMethod));
    for (int i = 0; i < 3; ++i) {
        events.send(QStringLiteral("client.update"), announcement);
    }
    // A manual check while one runs is not queued.
    runTask(controller().checkForUpdates());
    // Ending the second check starts exactly one more for the three announcements that arrived
    // during it. Ending that one starts nothing, so the total stays at 3.
    ASSERT_TRUE(host.release(checkMethod, CodecValue()));
    ASSERT_TRUE(host.waitForHeld(checkMethod));
    EXPECT_EQ(host.count(checkMethod), 3);
    ASSERT_TRUE(host.release(checkMethod, CodecValue()));
    settle();
    EXPECT_EQ(host.count(checkMethod), 3);
}

TEST_F(ClientUpdateControllerTest, DisposedItStopsListeningAndOffersNothing)
{
    host.answers.insert(initializeMethod, configured);
    host.held.insert(checkMethod);
    auto first = controller().initialize();
    ASSERT_TRUE(host.waitForHeld(checkMethod));
    controller().dispose();
    EXPECT_FALSE(events.subscribed());
    EXPECT_FALSE(timer()->active());

    // The held check now finds a version, but the controller was disposed while waiting, so it
    // must not open a dialog.
    ASSERT_TRUE(host.release(checkMethod, QStringLiteral("2.9.20")));
    runTask(std::move(first));
    EXPECT_TRUE(offered.empty());
    runTask(controller().checkForUpdates());
    runTask(controller().initialize());
    EXPECT_EQ(host.count(checkMethod), 1);
    EXPECT_FALSE(timer()->active());
}

TEST_F(ClientUpdateControllerTest, ACheckOutlivingItsControllerEndsQuietly)
{
    host.answers.insert(initializeMethod, configured);
    host.held.insert(checkMethod);
    auto first = controller().initialize();
    ASSERT_TRUE(host.waitForHeld(checkMethod));
    // Destroys the controller while its check is suspended. The task in first must still run to
    // its end without touching the controller.
    controller_.reset();
    ASSERT_TRUE(host.release(checkMethod, QStringLiteral("2.9.20")));
    runTask(std::move(first));
    EXPECT_TRUE(offered.empty());
}

TEST_F(ClientUpdateControllerTest, OffAHostPlatformNothingIsAskedOrOffered)
{
    NativeClientUpdateService offPlatform(preferences, &host.appMessenger(), false);
    // A local controller, because the fixture's one is tied to a service that has a host. It is
    // declared after offPlatform and so destroyed before it.
    ClientUpdateController controller(
        offPlatform, events.subscribe(), [this](const QString& message) { errors.push_back(message); },
        [this] { ++updatedNotices; }, [this](const QString& version) { return ask(version); },
        timers.make());
    runTask(controller.initialize());
    events.send(QStringLiteral("ready"));
    events.send(QStringLiteral("client.update"), Json{{"platform", "windows"}, {"channel", "win-x64"}});
    settle();
    runTask(controller.checkForUpdates());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(offered.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(updatedNotices, 0);
}
