#include "foundation/core/network_access.h"

#include "foundation/core/network_backend.h"

#include <QCoreApplication>
#include <QPointer>

namespace foundation {

NetworkAccessManager::NetworkAccessManager(QObject* parent) : QNetworkAccessManager(parent) {}

QNetworkReply* NetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request,
                                                   QIODevice* outgoingData)
{
    detail::runBeforeFirstRequest();
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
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
