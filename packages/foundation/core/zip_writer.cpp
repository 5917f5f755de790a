/*
 * Builds zip archives in memory in two ways. writeZip hands its entries to libzip, which writes
 * into a growable buffer source that is then read back into a QByteArray. StoredZipWriter lays out
 * the format by hand in one buffer: begin() writes a header with blank CRC and sizes, the caller
 * appends the bytes, close() fills in the blanks, and finish() adds the directory built from the
 * remembered members.
 */
#include "foundation/core/zip_writer.h"

#include <zip.h>

#include <array>
#include <stdexcept>
#include <string>

namespace foundation {

namespace {

struct ZipBuffers {
    zip_source_t* source = nullptr;
    zip_t* archive = nullptr;
    // Runs on each exit, thrown or normal. Discarding the archive drops its own reference to the
    // source; the free after it drops ours.
    ~ZipBuffers()
    {
        if (archive != nullptr) {
            zip_discard(archive);
        }
        if (source != nullptr) {
            zip_source_free(source);
        }
    }
};

[[noreturn]] void zipFailed(const char* what)
{
    throw std::runtime_error(std::string("zip archive: ") + what);
}

} // namespace

QByteArray writeZip(ZipEntries entries, ZipCompression compression)
{
    ZipBuffers zip;
    zip_error_t error;
    zip_error_init(&error);
    zip.source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (zip.source == nullptr) {
        zipFailed(zip_error_strerror(&error));
    }
    zip.archive = zip_open_from_source(zip.source, ZIP_TRUNCATE, &error);
    if (zip.archive == nullptr) {
        zipFailed(zip_error_strerror(&error));
    }
    // The archive now owns one reference; keep ours to read the result.
    zip_source_keep(zip.source);
    const zip_int32_t method = compression == ZipCompression::store ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    for (const auto& [name, bytes] : entries) {
        // The bytes stay alive in `entries` until the archive is closed below.
        zip_source_t* data = zip_source_buffer(zip.archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        if (data == nullptr) {
            zipFailed(zip_strerror(zip.archive));
        }
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = zip_file_add(zip.archive, utf8.constData(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // libzip takes over the data source only when adding succeeds, so after a failure it
            // is still ours to free.
            zip_source_free(data);
            zipFailed(zip_strerror(zip.archive));
        }
        if (zip_set_file_compression(zip.archive, static_cast<zip_uint64_t>(index), method, 0) != 0) {
            zipFailed(zip_strerror(zip.archive));
        }
    }
    // The members are read and compressed here rather than when they are added. On failure the
    // archive stays open and ZipBuffers discards it.
    if (zip_close(zip.archive) != 0) {
        zipFailed(zip_strerror(zip.archive));
    }
    // A successful close has freed the handle; left set, it would be discarded a second time by
    // the destructor.
    zip.archive = nullptr;
    // The archive holds its own copy now.
    entries.clear();
    entries.shrink_to_fit();

    zip_stat_t stat;
    if (zip_source_stat(zip.source, &stat) != 0 || zip_source_open(zip.source) != 0) {
        zipFailed("cannot read the written archive");
    }
    QByteArray out(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(zip.source, out.data(), stat.size);
    zip_source_close(zip.source);
    // A failed read returns -1, which differs from the size as well, so one test covers both
    // cases.
    if (read != static_cast<zip_int64_t>(stat.size)) {
        zipFailed("short read of the written archive");
    }
    return out;
}

namespace {

// The table-driven CRC-32 that zip uses, bits reflected. The table is built once, on the first
// call. Empty data skips the loop and gives 0xFFFFFFFF ^ 0xFFFFFFFF = 0.
quint32 crc32Of(const char* data, qint64 size)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (qint64 i = 0; i < size; ++i) {
        crc = table[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

void put16(QByteArray& out, quint32 value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

// Low byte first, as zip wants: 0x04034b50 is appended as 50 4B 03 04, which starts with the
// letters PK.
void put32(QByteArray& out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void patch32(QByteArray& out, qint64 at, quint32 value)
{
    for (int i = 0; i < 4; ++i) {
        out[at + i] = char((value >> (8 * i)) & 0xFF);
    }
}

// Bit 11 of the general flags tells readers that the names are UTF-8.
constexpr quint32 kUtf8Names = 0x0800;
constexpr quint32 kVersion = 20;
// 1980-01-01 00:00, the earliest time a zip can hold: the members have no time of their own.
constexpr quint32 kDosTime = 0;
// The year since 1980 sits above bit 8, the month in bits 5 to 8 and the day in bits 0 to 4, so 33
// is year 0, month 1, day 1.
constexpr quint32 kDosDate = (1 << 5) | 1;

} // namespace

StoredZipWriter::StoredZipWriter(qsizetype expectedSize)
{
    out_.reserve(expectedSize);
}

void StoredZipWriter::add(const QString& name, const QByteArray& bytes)
{
    begin(name).append(bytes);
}

// The reference is to the whole archive so far, not to an empty member buffer: callers may append
// but must not clear, shorten or overwrite it, since the offsets kept here point into it.
QByteArray& StoredZipWriter::begin(const QString& name)
{
    close();
    Member member;
    member.name = name.toUtf8();
    member.offset = out_.size();
    put32(out_, 0x04034b50);
    put16(out_, kVersion);
    put16(out_, kUtf8Names);
    put16(out_, 0); // stored
    put16(out_, kDosTime);
    put16(out_, kDosDate);
    put32(out_, 0); // CRC and sizes, written once the bytes are known
    put32(out_, 0);
    put32(out_, 0);
    put16(out_, quint32(member.name.size()));
    put16(out_, 0);
    out_ += member.name;
    members_.push_back(std::move(member));
    openData_ = out_.size();
    return out_;
}

void StoredZipWriter::close()
{
    if (openData_ < 0) {
        return;
    }
    Member& member = members_.back();
    member.size = out_.size() - openData_;
    member.crc = crc32Of(out_.constData() + openData_, member.size);
    // Checked before the casts below, which would cut a larger value to its low 32 bits. The
    // exception can therefore leave begin() as well as finish().
    if (member.size > 0xFFFFFFFFll || member.offset > 0xFFFFFFFFll) {
        throw std::length_error("zip archive: a stored member is too large");
    }
    // The header's signature and five 16-bit fields take 4 + 5 * 2 = 14 bytes, so the CRC is at 14
    // and the two sizes, equal for stored data, at 18 and 22.
    patch32(out_, member.offset + 14, member.crc);
    patch32(out_, member.offset + 18, quint32(member.size));
    patch32(out_, member.offset + 22, quint32(member.size));
    openData_ = -1;
}

QByteArray StoredZipWriter::finish()
{
    close();
    if (members_.size() > 0xFFFF) {
        throw std::length_error("zip archive: too many members");
    }
    const qint64 directory = out_.size();
    for (const Member& member : members_) {
        put32(out_, 0x02014b50);
        put16(out_, kVersion); // made by
        put16(out_, kVersion); // needed
        put16(out_, kUtf8Names);
        put16(out_, 0);
        put16(out_, kDosTime);
        put16(out_, kDosDate);
        put32(out_, member.crc);
        put32(out_, quint32(member.size));
        put32(out_, quint32(member.size));
        put16(out_, quint32(member.name.size()));
        put16(out_, 0); // extra
        put16(out_, 0); // comment
        put16(out_, 0); // disk
        put16(out_, 0); // internal attributes
        put32(out_, 0); // external attributes
        put32(out_, quint32(member.offset));
        out_ += member.name;
    }
    const qint64 directorySize = out_.size() - directory;
    if (directory > 0xFFFFFFFFll || directorySize > 0xFFFFFFFFll) {
        throw std::length_error("zip archive: too large");
    }
    put32(out_, 0x06054b50);
    put16(out_, 0);
    put16(out_, 0);
    put16(out_, quint32(members_.size()));
    put16(out_, quint32(members_.size()));
    put32(out_, quint32(directorySize));
    put32(out_, quint32(directory));
    put16(out_, 0);
    members_.clear();
    // A member is not moved implicitly on return; without std::move the whole archive would be
    // copied.
    return std::move(out_);
}

} // namespace foundation
