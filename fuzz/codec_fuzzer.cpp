// Any bytes as a value, a method call or an answer of the method channel: a
// FormatFailure or a value that encodes back to itself; never a crash, a hang
// or an unbounded allocation.
#include "foundation/core/format_failure.h"
#include "foundation/core/standard_codec.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

using namespace foundation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const CodecValue value = StandardCodec::decode(bytes);
        if (!(StandardCodec::decode(StandardCodec::encode(value)) == value)) {
            std::abort();
        }
    } catch (const FormatFailure&) {
    }
    try {
        const MethodCall call = StandardCodec::decodeMethodCall(bytes);
        if (!(StandardCodec::decodeMethodCall(StandardCodec::encodeMethodCall(call)) == call)) {
            std::abort();
        }
    } catch (const FormatFailure&) {
    }
    try {
        const MethodAnswer answer = StandardCodec::decodeAnswer(bytes);
        const QByteArray again = std::holds_alternative<CodecValue>(answer)
                                     ? StandardCodec::encodeSuccess(std::get<CodecValue>(answer))
                                     : StandardCodec::encodeError(std::get<MethodError>(answer));
        if (!(StandardCodec::decodeAnswer(again) == answer)) {
            std::abort();
        }
    } catch (const FormatFailure&) {
    }
    return 0;
}
