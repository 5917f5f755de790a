#include "host/portable/client_update_channel.h"

#include <array>

namespace host {

std::uintptr_t progressToWParam(std::int64_t percent)
{
    return static_cast<std::uintptr_t>(percent + 1);
}

std::uint32_t progressFromWParam(std::uintptr_t wParam)
{
    return static_cast<std::uint32_t>(wParam - 1);
}

ClientUpdateChannel::ClientUpdateChannel(ClientUpdater& updater, std::shared_ptr<ChannelPlatform> platform,
                                         std::string feedUrl,
                                         std::function<void(std::optional<std::uint32_t>)> sendToApp)
    : updater_(updater), platform_(std::move(platform)), feedUrl_(std::move(feedUrl)), sendToApp_(std::move(sendToApp))
{
}

ClientUpdateChannel::~ClientUpdateChannel()
{
    updater_.shutdown();
}

void ClientUpdateChannel::handle(const std::string& method, const ChannelArgument& argument, ChannelReply reply)
{
    if (method == "getVersion") {
        reply(ChannelAnswer::ofText(hostClientVersion));
    } else if (method == "initialize") {
        configured_ = updater_.isConfigured(feedUrl_.c_str(), ClientUpdater::channel);
        reply(ChannelAnswer::ofStatus(configured_, updater_.wasRestarted(), hostClientVersion));
    } else if (method == "checkForUpdates") {
        check(std::move(reply));
    } else if (method == "installUpdate") {
        install(argument, std::move(reply));
    } else {
        reply(ChannelAnswer::notImplemented());
    }
}

void ClientUpdateChannel::check(ChannelReply reply)
{
    if (!configured_) {
        reply(ChannelAnswer::none());
        return;
    }
    // The worker owns its record: the pending answer and what it reads.
    auto record = std::make_shared<ChannelReply>(std::move(reply));
    const bool started = platform_->startWorker([record, &updater = updater_, url = feedUrl_] {
        std::array<char, ClientUpdater::versionBufferSize> buffer{};
        if (updater.check(url.c_str(), ClientUpdater::channel, buffer.data(), buffer.size())) {
            (*record)(ChannelAnswer::ofText(buffer.data()));
        } else {
            (*record)(ChannelAnswer::none());
        }
    });
    if (!started) {
        (*record)(ChannelAnswer::none());
    }
}

void ClientUpdateChannel::install(const ChannelArgument& argument, ChannelReply reply)
{
    if (!configured_ || argument.kind != ChannelArgument::Kind::text || argument.text.empty()) {
        reply(ChannelAnswer::ofBool(false));
        return;
    }
    auto record = std::make_shared<ChannelReply>(std::move(reply));
    const bool started = platform_->startWorker(
        [record, platform = platform_, &updater = updater_, url = feedUrl_, version = argument.text] {
            const bool installed = updater.downloadAndApply(url.c_str(), ClientUpdater::channel, version.c_str(),
                                                            &ClientUpdateChannel::postProgress, platform.get());
            (*record)(ChannelAnswer::ofBool(installed));
            if (installed) {
                platform->postClose();
            }
        });
    if (!started) {
        (*record)(ChannelAnswer::ofBool(false));
    }
}

void ClientUpdateChannel::sendProgress(std::uint32_t value)
{
    if (sendToApp_) {
        sendToApp_(value <= 100 ? std::optional<std::uint32_t>(value) : std::nullopt);
    }
}

void ClientUpdateChannel::postProgress(void* context, std::int64_t percent)
{
    static_cast<ChannelPlatform*>(context)->postProgress(progressToWParam(percent));
}

} // namespace host
