#pragma once

#include "foundation/core/sse/sse_event.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace foundation {

struct SseLimits {
    std::chrono::milliseconds head{10'000};         // for the response head
    std::chrono::milliseconds idle{75'000};         // without a byte on a live stream
    std::chrono::milliseconds failureBody{10'000};  // to read the business code of a 401
};

// A single-subscription stream of events. Nothing is sent until listen();
// after the first failure or the end nothing more arrives. Destroying the
// stream cancels it quietly (the request is aborted), also from inside one
// of its own callbacks.
class SseStream {
public:
    struct Listener {
        std::function<void(const SseEvent&)> onEvent;
        std::function<void(std::exception_ptr)> onFailure;
        std::function<void()> onDone;
    };

    virtual ~SseStream() = default;
    // Once per stream; callbacks never run inside this call.
    virtual void listen(Listener listener) = 0;
};

// One GET of the event stream: no redirects, "Accept: text/event-stream,
// application/json" and the bearer token. Failures: ApiFailure "登录已失效，请重新登录"
// (401) without a token; "实时连接请求失败" with the status for any status but
// 200, and for 401 the body's business code; "实时连接响应类型错误" for another
// content type; a connection failure for transport errors and time-outs; a
// FormatFailure for a malformed body.
std::unique_ptr<SseStream> openHttpEventStream(QNetworkAccessManager& network, const QUrl& uri,
                                               std::optional<QString> token, SseLimits limits = {});

} // namespace foundation
