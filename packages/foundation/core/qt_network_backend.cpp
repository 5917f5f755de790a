// The API client's transfers over Qt Network, and the backend that makes them.
#include "foundation/core/qt_network_backend.h"

#include "foundation/core/api_transport.h"
#include "foundation/core/network_access.h"
#include "foundation/core/sse/http_event_stream.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <exception>
#include <map>
#include <stdexcept>

namespace foundation {

namespace {

const QString kCancelled = QStringLiteral("传输已终止");
constexpr qint64 kReadAheadBytes = 1024 * 1024;
const QString kUnreachable = QStringLiteral("无法连接服务，请检查网络和后端地址");

ApiFailure connectionFailure()
{
    return ApiFailure(kUnreachable, std::nullopt, std::nullopt, std::nullopt, true);
}

// The text users see when an answer is not a readable envelope.
QString unreadableAnswerMessage(int status)
{
    switch (status) {
    case 401:
        return QStringLiteral("身份验证失败，请重新登录");
    case 403:
        return QStringLiteral("服务拒绝访问，请联系管理员");
    case 404:
        return QStringLiteral("请求的服务接口不存在，请联系管理员");
    case 405:
        return QStringLiteral("服务不支持此请求，请联系管理员");
    case 429:
        return QStringLiteral("请求过于频繁，请稍后重试");
    case 499:
        return QStringLiteral("请求传输中断，请重试");
    default:
        break;
    }
    if (status >= 500 && status <= 599) {
        return QStringLiteral("服务暂时不可用，请稍后重试");
    }
    return QStringLiteral("请联系管理员");
}

void checkPath(const QString& path)
{
    if (!path.startsWith(u'/') || path.startsWith(QStringLiteral("//")) || path.contains(QStringLiteral("://"))) {
        throw std::invalid_argument("接口必须是当前后端的相对路径");
    }
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QStringLiteral("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort) == b.port(defaultPort);
}

// Keys and values are percent-encoded whole, so '+', '&', '=', '#' and
// non-ASCII text reach the server as typed.
QString encodeQuery(const ApiQuery& query)
{
    QByteArray out;
    for (const auto& [key, value] : query) {
        if (!out.isEmpty()) {
            out += '&';
        }
        out += QUrl::toPercentEncoding(key);
        out += '=';
        out += QUrl::toPercentEncoding(value);
    }
    return QString::fromLatin1(out);
}

// An HTTP answer arrived when the reply carries a status and its error is one
// that Qt derives from that status rather than from the connection.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownNetworkError;
}

// Qt may finish a reply whose connection closed in the middle of its body as
// if it were whole: an answer shorter than its head announced was cut off on
// the way, not written that way by the server. A decoded body has no length of
// its own to compare (Qt drops the header when it decompresses).
bool cutShort(const QNetworkReply& reply, const QByteArray& body)
{
    if (reply.hasRawHeader("Content-Encoding")) {
        // Decoding hides the length that was sent. An encoded answer that
        // decodes to nothing lost its body on the way: every answer of the
        // API has one, and HEAD is never asked.
        return body.isEmpty() && reply.operation() != QNetworkAccessManager::HeadOperation;
    }
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && body.size() < length.toLongLong();
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        if (reply != nullptr) {
            reply->disconnect();
            reply->deleteLater();
        }
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// What ended a transfer besides the server's answer; set before the abort so
// the finished reply can tell a cancellation from a time-out.
struct TransferFlags {
    bool cancelled = false;
    bool timedOut = false;
    bool redirectRefused = false;
    bool tooLarge = false;
    std::exception_ptr callbackFailure;
};

// Aborts on the next event-loop turn: the abort finishes the reply and resumes
// the awaiting coroutine, which must not happen inside the reply's own signal.
void abortLater(QNetworkReply* reply, std::function<void(TransferFlags&)> mark, std::shared_ptr<TransferFlags> flags)
{
    QMetaObject::invokeMethod(
        reply,
        [reply, mark = std::move(mark), flags = std::move(flags)] {
            if (!reply->isFinished()) {
                mark(*flags);
                reply->abort();
            }
        },
        Qt::QueuedConnection);
}

std::optional<int> failureCode(const QByteArray& body)
{
    try {
        return readEnvelope(body).code;
    } catch (const FormatFailure&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

class QtApiTransport final : public ApiTransport {
public:
    explicit QtApiTransport(ApiClient& client) : client_(client), base_(client.baseUrl(), QUrl::StrictMode) {}

    QCoro::Task<Json> send(std::unique_ptr<ApiOutgoing> out) override { return send(std::move(out), false); }

    void abortAll() override
    {
        // Aborting resumes the awaiting coroutine, which unregisters itself: work on a copy.
        const auto running = running_;
        for (const auto& [handle, transfer] : running) {
            if (transfer.reply && !transfer.reply->isFinished()) {
                transfer.flags->cancelled = true;
                transfer.reply->abort();
            }
        }
    }

    void cancelTransfersUnder(const QString& prefix) override
    {
        const QString under = prefix + u'/';
        const auto running = running_;
        for (const auto& [handle, transfer] : running) {
            if (transfer.cancellable && transfer.path.startsWith(under) && transfer.reply &&
                !transfer.reply->isFinished()) {
                transfer.flags->cancelled = true;
                transfer.reply->abort();
            }
        }
    }

    QNetworkAccessManager* network() override
    {
        if (network_ == nullptr) {
            network_ = new NetworkAccessManager(&client_);
        }
        return network_;
    }

    std::unique_ptr<SseStream> openEvents(const SseLimits& limits) override
    {
        // The token held now: each reconnection reads the session's current one.
        return openHttpEventStream(*network(), QUrl(client_.baseUrl() + QStringLiteral("/api/events")), client_.token(),
                                   limits);
    }

private:
    struct Running {
        QString path;
        bool cancellable = false;
        QPointer<QNetworkReply> reply;
        std::shared_ptr<TransferFlags> flags;
    };

    QUrl urlFor(const QString& path, const std::optional<ApiQuery>& query) const
    {
        QUrl url = base_;
        url.setPath(QStringLiteral("/api") + path, QUrl::TolerantMode);
        if (query && !query->isEmpty()) {
            url.setQuery(encodeQuery(*query), QUrl::StrictMode);
        }
        return url;
    }

    // An answer for an older session is ignored.
    void accessCheck(int status, const std::optional<QString>& tokenUsed, std::optional<int> code) const
    {
        if (!tokenUsed || tokenUsed != client_.token()) {
            return;
        }
        if (status == 401 && client_.onUnauthorized) {
            client_.onUnauthorized(code);
        } else if (status == 403 && client_.onForbidden) {
            client_.onForbidden();
        }
    }

    // `retried` once it runs again for a connection the server closed before answering.
    QCoro::Task<Json> send(std::unique_ptr<ApiOutgoing> out, bool retried);

    ApiClient& client_;
    const QUrl base_;
    // A child of the client, made with the first request.
    NetworkAccessManager* network_ = nullptr;
    quint64 nextHandle_ = 1;
    std::map<quint64, Running> running_;
};

QCoro::Task<Json> QtApiTransport::send(std::unique_ptr<ApiOutgoing> out, bool retried)
{
    checkPath(out->path);
    if (client_.isClosed()) {
        throw ApiFailure(kCancelled);
    }
    const std::optional<QString> tokenUsed = client_.token();

    QNetworkRequest rq(urlFor(out->path, out->query));
    // Redirects are vetted one by one so the token never leaves this origin.
    rq.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // The server keeps no cookie session; nothing of ours but the token goes out.
    rq.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    rq.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    rq.setTransferTimeout(static_cast<int>(out->receive.count()));
    if (tokenUsed) {
        rq.setRawHeader("Authorization", "Bearer " + tokenUsed->toUtf8());
    }
    if (!out->contentType.isEmpty()) {
        rq.setHeader(QNetworkRequest::ContentTypeHeader, out->contentType);
    }

    QNetworkAccessManager* nam = network();
    ReplyPtr reply;
    if (out->isForm) {
        auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
        for (const ApiFormPart& part : out->form) {
            QHttpPart http;
            http.setRawHeader("Content-Disposition", part.disposition);
            if (!part.contentType.isEmpty()) {
                http.setRawHeader("Content-Type", part.contentType);
            }
            http.setBody(part.body);
            form->append(http);
        }
        reply.reset(nam->sendCustomRequest(rq, out->method, form.get()));
        form.release()->setParent(reply.get());
    } else if (out->hasBody) {
        reply.reset(nam->sendCustomRequest(rq, out->method, out->bytes));
    } else if (out->method == "GET") {
        reply.reset(nam->get(rq));
    } else if (out->method == "DELETE") {
        reply.reset(nam->deleteResource(rq));
    } else {
        // A bodiless POST or PUT still states its empty body, or servers wait for one.
        rq.setHeader(QNetworkRequest::ContentLengthHeader, 0);
        reply.reset(nam->sendCustomRequest(rq, out->method));
    }
    QNetworkReply* r = reply.get();
    // Flow control: the network thread reads on only as the body is taken,
    // so no more than this waits in the reply beside the body.
    r->setReadBufferSize(kReadAheadBytes);
    auto flags = std::make_shared<TransferFlags>();

    const quint64 handle = nextHandle_++;
    running_.emplace(handle, Running{out->path, out->hasBody, r, flags});

    // The connect time-out: the transfer time-out only measures silence once
    // the request is on its way, so a host that never accepts is bounded here.
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, r, [r, flags] {
        abortLater(r, [](TransferFlags& f) { f.timedOut = true; }, flags);
    });
    const auto connected = [&connectTimer] { connectTimer.stop(); };
    QObject::connect(r, &QNetworkReply::requestSent, &connectTimer, connected);
    QObject::connect(r, &QNetworkReply::metaDataChanged, &connectTimer, connected);
    QObject::connect(r, &QNetworkReply::downloadProgress, &connectTimer, connected);
    QObject::connect(r, &QNetworkReply::uploadProgress, &connectTimer, [&connectTimer](qint64 sent, qint64) {
        if (sent > 0) {
            connectTimer.stop();
        }
    });
    connectTimer.start(client_.timeouts().connect);

    const QUrl origin = base_;
    QObject::connect(r, &QNetworkReply::redirected, r, [r, flags, origin](const QUrl& target) {
        if (sameOrigin(r->url().resolved(target), origin)) {
            emit r->redirectAllowed();
        } else {
            abortLater(r, [](TransferFlags& f) { f.redirectRefused = true; }, flags);
        }
    });
    if (out->onProgress) {
        auto reported = std::make_shared<qint64>(0);
        QObject::connect(r, &QNetworkReply::uploadProgress, r,
                [r, flags, reported, onProgress = out->onProgress](qint64 sent, qint64) {
            // Qt ends an upload with a (0, 0) report; callers see only growth.
            if (sent <= *reported) {
                return;
            }
            *reported = sent;
            // No exception may cross Qt's signal delivery: keep it for the caller.
            try {
                onProgress(sent);
            } catch (...) {
                if (!flags->callbackFailure) {
                    flags->callbackFailure = std::current_exception();
                }
                abortLater(r, [](TransferFlags&) {}, flags);
            }
        });
    }

    // The body is taken as it arrives, so an answer past the bound is stopped
    // there instead of being held whole (and then copied and parsed).
    auto body = std::make_shared<QByteArray>();
    const auto take = [r, flags, body] {
        if (flags->tooLarge) {
            return;
        }
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        for (qint64 available = r->bytesAvailable();; available = r->bytesAvailable()) {
            if ((length.isValid() && length.toLongLong() > ApiClient::kMaxAnswerBytes) ||
                body->size() + available > ApiClient::kMaxAnswerBytes) {
                flags->tooLarge = true;
                abortLater(r, [](TransferFlags&) {}, flags);
                return;
            }
            if (available <= 0) {
                return;
            }
            body->append(r->read(available));
        }
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, take);
    QObject::connect(r, &QNetworkReply::readyRead, r, take);

    co_await r;

    connectTimer.stop();
    running_.erase(handle);

    if (flags->callbackFailure) {
        std::rethrow_exception(flags->callbackFailure);
    }
    if (flags->cancelled) {
        throw ApiFailure(kCancelled);
    }
    if (flags->timedOut) {
        throw connectionFailure();
    }
    const QVariant statusAttribute = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A kept-alive connection the server had closed (after a restart, say)
    // fails before any answer; a request that changes nothing is sent once
    // more, on a new connection, before the network counts as gone.
    const bool unanswered = !statusAttribute.isValid() && !flags->redirectRefused &&
                            r->error() == QNetworkReply::RemoteHostClosedError;
    if (unanswered && !retried && !out->hasBody && (out->method == "GET" || out->method == "HEAD") && !client_.isClosed()) {
        reply.reset();
        co_return co_await send(std::move(out), true);
    }
    if (!statusAttribute.isValid()) {
        if (flags->redirectRefused) {
            // A redirect without a status cannot come from HTTP; treat it as unreadable.
            throw ApiFailure(unreadableAnswerMessage(0));
        }
        throw connectionFailure();
    }
    const int status = statusAttribute.toInt();
    const bool ok2xx = status >= 200 && status < 300;
    const auto unreadable = [&] {
        return ApiFailure(unreadableAnswerMessage(status), ok2xx ? std::nullopt : std::optional<int>(status));
    };
    if (!flags->redirectRefused) {
        take();
    }
    if (flags->tooLarge) {
        throw unreadable();
    }
    // A refused redirect ends on our abort; its 3xx is the answer.
    if (flags->redirectRefused) {
        body->clear();
    }
    if (!flags->redirectRefused && r->error() != QNetworkReply::NoError && isTransportError(r->error())) {
        throw connectionFailure();
    }
    if (!flags->redirectRefused && cutShort(*r, *body)) {
        throw connectionFailure();
    }
    reply.reset();

    if (!ok2xx) {
        accessCheck(status, tokenUsed, failureCode(*body));
    }
    ApiEnvelope envelope;
    try {
        envelope = readEnvelope(*body);
    } catch (const FormatFailure&) {
        throw unreadable();
    } catch (const nlohmann::json::exception&) {
        throw unreadable();
    }
    if (ok2xx && envelope.code == 200) {
        co_return jsonMember(envelope.object, "data");
    }
    if (ok2xx) {
        accessCheck(envelope.code, tokenUsed, std::nullopt);
    }
    std::optional<QString> message;
    try {
        message = jsonOptionalString(envelope.object, "message");
    } catch (const FormatFailure&) {
        throw unreadable();
    }
    const Json& data = jsonMember(envelope.object, "data");
    throw ApiFailure(message.value_or(QStringLiteral("请求失败")), ok2xx ? envelope.code : status, envelope.code,
                     data.is_null() ? std::nullopt : std::optional<Json>(data));
}

class QtNetworkBackend final : public NetworkBackend {
public:
    std::unique_ptr<ApiTransport> apiTransport(ApiClient& client) override
    {
        return std::make_unique<QtApiTransport>(client);
    }

    bool trustCertificates(const QByteArray& pem) override
    {
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(pem, QSsl::Pem);
        if (certificates.isEmpty()) {
            return false;
        }
        addTrustedCertificates(certificates);
        return true;
    }
};

} // namespace

NetworkBackend& qtNetworkBackend()
{
    static QtNetworkBackend backend;
    return backend;
}

} // namespace foundation
