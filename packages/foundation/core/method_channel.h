#pragma once

// Named method channels between two sides of one process (the host program
// and the app library). A messenger carries only bytes on named channels;
// a MethodChannel encodes calls and answers with StandardCodec on top of it.

#include "foundation/core/standard_codec.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace foundation {

// Sends bytes on named channels and serves the channels it has handlers for.
// An empty reply means nobody handles that message ("not implemented").
class BinaryMessenger {
public:
    // Called exactly once with the peer's answer, on the sender's thread.
    using ReplyCallback = std::function<void(const QByteArray& reply)>;
    // A handler answers by calling `reply` once, at once or later, from any
    // thread. Dropping every copy of `reply` unanswered answers empty.
    using Reply = std::function<void(const QByteArray& reply)>;
    using MessageHandler = std::function<void(const QByteArray& message, Reply reply)>;

    virtual ~BinaryMessenger() = default;
    virtual void send(const QString& channel, const QByteArray& message, ReplyCallback onReply) = 0;
    // An empty handler removes the channel's handler.
    virtual void setMessageHandler(const QString& channel, MessageHandler handler) = 0;
};

// One end of an in-process link. Messages are delivered through the event
// loop, never inside send(), so neither side is re-entered by its own call.
// A message to an end that is gone, or to a channel without a handler, is
// answered empty.
class LocalMessenger final : public QObject, public BinaryMessenger {
public:
    struct Pair {
        std::unique_ptr<LocalMessenger> first;
        std::unique_ptr<LocalMessenger> second;
    };
    static Pair linkedPair();

    ~LocalMessenger() override;

    void send(const QString& channel, const QByteArray& message, ReplyCallback onReply) override;
    void setMessageHandler(const QString& channel, MessageHandler handler) override;

private:
    struct Link;
    LocalMessenger(std::shared_ptr<Link> link, int side);
    void deliver(const QString& channel, const QByteArray& message, Reply reply);

    std::shared_ptr<Link> link_;
    int side_;
    QHash<QString, MessageHandler> handlers_;
};

// The peer answered a call with an error.
class MethodCallFailure : public std::runtime_error {
public:
    explicit MethodCallFailure(MethodError error);
    const MethodError& error() const noexcept { return error_; }

private:
    MethodError error_;
};

// Nobody on the other side implements the method (or the channel).
class MethodNotImplemented : public std::runtime_error {
public:
    MethodNotImplemented(const QString& channel, const QString& method);
};

// The answer to one incoming call; use exactly one of its operations, once.
// A result destroyed unanswered answers "not implemented".
class MethodResult {
public:
    explicit MethodResult(BinaryMessenger::Reply reply) : reply_(std::move(reply)) {}

    void success(const CodecValue& result = {});
    void error(const QString& code, const std::optional<QString>& message = std::nullopt,
               const CodecValue& details = {});
    void notImplemented();

private:
    void answer(const QByteArray& bytes);
    BinaryMessenger::Reply reply_;
};

class MethodChannel {
public:
    using Handler = std::function<void(const MethodCall& call, MethodResult result)>;

    // The messenger must outlive the channel and its calls.
    MethodChannel(BinaryMessenger& messenger, QString name);

    const QString& name() const noexcept { return name_; }

    // Answers the peer's result; fails with MethodCallFailure for an error
    // answer, MethodNotImplemented for an empty one, FormatFailure for bytes
    // that do not decode.
    QCoro::Task<CodecValue> invokeMethod(QString method, CodecValue arguments = {}) const;

    // Serves incoming calls; an empty handler removes it. A handler that
    // throws answers an error with the code "error".
    void setMethodCallHandler(Handler handler);

private:
    BinaryMessenger* messenger_;
    QString name_;
};

} // namespace foundation
