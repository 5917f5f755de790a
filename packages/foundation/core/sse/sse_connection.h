#pragma once

#include "foundation/core/one_shot_timer.h"
#include "foundation/core/sse/http_event_stream.h"
#include "foundation/core/sse/sse_event.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace foundation {

class ApiClient;

struct SseConnectionOptions {
    SseLimits limits;
    // The random part of a retry delay, 0 to 250 inclusive; by default the system's.
    std::function<int()> random;
    MonotonicClock clock;                   // by default steady
    std::unique_ptr<OneShotTimer> retryTimer;  // by default a Qt timer
};

// Keeps the server's event stream open for the whole session: reconnects
// with growing, randomised delays, and tells listeners that a live stream was
// lost with an event "disconnected" of its own. Failures never reach the
// listeners; a 401 stops it until the next start.
class SseConnection : public QObject {
    Q_OBJECT
public:
    static inline const QString disconnectedEvent = QStringLiteral("disconnected");

    explicit SseConnection(ApiClient& client, SseConnectionOptions options = {}, QObject* parent = nullptr);
    ~SseConnection() override;

    // Set by "ready" of the current stream; cleared when it fails, ends or stops.
    bool connected() const noexcept { return connected_; }

    // Stops what runs and connects anew. onUnauthorized receives the business
    // code of a 401 answer (none when unreadable) and ends the reconnecting.
    void start(std::function<void(std::optional<int> code)> onUnauthorized);
    // Ends the stream and any pending reconnection; a live stream yields one
    // "disconnected" after the current work.
    void stop();
    // Stops, then closes the events for good (after that "disconnected").
    void dispose();

signals:
    // Every received event, "ready" included, plus "disconnected"; delivered
    // synchronously, so a listener may stop or restart the connection inside.
    void events(const foundation::SseEvent& event);

private:
    void connectStream(std::uint64_t generation);
    void onFailure(std::uint64_t generation, const std::exception_ptr& failure);
    void retry(std::uint64_t generation);

    ApiClient& client_;
    SseLimits limits_;
    std::function<int()> random_;
    MonotonicClock clock_;
    std::unique_ptr<OneShotTimer> retryTimer_;
    std::function<void(std::optional<int>)> onUnauthorized_;
    std::unique_ptr<SseStream> stream_;
    std::chrono::milliseconds attemptStarted_{0};
    std::uint64_t generation_ = 0;
    int attempts_ = 0;
    bool connected_ = false;
    bool disposed_ = false;
    bool closed_ = false;
};

// The wait before reconnection n (0-based): min(2^min(n,5), 30) × (750 + r) ms.
std::chrono::milliseconds sseRetryDelay(int attempt, int random);

} // namespace foundation
