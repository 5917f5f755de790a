#pragma once

// Shared by the event-stream tests: streamed answers of the loopback server
// and a retry timer that fires only when the test says so.

#include "foundation/core/one_shot_timer.h"

#include "support/loopback_server.h"

#include <chrono>
#include <functional>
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

class FakeTimer final : public foundation::OneShotTimer {
public:
    std::vector<std::chrono::milliseconds> delays;  // every start, in order

    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        delays.push_back(delay);
        pending_ = std::move(fire);
    }
    void cancel() override { pending_ = {}; }
    bool active() const override { return static_cast<bool>(pending_); }
    void fire()
    {
        auto call = std::exchange(pending_, {});
        call();
    }

private:
    std::function<void()> pending_;
};

} // namespace eventstreamtest
