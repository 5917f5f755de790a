#include "host/portable/client_updater.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace host {

namespace {

// The updater whose start-up set the library's restarted hook; the hook is a
// plain function, so it finds its updater here.
std::atomic<ClientUpdater*> startedUpdater = nullptr;

constexpr const char* httpsPrefix = "https://";

void report(UpdateProgressFunction progress, void* context, std::int64_t percent)
{
    if (progress != nullptr) {
        progress(context, percent);
    }
}

} // namespace

ClientUpdater::ClientUpdater(UpdateLibrary& library) : library_(library) {}

ClientUpdater::~ClientUpdater()
{
    ClientUpdater* self = this;
    startedUpdater.compare_exchange_strong(self, nullptr);
}

void ClientUpdater::start()
{
    startedUpdater.store(this);
    library_.setAutoApplyOnStartup(false);
    library_.setRestartedHook(&ClientUpdater::onRestarted);
    library_.run();
}

void ClientUpdater::onRestarted()
{
    if (ClientUpdater* updater = startedUpdater.load()) {
        updater->restarted_.exchange(true);
    }
}

bool ClientUpdater::wasRestarted() const
{
    return restarted_.load();
}

UpdateManager* ClientUpdater::makeManager(const char* feedUrl, const char* channelName)
{
    const std::string url = feedUrl != nullptr ? feedUrl : "";
    // The scheme exactly as written here: "HTTPS://" or "http://" make no manager.
    if (url.size() < std::strlen(httpsPrefix) || url.compare(0, std::strlen(httpsPrefix), httpsPrefix) != 0) {
        return nullptr;
    }
    if (channelName == nullptr || *channelName == '\0') {
        return nullptr;
    }
    UpdateSource* source = library_.newSourceHttpUrl(url, UpdateSourceOptions{0, 0, 120000});
    if (source == nullptr) {
        return nullptr;
    }
    UpdateManager* manager = nullptr;
    const UpdateOptions options{false, channelName, 10};
    if (!library_.newUpdateManager(source, options, &manager)) {
        manager = nullptr;
    }
    library_.freeSource(source);
    return manager;
}

bool ClientUpdater::isConfigured(const char* feedUrl, const char* channelName)
{
    UpdateManager* manager = makeManager(feedUrl, channelName);
    if (manager == nullptr) {
        return false;
    }
    library_.freeUpdateManager(manager);
    return true;
}

UpdateInfo* ClientUpdater::acceptedUpdate(UpdateManager* manager)
{
    UpdateInfo* update = nullptr;
    const int answer = library_.checkForUpdates(manager, &update);
    const bool accepted = answer == 0 && update != nullptr && !update->isDowngrade &&
                          update->targetFullRelease.has_value() && update->targetFullRelease->version.has_value() &&
                          !update->targetFullRelease->version->empty() && !shuttingDown_.load();
    if (accepted) {
        return update;
    }
    if (update != nullptr) {
        library_.freeUpdateInfo(update);
    }
    return nullptr;
}

bool ClientUpdater::check(const char* feedUrl, const char* channelName, char* buffer, std::size_t size)
{
    std::unique_lock operation(operationLock_, std::try_to_lock);
    if (!operation.owns_lock()) {
        return false;
    }
    if (shuttingDown_.load() || buffer == nullptr || size == 0) {
        return false;
    }
    UpdateManager* manager = makeManager(feedUrl, channelName);
    if (manager == nullptr) {
        return false;
    }
    bool found = false;
    if (UpdateInfo* update = acceptedUpdate(manager)) {
        const std::string& version = *update->targetFullRelease->version;
        if (version.size() + 1 <= size) {
            std::memcpy(buffer, version.c_str(), version.size() + 1);
            found = true;
        }
        library_.freeUpdateInfo(update);
    }
    library_.freeUpdateManager(manager);
    return found;
}

bool ClientUpdater::downloadAndApply(const char* feedUrl, const char* channelName, const char* version,
                                     UpdateProgressFunction progress, void* context)
{
    std::unique_lock operation(operationLock_, std::try_to_lock);
    if (!operation.owns_lock()) {
        return false;
    }
    if (shuttingDown_.load() || version == nullptr || *version == '\0') {
        return false;
    }
    UpdateManager* manager = makeManager(feedUrl, channelName);
    if (manager == nullptr) {
        return false;
    }
    UpdateInfo* update = acceptedUpdate(manager);
    bool applied = false;
    // Byte for byte: the version the user agreed to, not a newer one that appeared meanwhile.
    if (update != nullptr && *update->targetFullRelease->version == std::string(version)) {
        report(progress, context, 0);
        UpdateProgressRecord record{progress, context};
        if (!library_.downloadUpdates(manager, update, &ClientUpdater::reportProgress, &record)) {
            report(progress, context, -1);
        } else {
            report(progress, context, 100);
            std::lock_guard shutdown(shutdownLock_);
            if (shuttingDown_.load()) {
                report(progress, context, -1);
            } else if (library_.waitExitThenApplyUpdates(manager, &*update->targetFullRelease, true, true, nullptr,
                                                         0)) {
                shuttingDown_.exchange(true);
                applied = true;
            } else {
                report(progress, context, -1);
            }
        }
    }
    if (update != nullptr) {
        library_.freeUpdateInfo(update);
    }
    library_.freeUpdateManager(manager);
    return applied;
}

void ClientUpdater::shutdown()
{
    std::lock_guard shutdown(shutdownLock_);
    shuttingDown_.exchange(true);
}

void ClientUpdater::reportProgress(void* record, std::size_t percent)
{
    const auto* progress = static_cast<const UpdateProgressRecord*>(record);
    if (progress == nullptr || progress->function == nullptr) {
        return;
    }
    progress->function(progress->context, static_cast<std::int64_t>(std::min<std::size_t>(percent, 100)));
}

} // namespace host
