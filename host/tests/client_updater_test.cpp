/*
 * Drives ClientUpdater against FakeUpdateLibrary, so start-up, feed checks, installation and
 * shutdown run without a network. A typical test scripts the fake, builds the updater on it, then
 * compares the result, the reported progress and the counts of objects made and freed. The fake is
 * declared before the updater that uses it and so outlives it. Progress travels through a plain
 * function and a context pointer into ProgressLog. A registered installation or shutdown() is
 * final: the same updater then refuses further work.
 */
#include "host/portable/client_updater.h"

#include "fake_update_library.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <thread>
#include <vector>

using namespace host;
using host::testing::FakeUpdateLibrary;

namespace {

constexpr const char* feed = "https://updates.example.com/clients/corvane/windows";

// Locked because percentages can arrive on the fake's reporter thread rather than on the thread
// that called the updater. Tests read the values without the lock, but only after the reporting
// call has returned or its thread was joined.
struct ProgressLog {
    std::mutex mutex;
    std::vector<std::int64_t> values;

    static void record(void* context, std::int64_t percent)
    {
        auto* log = static_cast<ProgressLog*>(context);
        std::lock_guard lock(log->mutex);
        log->values.push_back(percent);
    }
};

// The default version equals the one the fake offers by default, so a call without a version gets
// past the version match to the download.
bool install(ClientUpdater& updater, ProgressLog& log, const char* version = "2.9.20")
{
    return updater.downloadAndApply(feed, ClientUpdater::channel, version, &ProgressLog::record, &log);
}

} // namespace

TEST(ClientUpdaterTest, StartRunsTheLibraryAndRecordsARestart)
{
    FakeUpdateLibrary library;
    library.restartedOnRun = true;
    ClientUpdater updater(library);
    EXPECT_FALSE(updater.wasRestarted());
    updater.start();
    // The order matters: the fake calls the hook inside run(), so a hook set afterwards would miss
    // the restart.
    EXPECT_EQ(library.calls, (std::vector<std::string>{"setAutoApplyOnStartup", "setRestartedHook", "run"}));
    // The fake starts with true, so false here proves that start() switched it off.
    EXPECT_FALSE(library.autoApplyOnStartup);
    EXPECT_TRUE(updater.wasRestarted());
}

TEST(ClientUpdaterTest, OnlyAnHttpsFeedWithAChannelIsConfigured)
{
    struct Case {
        const char* name;
        const char* url;
        const char* channel;
        bool configured;
    };
    // The scheme is matched with its case, and "https:/" is one character short of the full
    // prefix.
    const Case cases[] = {
        {"https", feed, "win-x64", true},
        {"http", "http://updates.example.com/clients/corvane/windows", "win-x64", false},
        {"capitalised scheme", "HTTPS://updates.example.com/clients/corvane/windows", "win-x64", false},
        {"prefix only is too short", "https:/", "win-x64", false},
        {"no url", nullptr, "win-x64", false},
        {"empty channel", feed, "", false},
        {"no channel", feed, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUpdateLibrary library;
        ClientUpdater updater(library);
        EXPECT_EQ(updater.isConfigured(c.url, c.channel), c.configured);
        // Refusals that make no object pass too, since zero made equals zero freed.
        EXPECT_TRUE(library.allFreed());
    }

    FakeUpdateLibrary library;
    ClientUpdater updater(library);
    ASSERT_TRUE(updater.isConfigured(feed, "win-x64"));
    EXPECT_EQ(library.lastUrl, feed);
    EXPECT_EQ(library.lastSourceOptions.first, 0u);
    EXPECT_EQ(library.lastSourceOptions.second, 0u);
    EXPECT_EQ(library.lastSourceOptions.third, 120000u);
    EXPECT_FALSE(library.lastOptions.allowVersionDowngrade);
    EXPECT_EQ(library.lastOptions.explicitChannel, "win-x64");
    EXPECT_EQ(library.lastOptions.maximumDeltasBeforeFallback, 10);
    EXPECT_EQ(library.sourcesFreed, 1) << "the source is freed at once";

    library.makesSource = false;
    EXPECT_FALSE(updater.isConfigured(feed, "win-x64"));
    library.makesSource = true;
    // The source is made again and only the manager fails, so the balance below also proves that
    // the source is freed on this path.
    library.makesManager = false;
    EXPECT_FALSE(updater.isConfigured(feed, "win-x64"));
    EXPECT_TRUE(library.allFreed());
}

TEST(ClientUpdaterTest, ACheckAnswersOnlyAnAcceptableVersionThatFits)
{
    struct Case {
        const char* name;
        int answer;
        bool offers;
        bool downgrade;
        std::optional<std::string> version;
        std::size_t bufferSize;
        bool found;
    };
    // The buffer must hold the terminating null as well: 127 bytes need exactly 128, while 128
    // bytes would need 129. In the failed check the fake still hands out an update beside its
    // answer 3, and that object must be freed too.
    const Case cases[] = {
        {"newer", 0, true, false, "2.9.20", 128, true},
        {"127 bytes fit", 0, true, false, std::string(127, '9'), 128, true},
        {"128 bytes do not", 0, true, false, std::string(128, '9'), 128, false},
        {"the check failed", 3, true, false, "2.9.20", 128, false},
        {"no update", 0, false, false, std::nullopt, 128, false},
        {"a downgrade", 0, true, true, "2.9.18", 128, false},
        {"no version", 0, true, false, std::nullopt, 128, false},
        {"an empty version", 0, true, false, "", 128, false},
        {"no room at all", 0, true, false, "2.9.20", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUpdateLibrary library;
        library.checkAnswer = c.answer;
        library.offersUpdate = c.offers;
        library.downgrade = c.downgrade;
        library.offeredVersion = c.version;
        ClientUpdater updater(library);
        // The storage is 128 bytes in each case and only the size passed to check() varies, so
        // size 0 comes with a valid pointer.
        std::array<char, 128> buffer{};
        EXPECT_EQ(updater.check(feed, "win-x64", buffer.data(), c.bufferSize), c.found);
        if (c.found) {
            EXPECT_EQ(std::string(buffer.data()), *c.version);
        }
        EXPECT_TRUE(library.allFreed());
    }
}

TEST(ClientUpdaterTest, InstallationsReportProgressAndRegisterTheUpdate)
{
    struct Case {
        const char* name;
        const char* requested;
        std::vector<std::size_t> percentages;
        bool downloads;
        bool applies;
        bool installed;
        std::vector<std::int64_t> progress;
    };
    // Progress opens with 0 once the version matches, follows the library, and closes with 100
    // after a download or -1 after a failure. So 150 gives 0, 100 (clamped), 100 (downloaded), and
    // a failed registration gives 0, 100, -1. A version mismatch reports nothing, not even 0.
    const Case cases[] = {
        {"registered", "2.9.20", {10, 60}, true, true, true, {0, 10, 60, 100}},
        {"another version", "2.9.21", {}, true, true, false, {}},
        {"a prefix of the version", "2.9.2", {}, true, true, false, {}},
        {"no version", "", {}, true, true, false, {}},
        {"failure after 40 %", "2.9.20", {20, 40}, false, true, false, {0, 20, 40, -1}},
        {"values above 100", "2.9.20", {150}, true, true, true, {0, 100, 100}},
        {"cannot be registered", "2.9.20", {}, true, false, false, {0, 100, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUpdateLibrary library;
        library.percentages = c.percentages;
        library.downloadSucceeds = c.downloads;
        library.applySucceeds = c.applies;
        ClientUpdater updater(library);
        ProgressLog log;
        EXPECT_EQ(install(updater, log, c.requested), c.installed);
        EXPECT_EQ(log.values, c.progress);
        EXPECT_TRUE(library.allFreed());
        if (c.installed) {
            std::array<char, 128> buffer{};
            EXPECT_FALSE(updater.check(feed, "win-x64", buffer.data(), buffer.size())) << "shutting down now";
            EXPECT_FALSE(install(updater, log));
        }
    }
}

TEST(ClientUpdaterTest, OneOperationAtATimeAndShutdownWinsOverAHeldDownload)
{
    FakeUpdateLibrary library;
    // Set before the worker starts; otherwise the download could finish before the calls below
    // meet a busy updater.
    library.holdDownloads();
    ClientUpdater updater(library);
    ProgressLog log;
    bool installed = true;
    std::thread worker([&] { installed = install(updater, log); });
    ASSERT_TRUE(library.waitUntilDownloading());

    std::array<char, 128> buffer{};
    EXPECT_FALSE(updater.check(feed, "win-x64", buffer.data(), buffer.size())) << "busy: answered at once";
    ProgressLog second;
    EXPECT_FALSE(install(updater, second));
    EXPECT_TRUE(second.values.empty());

    // Shutdown comes before the release, so the worker finds it set when its download returns.
    updater.shutdown();
    library.release();
    worker.join();
    EXPECT_FALSE(installed);
    EXPECT_EQ(library.applies, 0) << "nothing registered once shutting down";
    // The download itself succeeded, hence 100; the refusal to register afterwards adds -1.
    EXPECT_EQ(log.values, (std::vector<std::int64_t>{0, 100, -1}));
    EXPECT_TRUE(library.allFreed());
    EXPECT_FALSE(updater.check(feed, "win-x64", buffer.data(), buffer.size()));
}

TEST(ClientUpdaterTest, AnInstallWithoutAProgressFunctionStillInstalls)
{
    FakeUpdateLibrary library;
    // Percentages are sent so that the library's callback really runs with no function behind it.
    library.percentages = {20, 150};
    ClientUpdater updater(library);
    EXPECT_TRUE(updater.downloadAndApply(feed, ClientUpdater::channel, "2.9.20", nullptr, nullptr));
    EXPECT_EQ(library.applies, 1);
    EXPECT_TRUE(library.allFreed());
}

TEST(ClientUpdaterTest, TheLibrarysProgressReachesTheRecordClampedTo100)
{
    ProgressLog log;
    UpdateProgressRecord record{&ProgressLog::record, &log};
    ClientUpdater::reportProgress(&record, 40);
    ClientUpdater::reportProgress(&record, 250);
    // Neither a record without a function nor a null record may be called through; the log below
    // stays at two values.
    UpdateProgressRecord empty;
    ClientUpdater::reportProgress(&empty, 50);
    ClientUpdater::reportProgress(nullptr, 50);
    EXPECT_EQ(log.values, (std::vector<std::int64_t>{40, 100}));
}
