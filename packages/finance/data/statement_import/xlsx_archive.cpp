/*
 * Opens a zip archive held in memory and inflates its entries by exact name. Opening indexes the
 * names once. One loop inflates an entry in chunks and enforces the cap; reading whole gathers its
 * chunks, and reading ahead runs it on a second handle in a helper thread that feeds the caller
 * through a bounded queue. A missing entry shows in the return value, while a libzip error becomes
 * a format failure.
 */
#include "finance/data/statement_import/xlsx_archive.h"

#include "foundation/core/format_failure.h"

#include <zip.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace finance {

namespace {

using foundation::FormatFailure;

const QString kNotXlsx = QStringLiteral("文件不是有效的 .xlsx 表格");

// Below this an entry inflates in less time than a thread takes to start.
constexpr zip_uint64_t kAheadFrom = 512 * 1024;
constexpr std::size_t kChunksAhead = 4;

struct Stopped {};

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

std::shared_ptr<XlsxArchive> XlsxArchive::open(const QByteArray& bytes)
{
    std::shared_ptr<XlsxArchive> archive(new XlsxArchive);
    // libzip reads straight from this buffer without owning it (the 0 passed below), so the
    // archive must keep the bytes as long as its handle.
    archive->bytes_ = bytes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive->bytes_.constData(),
                                                    zip_uint64_t(archive->bytes_.size()), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        throw FormatFailure(kNotXlsx);
    }
    archive->archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive->archive_ == nullptr) {
        // A failed open leaves the source with the caller; after a successful one the handle owns
        // it.
        zip_source_free(source);
        throw FormatFailure(kNotXlsx);
    }
    const auto count = zip_get_num_entries(archive->archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive->archive_, zip_uint64_t(i), 0);
        if (name != nullptr) {
            // Of two entries with one name the first is the one found.
            const auto key = QString::fromUtf8(name);
            if (!archive->index_.contains(key)) {
                archive->index_.insert(key, zip_uint64_t(i));
            }
        }
    }
    return archive;
}

XlsxArchive::~XlsxArchive()
{
    // The handle is null when opening failed. Closing it here comes before the bytes it reads are
    // destroyed.
    if (archive_ != nullptr) {
        zip_discard(archive_);
    }
}

bool XlsxArchive::contains(const QString& name) const { return index_.contains(name); }

bool XlsxArchive::stream(const QString& name, const std::function<void(QByteArrayView)>& sink, qint64 cap) const
{
    const auto found = index_.constFind(name);
    if (found == index_.constEnd()) {
        return false;
    }
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive_, *found, 0));
    if (!file) {
        throw FormatFailure(QStringLiteral("无法解压表格中的 ") + name + QStringLiteral("：")
                            + QString::fromUtf8(zip_strerror(archive_)));
    }
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const auto n = zip_fread(file.get(), chunk.data(), zip_uint64_t(chunk.size()));
        if (n < 0) {
            throw FormatFailure(QStringLiteral("无法解压表格中的 ") + name + QStringLiteral("：")
                                + QString::fromUtf8(zip_file_strerror(file.get())));
        }
        if (n == 0) {
            return true;
        }
        total += n;
        // Checked before the sink runs, so the sink gets at most `cap` bytes. With a cap of
        // 100,000 and full chunks of 65,536, the first passes and the second, making 131,072,
        // throws.
        if (total > cap) {
            throw FormatFailure(QStringLiteral("表格中的 ") + name + QStringLiteral(" 解压后过大，无法读取"));
        }
        sink(QByteArrayView(chunk.constData(), n));
    }
}

bool XlsxArchive::streamAhead(const QString& name, const std::function<void(QByteArrayView)>& sink, qint64 cap) const
{
    const auto found = index_.constFind(name);
    if (found == index_.constEnd()) {
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The claimed size only picks the path; the cap still counts real bytes. Small entries and
    // those of unknown size stay on the calling thread.
    if (zip_stat_index(archive_, *found, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size < kAheadFrom) {
        return stream(name, sink, cap);
    }
    // libzip serves one thread per archive handle.
    const auto inflater = open(bytes_);

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QByteArray> chunks;
    bool done = false;
    bool stop = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            inflater->stream(name, [&](QByteArrayView chunk) {
                std::unique_lock lock(mutex);
                // At most four chunks of up to 64 KiB wait in the queue, so a slow sink holds the
                // helper back. Testing `stop` too lets a helper waiting on a full queue wake once
                // the sink has failed.
                changed.wait(lock, [&] { return stop || chunks.size() < kChunksAhead; });
                if (stop) {
                    throw Stopped{};
                }
                // Copied, as the view points into a buffer that the next read overwrites.
                chunks.emplace_back(chunk.data(), chunk.size());
                changed.notify_all();
            }, cap);
        } catch (const Stopped&) {
        } catch (...) {
            const std::lock_guard lock(mutex);
            failure = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    });
    // Whatever ends the scan (its end, or a failure of the sink) stops and joins the helper.
    struct Join {
        std::thread& worker;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& stop;
        ~Join()
        {
            {
                // This lock must be released before the join, since the helper needs it to finish.
                const std::lock_guard lock(mutex);
                stop = true;
                changed.notify_all();
            }
            worker.join();
        }
    } join{worker, mutex, changed, stop};

    for (;;) {
        QByteArray chunk;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !chunks.empty() || done; });
            // Queued chunks go first, so a failure is rethrown only after the sink has had
            // everything inflated before it.
            if (chunks.empty()) {
                if (failure) {
                    std::rethrow_exception(failure);
                }
                return true;
            }
            chunk = std::move(chunks.front());
            chunks.pop_front();
            changed.notify_all();
        }
        // Runs without the lock, so the helper can queue more while the sink works.
        sink(QByteArrayView(chunk));
    }
}

std::optional<QByteArray> XlsxArchive::read(const QString& name, qint64 cap) const
{
    QByteArray bytes;
    if (!stream(name, [&](QByteArrayView chunk) { bytes.append(chunk); }, cap)) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace finance
