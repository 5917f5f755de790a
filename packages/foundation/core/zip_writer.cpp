#include "foundation/core/zip_writer.h"

#include <zip.h>

#include <stdexcept>
#include <string>

namespace foundation {

namespace {

struct ZipBuffers {
    zip_source_t* source = nullptr;
    zip_t* archive = nullptr;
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

QByteArray writeZip(const ZipEntries& entries, ZipCompression compression)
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
            zip_source_free(data);
            zipFailed(zip_strerror(zip.archive));
        }
        if (zip_set_file_compression(zip.archive, static_cast<zip_uint64_t>(index), method, 0) != 0) {
            zipFailed(zip_strerror(zip.archive));
        }
    }
    if (zip_close(zip.archive) != 0) {
        zipFailed(zip_strerror(zip.archive));
    }
    zip.archive = nullptr;

    zip_stat_t stat;
    if (zip_source_stat(zip.source, &stat) != 0 || zip_source_open(zip.source) != 0) {
        zipFailed("cannot read the written archive");
    }
    QByteArray out(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(zip.source, out.data(), stat.size);
    zip_source_close(zip.source);
    if (read != static_cast<zip_int64_t>(stat.size)) {
        zipFailed("short read of the written archive");
    }
    return out;
}

} // namespace foundation
