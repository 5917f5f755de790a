#pragma once

// Every request of the program goes through a NetworkAccessManager of this
// kind, so work that only connections need (loading the TLS back end, adding
// trusted certificates) can wait for the first request instead of delaying
// start-up.

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>

#include <functional>

namespace foundation {

class NetworkAccessManager : public QNetworkAccessManager {
public:
    explicit NetworkAccessManager(QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData = nullptr) override;
};

// `work` runs once, on the first request made through a NetworkAccessManager,
// before that request is made; at once when a request was already made. A
// second call replaces work that has not run yet.
void setBeforeFirstRequest(std::function<void()> work);

// Adds `certificates` to the authorities every later connection trusts.
void addTrustedCertificates(const QList<QSslCertificate>& certificates);

// The process's manager for requests that are not the API client's (pictures
// and previews addressed by URL); owned by the application object.
QNetworkAccessManager& processNetwork();

} // namespace foundation
