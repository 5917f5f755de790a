#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace office_engine {

// A read outside the bytes at hand. Kept apart from the container formats' own
// failures: it says the data ends early, not what the data means.
class ByteRangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Read-only random access to bytes; views borrow from the source, which must
// outlive them.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t size() const = 0;
    virtual QByteArrayView view(std::int64_t offset, std::int64_t length) const = 0;
};

// Bytes already in memory. QByteArray is implicitly shared, so nothing is copied.
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(QByteArray bytes) : bytes_(std::move(bytes)) {}

    std::int64_t size() const override { return bytes_.size(); }
    QByteArrayView view(std::int64_t offset, std::int64_t length) const override;
    void _checkRange(std::int64_t offset, std::int64_t length) const;

private:
    QByteArray bytes_;
};

// Little-endian reader over one view; every read is bounds-checked.
class ByteCursor {
public:
    static ByteCursor view(QByteArrayView bytes) { return ByteCursor(bytes); }

    std::int64_t position() const { return position_; }
    std::int64_t length() const { return bytes_.size(); }

    std::uint8_t u8();
    std::uint16_t u16le();
    std::uint32_t u32le();
    // Sizes of 2^63 and more read negative, as the formats' 64-bit fields do
    // when taken as signed.
    std::int64_t u64le();
    QByteArrayView bytes(std::int64_t n);
    QByteArray copyBytes(std::int64_t n);
    void skip(std::int64_t n);
    void seek(std::int64_t p);

private:
    explicit ByteCursor(QByteArrayView bytes) : bytes_(bytes) {}
    std::uint8_t at(std::int64_t index, const char* what) const;

    QByteArrayView bytes_;
    std::int64_t position_ = 0;
};

} // namespace office_engine
