/*
 * Recovers the invoice document hidden in an embedded spreadsheet part. The bytes are either the
 * document itself or a compound file whose root holds it in a stream, and one kind of stream wraps
 * it again behind lengths and labels that nativeFile peels off. Whatever route was taken,
 * extensionOf decides at the end from the content alone whether the result is a complete file. The
 * returned name joins a stem, from the part name or the packaged label, with that detected
 * extension.
 */
#include "finance/data/statement_import/embedded_invoice.h"

#include "foundation/core/format_failure.h"
#include "office_engine/opc/ole/cfbf_file.h"

#include <QHash>
#include <QStringDecoder>

#include <unicode/ucnv.h>

#include <memory>
#include <optional>

namespace finance {

namespace {

using foundation::FormatFailure;
using office_engine::ByteCursor;
using office_engine::CfbfFile;
using office_engine::CfbfObjectType;

// Tests both the opening signature and an end mark, so a document cut off in transfer gives none
// instead of passing by its first bytes.
std::optional<QString> extensionOf(QByteArrayView bytes)
{
    static const QByteArray pngStart = QByteArray::fromHex("89504E470D0A1A0A");
    static const QByteArray pngEnd = QByteArray::fromHex("0000000049454E44AE426082");
    if (bytes.size() >= 8 && bytes.startsWith(pngStart) && bytes.size() >= 12 && bytes.endsWith(pngEnd)) {
        return QStringLiteral("png");
    }
    if (bytes.size() >= 3 && bytes.startsWith(QByteArrayView("\xFF\xD8\xFF")) && bytes.endsWith(QByteArrayView("\xFF\xD9"))) {
        return QStringLiteral("jpg");
    }
    if (bytes.size() >= 5 && bytes.startsWith(QByteArrayView("%PDF-"))) {
        // Bytes may follow the PDF end mark, so it is searched for in the last 1024 bytes instead
        // of being required at the very end.
        const auto tail = bytes.size() <= 1024 ? bytes : bytes.last(1024);
        if (tail.indexOf(QByteArrayView("%%EOF")) >= 0) {
            return QStringLiteral("pdf");
        }
    }
    return std::nullopt;
}

// Packaged-file labels are written in the sender's ANSI code page: keep ASCII
// as it is, take UTF-8 where the bytes are valid UTF-8, else read them as
// GB18030 (a superset of GBK), which Chinese Windows writes.
QString decodeLabel(QByteArrayView bytes)
{
    bool ascii = true;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return QString::fromLatin1(bytes);
    }
    // Stateless decoding treats these bytes as the whole text, so a character cut off at the end
    // counts as an error and leads on to GB18030.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open("GB18030", &status), ucnv_close);
    // A label only names the file, so failure here falls back to Latin-1, which maps every byte,
    // instead of rejecting the document.
    if (U_FAILURE(status)) {
        return QString::fromLatin1(bytes);
    }
    // GB18030 never yields more UTF-16 units than it has bytes.
    QString decoded(bytes.size() + 1, Qt::Uninitialized);
    const auto length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(decoded.data()), int32_t(decoded.size()),
                                      bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status)) {
        return QString::fromLatin1(bytes);
    }
    decoded.truncate(length);
    return decoded;
}

struct NativeFile {
    QByteArray document;
    std::optional<QString> label;
};

NativeFile nativeFile(const QByteArray& stream)
{
    auto cursor = ByteCursor::view(stream);
    const std::int64_t n = cursor.u32le();
    // The length field does not count its own four bytes: n = 10 puts the end at offset 14. Bytes
    // beyond that are ignored, and n must cover at least the two-byte mark read below.
    const std::int64_t end = n + 4;
    if (stream.size() < end || n < 2) {
        throw FormatFailure(QStringLiteral("嵌入文件长度无效"));
    }
    // Three layouts are tried in turn: the document right after the length, right after the
    // two-byte mark, and last behind labels and a path. The first two carry no name.
    if (const auto direct = stream.mid(4, n); extensionOf(direct)) {
        return {direct, std::nullopt};
    }
    if (cursor.u16le() != 2) {
        throw FormatFailure(QStringLiteral("嵌入文件格式无效"));
    }
    if (const auto direct = stream.mid(6, end - 6); extensionOf(direct)) {
        return {direct, std::nullopt};
    }
    // Reads a zero-terminated string and leaves the cursor after the zero. The terminator must lie
    // before `end`, and the returned view points into `stream`.
    const auto stringZ = [&] {
        const auto start = cursor.position();
        const auto zero = stream.indexOf('\0', start);
        if (zero < 0 || zero >= end) {
            throw FormatFailure(QStringLiteral("嵌入文件名无效"));
        }
        cursor.seek(zero + 1);
        return QByteArrayView(stream).sliced(start, zero - start);
    };
    const auto label = decodeLabel(stringZ());
    // Read only to move the cursor past it; the fields are sequential, so none of these steps can
    // be dropped or swapped.
    stringZ(); // source path
    cursor.skip(4);
    const std::int64_t temporaryPathLength = cursor.u32le();
    cursor.skip(temporaryPathLength);
    const std::int64_t size = cursor.u32le();
    // Checked by hand because mid() would silently return a shorter document.
    if (cursor.position() + size > end) {
        throw FormatFailure(QStringLiteral("嵌入文件内容不完整"));
    }
    return {stream.mid(cursor.position(), size), label};
}

QString lastSegment(const QString& name, bool backslashToo)
{
    auto cut = name.lastIndexOf(u'/');
    if (backslashToo) {
        cut = std::max(cut, name.lastIndexOf(u'\\'));
    }
    return name.mid(cut + 1);
}

} // namespace

foundation::PickedFile embeddedInvoice(const QString& partName, const QByteArray& bytes)
{
    QString baseName = lastSegment(partName, false);
    QByteArray document = bytes;
    if (CfbfFile::isCfbf(bytes)) {
        const auto file = CfbfFile::fromBytes(bytes);
        const auto& root = file.root();
        // Declared sizes are compared with the real file size before any stream is read, here and
        // for the chosen stream.
        if (root.size > bytes.size()) {
            throw FormatFailure(QStringLiteral("票据对象已损坏"));
        }
        // Lower-case keys make the lookup ignore case. `chosen` later points into this hash, so it
        // must not change after the lookup.
        QHash<QString, office_engine::CfbfDirectoryEntry> streams;
        for (const auto& entry : file.childrenOf(root)) {
            if (entry.type == CfbfObjectType::stream) {
                streams.insert(entry.name.toLower(), entry);
            }
        }
        const QString native = QString(QChar(1)) + QStringLiteral("ole10native");
        const office_engine::CfbfDirectoryEntry* chosen = nullptr;
        QString chosenName;
        // Listed by preference: the first name present wins, even if its content later proves
        // unusable.
        for (const auto& name : {QStringLiteral("contents"), QStringLiteral("package"), native}) {
            if (const auto found = streams.constFind(name); found != streams.constEnd()) {
                chosen = &*found;
                chosenName = name;
                break;
            }
        }
        if (chosen == nullptr || chosen->size > bytes.size()) {
            throw FormatFailure(QStringLiteral("对象中没有可读取的票据文件"));
        }
        document = file.readEntry(*chosen);
        if (chosenName == native) {
            auto unwrapped = nativeFile(document);
            document = unwrapped.document;
            if (unwrapped.label) {
                baseName = *unwrapped.label;
            }
        }
    }
    const auto extension = extensionOf(document);
    if (!extension) {
        throw FormatFailure(QStringLiteral("请嵌入完整的 PNG、JPG 或 PDF 文件"));
    }
    // The old extension is dropped for the detected one: a PNG labelled "C:\bills\a.jpeg" becomes
    // "a.png". A label of ".pdf" leaves an empty stem and takes the default name.
    QString stem = lastSegment(baseName, true);
    if (const auto dot = stem.lastIndexOf(u'.'); dot >= 0) {
        stem.truncate(dot);
    }
    if (stem.isEmpty()) {
        stem = QStringLiteral("票据");
    }
    return {stem + u'.' + *extension, document};
}

} // namespace finance
