/*
 * Feeds byte chunks to the event decoder and compares the events it delivers and whether it throws
 * FormatFailure. A table of bodies goes through twice, whole and byte by byte, so that no result
 * may depend on where a chunk ends. A second test builds data lines of exact length around
 * SseDecoder::kMaxPendingBytes and needs the failure to come from feed(), without a call to
 * finish().
 */
#include "foundation/core/format_failure.h"
#include "foundation/core/sse/sse_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace foundation;

namespace {

// events and fails are independent: a body that breaks in the middle still has to deliver the
// events completed before the fault.
struct DecodeCase {
    const char* name;
    std::string body;
    std::vector<std::pair<const char*, const char*>> events;  // name, data as JSON text
    bool fails = false;
};

struct Outcome {
    std::vector<SseEvent> events;
    bool failed = false;
};

// Events are stored as the callback gets them, so those before a failure stay in the outcome.
// Feeding stops at the first FormatFailure; an exception of another type is not caught and fails
// the test.
Outcome decodeChunks(const std::vector<std::string>& chunks)
{
    Outcome outcome;
    auto decoder = SseEvent::decode([&](SseEvent event) { outcome.events.push_back(std::move(event)); });
    try {
        for (const auto& chunk : chunks) {
            decoder.feed(QByteArrayView(chunk.data(), static_cast<qsizetype>(chunk.size())));
        }
        // A character cut off at the end shows up here and not in feed(), where its remaining
        // bytes could still follow.
        decoder.finish();
    } catch (const FormatFailure&) {
        outcome.failed = true;
    }
    return outcome;
}

std::vector<SseEvent> expectedEvents(const DecodeCase& c)
{
    std::vector<SseEvent> out;
    for (const auto& [name, data] : c.events) {
        // The expected data is parsed as well, so the comparison is between JSON values, and
        // spacing in the text does not matter.
        out.push_back({QString::fromUtf8(name), Json::parse(data)});
    }
    return out;
}

// In the joined case the lines {"a":, [1, and 2]} form one JSON text, since a newline between
// tokens is white space. The bytes C0 AF are an overlong form that UTF-8 forbids. 77777e777 is
// well-formed JSON but too large for a double, so that row fails after its first event.
const std::vector<DecodeCase> kCases{
    {"named event", "event: x\ndata: {\"a\":1}\n\n", {{"x", R"({"a":1})"}}},
    {"no name is message", "data: {}\n\n", {{"message", "{}"}}},
    {"no space after colon", "event:x\ndata:{\"a\":1}\n\n", {{"x", R"({"a":1})"}}},
    {"only one leading space goes", "data:  {\"a\":\"  b\"}\n\n", {{"message", R"({"a":"  b"})"}}},
    {"CRLF", "event: x\r\ndata: {\"a\":1}\r\n\r\n", {{"x", R"({"a":1})"}}},
    {"CR", "event: x\rdata: {\"a\":1}\r\r", {{"x", R"({"a":1})"}}},
    {"two data lines joined by a newline", "data: {\"a\":\ndata: [1,\ndata: 2]}\n\n", {{"message", R"({"a":[1,2]})"}}},
    {"comments, id, retry and unknown fields", ": hi\nid: 7\nretry: 10\nfoo: bar\nevent: x\ndata: {}\n\n", {{"x", "{}"}}},
    {"empty line without data forgets the name", "event: x\n\ndata: {}\n\n", {{"message", "{}"}}},
    {"field without colon", "data\n\n", {}, true},  // empty data is no JSON
    {"several events in order",
     "event: ready\ndata: {}\n\nevent: access.changed\ndata: {\"v\":2}\n\n",
     {{"ready", "{}"}, {"access.changed", R"({"v":2})"}}},
    {"Chinese text", "event: session.ended\ndata: {\"reason\":\"已在别处登录\"}\n\n",
     {{"session.ended", R"({"reason":"已在别处登录"})"}}},
    {"unclosed event at the end is dropped", "event: a\ndata: {}\n\nevent: b\ndata: {}\n", {{"a", "{}"}}},
    {"invalid UTF-8", "data: {\"a\":\"\xC0\xAF\"}\n\n", {}, true},
    {"truncated character at the end", "data: {}\n\n\xE4\xB8", {{"message", "{}"}}, true},
    {"invalid JSON", "data: {\"a\":\n\n", {}, true},
    {"non-object data", "data: [1]\n\n", {}, true},
    {"number beyond a double", "data: {}\n\ndata: {\"a\":77777e777}\n\n", {{"message", "{}"}}, true},
    {"events before a failure are delivered", "data: {}\n\ndata: 1\n\n", {{"message", "{}"}}, true},
};

} // namespace

TEST(SseEventDecode, Table)
{
    for (const auto& c : kCases) {
        // Whole, then one byte per chunk: every split of lines, CRLF pairs and
        // multi-byte characters must read the same.
        std::vector<std::string> bytes;
        for (const char b : c.body) {
            // Builds a string of length 1 holding b.
            bytes.emplace_back(1, b);
        }
        for (const auto& chunks : {std::vector<std::string>{c.body}, bytes}) {
            const Outcome outcome = decodeChunks(chunks);
            EXPECT_EQ(outcome.events, expectedEvents(c)) << c.name << " in " << chunks.size() << " chunks";
            EXPECT_EQ(outcome.failed, c.fails) << c.name << " in " << chunks.size() << " chunks";
        }
    }
}

// A pending event is bounded: up to the bound it is read, one byte more is a
// broken stream, found while the bytes arrive and not at an end that may never come.
TEST(SseEventDecode, AnEventPastTheBoundFailsAsItArrives)
{
    const qsizetype bound = SseDecoder::kMaxPendingBytes;
    // A whole data line of lineBytes bytes, its end included.
    const auto dataLine = [](qsizetype lineBytes) {
        // The frame is 15 bytes long, so a lineBytes of 100 gets 85 times x. lineBytes must be at
        // least 15, or the unsigned subtraction below wraps round.
        const std::string frame = "data: {\"a\":\"\"}\n";
        return "data: {\"a\":\"" + std::string(static_cast<std::size_t>(lineBytes) - frame.size(), 'x') + "\"}\n";
    };
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::size_t events;
        bool fails;
    };
    // The first two rows differ by one byte and mark the exact limit. In the fourth, each line is
    // within the bound but their sum is not, so lines of one event count together. In the last,
    // three events of about half the bound pass, since the count starts over when an event closes.
    const std::vector<Case> cases{
        {"one line at the bound", {dataLine(bound), "\n"}, 1, false},
        {"one line past the bound", {dataLine(bound + 1), "\n"}, 0, true},
        {"a line without its end past the bound", {"data: " + std::string(static_cast<std::size_t>(bound), 'x')}, 0, true},
        {"two halves past the bound together", {"data: [\n", dataLine(bound / 2), dataLine(bound / 2), "\n"}, 0, true},
        {"many events, each small", std::vector<std::string>(3, dataLine(bound / 2) + "\n"), 3, false},
    };
    for (const Case& c : cases) {
        Outcome outcome;
        auto decoder = SseEvent::decode([&](SseEvent event) { outcome.events.push_back(std::move(event)); });
        bool failedBeforeTheEnd = false;
        for (const auto& chunk : c.chunks) {
            try {
                decoder.feed(QByteArrayView(chunk.data(), static_cast<qsizetype>(chunk.size())));
            } catch (const FormatFailure&) {
                failedBeforeTheEnd = true;
                // A decoder that has thrown gets no more chunks. finish() is not called at all in
                // this test, so the flag can only come from feed().
                break;
            }
        }
        EXPECT_EQ(failedBeforeTheEnd, c.fails) << c.name;
        EXPECT_EQ(outcome.events.size(), c.events) << c.name;
    }
}
