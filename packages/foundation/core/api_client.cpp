#include "foundation/core/api_client.h"

#include <QNetworkAccessManager>

namespace foundation {

struct ApiClient::Private {
    QString baseUrl;
    std::optional<QString> token;
    ApiTimeouts timeouts;
    QNetworkAccessManager* network = nullptr;
    bool closed = false;
};

ApiClient::ApiClient(const QString& baseUrl, ApiTimeouts timeouts, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->baseUrl = baseUrl;
    d->timeouts = timeouts;
    d->network = new QNetworkAccessManager(this);
}

ApiClient::~ApiClient() = default;

const QString& ApiClient::baseUrl() const noexcept { return d->baseUrl; }
const std::optional<QString>& ApiClient::token() const noexcept { return d->token; }
void ApiClient::setToken(std::optional<QString> token) { d->token = std::move(token); }
QNetworkAccessManager* ApiClient::network() const { return d->network; }
const ApiTimeouts& ApiClient::timeouts() const noexcept { return d->timeouts; }
void ApiClient::close() { d->closed = true; }
bool ApiClient::isClosed() const noexcept { return d->closed; }

QCoro::Task<Json> ApiClient::request(QString, QString, std::optional<Json>, std::optional<ApiQuery>)
{
    throw std::logic_error("not built yet");
    co_return Json();
}
QCoro::Task<Json> ApiClient::upload(QString, QByteArray, QString, QString)
{
    throw std::logic_error("not built yet");
    co_return Json();
}
QCoro::Task<Json> ApiClient::putForm(QString, QString, Json, FormFiles)
{
    throw std::logic_error("not built yet");
    co_return Json();
}
QCoro::Task<void> ApiClient::putBytes(QString, QByteArray, std::function<void(qint64)>)
{
    throw std::logic_error("not built yet");
    co_return;
}
void ApiClient::cancelTransfersUnder(const QString&) {}

} // namespace foundation
