/*
 * Keeps one event stream going by opening it, passing on its events and scheduling the next try
 * when it ends. Each effective start or stop raises generation_, and the stream's callbacks and
 * the retry timer carry the number they were made with, so one left from an earlier run returns
 * without effect. Control goes round from connectStream to retry, to the timer and back; a 401
 * leaves that circle and calls onUnauthorized_ instead.
 */
#include "foundation/core/sse/sse_connection.h"

#include "foundation/core/api_client.h"
#include "foundation/core/api_failure.h"

#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace foundation {

namespace {
constexpr std::chrono::milliseconds kLongLived{30'000};
}

std::chrono::milliseconds sseRetryDelay(int attempt, int random)
{
    // Attempt 3 with random 100 waits 8 × 850 = 6800 ms. From attempt 5 on, 32 is cut to 30, so
    // the wait lies between 22.5 and 30 s. Limiting the exponent also keeps the shift within an
    // int.
    const int factor = std::min(1 << std::min(attempt, 5), 30);
    return std::chrono::milliseconds(static_cast<std::int64_t>(factor) * (750 + random));
}

SseConnection::SseConnection(ApiClient& client, SseConnectionOptions options, QObject* parent)
    : QObject(parent),
      client_(client),
      limits_(options.limits),
      random_(options.random ? std::move(options.random)
                             : std::function<int()>([] { return static_cast<int>(QRandomGenerator::global()->bounded(251)); })),
      clock_(options.clock ? std::move(options.clock) : steadyClock()),
      retryTimer_(options.retryTimer ? std::move(options.retryTimer) : std::make_unique<QtOneShotTimer>())
{
}

SseConnection::~SseConnection() = default;

void SseConnection::start(std::function<void(std::optional<int>)> onUnauthorized)
{
    if (disposed_) {
        return;  // disposal is final
    }
    stop();
    onUnauthorized_ = std::move(onUnauthorized);
    connectStream(generation_);
}

void SseConnection::stop()
{
    ++generation_;
    if (connected_) {
        connected_ = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Looked at again when the call runs: if a restart has already brought a new
                // "ready", the connection is live and there is no loss to report.
                if (!connected_ && !closed_) {
                    emit events(SseEvent{disconnectedEvent, Json::object()});
                }
            },
            Qt::QueuedConnection);
    }
    attempts_ = 0;
    retryTimer_->cancel();
    stream_.reset();  // aborts the request
}

void SseConnection::dispose()
{
    stop();
    disposed_ = true;
    // Queued after the "disconnected" that stop may have scheduled.
    QMetaObject::invokeMethod(this, [this] { closed_ = true; }, Qt::QueuedConnection);
}

void SseConnection::connectStream(std::uint64_t generation)
{
    if (generation != generation_) {
        return;
    }
    attemptStarted_ = clock_();
    stream_ = client_.openEvents(limits_);
    stream_->listen(SseStream::Listener{
        [this, generation](const SseEvent& event) {
            if (generation != generation_) {
                return;
            }
            if (event.name == QLatin1String("ready")) {
                connected_ = true;
            }
            emit events(event);
        },
        [this, generation](std::exception_ptr failure) { onFailure(generation, failure); },
        [this, generation] { retry(generation); },
    });
}

void SseConnection::onFailure(std::uint64_t generation, const std::exception_ptr& failure)
{
    if (generation != generation_) {
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& api) {
        if (api.status() == 401) {
            connected_ = false;
            // Let go before the callback, which may call start() at once; a reset afterwards would
            // destroy the new stream.
            stream_.reset();
            if (onUnauthorized_) {
                onUnauthorized_(api.code());
            }
            return;
        }
    } catch (...) {
    }
    retry(generation);
}

void SseConnection::retry(std::uint64_t generation)
{
    if (generation != generation_) {
        return;
    }
    stream_.reset();
    // A stream that was ready but ended after 10 s keeps its count, so the waits go on growing;
    // from 30 s on they begin again at the shortest.
    if (connected_ && clock_() - attemptStarted_ >= kLongLived) {
        attempts_ = 0;
    }
    if (connected_) {
        // Cleared before the signal, so that listeners see connected() as false and a stop()
        // inside one doesn't queue a second "disconnected".
        connected_ = false;
        emit events(SseEvent{disconnectedEvent, Json::object()});
        if (generation != generation_) {
            return;  // a listener stopped or restarted us
        }
    }
    const int attempt = attempts_++;
    retryTimer_->start(sseRetryDelay(attempt, random_()), [this, generation] { connectStream(generation); });
}

} // namespace foundation

#include "moc_sse_connection.cpp"
