#pragma once

// Every request of the program goes through a NetworkAccessManager of this
// kind, so work that only connections need (loading the TLS back end, adding
// trusted certificates) can wait for the first request instead of delaying
// start-up.

#include "foundation/core/network_backend.h"

#include <QNetworkAccessManager>

namespace foundation {

class NetworkAccessManager : public QNetworkAccessManager {
public:
    explicit NetworkAccessManager(QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData = nullptr) override;
};

// The process's manager for requests that are not the API client's (pictures
// and previews addressed by URL); owned by the application object.
QNetworkAccessManager& processNetwork();

} // namespace foundation
