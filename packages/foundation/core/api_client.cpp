#include "foundation/core/api_client.h"

#include "foundation/core/api_transport.h"
#include "foundation/core/network_backend.h"
#include "foundation/core/sse/http_event_stream.h"

#include <QUrl>

#include <limits>

namespace foundation {

namespace {

FormatFailure badBaseUrl()
{
    return FormatFailure(QStringLiteral("API_BASE_URL 必须为服务端根地址"));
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

ApiFormPart filePart(const QString& name, const PickedFile& file)
{
    return {"form-data; name=\"" + dispositionValue(name) + "\"; filename=\"" + dispositionValue(file.name) + "\"",
            {}, file.bytes};
}

} // namespace

struct ApiClient::Outgoing {
    ApiOutgoing request;
};

namespace {

std::unique_ptr<ApiOutgoing> outgoing(QByteArray method, QString path, std::chrono::milliseconds receive)
{
    auto out = std::make_unique<ApiOutgoing>();
    out->method = std::move(method);
    out->path = std::move(path);
    out->receive = receive;
    return out;
}

std::unique_ptr<ApiOutgoing> multipart(QByteArray method, QString path, std::chrono::milliseconds receive)
{
    auto out = outgoing(std::move(method), std::move(path), receive);
    out->hasBody = true;
    out->isForm = true;
    return out;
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

struct ApiClient::Private {
    QString baseUrl;
    std::optional<QString> token;
    ApiTimeouts timeouts;
    bool closed = false;
    // Made with the first request: the client is built before the first
    // frame, which needs nothing of the network.
    std::unique_ptr<ApiTransport> transport;

    ApiTransport& transportOf(const ApiClient& client)
    {
        if (transport == nullptr) {
            transport = networkBackend().apiTransport(const_cast<ApiClient&>(client));
        }
        return *transport;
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
    d->timeouts = timeouts;
}

ApiClient::~ApiClient()
{
    close();
    d->transport.reset();
}

const QString& ApiClient::baseUrl() const noexcept { return d->baseUrl; }
const std::optional<QString>& ApiClient::token() const noexcept { return d->token; }
void ApiClient::setToken(std::optional<QString> token) { d->token = std::move(token); }
const ApiTimeouts& ApiClient::timeouts() const noexcept { return d->timeouts; }
bool ApiClient::isClosed() const noexcept { return d->closed; }

QNetworkAccessManager* ApiClient::network() const { return d->transportOf(*this).network(); }

std::unique_ptr<SseStream> ApiClient::openEvents() const { return openEvents(SseLimits{}); }

std::unique_ptr<SseStream> ApiClient::openEvents(const SseLimits& limits) const
{
    return d->transportOf(*this).openEvents(limits);
}

void ApiClient::close()
{
    d->closed = true;
    abortAll();
}

void ApiClient::abortAll()
{
    if (d->transport != nullptr) {
        d->transport->abortAll();
    }
}

void ApiClient::cancelTransfersUnder(const QString& prefix)
{
    if (d->transport != nullptr) {
        d->transport->cancelTransfersUnder(prefix);
    }
}

QCoro::Task<Json> ApiClient::request(QString method, QString path, std::optional<Json> body,
                                     std::optional<ApiQuery> query)
{
    auto out = outgoing(method.toUpper().toLatin1(), std::move(path), d->timeouts.receive);
    out->query = std::move(query);
    if (body) {
        out->hasBody = true;
        out->bytes = QByteArray::fromStdString(body->dump());
        out->contentType = "application/json";
    }
    co_return co_await send(std::unique_ptr<Outgoing>(new Outgoing{std::move(*out)}));
}

QCoro::Task<Json> ApiClient::upload(QString path, QByteArray bytes, QString field, QString filename)
{
    auto out = multipart("POST", std::move(path), d->timeouts.receive);
    out->form.push_back(filePart(field, PickedFile{filename, bytes}));
    co_return co_await send(std::unique_ptr<Outgoing>(new Outgoing{std::move(*out)}));
}

QCoro::Task<Json> ApiClient::putForm(QString path, QString jsonField, Json json, FormFiles files)
{
    auto out = multipart("PUT", std::move(path), d->timeouts.longReceive);
    out->form.push_back({"form-data; name=\"" + dispositionValue(jsonField) + "\"", "application/json",
                         QByteArray::fromStdString(json.dump())});
    for (const auto& [name, list] : files) {
        for (const auto& file : list) {
            out->form.push_back(filePart(name, file));
        }
    }
    co_return co_await send(std::unique_ptr<Outgoing>(new Outgoing{std::move(*out)}));
}

QCoro::Task<void> ApiClient::putBytes(QString path, QByteArray bytes, std::function<void(qint64 sent)> onProgress)
{
    auto out = outgoing("PUT", std::move(path), d->timeouts.longReceive);
    out->hasBody = true;
    out->bytes = std::move(bytes);
    out->contentType = "application/zip";
    out->onProgress = std::move(onProgress);
    co_await send(std::unique_ptr<Outgoing>(new Outgoing{std::move(*out)}));
}

// The transport sends once more itself where a request may be repeated.
QCoro::Task<Json> ApiClient::send(std::unique_ptr<Outgoing> out, bool /*retried*/)
{
    co_return co_await d->transportOf(*this).send(std::make_unique<ApiOutgoing>(std::move(out->request)));
}

} // namespace foundation

#include "moc_api_client.cpp"
