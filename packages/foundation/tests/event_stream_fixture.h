#pragma once

// Shared by the event-stream tests: streamed answers of the loopback server.

#include "support/loopback_server.h"

#include <chrono>
#include <string>
#include <vector>

namespace eventstreamtest {

using namespace std::chrono_literals;

inline std::string event(const std::string& name, const std::string& data = "{}")
{
    return "event: " + name + "\ndata: " + data + "\n\n";
}

// An event-stream body in these chunks; it ends after them unless keepOpen.
inline testsupport::Answer stream(std::vector<testsupport::Chunk> chunks, bool keepOpen = false)
{
    testsupport::Answer a;
    a.status = 200;
    a.contentType = "text/event-stream";
    a.chunks = std::move(chunks);
    a.keepOpen = keepOpen;
    return a;
}

} // namespace eventstreamtest
