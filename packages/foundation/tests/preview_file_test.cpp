/*
 * Exercises the three steps behind a file preview: downloading a file and typing it by its
 * content, packing several files into a zip, and building names that a file system accepts.
 * Downloads run against a loopback server, while the archive tests use loaders that finish at
 * once, so they need no network. Failures of both arrive as ApiFailure with a text meant for the
 * user, and the tests compare that text. The naming rules are tested directly and again through
 * the entry names of the archives.
 */
#include "foundation/core/api_client.h"
#include "foundation/core/preview_file.h"

#include "support/loopback_server.h"
#include "support/run_task.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>
#include <zip.h>

using namespace foundation;
using testsupport::Answer;
using testsupport::Chunk;
using testsupport::LoopbackServer;
using testsupport::runTask;

namespace {

// Takes ints because values above 0x7F would be narrowing errors in a list of char where char is
// signed. Zero bytes are kept, as push_back does not stop at them.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// Runs `f` and gives the text of its ApiFailure. With no failure it gives a marker, so the
// caller's comparison shows what went wrong; other exceptions pass through to the test.
QString failureText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ApiFailure& failure) {
        return failure.message();
    }
    return QStringLiteral("<no failure>");
}

// The server is declared before the network manager, so the manager is destroyed first, while the
// server it talked to still exists.
class PreviewDownload : public ::testing::Test {
protected:
    QString url(const std::string& path) const { return QString::fromStdString(server.origin() + path); }
    PickedFile download(const std::string& path, PreviewDownloadLimits limits = {})
    {
        // The stem is fixed, so the resulting name differs only in the extension found from the
        // content. A failed download throws out of runTask.
        return runTask(readPreviewFile(network, url(path), QStringLiteral("凭证"), limits));
    }
    QString downloadFailure(const QString& address, PreviewDownloadLimits limits = {})
    {
        return failureText([&] { runTask(readPreviewFile(network, address, QStringLiteral("凭证"), limits)); });
    }

    LoopbackServer server;
    QNetworkAccessManager network;
};

struct SniffCase {
    const char* name;
    std::string body;
    const char* expected;  // the file name, or the failure text
};

TEST_F(PreviewDownload, TypesTheFileByItsFirstBytesNotByItsNameOrContentType)
{
    // The zip signature alone decides: the Word entries behind it are not looked at, and the file
    // is named .ofd.
    const std::string docx = bytes({0x50, 0x4B, 0x03, 0x04}) + "[Content_Types].xml word/document.xml";
    // Several cases sit right at a limit. A PNG needs all eight signature bytes, and two bytes of
    // a JPEG are too few. A PDF marker may follow other bytes but must lie whole within the first
    // 1024: after 1020 bytes, "%PDF-" takes bytes 1021 to 1025 and is missed by one.
    const std::vector<SniffCase> cases = {
        {"png", bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0}), "凭证.png"},
        {"png signature cut short", bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A}), "无法识别下载的文件格式"},
        {"jpg", bytes({0xFF, 0xD8, 0xFF, 0xE0}), "凭证.jpg"},
        {"two bytes of jpg", bytes({0xFF, 0xD8}), "无法识别下载的文件格式"},
        {"gif", "GIF89a...", "凭证.gif"},
        {"webp", "RIFF" + bytes({1, 2, 3, 4}) + "WEBPVP8 ", "凭证.webp"},
        {"riff that is not webp", "RIFF" + bytes({1, 2, 3, 4}) + "WAVEfmt ", "无法识别下载的文件格式"},
        {"word document (zip container)", docx, "凭证.ofd"},
        {"pdf after a 900-byte preamble", std::string(900, 'x') + "%PDF-1.7\n", "凭证.pdf"},
        {"pdf marker beyond 1024 bytes", std::string(1020, 'x') + "%PDF-1.7\n", "无法识别下载的文件格式"},
        {"plain text", "hello, world", "无法识别下载的文件格式"},
        {"empty body", "", "无法识别下载的文件格式"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The path and content type lie on purpose.
        server.on("GET", "/files/scan.pdf", Answer::text(200, c.body, "application/pdf"));
        // Holds the file's name or the failure's text, so one table can list accepted and refused
        // files side by side.
        QString got;
        try {
            got = download("/files/scan.pdf").name;
        } catch (const ApiFailure& failure) {
            got = failure.message();
        }
        EXPECT_EQ(got, QString::fromUtf8(c.expected));
    }
}

TEST_F(PreviewDownload, SendsNoTokenAndNoHeadersOfItsOwnAndKeepsTheBytes)
{
    ApiClient client(QString::fromStdString(server.origin()));
    // The client is given a token so that the missing Authorization header below means it was held
    // back, not that there was none to send.
    client.setToken(QStringLiteral("secret-token"));
    const std::string png = bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}) + "IHDR";
    server.on("GET", "/proofs/1", Answer::text(200, png, "image/png"));

    const PickedFile file = runTask(readPreviewFile(client, url("/proofs/1"), QStringLiteral("发票")));

    EXPECT_EQ(file, (PickedFile{QStringLiteral("发票.png"), QByteArray::fromStdString(png)}));
    const auto requests = server.requestsTo("/proofs/1");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_FALSE(requests[0].header("Authorization").has_value());
    EXPECT_FALSE(requests[0].header("Cookie").has_value());
    // Without this header Qt offers compression on its own and unpacks the answer. With "identity"
    // the server is asked for the bytes as they are.
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "identity");
}

TEST_F(PreviewDownload, FollowsRedirects)
{
    // The target is a bare path, which has to be resolved against the address that redirected.
    server.on("GET", "/old", Answer::redirect(302, "/new"));
    server.on("GET", "/new", Answer::text(200, "%PDF-1.4", "application/octet-stream"));
    EXPECT_EQ(download("/old").name, QStringLiteral("凭证.pdf"));
}

TEST_F(PreviewDownload, RefusesBadAddressesBeforeAnyRequest)
{
    const QString origin = QString::fromStdString(server.origin());
    // This address points at the running server, so a request made in spite of the user and
    // password would show in the request count below.
    const QString withUser = QStringLiteral("http://user:pw@127.0.0.1:%1/a.png").arg(server.port());
    // The others fail for a scheme that is not HTTP, a missing host, a relative address and an
    // empty one.
    for (const QString& address : {withUser, QStringLiteral("ftp://127.0.0.1/a.png"), QStringLiteral("file:///etc/passwd"),
                                   QStringLiteral("http:///a.png"), QStringLiteral("/relative/a.png"), QString()}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(downloadFailure(address), QStringLiteral("文件地址无效"));
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(PreviewDownload, FailsOnStatusOtherThan200AndOnConnectionLoss)
{
    // Each body is a valid start of a PDF, so the status is the one thing that can fail the
    // download. 201 is refused as well, although it is a success code.
    server.on("GET", "/gone", Answer::text(404, "%PDF-1.4"));
    server.on("GET", "/created", Answer::text(201, "%PDF-1.4"));
    server.on("GET", "/broken", Answer::text(500, "%PDF-1.4"));
    for (const char* path : {"/gone", "/created", "/broken"}) {
        EXPECT_EQ(downloadFailure(url(path)), QStringLiteral("文件下载失败，请重试")) << path;
    }
    // Nothing is expected to listen on port 1, so the connection itself fails. The user sees the
    // same text as for a bad status.
    const QString closedPort = QStringLiteral("http://127.0.0.1:1/a.png");
    EXPECT_EQ(downloadFailure(closedPort), QStringLiteral("文件下载失败，请重试"));
}

TEST_F(PreviewDownload, TimesOutWaitingForTheHeadOrForTheNextChunk)
{
    PreviewDownloadLimits quick;
    quick.headTimeout = std::chrono::milliseconds(100);
    quick.chunkTimeout = std::chrono::milliseconds(100);
    server.on("GET", "/silent", Answer::hang());
    Answer stalls;
    // The first chunk goes out at once and ends the wait for the head, so only the chunk timeout
    // can end this download. The next chunk is due after 20 seconds, far beyond the 100 ms
    // allowed.
    stalls.chunks = std::vector<Chunk>{{"%PDF-1.4 ", {}}, {"rest", std::chrono::seconds(20)}};
    server.on("GET", "/stalls", stalls);

    EXPECT_EQ(downloadFailure(url("/silent"), quick), QStringLiteral("文件下载失败，请重试"));
    EXPECT_EQ(downloadFailure(url("/stalls"), quick), QStringLiteral("文件下载失败，请重试"));
    server.releaseHeld();
}

TEST_F(PreviewDownload, AcceptsExactly30MiBAndStopsMidStreamBeyondIt)
{
    const std::string mib(1 << 20, 'x');
    // 30 chunks of 1,048,576 bytes make 31,457,280 bytes, the largest size accepted.
    std::vector<Chunk> exact(30, Chunk{mib, {}});
    // The marker overwrites eight bytes instead of being put in front of them, so the chunk keeps
    // its size and the total stays exactly at the limit.
    exact[0].data.replace(0, 8, "%PDF-1.7");
    Answer full;
    full.chunks = exact;  // sent as JSON, which the server would compress if asked
    server.on("GET", "/exact", full);

    const PickedFile file = download("/exact");
    EXPECT_EQ(file.name, QStringLiteral("凭证.pdf"));
    EXPECT_EQ(file.bytes.size(), 31'457'280);

    // One byte more, and the server never ends the body: only a check while
    // reading can fail this download.
    Answer over = full;
    over.chunks->push_back(Chunk{"x", {}});
    over.keepOpen = true;
    server.on("GET", "/over", over);
    EXPECT_EQ(downloadFailure(url("/over")), QStringLiteral("文件超过 30 MB"));
    server.releaseHeld();
}

// Finishes without suspending. The file is taken by value so that the coroutine keeps its own
// copy, whatever happens to the caller's.
QCoro::Task<PickedFile> ready(PickedFile file)
{
    co_return file;
}

QCoro::Task<PickedFile> failing(QString text)
{
    throw ApiFailure(std::move(text));
    // Not reached, but a co_return is what makes this function a coroutine. Without it the
    // exception would leave the call itself instead of coming out when the task is awaited.
    co_return PickedFile{};
}

PreviewArchiveItem item(QString name, QByteArray data, std::optional<QString> stem = std::nullopt)
{
    // The loader keeps the file and hands a copy to ready() on each call, so an item can be loaded
    // more than once.
    return {[file = PickedFile{std::move(name), std::move(data)}] { return ready(file); }, std::move(stem)};
}

struct ZipEntry {
    std::string name;
    std::string content;
    zip_uint16_t method;
};

// Reads every entry of an archive held in memory, in stored order. An archive that cannot be
// opened is recorded as a test failure and gives an empty list.
std::vector<ZipEntry> readZip(const QByteArray& data)
{
    zip_error_t error;
    zip_error_init(&error);
    // libzip reads from `data` without copying it, and the 0 tells it not to free the buffer, so
    // the bytes must stay alive until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(data.constData(), static_cast<zip_uint64_t>(data.size()), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        // A failed open leaves the source with the caller, who has to free it. After a successful
        // open it belongs to the archive and goes away with zip_close.
        zip_source_free(source);
        ADD_FAILURE() << "not a zip archive";
        return {};
    }
    std::vector<ZipEntry> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        std::string content(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        // stat.name points into memory the archive owns, so it has to be copied into the entry
        // before zip_close.
        entries.push_back({stat.name, content, stat.comp_method});
    }
    zip_close(archive);
    return entries;
}

TEST(PreviewArchive, NumbersEntriesWithoutStemAndStoresThemUncompressed)
{
    std::vector<PreviewArchiveItem> items;
    // Without a stem an entry is named by its position and the last segment of its path, so this
    // one becomes "01-a.png". A backslash separates segments too, as the next item shows.
    items.push_back(item(QStringLiteral("https://cdn/x/a.png"), "PNGDATA"));
    items.push_back(item(QStringLiteral("dir\\b.pdf"), "%PDF-1.4"));

    const auto archive = runTask(previewArchive(std::move(items), [] { return true; }, QStringLiteral("凭证.ZIP")));

    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(archive->name, QStringLiteral("凭证.zip"));
    const auto entries = readZip(archive->bytes);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "01-a.png");
    EXPECT_EQ(entries[0].content, "PNGDATA");
    EXPECT_EQ(entries[1].name, "02-b.pdf");
    EXPECT_EQ(entries[1].content, "%PDF-1.4");
    EXPECT_EQ(entries[0].method, ZIP_CM_STORE);
}

TEST(PreviewArchive, NamesStemmedEntriesSafelyAndKeepsDuplicatesApart)
{
    std::vector<PreviewArchiveItem> items;
    // The second item clashes with the first and becomes 发票 (2).PDF. The third asks for that very
    // stem, so it clashes in turn and becomes 发票 (2) (2).pdf. Numbered names therefore have to be
    // checked against later items just like the given ones.
    items.push_back(item(QStringLiteral("x/1.pdf"), "one", QStringLiteral("发票")));
    items.push_back(item(QStringLiteral("x/2.PDF"), "two", QStringLiteral("发票")));
    items.push_back(item(QStringLiteral("x/3.pdf"), "three", QStringLiteral("发票 (2)")));
    items.push_back(item(QStringLiteral("x/4.pdf"), "four", QStringLiteral("a/b:c")));
    // Nothing usable is left of this stem, so the entry falls back to the last segment of its
    // path, "5.png".
    items.push_back(item(QStringLiteral("x/5.png"), "five", QStringLiteral("...")));

    const auto archive = runTask(previewArchive(std::move(items), [] { return true; }, std::nullopt));

    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(archive->name, QStringLiteral("全部凭证.zip"));
    const auto entries = readZip(archive->bytes);
    std::vector<std::string> names;
    for (const auto& e : entries) {
        names.push_back(e.name);
    }
    // Windows compares names without case, so 发票.PDF clashes with 发票.pdf.
    EXPECT_EQ(names, (std::vector<std::string>{"发票.pdf", "发票 (2).PDF", "发票 (2) (2).pdf", "a_b_c.pdf", "5.png"}));
    EXPECT_EQ(entries[2].content, "three");
}

TEST(PreviewArchive, AnswersNoneWhenTheCallerLeavesAndPassesOnTheFirstFailure)
{
    bool active = true;
    std::vector<PreviewArchiveItem> items;
    items.push_back(item(QStringLiteral("a.png"), "a"));
    // The caller leaves while the second file is being loaded. The answer is then empty rather
    // than a failure or a partial archive, and the third loader must not be called.
    items.push_back({[&active] {
                         active = false;
                         return ready(PickedFile{QStringLiteral("b.png"), "b"});
                     },
                     std::nullopt});
    int thirdLoads = 0;
    items.push_back({[&thirdLoads] {
                         ++thirdLoads;
                         return ready(PickedFile{QStringLiteral("c.png"), "c"});
                     },
                     std::nullopt});
    EXPECT_FALSE(runTask(previewArchive(items, [&active] { return active; }, std::nullopt)).has_value());
    EXPECT_EQ(thirdLoads, 0);

    std::vector<PreviewArchiveItem> broken;
    broken.push_back(item(QStringLiteral("a.png"), "a"));
    // Two items fail with different texts, so the text that arrives shows which failure was passed
    // on: the earlier item's.
    broken.push_back({[] { return failing(QStringLiteral("文件下载失败，请重试")); }, std::nullopt});
    broken.push_back({[] { return failing(QStringLiteral("second failure")); }, std::nullopt});
    EXPECT_EQ(failureText([&] { runTask(previewArchive(broken, [] { return true; }, std::nullopt)); }),
              QStringLiteral("文件下载失败，请重试"));
}

struct NameCase {
    const char* rule;
    // Worked out while the table is being built, so every naming call has run before the first
    // comparison.
    QString got;
    QString expected;
};

// safeStem cleans one part of a name and cuts it so that stem and suffix together fit in 255 UTF-8
// bytes. previewFilename joins title and stem with "-" and adds the path's extension in its own
// case; an unusable stem gives way to the path's last segment, and no stem at all returns the path
// unchanged. archiveFilename puts a single lower-case ".zip" behind the name, or uses a default
// name when nothing is left.
TEST(PreviewNames, FollowTheNamingRules)
{
    // With ".pdf" as suffix, 255 - 4 = 251 letters remain. The case of 250 letters and ". b" is
    // cut to 251 as well, which leaves a dot at the end; that dot is dropped too, giving 250.
    const QString ascii300(300, QLatin1Char('a'));
    // Of the 251 bytes left beside ".pdf", 83 whole characters take 249. The last two bytes stay
    // unused, since a part of a character would be broken text.
    const QString chinese100(100, QChar(0x53D1));  // 3 UTF-8 bytes each
    // Its case has a suffix of 250 bytes, which leaves five. "aaa" takes three, and the emoji does
    // not fit in the other two, so it is dropped whole instead of leaving half a pair.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // 4 bytes, two UTF-16 units
    // The order of the cleaning steps matters for Windows device names. "..con.txt" becomes one
    // only after its leading dots are gone. "AUX", 300 spaces and "x" become one only after the
    // cut drops the "x" and the trailing spaces are trimmed. The check for device names therefore
    // has to come after both, and it looks at the part before the first dot, without trailing
    // spaces and without regard to case.
    const std::vector<NameCase> cases = {
        {"separators and reserved characters", safeStem(QStringLiteral("a/b:c"), {}), QStringLiteral("a_b_c")},
        {"all reserved characters", safeStem(QStringLiteral("<>:\"/\\|?*"), {}), QStringLiteral("_________")},
        {"control characters", safeStem(QStringLiteral("a\u0001b\u007Fc"), {}), QStringLiteral("a_b_c")},
        {"trimmed", safeStem(QStringLiteral("  发票  "), {}), QStringLiteral("发票")},
        {"none", safeStem(std::nullopt, QStringLiteral(".pdf")), QString()},
        {"leading dots then device name", safeStem(QStringLiteral("..con.txt"), {}), QStringLiteral("_con.txt")},
        {"device name alone", safeStem(QStringLiteral("CON"), {}), QStringLiteral("_CON")},
        {"device name any case", safeStem(QStringLiteral("lpt9"), {}), QStringLiteral("_lpt9")},
        {"com1 with extension", safeStem(QStringLiteral("Com1.log"), {}), QStringLiteral("_Com1.log")},
        {"con1 is no device", safeStem(QStringLiteral("con1"), {}), QStringLiteral("con1")},
        {"com0 is no device", safeStem(QStringLiteral("com0"), {}), QStringLiteral("com0")},
        {"device name as a prefix only", safeStem(QStringLiteral("console"), {}), QStringLiteral("console")},
        {"device name before spaces and a dot", safeStem(QStringLiteral("CON ."), {}), QStringLiteral("_CON")},
        {"device name before spaces and an extension", safeStem(QStringLiteral("nul  .txt"), {}), QStringLiteral("_nul  .txt")},
        {"device name left by the cut", safeStem(QStringLiteral("AUX") + QString(300, QLatin1Char(' ')) + QStringLiteral("x"),
                                                QStringLiteral(".pdf")),
         QStringLiteral("_AUX")},
        {"trailing dots", safeStem(QStringLiteral("a..."), {}), QStringLiteral("a")},
        {"only dots", safeStem(QStringLiteral(". . ."), {}), QString()},
        {"ascii cut to the budget", safeStem(ascii300, QStringLiteral(".pdf")), QString(251, QLatin1Char('a'))},
        {"chinese cut after a whole character", safeStem(chinese100, QStringLiteral(".pdf")), QString(83, QChar(0x53D1))},
        {"surrogate pair never split", safeStem(QString(3, QLatin1Char('a')) + emoji, QString(250, QLatin1Char('s'))),
         QStringLiteral("aaa")},
        {"suffix of 254 bytes leaves one", safeStem(QStringLiteral("ab"), QString(254, QLatin1Char('s'))), QStringLiteral("a")},
        {"suffix longer than 254 bytes", safeStem(QStringLiteral("ab"), QString(255, QLatin1Char('s'))), QString()},
        {"cut ending in a dot", safeStem(QString(250, QLatin1Char('a')) + QStringLiteral(". b"), QStringLiteral(".pdf")),
         QString(250, QLatin1Char('a'))},

        {"title, stem and the path's extension",
         previewFilename(QStringLiteral("x/y/scan.PDF"), QStringLiteral("发票"), QStringLiteral("报销单")),
         QStringLiteral("报销单-发票.PDF")},
        {"unusable stem falls back to the last segment", previewFilename(QStringLiteral("x/y/scan.PDF"), QStringLiteral("...")),
         QStringLiteral("scan.PDF")},
        {"backslash segment", previewFilename(QStringLiteral("x\\y\\scan.png"), QStringLiteral("  ")),
         QStringLiteral("scan.png")},
        {"no stem keeps the path", previewFilename(QStringLiteral("x/y/scan.PDF"), std::nullopt), QStringLiteral("x/y/scan.PDF")},
        {"no extension", previewFilename(QStringLiteral("x/y/scan"), QStringLiteral("发票")), QStringLiteral("发票")},
        {"extension must be ascii letters or digits",
         previewFilename(QStringLiteral("x/scan.p-f"), QStringLiteral("发票")), QStringLiteral("发票")},
        {"unsafe title", previewFilename(QStringLiteral("a.pdf"), QStringLiteral("b"), QStringLiteral("NUL")),
         QStringLiteral("_NUL-b.pdf")},
        {"blank title", previewFilename(QStringLiteral("a.pdf"), QStringLiteral("b"), QStringLiteral(" .")), QStringLiteral("b.pdf")},

        {"archive name upper-case zip", archiveFilename(QStringLiteral("凭证.ZIP")), QStringLiteral("凭证.zip")},
        {"archive name without zip", archiveFilename(QStringLiteral(" 三月 ")), QStringLiteral("三月.zip")},
        {"archive without name", archiveFilename(std::nullopt), QStringLiteral("全部凭证.zip")},
        {"archive name of dots and spaces", archiveFilename(QStringLiteral(" . . ")), QStringLiteral("全部凭证.zip")},
        {"archive name only .zip", archiveFilename(QStringLiteral(".zip")), QStringLiteral("全部凭证.zip")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.rule;
    }
}

} // namespace
