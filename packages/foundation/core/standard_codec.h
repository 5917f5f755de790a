#pragma once

// The binary encoding of values and method calls that crosses a messenger:
// null, truth values, 32- and 64-bit integers, UTF-8 texts, lists and maps
// (keys of any kind, in their order). Only these bytes pass between the host
// program and the app library, so neither depends on the other's types.

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace foundation {

class CodecValue;
using CodecList = std::vector<CodecValue>;
using CodecMap = std::vector<std::pair<CodecValue, CodecValue>>;

class CodecValue {
public:
    enum class Kind { null, boolean, int32, int64, text, list, map };

    CodecValue() = default;
    CodecValue(std::nullptr_t) {}
    CodecValue(bool value) : value_(value) {}
    // Signed integers up to 32 bits stay 32-bit; wider ones are 64-bit.
    template <std::signed_integral T>
        requires(!std::same_as<T, bool>)
    CodecValue(T value)
    {
        if constexpr (sizeof(T) <= 4) {
            value_ = static_cast<std::int32_t>(value);
        } else {
            value_ = static_cast<std::int64_t>(value);
        }
    }
    CodecValue(QString value) : value_(std::move(value)) {}
    CodecValue(const char* utf8) : value_(QString::fromUtf8(utf8)) {}
    CodecValue(CodecList value) : value_(std::move(value)) {}
    CodecValue(CodecMap value) : value_(std::move(value)) {}

    Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
    bool isNull() const noexcept { return kind() == Kind::null; }

    std::optional<bool> asBool() const;
    // Either width of integer.
    std::optional<std::int64_t> asInt() const;
    const QString* asText() const { return std::get_if<QString>(&value_); }
    const CodecList* asList() const { return std::get_if<CodecList>(&value_); }
    const CodecMap* asMap() const { return std::get_if<CodecMap>(&value_); }
    // The value under a text key of a map; none when absent or not a map.
    const CodecValue* find(const QString& key) const;

    bool operator==(const CodecValue&) const = default;

private:
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, QString, CodecList, CodecMap> value_;
};

struct MethodCall {
    QString method;
    CodecValue arguments;
    bool operator==(const MethodCall&) const = default;
};

// An error answer: a code, an optional human message and optional details.
struct MethodError {
    QString code;
    std::optional<QString> message;
    CodecValue details;
    bool operator==(const MethodError&) const = default;
};

// A decoded answer: a result value or an error. (An empty answer means the
// method is not implemented; it never reaches the codec.)
using MethodAnswer = std::variant<CodecValue, MethodError>;

// Encoding and decoding. Decoding is strict: unknown kinds, truncated or
// trailing bytes, invalid UTF-8 and absurd nesting fail with FormatFailure.
namespace StandardCodec {
QByteArray encode(const CodecValue& value);
CodecValue decode(const QByteArray& bytes);

QByteArray encodeMethodCall(const MethodCall& call);
MethodCall decodeMethodCall(const QByteArray& bytes);

QByteArray encodeSuccess(const CodecValue& result);
QByteArray encodeError(const MethodError& error);
MethodAnswer decodeAnswer(const QByteArray& bytes);
} // namespace StandardCodec

} // namespace foundation
