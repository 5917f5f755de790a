#include "foundation/core/network_access.h"

#include "foundation/core/tls_session_cache.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSslConfiguration>

#include <utility>

namespace foundation {

namespace {

// Requests are made on the thread of the application object only.
std::function<void()> waitingWork;
bool prepared = false;

void prepareNetwork()
{
    if (prepared) {
        return;
    }
    prepared = true;
    if (auto work = std::exchange(waitingWork, nullptr)) {
        work();
    }
    boundTlsSessionCaches();
}

} // namespace

NetworkAccessManager::NetworkAccessManager(QObject* parent) : QNetworkAccessManager(parent) {}

QNetworkReply* NetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request,
                                                   QIODevice* outgoingData)
{
    prepareNetwork();
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}

void setBeforeFirstRequest(std::function<void()> work)
{
    if (prepared) {
        if (work) {
            work();
        }
        return;
    }
    waitingWork = std::move(work);
}

void addTrustedCertificates(const QList<QSslCertificate>& certificates)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

QNetworkAccessManager& processNetwork()
{
    static QPointer<NetworkAccessManager> network;
    if (network == nullptr) {
        network = new NetworkAccessManager(QCoreApplication::instance());
    }
    return *network;
}

} // namespace foundation
