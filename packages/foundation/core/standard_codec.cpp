/*
 * Turns CodecValue trees, method calls and answers into bytes and back. A value is a tag byte
 * followed by its content, if it has one; put writes it recursively, and Reader walks the same
 * layout with one moving position. The StandardCodec functions combine these: a call is two values
 * in a row, an answer is a kind byte and then one value or three. Decoding finishes with
 * expectEnd, so left-over bytes are refused.
 */
#include "foundation/core/standard_codec.h"

#include "foundation/core/format_failure.h"

#include <QStringDecoder>

#include <limits>

namespace foundation {

std::optional<bool> CodecValue::asBool() const
{
    if (const auto* b = std::get_if<bool>(&value_)) {
        return *b;
    }
    return std::nullopt;
}

// Both widths come back as 64 bits; only kind() tells which one was stored.
std::optional<std::int64_t> CodecValue::asInt() const
{
    if (const auto* i = std::get_if<std::int32_t>(&value_)) {
        return *i;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value_)) {
        return *i;
    }
    return std::nullopt;
}

const CodecValue* CodecValue::find(const QString& key) const
{
    const auto* entries = asMap();
    if (entries == nullptr) {
        return nullptr;
    }
    // Scans from the front: keys that aren't text are passed over, and the first of several equal
    // keys wins. The pointer leads into the map itself, so it lasts no longer than that entry.
    for (const auto& [k, v] : *entries) {
        if (const auto* text = k.asText(); text != nullptr && *text == key) {
            return &v;
        }
    }
    return nullptr;
}

namespace {

// These numbers are the byte format itself. put and Reader::value must agree on them, and so must
// whoever is at the other end.
enum Tag : std::uint8_t {
    tagNull = 0,
    tagTrue = 1,
    tagFalse = 2,
    tagInt32 = 3,
    tagInt64 = 4,
    tagText = 7,
    tagList = 12,
    tagMap = 13,
};

// Separate from the value tags: a leading 0 means success here, not null.
enum AnswerTag : std::uint8_t { answerSuccess = 0, answerError = 1 };

// Deep enough for any real message, shallow enough that hostile bytes cannot
// exhaust the stack.
constexpr int maxDepth = 64;

// Working on the unsigned type gives negative numbers their two's complement bytes: as int32, 258
// goes out as 02 01 00 00 and -2 as FE FF FF FF.
template <typename T>
void putLittleEndian(QByteArray& out, T value)
{
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out.append(static_cast<char>(bits & 0xFFu));
        bits = static_cast<std::make_unsigned_t<T>>(bits >> 8);
    }
}

// Sizes up to 253 take one byte; 254 and 255 announce a 16-bit or 32-bit size. So 200 is written
// as C8, 300 as FE 2C 01 and 70000 as FF 70 11 01 00.
void putSize(QByteArray& out, std::size_t size)
{
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        throw std::invalid_argument("value too large to encode");
    }
    if (size < 254) {
        out.append(static_cast<char>(size));
    } else if (size <= 0xFFFF) {
        out.append(static_cast<char>(254));
        putLittleEndian(out, static_cast<std::uint16_t>(size));
    } else {
        out.append(static_cast<char>(255));
        putLittleEndian(out, static_cast<std::uint32_t>(size));
    }
}

void put(QByteArray& out, const CodecValue& value)
{
    switch (value.kind()) {
    case CodecValue::Kind::null:
        out.append(static_cast<char>(tagNull));
        return;
    case CodecValue::Kind::boolean:
        out.append(static_cast<char>(*value.asBool() ? tagTrue : tagFalse));
        return;
    case CodecValue::Kind::int32:
        out.append(static_cast<char>(tagInt32));
        putLittleEndian(out, static_cast<std::int32_t>(*value.asInt()));
        return;
    case CodecValue::Kind::int64:
        out.append(static_cast<char>(tagInt64));
        putLittleEndian(out, *value.asInt());
        return;
    case CodecValue::Kind::text: {
        const QByteArray utf8 = value.asText()->toUtf8();
        out.append(static_cast<char>(tagText));
        // The size counts UTF-8 bytes, not characters: "é" goes out as 07 02 C3 A9.
        putSize(out, static_cast<std::size_t>(utf8.size()));
        out.append(utf8);
        return;
    }
    case CodecValue::Kind::list:
        out.append(static_cast<char>(tagList));
        putSize(out, value.asList()->size());
        for (const auto& item : *value.asList()) {
            put(out, item);
        }
        return;
    case CodecValue::Kind::map:
        out.append(static_cast<char>(tagMap));
        putSize(out, value.asMap()->size());
        // The size counts pairs, not values. Keys may be of any kind, and the pairs keep the order
        // they have in the map.
        for (const auto& [k, v] : *value.asMap()) {
            put(out, k);
            put(out, v);
        }
        return;
    }
}

// Reads forward only. Each read asks need() first, so position_ never passes the end. The bytes
// are held by reference and must outlive the reader.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ == bytes_.size(); }

    void expectEnd() const
    {
        if (!atEnd()) {
            throw FormatFailure(QStringLiteral("Trailing bytes after the encoded value"));
        }
    }

    std::uint8_t byte()
    {
        need(1);
        return static_cast<std::uint8_t>(bytes_[position_++]);
    }

    template <typename T>
    T littleEndian()
    {
        need(sizeof(T));
        // Built up from the lowest byte: 2C 01 gives 0x2C | 0x01 << 8 = 300.
        std::make_unsigned_t<T> bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bits = static_cast<std::make_unsigned_t<T>>(
                bits | (static_cast<std::make_unsigned_t<T>>(static_cast<std::uint8_t>(bytes_[position_ + qsizetype(i)]))
                        << (8 * i)));
        }
        position_ += qsizetype(sizeof(T));
        return static_cast<T>(bits);
    }

    // Accepts longer forms of small sizes too: FE 05 00 reads as 5, although putSize writes 5 as
    // the single byte 05.
    std::size_t size()
    {
        const std::uint8_t first = byte();
        if (first < 254) {
            return first;
        }
        if (first == 254) {
            return littleEndian<std::uint16_t>();
        }
        return littleEndian<std::uint32_t>();
    }

    CodecValue value(int depth = 0)
    {
        // The outermost value has depth 0, so a value at depth 64 is still read and one at 65 is
        // refused.
        if (depth > maxDepth) {
            throw FormatFailure(QStringLiteral("Encoded value nested too deeply"));
        }
        const std::uint8_t tag = byte();
        switch (tag) {
        case tagNull:
            return {};
        case tagTrue:
            return true;
        case tagFalse:
            return false;
        case tagInt32:
            return littleEndian<std::int32_t>();
        case tagInt64:
            return littleEndian<std::int64_t>();
        case tagText:
            return text();
        case tagList: {
            // Every item takes at least one byte: a count beyond what is left
            // is malformed, and checking it first keeps hostile counts from
            // reserving memory.
            const std::size_t count = countWithin(size());
            CodecList items;
            items.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                items.push_back(value(depth + 1));
            }
            return items;
        }
        case tagMap: {
            // A looser bound than for lists, as a pair takes at least two bytes: 5 pairs with 6
            // bytes left pass here and fail at a later read.
            const std::size_t count = countWithin(size());
            CodecMap entries;
            entries.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                // Two statements, because C++ doesn't fix the order in which function arguments
                // are evaluated, and the key's bytes come first.
                CodecValue key = value(depth + 1);
                CodecValue item = value(depth + 1);
                entries.emplace_back(std::move(key), std::move(item));
            }
            return entries;
        }
        default:
            throw FormatFailure(QStringLiteral("Unknown value kind %1 in encoded value").arg(tag));
        }
    }

    QString text()
    {
        const std::size_t length = size();
        // Needed before mid(), which would quietly return fewer bytes than asked for.
        need(length);
        const QByteArray utf8 = bytes_.mid(position_, qsizetype(length));
        position_ += qsizetype(length);
        // Stateless makes a character cut off at the end an error instead of keeping it for a next
        // call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString result = decoder.decode(utf8);
        // Asked only after the line above, since the decoding happens when the result is converted
        // to a QString.
        if (decoder.hasError()) {
            throw FormatFailure(QStringLiteral("Encoded text is not valid UTF-8"));
        }
        return result;
    }

private:
    void need(std::size_t count) const
    {
        // Compares with what is left instead of adding count to position_, so a huge count can't
        // overflow a sum.
        if (count > static_cast<std::size_t>(bytes_.size() - position_)) {
            throw FormatFailure(QStringLiteral("Encoded value is truncated"));
        }
    }

    std::size_t countWithin(std::size_t count) const
    {
        need(count);
        return count;
    }

    const QByteArray& bytes_;
    qsizetype position_ = 0;
};

} // namespace

namespace StandardCodec {

QByteArray encode(const CodecValue& value)
{
    QByteArray out;
    put(out, value);
    return out;
}

CodecValue decode(const QByteArray& bytes)
{
    Reader reader(bytes);
    // Empty input fails here, at the tag byte of the first value.
    CodecValue value = reader.value();
    reader.expectEnd();
    return value;
}

QByteArray encodeMethodCall(const MethodCall& call)
{
    QByteArray out;
    // The name is written as an ordinary text value, tag included, which lets decodeMethodCall
    // check its kind.
    put(out, call.method);
    put(out, call.arguments);
    return out;
}

MethodCall decodeMethodCall(const QByteArray& bytes)
{
    Reader reader(bytes);
    const CodecValue method = reader.value();
    if (method.asText() == nullptr) {
        throw FormatFailure(QStringLiteral("Method call without a method name"));
    }
    CodecValue arguments = reader.value();
    reader.expectEnd();
    return {*method.asText(), std::move(arguments)};
}

QByteArray encodeSuccess(const CodecValue& result)
{
    QByteArray out;
    out.append(static_cast<char>(answerSuccess));
    put(out, result);
    return out;
}

QByteArray encodeError(const MethodError& error)
{
    QByteArray out;
    out.append(static_cast<char>(answerError));
    put(out, error.code);
    // A null takes the place of a missing message, because decodeAnswer expects three values. Code
    // "E" without a message and with null details becomes 01 07 01 45 00 00.
    put(out, error.message ? CodecValue(*error.message) : CodecValue());
    put(out, error.details);
    return out;
}

MethodAnswer decodeAnswer(const QByteArray& bytes)
{
    Reader reader(bytes);
    const std::uint8_t tag = reader.byte();
    if (tag == answerSuccess) {
        CodecValue result = reader.value();
        reader.expectEnd();
        return result;
    }
    if (tag != answerError) {
        throw FormatFailure(QStringLiteral("Unknown answer kind %1").arg(tag));
    }
    const CodecValue code = reader.value();
    const CodecValue message = reader.value();
    CodecValue details = reader.value();
    reader.expectEnd();
    // Comes after all three reads, so truncated input is reported as truncated, and before the
    // code's text is dereferenced below.
    if (code.asText() == nullptr || (!message.isNull() && message.asText() == nullptr)) {
        throw FormatFailure(QStringLiteral("Malformed error answer"));
    }
    MethodError error{*code.asText(), std::nullopt, std::move(details)};
    // A null message stays absent, while an empty text becomes an empty message.
    if (const auto* text = message.asText()) {
        error.message = *text;
    }
    return error;
}

} // namespace StandardCodec

} // namespace foundation
