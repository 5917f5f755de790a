/*
 * Runs the update service against a scripted host: a test sets an answer or an error for a method
 * name, calls the service and checks the result or the calls the host recorded. Download progress
 * travels the other way, from the host to a handler that initialize() installs, and is read
 * through a static accessor, so it belongs to no single service object. The skipped version is
 * kept in preferences instead.
 */
#include "app/updates/native_client_update_service.h"

#include "scripted_update_host.h"

#include "foundation/core/format_failure.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace app;
using foundation::CodecMap;
using foundation::CodecValue;
using testsupport::runTask;

namespace {

// The service is declared last because it is built on the host's messenger and the preferences,
// and it is destroyed before them. The final true stands for running on a host platform; one test
// passes false instead.
class NativeClientUpdateServiceTest : public ::testing::Test {
protected:
    apptest::ScriptedUpdateHost host;
    foundation::MemoryPreferences preferences;
    NativeClientUpdateService service{preferences, &host.appMessenger(), true};
};

} // namespace

TEST_F(NativeClientUpdateServiceTest, DownloadProgressKeepsOnlyPercentages)
{
    // A null answer is still an answer. A method with no entry at all fails as not implemented.
    host.answers.insert(QStringLiteral("initialize"), CodecValue());
    runTask(service.initialize());
    // Installing again replaces the handler; calls still arrive once.
    runTask(service.initialize());

    struct Case {
        const char* name;
        CodecValue sent;
        std::optional<int> expected;
    };
    // The order matters: each rejected value follows an accepted one, so it must clear the
    // progress and not leave the old number standing. After 0, for example, 101 gives no value.
    // Both ends of 0 to 100 are accepted, as is a 64-bit integer, but the text "50" is not parsed.
    const std::vector<Case> cases = {
        {"100", 100, 100},          {"0", 0, 0},
        {"101", 101, std::nullopt}, {"reset to 50", std::int64_t{50}, 50},
        {"-1", -1, std::nullopt},   {"60", 60, 60},
        {"text", "50", std::nullopt}, {"70", 70, 70},
        {"none", CodecValue(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host gets a null reply for rejected values too, so bad progress never comes back to
        // it as an error.
        EXPECT_EQ(runTask(host.channel().invokeMethod(QStringLiteral("downloadProgress"), c.sent)), CodecValue());
        EXPECT_EQ(NativeClientUpdateService::progress().value(), c.expected);
    }
    // An unknown method is answered the same way and does not fail.
    EXPECT_EQ(runTask(host.channel().invokeMethod(QStringLiteral("somethingElse"), 1)), CodecValue());
}

TEST_F(NativeClientUpdateServiceTest, InitializeReadsOnlyTrueFlags)
{
    struct Case {
        const char* name;
        CodecValue answer;
        ClientUpdateInfo expected;
    };
    // The first expected flag is true whatever the host answers; the second and third follow
    // configured and restarted. Only a real boolean true counts, so 1 and the text "true" both
    // read as false.
    const std::vector<Case> cases = {
        {"none", CodecValue(), {true, false, false}},
        {"both", CodecMap{{"configured", true}, {"restarted", true}, {"version", "2.9.19+1"}}, {true, true, true}},
        {"configured only", CodecMap{{"configured", true}, {"restarted", false}}, {true, true, false}},
        {"not truth values", CodecMap{{"configured", 1}, {"restarted", "true"}, {"version", CodecValue()}},
         {true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.answers.insert(QStringLiteral("initialize"), c.answer);
        // The same service is asked each time, so flags from an earlier answer must not stick:
        // restarted goes from true back to false in the third case.
        EXPECT_EQ(runTask(service.initialize()), c.expected);
    }

    // A missing or null version is accepted, but one of another type is a format error.
    host.answers.insert(QStringLiteral("initialize"), CodecMap{{"configured", true}, {"version", 2}});
    EXPECT_THROW(runTask(service.initialize()), foundation::FormatFailure);
    // Likewise a bare value in place of a map is refused, although a null answer is read as no
    // flags set.
    host.answers.insert(QStringLiteral("initialize"), true);
    EXPECT_THROW(runTask(service.initialize()), foundation::FormatFailure);
}

TEST_F(NativeClientUpdateServiceTest, WithoutAHostPlatformNothingIsAsked)
{
    NativeClientUpdateService offPlatform(preferences, &host.appMessenger(), false);
    // The parentheses around the expected value keep the macro from splitting the braced list at
    // its commas.
    EXPECT_EQ(runTask(offPlatform.initialize()), (ClientUpdateInfo{false, false, false}));
    // The messenger is a working one, so the empty list shows that the flag alone holds the calls
    // back.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(NativeClientUpdateServiceTest, CurrentVersionIsTrimmedAndNeverBlank)
{
    host.answers.insert(QStringLiteral("getVersion"), QStringLiteral("  2.9.19+1 "));
    EXPECT_EQ(runTask(NativeClientUpdateService::readCurrentVersion(&host.appMessenger())), QStringLiteral("2.9.19+1"));

    // Empty text, white space and null all end in the same error, so a caller never receives a
    // blank version.
    for (const CodecValue& blank : {CodecValue(""), CodecValue(" \t\n"), CodecValue()}) {
        host.answers.insert(QStringLiteral("getVersion"), blank);
        try {
            runTask(NativeClientUpdateService::readCurrentVersion(&host.appMessenger()));
            // ADD_FAILURE does not leave the function, so the remaining values are still tried.
            ADD_FAILURE() << "no failure";
        } catch (const std::logic_error& failure) {
            EXPECT_STREQ(failure.what(), "Client version unavailable");
        }
    }
}

TEST_F(NativeClientUpdateServiceTest, CheckAndInstallReadTheHostsAnswers)
{
    host.answers.insert(QStringLiteral("checkForUpdates"), CodecValue());
    // A null answer means there is no update; a string is handed on as it is, build suffix
    // included.
    EXPECT_EQ(runTask(service.checkForUpdates()), std::nullopt);
    host.answers.insert(QStringLiteral("checkForUpdates"), QStringLiteral("2.9.20-build.3"));
    EXPECT_EQ(runTask(service.checkForUpdates()), QStringLiteral("2.9.20-build.3"));

    // As with the flags, 1 is not taken for true: an install counts as started only on a boolean
    // true.
    for (const auto& [answer, expected] : std::vector<std::pair<CodecValue, bool>>{
             {CodecValue(), false}, {false, false}, {1, false}, {true, true}}) {
        host.answers.insert(QStringLiteral("installUpdate"), answer);
        EXPECT_EQ(runTask(service.installUpdate(QStringLiteral("2.9.20-build.3"))), expected);
    }
    // The version goes to the host as a bare string, not wrapped in a map.
    EXPECT_EQ(host.calls.back().arguments, CodecValue(QStringLiteral("2.9.20-build.3")));
}

TEST_F(NativeClientUpdateServiceTest, ChannelFailuresReachTheCaller)
{
    host.errors.insert(QStringLiteral("checkForUpdates"), QStringLiteral("busy"));
    EXPECT_THROW(runTask(service.checkForUpdates()), foundation::MethodCallFailure);
    // The host does not know the method.
    EXPECT_THROW(runTask(service.installUpdate(QStringLiteral("2.9.20"))), foundation::MethodNotImplemented);

    // A null messenger behaves like a host that knows no methods, so callers have one kind of
    // failure to handle for both.
    NativeClientUpdateService noHost(preferences, nullptr, true);
    EXPECT_THROW(runTask(noHost.initialize()), foundation::MethodNotImplemented);
    EXPECT_THROW(runTask(NativeClientUpdateService::readCurrentVersion(nullptr)), foundation::MethodNotImplemented);
}

TEST_F(NativeClientUpdateServiceTest, SkippedVersionIsStoredUnderItsKey)
{
    EXPECT_EQ(runTask(service.readSkippedVersion()), std::nullopt);
    runTask(service.skipVersion(QStringLiteral("2.9.20-build.3")));
    // The second skip replaces the first, as only one version is remembered.
    runTask(service.skipVersion(QStringLiteral("2.9.21")));
    // The key is spelled out because changing it would make versions already stored unreadable.
    EXPECT_EQ(preferences.values.value(QStringLiteral("corvane.v2.client.prod.skippedVersion")),
              QVariant(QStringLiteral("2.9.21")));
    EXPECT_EQ(runTask(service.readSkippedVersion()), QStringLiteral("2.9.21"));

    // A failing store is reported to the caller; a failed read must not pass for "nothing
    // skipped".
    preferences.failWrites = true;
    EXPECT_THROW(runTask(service.skipVersion(QStringLiteral("2.9.22"))), foundation::PreferencesFailure);
    preferences.failReads = true;
    EXPECT_THROW(runTask(service.readSkippedVersion()), foundation::PreferencesFailure);
}
