/*
 * Checks ranges before bytes are handed out, both for a source in memory and for a cursor that
 * reads little-endian numbers from a view. The cursor keeps position_ between 0 and the view's
 * length, and its bounds tests rely on that. A read or move that fails throws ByteRangeError and
 * leaves position_ where it was.
 */
#include "office_engine/io/byte_source.h"

namespace office_engine {

namespace {

std::string number(std::int64_t n) { return std::to_string(n); }

} // namespace

void MemoryByteSource::_checkRange(std::int64_t offset, std::int64_t length) const
{
    // Written so that no sum can overflow: offset + length <= size.
    if (offset < 0 || length < 0 || offset > size() || length > size() - offset) {
        throw ByteRangeError("ByteSource read out of range: offset=" + number(offset)
                             + " length=" + number(length) + " size=" + number(size()));
    }
}

QByteArrayView MemoryByteSource::view(std::int64_t offset, std::int64_t length) const
{
    _checkRange(offset, length);
    return QByteArrayView(bytes_.constData() + offset, length);
}

std::uint8_t ByteCursor::at(std::int64_t index, const char* what) const
{
    if (index < 0 || index >= bytes_.size()) {
        throw ByteRangeError(std::string(what) + " past end at " + number(position_));
    }
    return static_cast<std::uint8_t>(bytes_[index]);
}

std::uint8_t ByteCursor::u8()
{
    const auto value = at(position_, "u8");
    ++position_;
    return value;
}

std::uint16_t ByteCursor::u16le()
{
    // Testing the last byte first makes a short read fail before position_ moves.
    at(position_ + 1, "u16le");
    const auto value = static_cast<std::uint16_t>(at(position_, "u16le") | (at(position_ + 1, "u16le") << 8));
    position_ += 2;
    return value;
}

std::uint32_t ByteCursor::u32le()
{
    at(position_ + 3, "u32le");
    std::uint32_t value = 0;
    // Goes from the highest byte down: 78 56 34 12 builds up 0x12, 0x1234, 0x123456, then
    // 0x12345678.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | at(position_ + i, "u32le");
    }
    position_ += 4;
    return value;
}

std::int64_t ByteCursor::u64le()
{
    // All eight bytes are checked up front; otherwise the first u32le could advance by four before
    // the second one fails.
    at(position_ + 7, "u64le");
    const std::uint64_t low = u32le();
    const std::uint64_t high = u32le();
    return static_cast<std::int64_t>(low | (high << 32));
}

QByteArrayView ByteCursor::bytes(std::int64_t n)
{
    // Subtracting position_ from the size, rather than adding n to position_, cannot overflow.
    if (n < 0 || n > bytes_.size() - position_) {
        throw ByteRangeError("bytes(" + number(n) + ") past end at " + number(position_) + " (len="
                             + number(bytes_.size()) + ")");
    }
    const auto view = bytes_.sliced(position_, n);
    position_ += n;
    return view;
}

QByteArray ByteCursor::copyBytes(std::int64_t n) { return bytes(n).toByteArray(); }

void ByteCursor::skip(std::int64_t n)
{
    // A negative n moves back and cannot overflow, since position_ is at least 0; seek rejects a
    // result below 0.
    if (n > 0 && position_ > INT64_MAX - n) {
        throw ByteRangeError("seek out of range: " + number(INT64_MAX));
    }
    seek(position_ + n);
}

void ByteCursor::seek(std::int64_t p)
{
    // The end itself is a valid position; the next read of a byte from there throws.
    if (p < 0 || p > bytes_.size()) {
        throw ByteRangeError("seek out of range: " + number(p));
    }
    position_ = p;
}

} // namespace office_engine
