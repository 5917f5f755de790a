#pragma once

// The host's thin layer over the update library: the start-up step, whether
// this start follows an applied update, whether updates are configured, and
// the check and installation that the update channel runs on worker threads.

#include "host/portable/update_library.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace host {

// Called on a worker thread with 0, the library's percentages (at most 100),
// then 100, or -1 when the download or its registration failed.
using UpdateProgressFunction = void (*)(void* context, std::int64_t percent);

struct UpdateProgressRecord {
    UpdateProgressFunction function = nullptr;
    void* context = nullptr;
};

class ClientUpdater {
public:
    static constexpr const char* channel = "win-x64";
    static constexpr std::size_t versionBufferSize = 128;

    explicit ClientUpdater(UpdateLibrary& library);
    ~ClientUpdater();
    ClientUpdater(const ClientUpdater&) = delete;
    ClientUpdater& operator=(const ClientUpdater&) = delete;

    // The process's first step: an update downloaded earlier is not applied
    // now, the restarted hook is set, then the library runs its own start-up.
    void start();
    // The library's restarted hook, for the updater that started last.
    static void onRestarted();
    bool wasRestarted() const;

    // A manager for the feed, or none; the caller frees it.
    UpdateManager* makeManager(const char* feedUrl, const char* channelName);
    bool isConfigured(const char* feedUrl, const char* channelName);
    // True with the newer version, NUL-terminated, in `buffer`.
    bool check(const char* feedUrl, const char* channelName, char* buffer, std::size_t size);
    // Downloads `version` and registers it to be applied once the host exits.
    bool downloadAndApply(const char* feedUrl, const char* channelName, const char* version,
                          UpdateProgressFunction progress, void* context);
    // No check or installation starts after this, and a running installation
    // can no longer register its update.
    void shutdown();
    // The library's progress callback: `record` is an UpdateProgressRecord.
    static void reportProgress(void* record, std::size_t percent);

private:
    // The accepted update, or none (freed already).
    UpdateInfo* acceptedUpdate(UpdateManager* manager);

    UpdateLibrary& library_;
    std::atomic<bool> restarted_ = false;
    std::atomic<bool> shuttingDown_ = false;
    std::mutex operationLock_;  // only ever try-locked
    std::mutex shutdownLock_;
};

} // namespace host
