/*
 * Tests fill in the script fields, run the code under test, then read the records. Sources and
 * managers are only addresses of private members, while update infos are real heap objects that
 * freeUpdateInfo deletes. One mutex and condition variable guard the held, downloading and
 * checking flags, and the counters are atomic. The other fields are unguarded, so set them before
 * work starts on another thread and read them once it is over.
 */
#pragma once

// A scripted update library: answers, failures, percentages sent from a
// thread of its own, a download held until released, and counts of every
// object made and freed.

#include "host/portable/update_library.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host::testing {

class FakeUpdateLibrary final : public UpdateLibrary {
public:
    // Script.
    bool makesSource = true;
    bool makesManager = true;
    // Returned whether or not an update is offered, so a failing check can still hand out an info
    // that has to be freed.
    int checkAnswer = 0;
    bool offersUpdate = true;
    bool downgrade = false;
    std::optional<std::string> offeredVersion = std::string("2.9.20");
    // Passed on in order and unchanged, so values above 100 test the receiver's clamping.
    std::vector<std::size_t> percentages;
    bool downloadSucceeds = true;
    bool applySucceeds = true;
    bool restartedOnRun = false;
    // With holdDownloads(), checks wait for release() as well.
    bool holdChecksToo = false;

    // What happened.
    std::atomic<int> sourcesMade = 0, sourcesFreed = 0, managersMade = 0, managersFreed = 0, infosMade = 0,
                     infosFreed = 0, downloads = 0, applies = 0;
    std::string lastUrl;
    UpdateSourceOptions lastSourceOptions;
    UpdateOptions lastOptions;
    // Names of the start-up calls only, in the order they came.
    std::vector<std::string> calls;
    bool autoApplyOnStartup = true;

    // Holds every download until release().
    void holdDownloads()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Gives up with false after five seconds. Use it with holdDownloads(): without a hold,
    // downloadUpdates sets and clears the flag under one lock, so no other thread ever sees it.
    bool waitUntilDownloading()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return downloading_; });
    }

    bool isDownloading()
    {
        std::lock_guard lock(mutex_);
        return downloading_;
    }
    // Can be true only with holdChecksToo and a hold in place. No notification announces it, so a
    // test has to poll.
    bool isChecking()
    {
        std::lock_guard lock(mutex_);
        return checking_;
    }

    bool allFreed() const
    {
        return sourcesMade == sourcesFreed && managersMade == managersFreed && infosMade == infosFreed;
    }

    void setAutoApplyOnStartup(bool apply) override
    {
        calls.push_back("setAutoApplyOnStartup");
        autoApplyOnStartup = apply;
    }
    void setRestartedHook(void (*hook)()) override
    {
        calls.push_back("setRestartedHook");
        hook_ = hook;
    }
    void run() override
    {
        calls.push_back("run");
        if (restartedOnRun && hook_ != nullptr) {
            hook_();
        }
    }
    UpdateSource* newSourceHttpUrl(const std::string& url, const UpdateSourceOptions& options) override
    {
        // Recorded before the scripted failure, so the arguments can be examined in that case too.
        lastUrl = url;
        lastSourceOptions = options;
        if (!makesSource) {
            return nullptr;
        }
        ++sourcesMade;
        // A non-null handle that must never be dereferenced or deleted. Sources all share this
        // address, so only the counts tell them apart.
        return reinterpret_cast<UpdateSource*>(&sourceToken_);
    }
    bool newUpdateManager(UpdateSource*, const UpdateOptions& options, UpdateManager** out) override
    {
        lastOptions = options;
        if (!makesManager) {
            return false;
        }
        ++managersMade;
        *out = reinterpret_cast<UpdateManager*>(&managerToken_);
        return true;
    }
    void freeSource(UpdateSource*) override { ++sourcesFreed; }
    int checkForUpdates(UpdateManager*, UpdateInfo** out) override
    {
        *out = nullptr;
        if (holdChecksToo) {
            std::unique_lock lock(mutex_);
            checking_ = true;
            changed_.wait(lock, [this] { return !held_; });
            checking_ = false;
        }
        if (offersUpdate) {
            ++infosMade;
            auto* info = new UpdateInfo;
            info->isDowngrade = downgrade;
            info->targetFullRelease = UpdateAsset{offeredVersion};
            *out = info;
        }
        return checkAnswer;
    }
    bool downloadUpdates(UpdateManager*, UpdateInfo*, LibraryProgressCallback progress, void* userData) override
    {
        ++downloads;
        {
            // The scope releases the mutex before any progress is sent, so a callback may query
            // this fake without a deadlock.
            std::unique_lock lock(mutex_);
            downloading_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !held_; });
            downloading_ = false;
        }
        std::thread reporter([&] {
            for (std::size_t percent : percentages) {
                progress(userData, percent);
            }
        });
        // Joined before returning, so the percentages all precede the result and userData is not
        // used after the call.
        reporter.join();
        return downloadSucceeds;
    }
    bool waitExitThenApplyUpdates(UpdateManager*, const UpdateAsset*, bool silent, bool restart, const char* const*,
                                  std::size_t count) override
    {
        // Accepts only a silent update with a restart and no extra arguments; other requests fail
        // and are not counted.
        if (!silent || !restart || count != 0) {
            return false;
        }
        // Counted even when applySucceeds is false: this is the number of accepted requests, not
        // of successes.
        ++applies;
        return applySucceeds;
    }
    void freeUpdateInfo(UpdateInfo* update) override
    {
        ++infosFreed;
        delete update;
    }
    void freeUpdateManager(UpdateManager*) override { ++managersFreed; }

private:
    void (*hook_)() = nullptr;
    int sourceToken_ = 0;
    int managerToken_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool downloading_ = false;
    bool checking_ = false;
};

} // namespace host::testing
