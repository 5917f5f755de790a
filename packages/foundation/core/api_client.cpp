#include "foundation/core/api_client.h"

#include "foundation/core/network_access.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <exception>
#include <limits>
#include <map>
#include <stdexcept>

namespace foundation {

namespace {

const QString kCancelled = QStringLiteral("传输已终止");
constexpr qint64 kReadAheadBytes = 1024 * 1024;
const QString kUnreachable = QStringLiteral("无法连接服务，请检查网络和后端地址");

FormatFailure badBaseUrl()
{
    return FormatFailure(QStringLiteral("API_BASE_URL 必须为服务端根地址"));
}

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

// A Content-Disposition parameter value; quotes and line breaks are escaped
// the way browsers do, everything else goes out as UTF-8.
QByteArray dispositionValue(const QString& value)
{
    QByteArray out = value.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

QHttpPart filePart(const QString& name, const PickedFile& file)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=\"" + dispositionValue(name) + "\"; filename=\"" +
                                                 dispositionValue(file.name) + "\"");
    part.setBody(file.bytes);
    return part;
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

} // namespace

ApiEnvelope readEnvelope(const QByteArray& body)
{
    ApiEnvelope envelope;
    envelope.object = jsonObject(parseJson(std::string_view(body.constData(), static_cast<std::size_t>(body.size()))));
    const auto code = jsonInt(envelope.object, "code");
    if (code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max()) {
        throw FormatFailure(QStringLiteral("接口字段 code 必须为整数"));
    }
    envelope.code = static_cast<int>(code);
    return envelope;
}

namespace {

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

} // namespace

struct ApiClient::Outgoing {
    QByteArray method;
    QString path;
    std::optional<ApiQuery> query;
    bool hasBody = false;
    QByteArray bytes;
    std::unique_ptr<QHttpMultiPart> form;
    QByteArray contentType;
    std::function<void(qint64)> onProgress;
    std::chrono::milliseconds receive{0};

    static std::unique_ptr<Outgoing> make(QByteArray method, QString path, std::chrono::milliseconds receive)
    {
        auto out = std::make_unique<Outgoing>();
        out->method = std::move(method);
        out->path = std::move(path);
        out->receive = receive;
        return out;
    }
    static std::unique_ptr<Outgoing> multipart(QByteArray method, QString path, std::chrono::milliseconds receive)
    {
        auto out = make(std::move(method), std::move(path), receive);
        out->hasBody = true;
        out->form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
        return out;
    }
};

struct ApiClient::Private {
    struct Running {
        QString path;
        bool cancellable = false;
        QPointer<QNetworkReply> reply;
        std::shared_ptr<TransferFlags> flags;
    };

    QString baseUrl;
    QUrl base;
    std::optional<QString> token;
    ApiTimeouts timeouts;
    QNetworkAccessManager* network = nullptr;
    bool closed = false;
    quint64 nextHandle = 1;
    std::map<quint64, Running> running;

    QUrl urlFor(const QString& path, const std::optional<ApiQuery>& query) const
    {
        QUrl url = base;
        url.setPath(QStringLiteral("/api") + path, QUrl::TolerantMode);
        if (query && !query->isEmpty()) {
            url.setQuery(encodeQuery(*query), QUrl::StrictMode);
        }
        return url;
    }

    // An answer for an older session is ignored.
    void accessCheck(ApiClient& client, int status, const std::optional<QString>& tokenUsed,
                     std::optional<int> code) const
    {
        if (!tokenUsed || tokenUsed != token) {
            return;
        }
        if (status == 401 && client.onUnauthorized) {
            client.onUnauthorized(code);
        } else if (status == 403 && client.onForbidden) {
            client.onForbidden();
        }
    }
};

ApiClient::ApiClient(const QString& baseUrl, ApiTimeouts timeouts, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    QString root = baseUrl;
    while (root.endsWith(u'/')) {
        root.chop(1);
    }
    const QUrl url(root, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        url.host().isEmpty() || !url.userInfo().isEmpty() || url.authority().contains(u'@') || url.hasQuery() ||
        url.hasFragment() || !(url.path().isEmpty() || url.path() == QStringLiteral("/"))) {
        throw badBaseUrl();
    }
    d->baseUrl = root;
    d->base = url;
    d->timeouts = timeouts;
}

ApiClient::~ApiClient()
{
    close();
}

const QString& ApiClient::baseUrl() const noexcept { return d->baseUrl; }
const std::optional<QString>& ApiClient::token() const noexcept { return d->token; }
void ApiClient::setToken(std::optional<QString> token) { d->token = std::move(token); }
QNetworkAccessManager* ApiClient::network() const
{
    // Made with the first request: the client is built before the first frame,
    // which needs nothing of the network.
    if (d->network == nullptr) {
        d->network = new NetworkAccessManager(const_cast<ApiClient*>(this));
    }
    return d->network;
}
const ApiTimeouts& ApiClient::timeouts() const noexcept { return d->timeouts; }
bool ApiClient::isClosed() const noexcept { return d->closed; }

void ApiClient::close()
{
    d->closed = true;
    abortAll();
}

void ApiClient::abortAll()
{
    // Aborting resumes the awaiting coroutine, which unregisters itself: work on a copy.
    const auto running = d->running;
    for (const auto& [handle, transfer] : running) {
        if (transfer.reply && !transfer.reply->isFinished()) {
            transfer.flags->cancelled = true;
            transfer.reply->abort();
        }
    }
}

void ApiClient::cancelTransfersUnder(const QString& prefix)
{
    const QString under = prefix + u'/';
    const auto running = d->running;
    for (const auto& [handle, transfer] : running) {
        if (transfer.cancellable && transfer.path.startsWith(under) && transfer.reply &&
            !transfer.reply->isFinished()) {
            transfer.flags->cancelled = true;
            transfer.reply->abort();
        }
    }
}

QCoro::Task<Json> ApiClient::request(QString method, QString path, std::optional<Json> body,
                                     std::optional<ApiQuery> query)
{
    auto out = Outgoing::make(method.toUpper().toLatin1(), std::move(path), d->timeouts.receive);
    out->query = std::move(query);
    if (body) {
        out->hasBody = true;
        out->bytes = QByteArray::fromStdString(body->dump());
        out->contentType = "application/json";
    }
    co_return co_await send(std::move(out));
}

QCoro::Task<Json> ApiClient::upload(QString path, QByteArray bytes, QString field, QString filename)
{
    auto out = Outgoing::multipart("POST", std::move(path), d->timeouts.receive);
    out->form->append(filePart(field, PickedFile{filename, bytes}));
    co_return co_await send(std::move(out));
}

QCoro::Task<Json> ApiClient::putForm(QString path, QString jsonField, Json json, FormFiles files)
{
    auto out = Outgoing::multipart("PUT", std::move(path), d->timeouts.longReceive);
    QHttpPart jsonPart;
    jsonPart.setRawHeader("Content-Disposition", "form-data; name=\"" + dispositionValue(jsonField) + "\"");
    jsonPart.setRawHeader("Content-Type", "application/json");
    jsonPart.setBody(QByteArray::fromStdString(json.dump()));
    out->form->append(jsonPart);
    for (const auto& [name, list] : files) {
        for (const auto& file : list) {
            out->form->append(filePart(name, file));
        }
    }
    co_return co_await send(std::move(out));
}

QCoro::Task<void> ApiClient::putBytes(QString path, QByteArray bytes, std::function<void(qint64 sent)> onProgress)
{
    auto out = Outgoing::make("PUT", std::move(path), d->timeouts.longReceive);
    out->hasBody = true;
    out->bytes = std::move(bytes);
    out->contentType = "application/zip";
    out->onProgress = std::move(onProgress);
    co_await send(std::move(out));
}

QCoro::Task<Json> ApiClient::send(std::unique_ptr<Outgoing> out, bool retried)
{
    checkPath(out->path);
    if (d->closed) {
        throw ApiFailure(kCancelled);
    }
    const std::optional<QString> tokenUsed = d->token;

    QNetworkRequest rq(d->urlFor(out->path, out->query));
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
    if (out->form) {
        reply.reset(nam->sendCustomRequest(rq, out->method, out->form.get()));
        out->form.release()->setParent(reply.get());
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

    const quint64 handle = d->nextHandle++;
    d->running.emplace(handle, Private::Running{out->path, out->hasBody, r, flags});

    // The connect time-out: the transfer time-out only measures silence once
    // the request is on its way, so a host that never accepts is bounded here.
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    connect(&connectTimer, &QTimer::timeout, r, [r, flags] {
        abortLater(r, [](TransferFlags& f) { f.timedOut = true; }, flags);
    });
    const auto connected = [&connectTimer] { connectTimer.stop(); };
    connect(r, &QNetworkReply::requestSent, &connectTimer, connected);
    connect(r, &QNetworkReply::metaDataChanged, &connectTimer, connected);
    connect(r, &QNetworkReply::downloadProgress, &connectTimer, connected);
    connect(r, &QNetworkReply::uploadProgress, &connectTimer, [&connectTimer](qint64 sent, qint64) {
        if (sent > 0) {
            connectTimer.stop();
        }
    });
    connectTimer.start(d->timeouts.connect);

    const QUrl origin = d->base;
    connect(r, &QNetworkReply::redirected, r, [r, flags, origin](const QUrl& target) {
        if (sameOrigin(r->url().resolved(target), origin)) {
            emit r->redirectAllowed();
        } else {
            abortLater(r, [](TransferFlags& f) { f.redirectRefused = true; }, flags);
        }
    });
    if (out->onProgress) {
        auto reported = std::make_shared<qint64>(0);
        connect(r, &QNetworkReply::uploadProgress, r,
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
            if ((length.isValid() && length.toLongLong() > kMaxAnswerBytes) ||
                body->size() + available > kMaxAnswerBytes) {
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
    connect(r, &QNetworkReply::metaDataChanged, r, take);
    connect(r, &QNetworkReply::readyRead, r, take);

    co_await r;

    connectTimer.stop();
    d->running.erase(handle);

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
    if (unanswered && !retried && !out->hasBody && (out->method == "GET" || out->method == "HEAD") && !d->closed) {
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
        d->accessCheck(*this, status, tokenUsed, failureCode(*body));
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
        d->accessCheck(*this, envelope.code, tokenUsed, std::nullopt);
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

} // namespace foundation

#include "moc_api_client.cpp"
