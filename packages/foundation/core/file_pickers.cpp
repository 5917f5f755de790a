/*
 * Carries files between the system dialogs and memory. The open pickers differ in type group, size
 * limit and whether several files may be chosen; they end in pick, which awaits the dialog, checks
 * sizes against a limit if there is one, then reads the files whole. Saving runs the other way:
 * the extension is settled first, then the dialog is awaited, then the bytes are written. Disk
 * access goes through the LocalFiles object given to FilePickers; DiskFiles turns its I/O errors
 * into ApiFailure.
 */
#include "foundation/core/file_pickers.h"

#include "foundation/core/api_failure.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace foundation {

namespace {

// The label is derived, so it cannot drift from the extensions: jpg, jpeg, png becomes "JPG, JPEG,
// PNG". It is joined from a separate list, which leaves the extensions free to be moved into the
// result.
FileTypeGroup group(QStringList extensions, QStringList macTypes, std::optional<QStringList> mimeTypes = std::nullopt)
{
    QStringList upper;
    for (const QString& e : extensions) {
        upper << e.toUpper();
    }
    return FileTypeGroup{upper.join(QStringLiteral(", ")), std::move(extensions), std::move(macTypes), std::move(mimeTypes)};
}

// The name alone, whichever separator the platform's dialog answered with.
QString pickedFileName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Without a backslash lastIndexOf answers -1, so mid(0) keeps the whole name; where QFileInfo
    // does not split at backslashes, C:\pics\a.png still comes down to a.png.
    return name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
}

class DiskFiles final : public LocalFiles {
public:
    qint64 size(const QString& path) override
    {
        const QFileInfo info(path);
        // False for a missing path and for a folder, whose size() could otherwise pass for a valid
        // answer below the limit.
        if (!info.isFile()) {
            throw ApiFailure(QStringLiteral("无法读取文件：") + pickedFileName(path));
        }
        return info.size();
    }

    QByteArray read(const QString& path) override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw ApiFailure(QStringLiteral("无法读取文件：") + pickedFileName(path) + QStringLiteral("（") + file.errorString()
                             + QStringLiteral("）"));
        }
        QByteArray bytes = file.readAll();
        // readAll gives back whatever it got before an error, so only this check tells a cut-off
        // read from a complete or empty file.
        if (file.error() != QFileDevice::NoError) {
            throw ApiFailure(QStringLiteral("无法读取文件：") + pickedFileName(path) + QStringLiteral("（") + file.errorString()
                             + QStringLiteral("）"));
        }
        return bytes;
    }

    void write(const QString& path, const QByteArray& bytes) override
    {
        // Written beside and renamed over, so a failed save never leaves half a file.
        QSaveFile file(path);
        // The order matters: commit runs only after every byte was accepted. When an earlier step
        // fails, QSaveFile's destructor drops the temporary file and the old target stays as it
        // was.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            throw ApiFailure(QStringLiteral("文件保存失败：") + file.errorString());
        }
    }
};

} // namespace

const FileTypeGroup& imageFileTypes()
{
    static const FileTypeGroup images = group({QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")},
                                              {QStringLiteral("public.jpeg"), QStringLiteral("public.png")});
    return images;
}

const FileTypeGroup& spreadsheetFileTypes()
{
    static const FileTypeGroup spreadsheets = group(
        {QStringLiteral("xlsx"), QStringLiteral("csv")},
        {QStringLiteral("org.openxmlformats.spreadsheetml.sheet"), QStringLiteral("public.comma-separated-values-text")});
    return spreadsheets;
}

FileTypeGroup attachmentFileTypes()
{
    return group({QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("pdf"), QStringLiteral("ofd")},
                 {QStringLiteral("com.adobe.pdf"), QStringLiteral("public.jpeg"), QStringLiteral("public.png")},
                 QStringList{QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("application/pdf"),
                             QStringLiteral("application/ofd")});
}

FileTypeGroup credentialFileTypes()
{
    return group({QStringLiteral("pem"), QStringLiteral("crt"), QStringLiteral("cer"), QStringLiteral("txt"), QStringLiteral("key")},
                 {QStringLiteral("public.data")});
}

std::optional<QString> savedFileMimeType(const QString& extension)
{
    static const QHash<QString, QString> types = {
        {QStringLiteral("xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("ofd"), QStringLiteral("application/ofd")},
        {QStringLiteral("zip"), QStringLiteral("application/zip")},
    };
    const auto it = types.constFind(extension);
    if (it == types.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

std::shared_ptr<LocalFiles> diskFiles()
{
    return std::make_shared<DiskFiles>();
}

FilePickers::FilePickers(std::shared_ptr<FileDialogs> dialogs, std::shared_ptr<LocalFiles> files)
    : dialogs_(std::move(dialogs)), files_(std::move(files))
{
}

QCoro::Task<QList<PickedFile>> FilePickers::pick(FileTypeGroup types, std::optional<qint64> maxBytes, bool multiple,
                                                 QString tooLarge)
{
    // Held by the frame, so the pick finishes even if the pickers go first.
    const auto dialogs = dialogs_;
    const auto files = files_;
    // A cancelled dialog gives no paths, so both loops below are skipped and an empty list is
    // returned.
    const QStringList paths = co_await dialogs->openFiles(std::move(types), multiple);
    if (maxBytes) {
        for (const QString& path : paths) {
            if (files->size(path) > *maxBytes) {
                throw ApiFailure(tooLarge);
            }
        }
    }
    QList<PickedFile> picked;
    for (const QString& path : paths) {
        picked.append(PickedFile{pickedFileName(path), files->read(path)});
    }
    co_return picked;
}

QCoro::Task<std::optional<PickedFile>> FilePickers::pickOne(FileTypeGroup types, qint64 maxBytes, QString tooLarge)
{
    QList<PickedFile> picked = co_await pick(std::move(types), maxBytes, false, std::move(tooLarge));
    if (picked.isEmpty()) {
        co_return std::nullopt;
    }
    co_return std::move(picked.front());
}

QCoro::Task<std::optional<PickedFile>> FilePickers::pickFinanceIcon()
{
    // 5 × 1024 × 1024 bytes; the number and the text shown to the user must change together, as in
    // the other limited pickers.
    return pickOne(imageFileTypes(), 5'242'880, QStringLiteral("请选择不超过 5 MB 的 JPG 或 PNG 图片"));
}

QCoro::Task<std::optional<PickedFile>> FilePickers::pickLocalAvatar()
{
    return pickFinanceIcon();
}

QCoro::Task<std::optional<PickedFile>> FilePickers::pickTenantLogo()
{
    return pickOne(imageFileTypes(), 10'485'760, QStringLiteral("请选择不超过 10 MB 的 JPG 或 PNG 图片"));
}

QCoro::Task<QList<PickedFile>> FilePickers::pickFinanceAttachments()
{
    // 30 × 1024 × 1024 bytes for each file, not for the sum: two files of 20 MB both pass.
    return pick(attachmentFileTypes(), 31'457'280, true, QStringLiteral("请选择单个不超过 30 MB 的凭证文件"));
}

QCoro::Task<std::optional<PickedFile>> FilePickers::pickPaymentCredential()
{
    return pickOne(credentialFileTypes(), 65'536, QStringLiteral("请选择不超过 64 KB 的支付凭证"));
}

QCoro::Task<QList<PickedFile>> FilePickers::pickFinanceImportFiles()
{
    // Without a limit size() is not asked, and the message for a file too large stays empty and
    // unused.
    return pick(spreadsheetFileTypes(), std::nullopt, true);
}

QCoro::Task<bool> FilePickers::saveAppFile(QString suggestedName, QByteArray bytes)
{
    const auto dialogs = dialogs_;
    const auto files = files_;
    // "Report.v2.XLSX" gives "xlsx": the last dot decides, and lower case is needed because
    // savedFileMimeType looks up the exact text. Without a dot the whole name counts, so "notes"
    // is refused.
    const QString extension = suggestedName.mid(suggestedName.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    const auto mimeType = savedFileMimeType(extension);
    if (!mimeType) {
        throw ApiFailure(QStringLiteral("暂不支持保存该文件格式"));
    }
    // A workbook is offered with the spreadsheet group, csv included; another type gets a group of
    // its own, so "a.pdf" is offered with label PDF, extension pdf and application/pdf.
    FileTypeGroup types = extension == QLatin1String("xlsx")
                              ? spreadsheetFileTypes()
                              : FileTypeGroup{extension.toUpper(), {extension}, {}, QStringList{*mimeType}};
    const auto path = co_await dialogs->saveFile(std::move(suggestedName), std::move(types));
    if (!path) {
        co_return false;
    }
    // A failed write throws, so false stays reserved for a cancelled dialog.
    files->write(*path, bytes);
    co_return true;
}

} // namespace foundation
