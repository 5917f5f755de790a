/*
 * Cuts a byte stream into lines, gathers the fields of an event and hands it on at the empty line
 * that closes it. Bytes go from feed to line to dispatch and, within the same call, to the
 * callback. What is unfinished stays in the decoder from one chunk to the next, so chunks must be
 * fed in order, with finish after the last.
 */
#include "foundation/core/sse/sse_event.h"

#include "foundation/core/format_failure.h"

#include <QStringDecoder>

namespace foundation {

namespace {

QString strictUtf8(QByteArrayView bytes)
{
    // Lines are split on bytes first: "\r" and "\n" never occur inside a
    // multi-byte character, so each whole line decodes on its own.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        throw FormatFailure(QStringLiteral("实时事件不是有效的 UTF-8 文本"));
    }
    return text;
}

void checkPending(qsizetype bytes)
{
    if (bytes > SseDecoder::kMaxPendingBytes) {
        throw FormatFailure(QStringLiteral("实时事件过大"));
    }
}

} // namespace

SseDecoder SseEvent::decode(std::function<void(SseEvent)> onEvent)
{
    return SseDecoder(std::move(onEvent));
}

SseDecoder::SseDecoder(std::function<void(SseEvent)> onEvent) : onEvent_(std::move(onEvent)) {}

void SseDecoder::feed(QByteArrayView chunk)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const char c = chunk[i];
        // Completes a "\r\n" pair, also when its two bytes come in separate chunks. Taken as a
        // line end of its own, the "\n" would close the event too early.
        if (c == '\n' && afterCarriageReturn_) {
            afterCarriageReturn_ = false;
            start = i + 1;
            continue;
        }
        afterCarriageReturn_ = false;
        if (c != '\n' && c != '\r') {
            continue;
        }
        // With the chunks "da" and "ta: {}\n" this checks 0 + 2 + 6 = 8 bytes, and line() then
        // adds 9 to pendingBytes_, line end included.
        checkPending(pendingBytes_ + partial_.size() + (i - start));
        partial_.append(chunk.sliced(start, i - start));
        const QByteArray bytes = std::exchange(partial_, {});
        afterCarriageReturn_ = c == '\r';
        start = i + 1;
        line(bytes);
    }
    checkPending(pendingBytes_ + partial_.size() + (chunk.size() - start));
    partial_.append(chunk.sliced(start));
}

void SseDecoder::finish()
{
    // A last line without its end can't close an event; only its text must be sound.
    strictUtf8(partial_);
    partial_.clear();
    name_.clear();
    dataLines_.clear();
    pendingBytes_ = 0;
}

void SseDecoder::line(QByteArrayView bytes)
{
    const QString text = strictUtf8(bytes);
    if (text.isEmpty()) {
        dispatch();
        return;
    }
    if (text.startsWith(QLatin1Char(':'))) {
        return;  // a comment
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString field = colon < 0 ? text : text.left(colon);
    QString value = colon < 0 ? QString() : text.mid(colon + 1);
    // Just one space belongs to the syntax; any further ones are part of the value.
    if (value.startsWith(QLatin1Char(' '))) {
        value.remove(0, 1);
    }
    if (field == QLatin1String("event")) {
        name_ = value;
    } else if (field == QLatin1String("data")) {
        dataLines_.append(value);
        pendingBytes_ += bytes.size() + 1;
    }
    // id, retry and unknown fields mean nothing to this client.
}

void SseDecoder::dispatch()
{
    pendingBytes_ = 0;
    // Taken out before parsing, so that bad JSON leaves nothing behind for a next event. An event
    // with a name but no data is dropped together with its name.
    const QString name = std::exchange(name_, {});
    const QStringList dataLines = std::exchange(dataLines_, {});
    if (dataLines.isEmpty()) {
        return;
    }
    // The two data lines {"a": and 1} become one object; the line break between them is white
    // space to JSON.
    const QByteArray text = dataLines.join(QLatin1Char('\n')).toUtf8();
    SseEvent event{name.isEmpty() ? QStringLiteral("message") : name,
                   jsonObject(parseJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))))};
    onEvent_(std::move(event));
}

} // namespace foundation
