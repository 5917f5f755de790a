/*
 * Downloads files into memory under time and size limits, names them by what their bytes show, and
 * packs several into one zip. readPreviewFile lets reply signals and a watchdog timer fill a
 * shared DownloadState; once the reply finishes, it drains the rest and turns that state into a
 * file or an ApiFailure. previewArchive runs its items' loads in turn and gives each result an
 * entry name not yet taken. Names are built on safeStem, which fits a stem and its suffix into 255
 * UTF-8 bytes.
 */
#include "foundation/core/preview_file.h"
#include "foundation/core/zip_writer.h"

#include "foundation/core/api_client.h"
#include "foundation/core/api_failure.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorosignal.h>


#include <array>
#include <memory>

namespace foundation {

namespace {

QString invalidAddressText() { return QStringLiteral("文件地址无效"); }
QString downloadFailedText() { return QStringLiteral("文件下载失败，请重试"); }
QString tooLargeText() { return QStringLiteral("文件超过 30 MB"); }
QString unknownFormatText() { return QStringLiteral("无法识别下载的文件格式"); }

// Ends the reply in every outcome: no signal reaches a finished coroutine.
struct ReplyGuard {
    // Becomes null if the reply is destroyed elsewhere during the wait, so neither the destructor
    // nor the check after the wait touches a dead object.
    QPointer<QNetworkReply> reply;
    ~ReplyGuard()
    {
        if (reply) {
            // Must come before abort(), which emits signals at once: the watchdog, declared after
            // the guard, is already destroyed here, and handlers still hold a reference to it.
            reply->disconnect();
            if (!reply->isFinished()) {
                reply->abort();
            }
            reply->deleteLater();
        }
    }
};

struct DownloadState {
    QByteArray body;
    std::optional<QString> failure;  // set when we stopped the transfer ourselves
    bool timedOut = false;
};

// Bytes too short for the prefix give false. The cast matters where char is signed: 0x89 would
// otherwise compare as -119.
bool startsWith(const QByteArray& bytes, qsizetype at, std::initializer_list<unsigned char> prefix)
{
    if (bytes.size() < at + static_cast<qsizetype>(prefix.size())) {
        return false;
    }
    qsizetype i = at;
    for (unsigned char c : prefix) {
        if (static_cast<unsigned char>(bytes[i++]) != c) {
            return false;
        }
    }
    return true;
}

qsizetype utf8Length(const QString& text) { return text.toUtf8().size(); }

// Cuts text to at most budget UTF-8 bytes, only between whole characters.
QString cutToUtf8Budget(const QString& text, qsizetype budget)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is one character of two units and four bytes, so it is kept or dropped
        // whole. With a budget of 5, 银行 is cut to 银: 3 bytes fit, 6 do not.
        const char32_t cp = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()
                                ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1))
                                : text.at(end).unicode();
        const qsizetype units = cp > 0xFFFF ? 2 : 1;
        const qsizetype width = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (bytes + width > budget) {
            break;
        }
        bytes += width;
        end += units;
    }
    return text.left(end);
}

bool isDeviceName(const QString& text)
{
    static const QSet<QString> names = [] {
        QSet<QString> set{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i) {
            set.insert(QStringLiteral("COM%1").arg(i));
            set.insert(QStringLiteral("LPT%1").arg(i));
        }
        return set;
    }();
    // Windows also ignores spaces after the device name ("CON .txt" is the console).
    const QString upper = text.toUpper();
    // Only the part before the first dot counts, so "nul.tar.gz" is a device name while
    // "console.txt" is not.
    const qsizetype dot = upper.indexOf(QLatin1Char('.'));
    QString base = dot < 0 ? upper : upper.left(dot);
    while (base.endsWith(QLatin1Char(' '))) {
        base.chop(1);
    }
    return names.contains(base);
}

void chopTrailingDotsAndSpaces(QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == QLatin1Char('.') || text[end - 1] == QLatin1Char(' '))) {
        --end;
    }
    text.truncate(end);
}

QString lastSegment(const QString& path)
{
    // lastIndexOf gives -1 when a separator is missing, so a plain name starts at 0 and is
    // returned whole.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// The final "." with one or more ASCII letters or digits at the very end.
QString pathExtension(const QString& path)
{
    static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z0-9]+$"));
    const auto match = extension.match(path);
    return match.hasMatch() ? match.captured(0) : QString();
}

// Extracting two entries of one name keeps only one of them, so a later
// duplicate becomes "name (2).ext", "name (3).ext", ...; Windows compares
// names without case.
QString uniqueEntryName(const QString& name, QSet<QString>& taken)
{
    if (!taken.contains(name.toLower())) {
        taken.insert(name.toLower());
        return name;
    }
    const QString extension = pathExtension(name);
    const QString stem = name.left(name.size() - extension.size());
    for (int n = 2;; ++n) {
        // The marker is passed as the suffix, so a long stem is shortened to make room for it.
        // With "a.pdf" taken, "A.pdf" becomes "A (2).pdf", which is then recorded as taken too.
        const QString marker = QStringLiteral(" (%1)").arg(n) + extension;
        const QString candidate = safeStem(stem, marker) + marker;
        if (!taken.contains(candidate.toLower())) {
            taken.insert(candidate.toLower());
            return candidate;
        }
    }
}

} // namespace

std::optional<QString> sniffPreviewExtension(const QByteArray& bytes)
{
    if (startsWith(bytes, 0, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})) {
        return QStringLiteral("png");
    }
    if (startsWith(bytes, 0, {0xFF, 0xD8, 0xFF})) {
        return QStringLiteral("jpg");
    }
    if (startsWith(bytes, 0, {0x47, 0x49, 0x46, 0x38})) {
        return QStringLiteral("gif");
    }
    // The first mark alone is not enough for webp: the second, at offset 8, must match as well,
    // and the four bytes between are not looked at.
    if (startsWith(bytes, 0, {0x52, 0x49, 0x46, 0x46}) && startsWith(bytes, 8, {0x57, 0x45, 0x42, 0x50})) {
        return QStringLiteral("webp");
    }
    if (startsWith(bytes, 0, {0x50, 0x4B, 0x03, 0x04})) {
        return QStringLiteral("ofd");
    }
    // The PDF mark may follow other leading bytes, so it is searched for in the first 1024, after
    // the fixed signatures have had their turn.
    if (bytes.left(1024).contains("%PDF-")) {
        return QStringLiteral("pdf");
    }
    return std::nullopt;
}

// The strings are taken by value because the coroutine outlives the call's arguments; the network
// manager is only referenced and must live until the task ends.
QCoro::Task<PickedFile> readPreviewFile(QNetworkAccessManager& network, QString url, QString stem,
                                        PreviewDownloadLimits limits)
{
    const QUrl address(url, QUrl::TolerantMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || address.host().isEmpty() || !address.userInfo().isEmpty()) {
        throw ApiFailure(invalidAddressText());
    }

    // No token and no headers of the API: these URLs may lie on other hosts.
    // The body is asked for as stored: Qt 6.4 drops the tail of some large
    // gzip bodies, and the size limit is meant for the file's own bytes.
    QNetworkRequest request(address);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Accept-Encoding", "identity");

    auto state = std::make_shared<DownloadState>();
    ReplyGuard guard{network.get(request)};
    QNetworkReply* reply = guard.reply.data();

    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Aborting emits finished at once; queue it, so the coroutine never
    // resumes (and ends) inside a signal of an object it owns.
    auto abortLater = [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); };
    QObject::connect(&watchdog, &QTimer::timeout, reply, [state, abortLater] {
        state->timedOut = true;
        abortLater();
    });
    // Starts with the head limit; the headers and each successful take() restart it with the chunk
    // limit. It therefore bounds silence, not total time: a ten-minute download passes if no gap
    // reaches 30 seconds.
    watchdog.start(limits.headTimeout);

    auto stop = [state, abortLater](QString failure) {
        // The first failure wins, and the abort is queued only once.
        if (!state->failure) {
            state->failure = std::move(failure);
            abortLater();
        }
    };
    auto take = [reply, state, limits, stop, &watchdog] {
        if (state->failure) {
            return;
        }
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
            stop(downloadFailedText());
            return;
        }
        // Take everything the reply holds, checking the limit before each read.
        for (qint64 available = reply->bytesAvailable(); available > 0; available = reply->bytesAvailable()) {
            // With the default limit of 31,457,280, a body already holding 31,457,000 bytes
            // accepts 280 more and stops at 281.
            if (state->body.size() + available > limits.maxBytes) {
                stop(tooLargeText());
                return;
            }
            state->body.append(reply->read(available));
        }
        watchdog.start(limits.chunkTimeout);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&watchdog, limits] { watchdog.start(limits.chunkTimeout); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);

    // A reply that has already finished will not emit the signal again, so waiting for it would
    // never end.
    if (!reply->isFinished()) {
        co_await qCoro(reply, &QNetworkReply::finished);
    }
    watchdog.stop();
    // The raw reply pointer dangles if the object was deleted during the wait, so the QPointer is
    // asked before take() uses it.
    if (!guard.reply) {
        throw ApiFailure(downloadFailedText());
    }
    // Bytes may still be unread when finished arrives; this last call collects them under the same
    // status and size checks.
    take();
    // Comes before the reply's own error, since our abort sets one as well and would hide the "too
    // large" text behind the general one.
    if (state->failure) {
        throw ApiFailure(*state->failure);
    }
    if (state->timedOut || reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        throw ApiFailure(downloadFailedText());
    }

    const auto extension = sniffPreviewExtension(state->body);
    if (!extension) {
        throw ApiFailure(unknownFormatText());
    }
    co_return PickedFile{stem + QLatin1Char('.') + *extension, std::move(state->body)};
}

// Not a coroutine itself: client is used only during the call, but its network manager must
// outlive the returned task.
QCoro::Task<PickedFile> readPreviewFile(const ApiClient& client, QString url, QString stem, PreviewDownloadLimits limits)
{
    return readPreviewFile(*client.network(), std::move(url), std::move(stem), limits);
}

QCoro::Task<std::optional<PickedFile>> previewArchive(std::vector<PreviewArchiveItem> items, std::function<bool()> isActive,
                                                      std::optional<QString> name)
{
    std::vector<std::pair<QString, QByteArray>> entries;
    QSet<QString> taken;
    int number = 0;
    for (auto& item : items) {
        ++number;
        if (!isActive()) {
            co_return std::nullopt;
        }
        PickedFile file = co_await item.load();
        if (!isActive()) {
            co_return std::nullopt;
        }
        // Folders in the loaded name are dropped, so they do not become folders inside the zip.
        const QString base = lastSegment(file.name);
        // Without a stem the item's position leads: the second item, "scan.pdf", becomes
        // "02-scan.pdf". With the stem "Invoice" it becomes "Invoice.pdf".
        const QString entry = item.stem ? previewFilename(base, item.stem)
                                        : QStringLiteral("%1-").arg(number, 2, 10, QLatin1Char('0')) + base;
        entries.emplace_back(uniqueEntryName(entry, taken), std::move(file.bytes));
    }
    co_return PickedFile{archiveFilename(name), writeZip(entries, ZipCompression::store)};
}

// Returns the stem without the suffix, or an empty string when nothing usable is left, which
// callers must handle. For example " .a/b. " with ".pdf" gives "a_b".
QString safeStem(const std::optional<QString>& value, const QString& suffix)
{
    QString text = value.value_or(QString()).trimmed();
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u <= 0x1F || u == 0x7F || QStringView(u"<>:/\\|?*\"").contains(c)) {
            c = QLatin1Char('_');
        }
    }
    qsizetype lead = 0;
    while (lead < text.size() && (text[lead] == QLatin1Char('.') || text[lead] == QLatin1Char(' '))) {
        ++lead;
    }
    text.remove(0, lead);
    if (isDeviceName(text)) {
        text.prepend(QLatin1Char('_'));
    }
    const qsizetype suffixBytes = utf8Length(suffix);
    if (suffixBytes > 254) {
        return QString();
    }
    // The suffix ".pdf" leaves 251 bytes, enough for 83 Chinese characters of three bytes each.
    const qsizetype budget = 255 - suffixBytes;
    if (utf8Length(text) > budget) {
        text = cutToUtf8Budget(text, budget);
    }
    chopTrailingDotsAndSpaces(text);
    // Cutting and chopping can leave a bare device name ("CON   …" cut to "CON").
    if (isDeviceName(text)) {
        // The added underscore may exceed the budget, so the text is cut again: with 3 bytes left,
        // "CON" becomes "_CO".
        text = cutToUtf8Budget(QLatin1Char('_') + text, budget);
        chopTrailingDotsAndSpaces(text);
    }
    return text;
}

QString previewFilename(const QString& path, const std::optional<QString>& stem, const std::optional<QString>& title)
{
    if (!stem) {
        return path;
    }
    const QString extension = pathExtension(path);
    const QString safe = safeStem(stem, extension);
    if (safe.isEmpty()) {
        return lastSegment(path);
    }
    const QString name = safe + extension;
    // The title's suffix is the whole finished name, so a lack of room shortens or drops the
    // title, not the stem or extension. Path "x/b.pdf", stem "Invoice" and title "Trip" give
    // "Trip-Invoice.pdf".
    const QString prefix = safeStem(title, QLatin1Char('-') + name);
    return prefix.isEmpty() ? name : prefix + QLatin1Char('-') + name;
}

QString archiveFilename(const std::optional<QString>& name)
{
    QString text = name.value_or(QString()).trimmed();
    // An ending already typed is removed before the limit is applied, so "May.ZIP" becomes
    // "May.zip" and not "May.ZIP.zip".
    if (text.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        text.chop(4);
    }
    const QString safe = safeStem(text, QStringLiteral(".zip"));
    return safe.isEmpty() ? QStringLiteral("全部凭证.zip") : safe + QStringLiteral(".zip");
}

} // namespace foundation
