#pragma once

// Between the API client and the network backend that carries its requests.

#include "foundation/core/api_client.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace foundation {

// One part of a multipart form: its Content-Disposition, its Content-Type
// when it has one, and its body.
struct ApiFormPart {
    QByteArray disposition;
    QByteArray contentType;
    QByteArray body;
};

// A request as the client composed it.
struct ApiOutgoing {
    QByteArray method;
    QString path;
    std::optional<ApiQuery> query;
    bool hasBody = false;
    QByteArray bytes;
    bool isForm = false;
    std::vector<ApiFormPart> form;
    QByteArray contentType;
    std::function<void(qint64)> onProgress;
    std::chrono::milliseconds receive{0};
};

class ApiTransport {
public:
    virtual ~ApiTransport() = default;
    // The answer's `data`, or the failure, as ApiClient::request describes.
    virtual QCoro::Task<Json> send(std::unique_ptr<ApiOutgoing> out) = 0;
    virtual void abortAll() = 0;
    virtual void cancelTransfersUnder(const QString& prefix) = 0;
    virtual QNetworkAccessManager* network() = 0;
    virtual std::unique_ptr<SseStream> openEvents(const SseLimits& limits) = 0;
};

} // namespace foundation
