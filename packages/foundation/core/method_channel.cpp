#include "foundation/core/method_channel.h"

#include "foundation/core/async_latch.h"
#include "foundation/core/format_failure.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <mutex>
#include <optional>

namespace foundation {

// Both ends share the link; an end takes itself out when it is destroyed, so
// posting to it afterwards fails instead of touching a dead object. Posting
// under the lock keeps that safe when replies come from worker threads.
struct LocalMessenger::Link {
    std::mutex mutex;
    LocalMessenger* ends[2] = {nullptr, nullptr};

    bool post(int side, std::function<void(LocalMessenger&)> work)
    {
        std::lock_guard lock(mutex);
        LocalMessenger* end = ends[side];
        if (end == nullptr) {
            return false;
        }
        QMetaObject::invokeMethod(
            end, [end, work = std::move(work)]() { work(*end); }, Qt::QueuedConnection);
        return true;
    }
};

namespace {

// Answers the sender once; whoever drops the last copy of the reply without
// answering answers empty, so a caller never waits for a lost reply.
struct ReplyState {
    ReplyState(std::function<bool(std::function<void(LocalMessenger&)>)> postToSender,
               BinaryMessenger::ReplyCallback onReply)
        : postToSender(std::move(postToSender)), onReply(std::move(onReply))
    {
    }
    ~ReplyState() { answer({}); }

    void answer(const QByteArray& bytes)
    {
        if (answered.exchange(true)) {
            return;
        }
        postToSender([callback = std::move(onReply), bytes](LocalMessenger&) {
            if (callback) {
                callback(bytes);
            }
        });
    }

    std::function<bool(std::function<void(LocalMessenger&)>)> postToSender;
    BinaryMessenger::ReplyCallback onReply;
    std::atomic<bool> answered = false;
};

} // namespace

LocalMessenger::Pair LocalMessenger::linkedPair()
{
    auto link = std::make_shared<Link>();
    Pair pair{std::unique_ptr<LocalMessenger>(new LocalMessenger(link, 0)),
              std::unique_ptr<LocalMessenger>(new LocalMessenger(link, 1))};
    std::lock_guard lock(link->mutex);
    link->ends[0] = pair.first.get();
    link->ends[1] = pair.second.get();
    return pair;
}

LocalMessenger::LocalMessenger(std::shared_ptr<Link> link, int side) : link_(std::move(link)), side_(side) {}

LocalMessenger::~LocalMessenger()
{
    std::lock_guard lock(link_->mutex);
    link_->ends[side_] = nullptr;
}

void LocalMessenger::send(const QString& channel, const QByteArray& message, ReplyCallback onReply)
{
    const std::shared_ptr<Link> link = link_;
    const int self = side_;
    auto state = std::make_shared<ReplyState>(
        [link, self](std::function<void(LocalMessenger&)> work) { return link->post(self, std::move(work)); },
        std::move(onReply));
    Reply reply = [state](const QByteArray& bytes) { state->answer(bytes); };
    // When the peer is gone the posted work is dropped with its reply, which
    // answers empty.
    link->post(1 - side_, [channel, message, reply](LocalMessenger& peer) { peer.deliver(channel, message, reply); });
}

void LocalMessenger::setMessageHandler(const QString& channel, MessageHandler handler)
{
    if (handler) {
        handlers_.insert(channel, std::move(handler));
    } else {
        handlers_.remove(channel);
    }
}

void LocalMessenger::deliver(const QString& channel, const QByteArray& message, Reply reply)
{
    const auto found = handlers_.constFind(channel);
    if (found == handlers_.constEnd()) {
        reply({});
        return;
    }
    // A copy, so a handler that replaces itself keeps running safely.
    const MessageHandler handler = found.value();
    try {
        handler(message, reply);
    } catch (...) {
        // Nothing may escape into the event loop; an unanswered reply
        // answers empty.
        reply({});
    }
}

MethodCallFailure::MethodCallFailure(MethodError error)
    : std::runtime_error(QStringLiteral("%1: %2").arg(error.code, error.message.value_or(QString())).toStdString()),
      error_(std::move(error))
{
}

MethodNotImplemented::MethodNotImplemented(const QString& channel, const QString& method)
    : std::runtime_error(QStringLiteral("Method %1 is not implemented on channel %2").arg(method, channel).toStdString())
{
}

void MethodResult::success(const CodecValue& result)
{
    answer(StandardCodec::encodeSuccess(result));
}

void MethodResult::error(const QString& code, const std::optional<QString>& message, const CodecValue& details)
{
    answer(StandardCodec::encodeError({code, message, details}));
}

void MethodResult::notImplemented()
{
    answer({});
}

void MethodResult::answer(const QByteArray& bytes)
{
    if (!reply_) {
        throw std::logic_error("a method call is answered only once");
    }
    const BinaryMessenger::Reply reply = std::exchange(reply_, nullptr);
    reply(bytes);
}

MethodChannel::MethodChannel(BinaryMessenger& messenger, QString name) : messenger_(&messenger), name_(std::move(name)) {}

QCoro::Task<CodecValue> MethodChannel::invokeMethod(QString method, CodecValue arguments) const
{
    // Copies: the channel object may be gone when the answer arrives.
    const QString channel = name_;
    BinaryMessenger* messenger = messenger_;
    // A messenger may answer inside send(); then this goes on without waiting.
    AsyncLatch<QByteArray> answered(QCoreApplication::instance());
    messenger->send(channel, StandardCodec::encodeMethodCall({method, std::move(arguments)}),
                    [answered](const QByteArray& bytes) mutable { answered.open(bytes); });
    const QByteArray reply = co_await answered;
    if (reply.isEmpty()) {
        throw MethodNotImplemented(channel, method);
    }
    MethodAnswer answer = StandardCodec::decodeAnswer(reply);
    if (auto* error = std::get_if<MethodError>(&answer)) {
        throw MethodCallFailure(std::move(*error));
    }
    co_return std::get<CodecValue>(std::move(answer));
}

void MethodChannel::setMethodCallHandler(Handler handler)
{
    if (!handler) {
        messenger_->setMessageHandler(name_, {});
        return;
    }
    messenger_->setMessageHandler(
        name_, [handler = std::move(handler)](const QByteArray& message, BinaryMessenger::Reply reply) {
            MethodCall call;
            try {
                call = StandardCodec::decodeMethodCall(message);
            } catch (const FormatFailure& failure) {
                reply(StandardCodec::encodeError({QStringLiteral("malformed"), failure.message(), {}}));
                return;
            }
            try {
                handler(call, MethodResult(reply));
            } catch (const std::exception& failure) {
                // Ignored by the peer if the handler had answered already.
                reply(StandardCodec::encodeError({QStringLiteral("error"), QString::fromUtf8(failure.what()), {}}));
            }
        });
}

} // namespace foundation
