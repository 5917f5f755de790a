#include "foundation/core/api_client.h"
#include "foundation/core/sse/http_event_stream.h"

#include <QUrl>

namespace foundation {

std::unique_ptr<SseStream> ApiClient::openEvents() const { return openEvents(SseLimits{}); }

std::unique_ptr<SseStream> ApiClient::openEvents(const SseLimits& limits) const
{
    // The token held now: each reconnection reads the session's current one.
    return openHttpEventStream(*network(), QUrl(baseUrl() + QStringLiteral("/api/events")), token(), limits);
}

} // namespace foundation
