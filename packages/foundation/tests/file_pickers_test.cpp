/*
 * Checks how FilePickers joins a file dialog with file access: which types it offers, which sizes
 * it accepts, and what it does when the user cancels or a file can't be used. Most tests run on
 * two fakes that answer from preset fields and record each request, so a test sets the answer,
 * runs a picker to its end and then reads the records. The last test keeps the fake dialog but
 * works on real files in a temporary folder. Failures are compared by the message shown to the
 * user.
 */
#include "foundation/core/api_failure.h"
#include "foundation/core/file_pickers.h"

#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace foundation;
using testsupport::runTask;

namespace {

// Answers at once with the preset choice and keeps the arguments of each call, so a test can see
// what was offered and also that no dialog was opened.
class FakeDialogs final : public FileDialogs {
public:
    QStringList answer;                  // paths the user chooses; empty = cancel
    std::optional<QString> saveAnswer;   // none = cancel
    // The bool tells whether several files could be chosen.
    std::vector<std::pair<FileTypeGroup, bool>> opened;
    std::vector<std::pair<QString, FileTypeGroup>> saved;

    QCoro::Task<QStringList> openFiles(FileTypeGroup types, bool multiple) override
    {
        opened.emplace_back(std::move(types), multiple);
        // The copy leaves the preset choice in place for the next call. Tests pick the same path
        // twice, and an emptied list would look like a cancel the second time.
        co_return QStringList(answer);  // QCoro moves from a returned lvalue
    }
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, FileTypeGroup types) override
    {
        saved.emplace_back(std::move(suggestedName), std::move(types));
        co_return std::optional<QString>(saveAnswer);
    }
};

class FakeFiles final : public LocalFiles {
public:
    // A path without an entry counts as 1 byte, far below the limits tested here, so a test sets
    // only the sizes it cares about.
    QHash<QString, qint64> sizes;
    QStringList sizesAsked;
    QStringList reads;
    QHash<QString, QByteArray> written;

    qint64 size(const QString& path) override
    {
        sizesAsked << path;
        return sizes.value(path, 1);
    }
    QByteArray read(const QString& path) override
    {
        reads << path;
        // Content made from the path lets a test tell which file was read.
        return ("bytes of " + path).toUtf8();
    }
    void write(const QString& path, const QByteArray& bytes) override { written.insert(path, bytes); }
};

class Pickers : public ::testing::Test {
protected:
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<FakeFiles> files = std::make_shared<FakeFiles>();
    // Declared after the two fakes because members are initialised in order and this one is built
    // from them. The test keeps its own pointers to set answers and read records later.
    FilePickers pickers{dialogs, files};
};

// Runs f and returns the message of its ApiFailure, also checking that a local file problem
// carries neither an HTTP status nor the connection mark. Without a failure it returns a marker
// that equals none of the expected messages, so the caller's comparison fails. Other exceptions
// pass through and fail the test.
QString failureText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ApiFailure& failure) {
        EXPECT_FALSE(failure.status().has_value());
        EXPECT_FALSE(failure.connectionFailed());
        return failure.message();
    }
    return QStringLiteral("<no failure>");
}

struct SingleCase {
    const char* picker;
    // Holds a pointer to a member function, so c.pick(pickers) calls that picker on the fixture's
    // object.
    std::function<QCoro::Task<std::optional<PickedFile>>(FilePickers&)> pick;
    FileTypeGroup types;
    qint64 limit;
    const char* tooLarge;
};

TEST_F(Pickers, SingleFilePickersOfferTheirTypesAndHoldTheirLimitExactly)
{
    const FileTypeGroup images{QStringLiteral("JPG, JPEG, PNG"),
                               {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")},
                               {QStringLiteral("public.jpeg"), QStringLiteral("public.png")},
                               std::nullopt};
    const FileTypeGroup credentials{QStringLiteral("PEM, CRT, CER, TXT, KEY"),
                                    {QStringLiteral("pem"), QStringLiteral("crt"), QStringLiteral("cer"),
                                     QStringLiteral("txt"), QStringLiteral("key")},
                                    {QStringLiteral("public.data")},
                                    std::nullopt};
    // The limits count in steps of 1024: 5 MB is 5 * 1024 * 1024 = 5'242'880 bytes, 10 MB is
    // 10'485'760 and 64 KB is 65'536.
    const std::vector<SingleCase> cases = {
        {"finance icon", &FilePickers::pickFinanceIcon, images, 5'242'880, "请选择不超过 5 MB 的 JPG 或 PNG 图片"},
        {"local avatar", &FilePickers::pickLocalAvatar, images, 5'242'880, "请选择不超过 5 MB 的 JPG 或 PNG 图片"},
        {"tenant logo", &FilePickers::pickTenantLogo, images, 10'485'760, "请选择不超过 10 MB 的 JPG 或 PNG 图片"},
        {"payment credential", &FilePickers::pickPaymentCredential, credentials, 65'536, "请选择不超过 64 KB 的支付凭证"},
    };
    // A Windows path on purpose: the name must come out as logo.png on every platform, so a
    // backslash has to count as a separator even where the system uses a slash.
    const QString path = QStringLiteral("C:\\Users\\me\\Desktop\\logo.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picker);
        // The fixture is shared by all rows, so the records of the row before must go for
        // opened[0] to be this row's call.
        dialogs->opened.clear();
        dialogs->answer = {path};

        // A file of exactly the limit is accepted; one byte more, further down, is refused.
        files->sizes[path] = c.limit;
        const auto picked = runTask(c.pick(pickers));
        ASSERT_TRUE(picked.has_value());
        EXPECT_EQ(picked->name, QStringLiteral("logo.png"));
        EXPECT_EQ(picked->bytes, ("bytes of " + path).toUtf8());
        ASSERT_EQ(dialogs->opened.size(), 1u);
        EXPECT_EQ(dialogs->opened[0].first, c.types);
        EXPECT_FALSE(dialogs->opened[0].second);

        files->sizes[path] = c.limit + 1;
        EXPECT_EQ(failureText([&] { runTask(c.pick(pickers)); }), QString::fromUtf8(c.tooLarge));

        // An empty choice is a cancel, which gives no file and no failure.
        dialogs->answer.clear();
        EXPECT_FALSE(runTask(c.pick(pickers)).has_value());
    }
}

TEST_F(Pickers, AttachmentsFailWholeOnOneOversizedFileBeforeReadingAny)
{
    dialogs->answer = {QStringLiteral("/home/me/a.pdf"), QStringLiteral("/home/me/big.pdf"), QStringLiteral("/home/me/c.ofd")};
    // The oversized file stands second. Code that checked and read file by file would have read
    // a.pdf before failing, and the check for no reads would catch it.
    files->sizes[QStringLiteral("/home/me/big.pdf")] = 31 * 1024 * 1024 + 1;

    EXPECT_EQ(failureText([&] { runTask(pickers.pickFinanceAttachments()); }), QStringLiteral("请选择单个不超过 30 MB 的凭证文件"));
    EXPECT_TRUE(files->reads.isEmpty());
    ASSERT_EQ(dialogs->opened.size(), 1u);
    EXPECT_TRUE(dialogs->opened[0].second);
    EXPECT_EQ(dialogs->opened[0].first.label, QStringLiteral("JPG, JPEG, PNG, PDF, OFD"));
    EXPECT_EQ(dialogs->opened[0].first.mimeTypes,
              (QStringList{"image/jpeg", "image/png", "application/pdf", "application/ofd"}));

    // 30 * 1024 * 1024, the largest size still accepted.
    files->sizes[QStringLiteral("/home/me/big.pdf")] = 31'457'280;
    const auto picked = runTask(pickers.pickFinanceAttachments());
    ASSERT_EQ(picked.size(), 3);
    EXPECT_EQ(picked[1].name, QStringLiteral("big.pdf"));
    // Equal lists show that the files were read in the order chosen, and that the failed attempt
    // before added nothing.
    EXPECT_EQ(files->reads, dialogs->answer);
}

TEST_F(Pickers, ImportFilesHaveNoLimitAndCancellingAnswersAnEmptyList)
{
    // The fake's answer is still empty here, so this first call is the cancel.
    EXPECT_TRUE(runTask(pickers.pickFinanceImportFiles()).isEmpty());
    ASSERT_EQ(dialogs->opened.size(), 1u);
    EXPECT_EQ(dialogs->opened[0].first.label, QStringLiteral("XLSX, CSV"));
    EXPECT_TRUE(dialogs->opened[0].second);

    dialogs->answer = {QStringLiteral("/data/收支.xlsx"), QStringLiteral("/data/b.csv")};
    // 2 to the power of 40 bytes, far above the other pickers' limits. The size must not even be
    // asked for, as the last check shows.
    files->sizes[QStringLiteral("/data/收支.xlsx")] = qint64(1) << 40;
    const auto picked = runTask(pickers.pickFinanceImportFiles());
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[0].name, QStringLiteral("收支.xlsx"));
    EXPECT_TRUE(files->sizesAsked.isEmpty());
}

TEST_F(Pickers, SavingOffersTheTypeOfTheNameAndWritesWhereTheUserChose)
{
    // Differs from the suggested name, so the check below proves that the bytes go to the chosen
    // path.
    dialogs->saveAnswer = QStringLiteral("/out/模板.xlsx");
    EXPECT_TRUE(runTask(pickers.saveAppFile(QStringLiteral("收支导入模板.xlsx"), "xlsx-bytes")));
    ASSERT_EQ(dialogs->saved.size(), 1u);
    EXPECT_EQ(dialogs->saved[0].first, QStringLiteral("收支导入模板.xlsx"));
    EXPECT_EQ(dialogs->saved[0].second, spreadsheetFileTypes());
    EXPECT_EQ(files->written.value(QStringLiteral("/out/模板.xlsx")), "xlsx-bytes");

    dialogs->saveAnswer = std::nullopt;
    // The upper-case ending must still find the PDF type, whose own extension is in lower case.
    EXPECT_FALSE(runTask(pickers.saveAppFile(QStringLiteral("凭证.PDF"), "pdf")));
    ASSERT_EQ(dialogs->saved.size(), 2u);
    EXPECT_EQ(dialogs->saved[1].second,
              (FileTypeGroup{QStringLiteral("PDF"), {QStringLiteral("pdf")}, {}, QStringList{"application/pdf"}}));
    // Still the one file from the first save; the cancelled one wrote nothing.
    EXPECT_EQ(files->written.size(), 1);

    // An unknown ending, a double one, a bare dot and no dot at all. The name is refused before
    // the user is asked, so the count of save dialogs stays at 2.
    for (const char* name : {"data.txt", "archive.tar.gz", "凭证.", "readme"}) {
        EXPECT_EQ(failureText([&] { runTask(pickers.saveAppFile(QString::fromUtf8(name), "x")); }),
                  QStringLiteral("暂不支持保存该文件格式"))
            << name;
    }
    EXPECT_EQ(dialogs->saved.size(), 2u);
}

TEST(DiskFiles, PicksRealFilesAndReplacesAFileWhenSaving)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    // Folders and files with Chinese names, as users' are.
    ASSERT_TRUE(QDir(temporary.path()).mkdir(QStringLiteral("公司 资料")));
    const QDir dir(temporary.filePath(QStringLiteral("公司 资料")));
    const QString logo = dir.filePath(QStringLiteral("标志.png"));
    {
        QFile file(logo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Exactly the 10 MB limit of the tenant logo, so the single byte appended later takes it
        // over.
        file.write(QByteArray(10'485'760, 'p'));
    }
    auto dialogs = std::make_shared<FakeDialogs>();
    // Without a second argument the pickers work on the real disk.
    FilePickers pickers(dialogs);
    dialogs->answer = {logo};
    const auto picked = runTask(pickers.pickTenantLogo());
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->name, QStringLiteral("标志.png"));
    EXPECT_EQ(picked->bytes.size(), 10'485'760);

    {
        QFile file(logo);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("p");
    }
    EXPECT_EQ(failureText([&] { runTask(pickers.pickTenantLogo()); }), QStringLiteral("请选择不超过 10 MB 的 JPG 或 PNG 图片"));

    dialogs->saveAnswer = logo;
    EXPECT_TRUE(runTask(pickers.saveAppFile(QStringLiteral("x.png"), "new")));
    QFile saved(logo);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file held over 10 MB before, so reading back just these three bytes shows that the old
    // content was replaced and not partly overwritten.
    EXPECT_EQ(saved.readAll(), "new");

    dialogs->saveAnswer = dir.filePath(QStringLiteral("missing/dir/x.png"));
    // The folder does not exist, so the write must fail. Only the start of the message is
    // compared, which leaves room for further text after it.
    EXPECT_TRUE(failureText([&] { runTask(pickers.saveAppFile(QStringLiteral("x.png"), "new")); })
                    .startsWith(QStringLiteral("文件保存失败")));
    dialogs->answer = {dir.filePath(QStringLiteral("gone.png"))};
    EXPECT_TRUE(failureText([&] { runTask(pickers.pickTenantLogo()); }).startsWith(QStringLiteral("无法读取文件")));
}

} // namespace
