#include "host/qt_client_update_channel.h"

#include <QMetaObject>
#include <QThread>

#include <mutex>
#include <system_error>
#include <thread>

using foundation::CodecMap;
using foundation::CodecValue;
using foundation::MethodCall;
using foundation::MethodResult;

namespace host {

const QString QtClientUpdateChannel::channelName = QString::fromLatin1(clientUpdatesChannelName);

namespace {

QCoro::Task<void> sendQuietly(QCoro::Task<CodecValue> call)
{
    try {
        co_await std::move(call);
    } catch (...) {
        // The app answers nothing that matters; an app without the channel is fine too.
    }
}

CodecValue toCodec(const ChannelAnswer& answer)
{
    switch (answer.kind) {
    case ChannelAnswer::Kind::boolean:
        return answer.flag;
    case ChannelAnswer::Kind::text:
        return QString::fromStdString(answer.text);
    case ChannelAnswer::Kind::status:
        return CodecMap{{"configured", answer.configured},
                        {"restarted", answer.restarted},
                        {"version", QString::fromStdString(answer.text)}};
    case ChannelAnswer::Kind::null:
    case ChannelAnswer::Kind::notImplemented:
        break;
    }
    return {};
}

} // namespace

// Outlives the binding in the hands of detached workers; once the binding is
// gone, whatever they post is dropped.
class QtClientUpdateChannel::Platform final : public ChannelPlatform {
public:
    Platform(QtClientUpdateChannel* owner, WindowPosts posts) : owner_(owner), posts_(std::move(posts)) {}

    void detach()
    {
        std::lock_guard lock(mutex_);
        owner_ = nullptr;
    }

    void post(std::function<void(QtClientUpdateChannel&)> work)
    {
        std::lock_guard lock(mutex_);
        if (owner_ != nullptr) {
            QtClientUpdateChannel* target = owner_;
            QMetaObject::invokeMethod(
                target, [target, work = std::move(work)] { work(*target); }, Qt::QueuedConnection);
        }
    }

    bool startWorker(std::function<void()> work) override
    {
        try {
            std::thread(std::move(work)).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    void postProgress(std::uintptr_t wParam) override
    {
        if (posts_.progress) {
            posts_.progress(wParam);
            return;
        }
        post([wParam](QtClientUpdateChannel& channel) { channel.deliverProgress(wParam); });
    }

    void postClose() override
    {
        if (posts_.close) {
            posts_.close();
            return;
        }
        post([](QtClientUpdateChannel& channel) {
            if (channel.closeWindow_) {
                channel.closeWindow_();
            }
        });
    }

private:
    std::mutex mutex_;
    QtClientUpdateChannel* owner_;
    const WindowPosts posts_;
};

QtClientUpdateChannel::QtClientUpdateChannel(foundation::BinaryMessenger& messenger, ClientUpdater& updater,
                                             std::string feedUrl, std::function<void()> closeWindow,
                                             WindowPosts posts)
    : channel_(messenger, channelName),
      closeWindow_(std::move(closeWindow)),
      platform_(std::make_shared<Platform>(this, std::move(posts))),
      updates_(std::make_unique<ClientUpdateChannel>(
          updater, platform_, std::move(feedUrl),
          [this](std::optional<std::uint32_t> percent) { sendToApp(percent); }))
{
    channel_.setMethodCallHandler([this](const MethodCall& call, MethodResult result) { handle(call, std::move(result)); });
}

QtClientUpdateChannel::~QtClientUpdateChannel()
{
    channel_.setMethodCallHandler({});
    updates_.reset();
    platform_->detach();
}

void QtClientUpdateChannel::handle(const MethodCall& call, MethodResult result)
{
    ChannelArgument argument;
    if (const QString* text = call.arguments.asText()) {
        argument = ChannelArgument::ofText(text->toStdString());
    } else if (call.arguments.kind() != CodecValue::Kind::null) {
        argument = ChannelArgument::ofOther();
    }
    auto platform = platform_;
    updates_->handle(call.method.toStdString(), argument,
                     [platform, result = std::move(result), mainThread = thread()](const ChannelAnswer& answer) mutable {
                         const auto deliver = [answer](MethodResult& r) {
                             if (answer.kind == ChannelAnswer::Kind::notImplemented) {
                                 r.notImplemented();
                             } else {
                                 r.success(toCodec(answer));
                             }
                         };
                         if (QThread::currentThread() == mainThread) {
                             deliver(result);
                         } else {
                             platform->post([deliver, result](QtClientUpdateChannel&) mutable { deliver(result); });
                         }
                     });
}

void QtClientUpdateChannel::deliverProgress(std::uintptr_t wParam)
{
    if (updates_) {
        updates_->sendProgress(progressFromWParam(wParam));
    }
}

void QtClientUpdateChannel::sendToApp(std::optional<std::uint32_t> percent)
{
    sendQuietly(channel_.invokeMethod(QStringLiteral("downloadProgress"),
                                      percent ? CodecValue(static_cast<int>(*percent)) : CodecValue()));
}

} // namespace host
