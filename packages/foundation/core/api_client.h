#pragma once

#include "foundation/core/api_failure.h"
#include "foundation/core/json.h"
#include "foundation/core/picked_file.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace foundation {

class SseStream;
struct SseLimits;

// Query items in the order they are sent; values are fully percent-encoded.
using ApiQuery = QList<QPair<QString, QString>>;
// Form file parts: part name to its files, in this order.
using FormFiles = std::vector<std::pair<QString, QList<PickedFile>>>;

struct ApiTimeouts {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds receive{20'000};
    std::chrono::milliseconds longReceive{600'000};  // forms and raw bytes
};

// An answer's body: a JSON object with an integer `code` that fits an int.
struct ApiEnvelope {
    int code = 0;
    Json object;
};
// Reads the envelope strictly; any shape fault is a FormatFailure.
ApiEnvelope readEnvelope(const QByteArray& body);

// The one client of the server's REST API under "<baseUrl>/api". Only HTTP
// 2xx with envelope code 200 is success; every failure becomes an ApiFailure.
class ApiClient : public QObject {
    Q_OBJECT
public:
    // The largest answer read, far above any real page: a longer one is
    // refused while it arrives, as an unreadable answer.
    static constexpr qint64 kMaxAnswerBytes = 32 * 1024 * 1024;

    // Fails with FormatFailure "API_BASE_URL 必须为服务端根地址".
    explicit ApiClient(const QString& baseUrl, ApiTimeouts timeouts = {}, QObject* parent = nullptr);
    ~ApiClient() override;

    const QString& baseUrl() const noexcept;
    const std::optional<QString>& token() const noexcept;
    void setToken(std::optional<QString> token);

    // Called when an answer reports 401 / 403 for the token that is still current.
    std::function<void(std::optional<int> code)> onUnauthorized;
    std::function<void()> onForbidden;

    // The answer's `data`; null when it is null or absent.
    QCoro::Task<Json> request(QString method, QString path, std::optional<Json> body = std::nullopt,
                              std::optional<ApiQuery> query = std::nullopt);
    QCoro::Task<Json> upload(QString path, QByteArray bytes, QString field, QString filename);
    QCoro::Task<Json> putForm(QString path, QString jsonField, Json json, FormFiles files);
    QCoro::Task<void> putBytes(QString path, QByteArray bytes, std::function<void(qint64 sent)> onProgress);

    // Cancels running transfers whose path starts with prefix + "/".
    void cancelTransfersUnder(const QString& prefix);

    // The server's event stream with the token held now; nothing is sent
    // until it is listened to (see sse/http_event_stream.h).
    std::unique_ptr<SseStream> openEvents() const;
    std::unique_ptr<SseStream> openEvents(const SseLimits& limits) const;

    // The long-lived network manager, shared by the event stream and downloads.
    QNetworkAccessManager* network() const;
    const ApiTimeouts& timeouts() const noexcept;

    void close();
    bool isClosed() const noexcept;

private:
    struct Outgoing;
    // The one routine behind every requesting operation; `retried` once it
    // runs again for a connection the server closed before answering.
    QCoro::Task<Json> send(std::unique_ptr<Outgoing> out, bool retried = false);
    void abortAll();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace foundation
