/*
 * Builds a complete PNG in memory, asking a callback for each pixel's colour from the top row down
 * and left to right. The rows go uncompressed into a zlib stream, which is then wrapped in PNG
 * chunks with their checksums.
 */
#include "support/dev_backend_png.h"

#include <algorithm>

namespace testsupport {

namespace {

std::string bigEndian(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

} // namespace

std::string devPng(std::uint32_t width, std::uint32_t height, const std::function<DevRgb(std::uint32_t x, std::uint32_t y)>& pixel)
{
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + width * 3));
    for (std::uint32_t y = 0; y < height; ++y) {
        // Every row opens with filter type 0, so its colour bytes are stored unchanged.
        raw.push_back('\0');
        for (std::uint32_t x = 0; x < width; ++x) {
            const DevRgb c = pixel(x, y);
            raw.push_back(static_cast<char>(c.r));
            raw.push_back(static_cast<char>(c.g));
            raw.push_back(static_cast<char>(c.b));
        }
    }
    std::string zlib = "\x78\x01";
    // A stored block holds at most 65535 bytes. For 70000 raw bytes the blocks are 65535 and 4465
    // long, and only the second has the final flag; 4465 is 0x1171, written as 71 11 and then its
    // complement 8E EE.
    for (std::size_t at = 0; at < raw.size(); at += 65535) {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        zlib.push_back(at + length == raw.size() ? '\1' : '\0');
        zlib.push_back(static_cast<char>(length & 0xFF));
        zlib.push_back(static_cast<char>(length >> 8));
        zlib.push_back(static_cast<char>(~length & 0xFF));
        zlib.push_back(static_cast<char>((~length >> 8) & 0xFF));
        zlib.append(raw, at, length);
    }
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // The checksum covers the raw rows, not the block headers, and is big-endian unlike the block
    // lengths.
    zlib += bigEndian((b << 16) | a);
    const auto chunk = [](const std::string& type, const std::string& body) {
        return bigEndian(static_cast<std::uint32_t>(body.size())) + type + body + bigEndian(crc32(type + body));
    };
    // The explicit length keeps the zero bytes, which would otherwise end the literal.
    const std::string header = bigEndian(width) + bigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", "");
}

} // namespace testsupport
