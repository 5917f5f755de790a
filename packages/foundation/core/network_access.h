#pragma once

// Every request of the program goes through a NetworkAccessManager of this
// kind, so work that only connections need (loading the TLS back end, adding
// trusted certificates) can wait for the first request instead of delaying
// start-up: see setBeforeFirstRequest in network_backend.h.

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>

namespace foundation {

class NetworkAccessManager : public QNetworkAccessManager {
public:
    explicit NetworkAccessManager(QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData = nullptr) override;
};

// Adds `certificates` to the authorities every later connection trusts.
void addTrustedCertificates(const QList<QSslCertificate>& certificates);

// The process's manager for requests that are not the API client's (pictures
// and previews addressed by URL); owned by the application object.
QNetworkAccessManager& processNetwork();

} // namespace foundation
