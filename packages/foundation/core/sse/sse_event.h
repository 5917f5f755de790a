#pragma once

#include "foundation/core/json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

namespace foundation {

class SseDecoder;

// One server-sent event: its name ("message" when it carried none) and its
// data lines read as one JSON object (empty for the client's "disconnected").
struct SseEvent {
    QString name;
    Json data = Json::object();

    friend bool operator==(const SseEvent&, const SseEvent&) = default;

    // Decodes a byte stream into events, handing each to onEvent as soon as
    // its closing empty line arrives.
    static SseDecoder decode(std::function<void(SseEvent)> onEvent);
};

// The incremental decoder behind SseEvent::decode: feed it the body's chunks
// as they come, however they split lines or characters. Malformed UTF-8, data
// that is no JSON object, or a truncated character at the end throw a
// FormatFailure; an event not closed by an empty line when the body ends is
// dropped. So does an event whose lines so far (its open line included) pass
// kMaxPendingBytes: a stream that never closes its event is broken, and the
// decoder must not keep all of it.
class SseDecoder {
public:
    static constexpr qsizetype kMaxPendingBytes = 4 * 1024 * 1024;

    explicit SseDecoder(std::function<void(SseEvent)> onEvent);

    void feed(QByteArrayView chunk);
    void finish();

private:
    void line(QByteArrayView bytes);
    void dispatch();

    std::function<void(SseEvent)> onEvent_;
    QByteArray partial_;  // bytes of the line not yet ended
    bool afterCarriageReturn_ = false;  // a "\n" right after "\r" ends nothing new
    QString name_;
    QStringList dataLines_;
    qsizetype pendingBytes_ = 0;  // bytes of the lines that the open event keeps
};

} // namespace foundation
