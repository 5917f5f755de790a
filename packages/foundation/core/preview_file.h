#pragma once

#include "foundation/core/picked_file.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace foundation {

class ApiClient;

// The largest file that a download or a proof may hold in memory.
inline constexpr qint64 previewFileMaxBytes = 31'457'280;  // 30 MiB

struct PreviewDownloadLimits {
    std::chrono::milliseconds headTimeout{30'000};   // until the response head
    std::chrono::milliseconds chunkTimeout{30'000};  // between two body chunks
    qint64 maxBytes = previewFileMaxBytes;
};

// Downloads a file the server handed out (proofs, invoices, screenshots):
// never with the session token, at most maxBytes (checked while reading),
// typed by its first bytes. Names it stem + "." + the detected extension.
// Every failure is an ApiFailure with the user's text.
QCoro::Task<PickedFile> readPreviewFile(QNetworkAccessManager& network, QString url, QString stem,
                                        PreviewDownloadLimits limits = {});
QCoro::Task<PickedFile> readPreviewFile(const ApiClient& client, QString url, QString stem,
                                        PreviewDownloadLimits limits = {});

// The extension that the first bytes show ("png", "jpg", "gif", "webp",
// "ofd", "pdf"), or none.
std::optional<QString> sniffPreviewExtension(const QByteArray& bytes);

struct PreviewArchiveItem {
    std::function<QCoro::Task<PickedFile>()> load;
    std::optional<QString> stem;  // the readable name to save the entry under
};

// Packs the items, loaded one after another, into one uncompressed zip with
// UTF-8 entry names. None when isActive says no before or after a load (the
// caller went away); the first failing load fails the whole archive.
QCoro::Task<std::optional<PickedFile>> previewArchive(std::vector<PreviewArchiveItem> items,
                                                      std::function<bool()> isActive,
                                                      std::optional<QString> name);

// The name to save a downloaded file under: stem (made safe for Windows) with
// the path's extension, prefixed by title and "-" when given.
QString previewFilename(const QString& path, const std::optional<QString>& stem,
                        const std::optional<QString>& title = std::nullopt);

// Naming rules behind previewFilename and previewArchive.
QString safeStem(const std::optional<QString>& value, const QString& suffix);
QString archiveFilename(const std::optional<QString>& name);

} // namespace foundation
