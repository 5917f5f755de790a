// Any bytes, cut into chunks anywhere: the same events and the same outcome
// as the body read in one piece, a FormatFailure as the only failure, never a
// crash or a hang.
#include "foundation/core/format_failure.h"
#include "foundation/core/sse/sse_event.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

struct Outcome {
    std::vector<foundation::SseEvent> events;
    std::optional<QString> failure;
    bool operator==(const Outcome&) const = default;
};

// Feeds the body in chunks whose lengths (1 to 16) follow from `seed`; seed 0
// feeds it whole.
Outcome decode(QByteArrayView body, std::uint8_t seed)
{
    Outcome outcome;
    auto decoder = foundation::SseEvent::decode([&](foundation::SseEvent event) { outcome.events.push_back(event); });
    try {
        if (seed == 0) {
            decoder.feed(body);
        } else {
            std::uint32_t state = seed;
            qsizetype at = 0;
            while (at < body.size()) {
                state = state * 1103515245U + 12345U;
                const qsizetype length = std::min<qsizetype>(1 + (state >> 16) % 16, body.size() - at);
                decoder.feed(body.sliced(at, length));
                at += length;
            }
        }
        decoder.finish();
    } catch (const foundation::FormatFailure& failure) {
        outcome.failure = failure.message();
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::uint8_t seed = data[0] == 0 ? 1 : data[0];
    const QByteArrayView body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (!(decode(body, 0) == decode(body, seed))) {
        std::abort();  // chunking changed what the stream means
    }
    return 0;
}
