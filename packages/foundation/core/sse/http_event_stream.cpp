/*
 * Performs one authorised GET and turns the answer into listener callbacks. The phase steers it:
 * the head decides between streaming, collecting the body of a 401 and failing at once, and later
 * signals act according to that choice. Body bytes go through the decoder, which calls back into
 * deliverEvent. Whatever ends the stream sets Over before telling the listener, so at most one of
 * onFailure and onDone is called. The handle given to the caller forwards listen and, when
 * destroyed, cancels the reader and leaves its deletion to the event loop.
 */
#include "foundation/core/sse/http_event_stream.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <limits>
#include <stdexcept>
#include <utility>

namespace foundation {

namespace {

// Shared by time-outs, transport errors and a missing network manager, so the listener can't tell
// these apart; it carries no status.
std::exception_ptr connectionFailure()
{
    return std::make_exception_ptr(ApiFailure(QStringLiteral("无法连接服务，请检查网络和后端地址"), std::nullopt,
                                              std::nullopt, std::nullopt, true));
}

// A body of {"code": 1002} gives 1002. Text that is no JSON object, or a code that is no integer
// or doesn't fit an int, gives nothing, so that the 401 itself can still be reported.
std::optional<int> businessCode(const QByteArray& body)
{
    try {
        const Json object = jsonObject(parseJson(std::string_view(body.constData(), static_cast<std::size_t>(body.size()))));
        const Json& code = jsonMember(object, "code");
        if (isJsonInteger(code) && code.get<std::int64_t>() >= std::numeric_limits<int>::min()
            && code.get<std::int64_t>() <= std::numeric_limits<int>::max()) {
            return static_cast<int>(code.get<std::int64_t>());
        }
    } catch (const FormatFailure&) {
    }
    return std::nullopt;
}

// Does the work of one stream; the handle below owns it and deletes it
// later, so a listener may drop the handle from inside a callback.
class EventReader : public QObject {
public:
    EventReader(QNetworkAccessManager& network, QUrl uri, std::optional<QString> token, SseLimits limits)
        : network_(&network),
          uri_(std::move(uri)),
          token_(std::move(token)),
          limits_(limits),
          decoder_([this](SseEvent event) { deliverEvent(event); })
    {
        for (QTimer* timer : {&headTimer_, &idleTimer_, &failureBodyTimer_}) {
            // Each timer marks one deadline. The idle one is extended by calling start again,
            // which begins its countdown anew.
            timer->setSingleShot(true);
        }
        connect(&headTimer_, &QTimer::timeout, this, [this] { fail(connectionFailure()); });
        connect(&idleTimer_, &QTimer::timeout, this, [this] { fail(connectionFailure()); });
        // A 401 whose body is late still counts as a 401, just without a business code, unlike the
        // two time-outs above.
        connect(&failureBodyTimer_, &QTimer::timeout, this, [this] { failUnauthorized(std::nullopt); });
    }

    ~EventReader() override { dropReply(true); }

    void listen(SseStream::Listener listener)
    {
        if (listened_) {
            throw std::logic_error("an event stream is listened to only once");
        }
        listened_ = true;
        listener_ = std::move(listener);
        if (!token_) {
            phase_ = Phase::Over;
            // Never inside listen(): the listener may not be ready for it yet.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    deliverFailure(std::make_exception_ptr(
                        ApiFailure(QStringLiteral("登录已失效，请重新登录"), 401)));
                },
                Qt::QueuedConnection);
            return;
        }
        // The manager may have been destroyed between opening the stream and listening to it; the
        // QPointer is null then.
        if (!network_) {
            phase_ = Phase::Over;
            QMetaObject::invokeMethod(this, [this] { deliverFailure(connectionFailure()); }, Qt::QueuedConnection);
            return;
        }
        QNetworkRequest request(uri_);
        request.setRawHeader("Accept", "text/event-stream, application/json");
        request.setRawHeader("Authorization", "Bearer " + token_->toUtf8());
        // A redirect then reaches onHead as a 3xx status and fails there, and the bearer token
        // isn't sent on to another address.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // The stream keeps its own head and idle limits; a transfer time-out
        // that the shared manager may carry must not cut a quiet live stream.
        request.setTransferTimeout(std::numeric_limits<int>::max());
        reply_ = network_->get(request);
        // Qt's network thread would otherwise buffer whatever the server
        // sends while this thread is busy; bounded here, the pending-event
        // bound is what ends a flood, not the memory it took.
        reply_->setReadBufferSize(kReadBufferBytes);
        connect(reply_, &QNetworkReply::metaDataChanged, this, &EventReader::onHead);
        connect(reply_, &QNetworkReply::readyRead, this, &EventReader::onReadyRead);
        connect(reply_, &QNetworkReply::finished, this, &EventReader::onFinished);
        phase_ = Phase::AwaitingHead;
        headTimer_.start(limits_.head);
    }

    // After this the listener hears nothing more, also from calls already queued.
    void cancel()
    {
        // Over alone would not do: a failure that listen() has queued already runs in that phase,
        // and this flag is what silences it.
        cancelled_ = true;
        phase_ = Phase::Over;
        stopTimers();
        dropReply(true);
    }

private:
    enum class Phase { Idle, AwaitingHead, ReadingFailureBody, Streaming, Over };
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

    // Also called first by the other two slots, since the head may only be noticed together with
    // data or the end. The phase check lets it take effect once.
    void onHead()
    {
        if (phase_ != Phase::AwaitingHead || !reply_) {
            return;
        }
        const QVariant statusAttribute = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No HTTP status yet, so the head timer keeps running; a reply that finishes in this state
        // is reported as a connection failure.
        if (!statusAttribute.isValid()) {
            return;
        }
        headTimer_.stop();
        const int status = statusAttribute.toInt();
        if (status == 401) {
            // Qt holds a 401 back until its body is complete (it might answer
            // an authentication challenge), so over HTTP/1.1 the head limit
            // already bounds this; the body limit covers transports that don't.
            phase_ = Phase::ReadingFailureBody;
            failureBodyTimer_.start(limits_.failureBody);
            return;
        }
        if (status != 200) {
            fail(std::make_exception_ptr(ApiFailure(QStringLiteral("实时连接请求失败"), status)));
            return;
        }
        // Parameters and letter case don't matter: "Text/Event-Stream; charset=utf-8" becomes
        // "text/event-stream". A missing header gives an empty type, which is refused below.
        const QByteArray type = reply_->rawHeader("Content-Type").split(';').constFirst().trimmed().toLower();
        if (type != "text/event-stream") {
            fail(std::make_exception_ptr(ApiFailure(QStringLiteral("实时连接响应类型错误"))));
            return;
        }
        phase_ = Phase::Streaming;
        idleTimer_.start(limits_.idle);
    }

    void onReadyRead()
    {
        onHead();
        // onHead may just have failed the stream, and reply_ is null then.
        if (!reply_) {
            return;
        }
        if (phase_ == Phase::ReadingFailureBody) {
            failureBody_ += reply_->readAll();
        } else if (phase_ == Phase::Streaming) {
            const QByteArray bytes = reply_->readAll();
            if (!bytes.isEmpty()) {
                // Restarted before decoding, because a callback in there may end the stream, and
                // starting afterwards would rearm a timer that was just stopped. Any byte counts,
                // also a comment line: with a limit of 75 s, bytes after 70 s move the deadline to
                // 145 s.
                idleTimer_.start(limits_.idle);
                decode(bytes);
            }
        }
    }

    void onFinished()
    {
        onHead();
        if (!reply_) {
            return;
        }
        switch (phase_) {
        case Phase::AwaitingHead:
            fail(connectionFailure());  // no answer at all
            return;
        case Phase::ReadingFailureBody:
            failureBody_ += reply_->readAll();
            failUnauthorized(businessCode(failureBody_));
            return;
        case Phase::Streaming: {
            // The last bytes and the error are both read before decoding, since a listener that
            // cancels in between leaves reply_ null.
            const QByteArray rest = reply_->readAll();
            const bool broken = reply_->error() != QNetworkReply::NoError;
            if (!decode(rest)) {
                return;
            }
            // Events that arrived whole have been delivered by now; the failure of the connection
            // follows them.
            if (broken) {
                fail(connectionFailure());
                return;
            }
            // Even an orderly end can be malformed, for example when the last character was cut in
            // half.
            try {
                decoder_.finish();
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            phase_ = Phase::Over;
            stopTimers();
            // The reply has finished, so there is nothing to abort. It goes before onDone, in
            // which the listener may destroy the handle.
            dropReply(false);
            if (!cancelled_ && listener_.onDone) {
                listener_.onDone();
            }
            return;
        }
        case Phase::Idle:
        case Phase::Over:
            return;
        }
    }

    // False when the stream ended while decoding.
    bool decode(const QByteArray& bytes)
    {
        // The decoder calls the listener from within feed, so an exception thrown by onEvent lands
        // here too and ends the stream as a failure.
        try {
            decoder_.feed(bytes);
        } catch (...) {
            fail(std::current_exception());
            return false;
        }
        // A callback may have cancelled the stream meanwhile; the caller must not go on with
        // reply_ then.
        return phase_ == Phase::Streaming;
    }

    void deliverEvent(const SseEvent& event)
    {
        // A listener that cancels mid-chunk gets nothing more of it.
        if (phase_ == Phase::Streaming && !cancelled_ && listener_.onEvent) {
            listener_.onEvent(event);
        }
    }

    void failUnauthorized(std::optional<int> code)
    {
        fail(std::make_exception_ptr(ApiFailure(QStringLiteral("实时连接请求失败"), 401, code)));
    }

    void fail(std::exception_ptr failure)
    {
        // The first end wins, so a second failure is not reported.
        if (phase_ == Phase::Over) {
            return;
        }
        phase_ = Phase::Over;
        stopTimers();
        dropReply(true);
        deliverFailure(std::move(failure));
    }

    void deliverFailure(std::exception_ptr failure)
    {
        if (!cancelled_ && listener_.onFailure) {
            listener_.onFailure(std::move(failure));
        }
    }

    void stopTimers()
    {
        headTimer_.stop();
        idleTimer_.stop();
        failureBodyTimer_.stop();
    }

    void dropReply(bool abort)
    {
        if (!reply_) {
            return;
        }
        QNetworkReply* reply = std::exchange(reply_, nullptr);
        // abort() emits finished synchronously; without this disconnect it would re-enter
        // onFinished.
        disconnect(reply, nullptr, this, nullptr);
        if (abort) {
            reply->abort();
        }
        // Not deleted at once, because this may run inside one of the reply's own signals.
        reply->deleteLater();
    }

    QPointer<QNetworkAccessManager> network_;
    QUrl uri_;
    std::optional<QString> token_;
    SseLimits limits_;
    SseStream::Listener listener_;
    bool listened_ = false;
    bool cancelled_ = false;
    Phase phase_ = Phase::Idle;
    // Null before the request is sent and again after dropReply, which is why the slots test it
    // before use.
    QPointer<QNetworkReply> reply_;
    QTimer headTimer_;
    QTimer idleTimer_;
    QTimer failureBodyTimer_;
    QByteArray failureBody_;
    SseDecoder decoder_;
};

class HttpEventStream final : public SseStream {
public:
    explicit HttpEventStream(EventReader* reader) : reader_(reader) {}
    ~HttpEventStream() override
    {
        reader_->cancel();
        reader_->deleteLater();
    }
    HttpEventStream(const HttpEventStream&) = delete;
    HttpEventStream& operator=(const HttpEventStream&) = delete;

    void listen(Listener listener) override { reader_->listen(std::move(listener)); }

private:
    // Has no QObject parent, so the destructor above is what gets it deleted.
    EventReader* reader_;
};

} // namespace

std::unique_ptr<SseStream> openHttpEventStream(QNetworkAccessManager& network, const QUrl& uri,
                                               std::optional<QString> token, SseLimits limits)
{
    return std::make_unique<HttpEventStream>(new EventReader(network, uri, std::move(token), limits));
}

} // namespace foundation
