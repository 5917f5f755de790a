#pragma once

// The calls the host makes of the update library, as a small interface of our
// own: the library itself is linked only into the Windows program, and the
// tests drive a scripted one. Handles are opaque; every object a call makes is
// freed by the matching free call.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct UpdateSource;
struct UpdateManager;

struct UpdateAsset {
    std::optional<std::string> version;
};

struct UpdateInfo {
    bool isDowngrade = false;
    std::optional<UpdateAsset> targetFullRelease;
};

// Passed to the library unchanged; their meaning is the library's.
struct UpdateSourceOptions {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::uint64_t third = 0;
};

struct UpdateOptions {
    bool allowVersionDowngrade = false;
    std::string explicitChannel;
    int maximumDeltasBeforeFallback = 0;
};

// The library may call this from a thread of its own during a download.
using LibraryProgressCallback = void (*)(void* userData, std::size_t percent);

class UpdateLibrary {
public:
    virtual ~UpdateLibrary() = default;

    virtual void setAutoApplyOnStartup(bool apply) = 0;
    virtual void setRestartedHook(void (*hook)()) = 0;
    virtual void run() = 0;

    virtual UpdateSource* newSourceHttpUrl(const std::string& url, const UpdateSourceOptions& options) = 0;
    virtual bool newUpdateManager(UpdateSource* source, const UpdateOptions& options, UpdateManager** out) = 0;
    virtual void freeSource(UpdateSource* source) = 0;
    // 0 when the check ran; `out` then holds the update, or none when there is none.
    virtual int checkForUpdates(UpdateManager* manager, UpdateInfo** out) = 0;
    virtual bool downloadUpdates(UpdateManager* manager, UpdateInfo* update, LibraryProgressCallback progress,
                                 void* userData) = 0;
    virtual bool waitExitThenApplyUpdates(UpdateManager* manager, const UpdateAsset* release, bool silent, bool restart,
                                          const char* const* restartArguments, std::size_t restartArgumentCount) = 0;
    virtual void freeUpdateInfo(UpdateInfo* update) = 0;
    virtual void freeUpdateManager(UpdateManager* manager) = 0;
};

// Where no update library is linked: it makes no source, so updates are never
// configured and nothing is checked or installed.
class UnconfiguredUpdateLibrary final : public UpdateLibrary {
public:
    void setAutoApplyOnStartup(bool) override {}
    void setRestartedHook(void (*)()) override {}
    void run() override {}
    UpdateSource* newSourceHttpUrl(const std::string&, const UpdateSourceOptions&) override { return nullptr; }
    bool newUpdateManager(UpdateSource*, const UpdateOptions&, UpdateManager** out) override
    {
        *out = nullptr;
        return false;
    }
    void freeSource(UpdateSource*) override {}
    int checkForUpdates(UpdateManager*, UpdateInfo** out) override
    {
        *out = nullptr;
        return -1;
    }
    bool downloadUpdates(UpdateManager*, UpdateInfo*, LibraryProgressCallback, void*) override { return false; }
    bool waitExitThenApplyUpdates(UpdateManager*, const UpdateAsset*, bool, bool, const char* const*,
                                  std::size_t) override
    {
        return false;
    }
    void freeUpdateInfo(UpdateInfo*) override {}
    void freeUpdateManager(UpdateManager*) override {}
};

} // namespace host
