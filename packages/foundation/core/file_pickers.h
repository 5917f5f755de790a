#pragma once

#include "foundation/core/picked_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace foundation {

// What one open or save dialog offers.
struct FileTypeGroup {
    QString label;  // the extensions in upper case, joined by ", "
    QStringList extensions;  // without dot
    QStringList macTypeIdentifiers;
    std::optional<QStringList> mimeTypes;

    friend bool operator==(const FileTypeGroup&, const FileTypeGroup&) = default;
};

const FileTypeGroup& imageFileTypes();        // jpg, jpeg, png
const FileTypeGroup& spreadsheetFileTypes();  // xlsx, csv
FileTypeGroup attachmentFileTypes();          // jpg, jpeg, png, pdf, ofd
FileTypeGroup credentialFileTypes();          // pem, crt, cer, txt, key

// The MIME type that saveAppFile offers for a lower-case extension, or none.
std::optional<QString> savedFileMimeType(const QString& extension);

// The platform's open and save dialogs. Implementations never run a nested
// event loop; a dialog's own failure is thrown unchanged.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen paths; empty when the user cancelled.
    virtual QCoro::Task<QStringList> openFiles(FileTypeGroup types, bool multiple) = 0;
    // The chosen path; none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, FileTypeGroup types) = 0;
};

// Reading and writing whole local files. Failures are ApiFailure texts.
class LocalFiles {
public:
    virtual ~LocalFiles() = default;
    virtual qint64 size(const QString& path) = 0;
    virtual QByteArray read(const QString& path) = 0;
    // Replaces a file at path.
    virtual void write(const QString& path, const QByteArray& bytes) = 0;
};

std::shared_ptr<LocalFiles> diskFiles();

// The callbacks that screens are handed.
using PickFile = std::function<QCoro::Task<std::optional<PickedFile>>()>;
using PickFiles = std::function<QCoro::Task<QList<PickedFile>>()>;
using SaveAppFile = std::function<QCoro::Task<bool>(QString suggestedName, QByteArray bytes)>;

// Every local file enters and leaves the app here: each picker fixes the
// types it offers and the largest file it takes. A file over the limit fails
// the whole pick with an ApiFailure naming the limit; cancelling answers none
// or an empty list.
class FilePickers {
public:
    explicit FilePickers(std::shared_ptr<FileDialogs> dialogs, std::shared_ptr<LocalFiles> files = diskFiles());

    QCoro::Task<std::optional<PickedFile>> pickFinanceIcon();
    QCoro::Task<std::optional<PickedFile>> pickLocalAvatar();  // the finance icon's picker
    QCoro::Task<std::optional<PickedFile>> pickTenantLogo();
    QCoro::Task<QList<PickedFile>> pickFinanceAttachments();
    QCoro::Task<std::optional<PickedFile>> pickPaymentCredential();
    QCoro::Task<QList<PickedFile>> pickFinanceImportFiles();

    // True when written, false when the user cancelled; an extension outside
    // the saved types fails with "暂不支持保存该文件格式" before any dialog.
    QCoro::Task<bool> saveAppFile(QString suggestedName, QByteArray bytes);

    // The common pick: sizes are checked for every chosen file before any
    // content is read; a file of exactly maxBytes is accepted.
    QCoro::Task<QList<PickedFile>> pick(FileTypeGroup types, std::optional<qint64> maxBytes = std::nullopt,
                                        bool multiple = false, QString tooLarge = {});

private:
    QCoro::Task<std::optional<PickedFile>> pickOne(FileTypeGroup types, qint64 maxBytes, QString tooLarge);

    std::shared_ptr<FileDialogs> dialogs_;
    std::shared_ptr<LocalFiles> files_;
};

} // namespace foundation
