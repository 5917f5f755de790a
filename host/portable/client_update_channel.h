#pragma once

// The host's side of the app's client-update channel, as decisions over three
// seams: the answer to a call, a detached worker thread that owns its record
// and answers once, and a post to the main thread. The Qt binding serves it
// over the app's method channel; on Windows the posts are window messages.

#include "host/portable/client_updater.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace host {

inline constexpr const char* clientUpdatesChannelName = "cn.tellwick.corvane/client_updates";
inline constexpr const char* hostClientVersion = "2.9.19+1";

// The argument of a call, as far as the channel reads it.
struct ChannelArgument {
    enum class Kind { absent, text, other };
    Kind kind = Kind::absent;
    std::string text;

    static ChannelArgument ofText(std::string value) { return {Kind::text, std::move(value)}; }
    static ChannelArgument ofOther() { return {Kind::other, {}}; }
};

struct ChannelAnswer {
    enum class Kind { null, boolean, text, status, notImplemented };
    Kind kind = Kind::null;
    bool flag = false;
    std::string text;
    // The answer to "initialize".
    bool configured = false;
    bool restarted = false;

    static ChannelAnswer none() { return {}; }
    static ChannelAnswer ofBool(bool value) { return {Kind::boolean, value, {}, false, false}; }
    static ChannelAnswer ofText(std::string value) { return {Kind::text, false, std::move(value), false, false}; }
    static ChannelAnswer ofStatus(bool configured, bool restarted, std::string version)
    {
        return {Kind::status, false, std::move(version), configured, restarted};
    }
    static ChannelAnswer notImplemented() { return {Kind::notImplemented, false, {}, false, false}; }
};

// Called exactly once per call, from the main thread or a worker.
using ChannelReply = std::function<void(const ChannelAnswer&)>;

// What the channel needs of its platform. Every member may be called from a
// worker thread after the channel is gone, so an implementation drops what
// can no longer be delivered.
class ChannelPlatform {
public:
    virtual ~ChannelPlatform() = default;
    // Runs `work` on a detached thread; false when no thread could start.
    virtual bool startWorker(std::function<void()> work) = 0;
    // Posts the progress message to the main window; returns at once.
    virtual void postProgress(std::uintptr_t wParam) = 0;
    // Posts WM_CLOSE to the main window.
    virtual void postClose() = 0;
};

// The progress message's wParam carries the percentage + 1, so a failure (-1) arrives as 0.
inline constexpr unsigned progressMessage = 0x8051;  // WM_APP + 0x51
std::uintptr_t progressToWParam(std::int64_t percent);
std::uint32_t progressFromWParam(std::uintptr_t wParam);

class ClientUpdateChannel {
public:
    // `sendProgress` delivers "downloadProgress" to the app (main thread).
    ClientUpdateChannel(ClientUpdater& updater, std::shared_ptr<ChannelPlatform> platform, std::string feedUrl,
                        std::function<void(std::optional<std::uint32_t>)> sendToApp);
    // Marks the updater as shutting down; the owner stops serving calls first.
    ~ClientUpdateChannel();
    ClientUpdateChannel(const ClientUpdateChannel&) = delete;
    ClientUpdateChannel& operator=(const ClientUpdateChannel&) = delete;

    // Serves one call (main thread); method names are compared exactly.
    void handle(const std::string& method, const ChannelArgument& argument, ChannelReply reply);
    // Sends "downloadProgress": the value when at most 100, else null.
    void sendProgress(std::uint32_t value);

    bool configured() const { return configured_; }

    // The progress function handed to the updater; `context` is the platform.
    static void postProgress(void* context, std::int64_t percent);

private:
    void check(ChannelReply reply);
    void install(const ChannelArgument& argument, ChannelReply reply);

    ClientUpdater& updater_;
    std::shared_ptr<ChannelPlatform> platform_;
    std::string feedUrl_;
    std::function<void(std::optional<std::uint32_t>)> sendToApp_;
    bool configured_ = false;
};

} // namespace host
