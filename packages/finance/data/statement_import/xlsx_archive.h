#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct zip;

namespace finance {

// A zip archive decoded from bytes in memory, read entry by entry. Every
// entry is inflated under a cap, whatever size its header claims, so a small
// hostile file cannot make the reader exhaust memory or time.
class XlsxArchive {
public:
    // What one entry read whole may inflate to (pictures, PDFs, small XML parts).
    static constexpr qint64 kMaxEntryBytes = 64LL * 1024 * 1024;
    // What one streamed XML part may inflate to (worksheets, shared strings).
    static constexpr qint64 kMaxStreamedBytes = 256LL * 1024 * 1024;

    // Fails with the format failure "文件不是有效的 .xlsx 表格".
    static std::shared_ptr<XlsxArchive> open(const QByteArray& bytes);
    ~XlsxArchive();
    XlsxArchive(const XlsxArchive&) = delete;
    XlsxArchive& operator=(const XlsxArchive&) = delete;

    bool contains(const QString& name) const;
    // None when there is no entry of exactly that name.
    std::optional<QByteArray> read(const QString& name, qint64 cap = kMaxEntryBytes) const;
    // Hands the inflated bytes to the sink in chunks; false when there is no such entry.
    bool stream(const QString& name, const std::function<void(QByteArrayView)>& sink,
                qint64 cap = kMaxStreamedBytes) const;
    // Like stream(), but a large entry is inflated on a helper thread a few
    // chunks ahead of the sink, which runs on the calling thread: scanning a
    // worksheet then costs about the slower of the two, not their sum. The
    // helper has an archive handle of its own, so the sink may read other
    // entries meanwhile.
    bool streamAhead(const QString& name, const std::function<void(QByteArrayView)>& sink,
                     qint64 cap = kMaxStreamedBytes) const;

private:
    XlsxArchive() = default;

    QByteArray bytes_;
    ::zip* archive_ = nullptr;
    QHash<QString, quint64> index_;
};

} // namespace finance
