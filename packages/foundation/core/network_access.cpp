/*
 * Puts the deferred preparation ahead of every request, and holds one shared manager for the
 * process.
 */
#include "foundation/core/network_access.h"

#include "foundation/core/network_backend.h"
#include "foundation/core/tls_session_cache.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSslConfiguration>

namespace foundation {

NetworkAccessManager::NetworkAccessManager(QObject* parent) : QNetworkAccessManager(parent) {}

QNetworkReply* NetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request,
                                                   QIODevice* outgoingData)
{
    detail::runBeforeFirstRequest();
    // Before the first connection makes its TLS context.
    boundTlsSessionCaches();
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}

void addTrustedCertificates(const QList<QSslCertificate>& certificates)
{
    // defaultConfiguration() returns a copy, so the additions take effect only once it is set
    // back; connections already set up keep theirs.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

QNetworkAccessManager& processNetwork()
{
    // QPointer turns null when the application object deletes its child, so a later call makes a
    // new manager instead of using a dangling pointer.
    static QPointer<NetworkAccessManager> network;
    if (network == nullptr) {
        network = new NetworkAccessManager(QCoreApplication::instance());
    }
    return *network;
}

} // namespace foundation
