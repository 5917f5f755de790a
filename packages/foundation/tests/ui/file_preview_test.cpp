/*
 * Runs the attachment preview inside a real window, with loading, rendering and saving replaced by
 * coroutines that the fixture controls. A test adds items, may hold or fail some of their loads,
 * opens the preview, and then works it by clicks and keys. The fakes write what they were asked
 * for into shared lists and counters, which the tests compare with what is on screen. The preview
 * has to be closed before the items or the records are cleared, since its callbacks use them. Most
 * waiting is done by pumping events until a condition holds.
 */
#include "foundation/ui/media/file_preview.h"

#include "foundation/core/api_failure.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"

#include "support/deferred.h"
#include "support/event_loop.h"
#include "support/run_task.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <zip.h>

#include <map>
#include <memory>

using namespace foundation;
using testsupport::Deferred;
using testsupport::waitUntil;

namespace {

// A picture the test can recognise: a colour per attachment, the page number on it.
QByteArray picture(int item, int page)
{
    QImage image(320, 200, QImage::Format_RGB32);
    // Steps of 97 degrees keep neighbouring hues apart: items 0, 1, 2 and 4 get 0, 97, 194 and 388
    // - 360 = 28.
    image.fill(QColor::fromHsv((item * 97) % 360, 160, 200));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(64);
    painter.setFont(font);
    // Item 0 on page 2 reads "1·2": items are counted from 0 in code but from 1 in the picture.
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("%1·%2").arg(item + 1).arg(page));
    // Painting must be finished before the image is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One render the preview asked for: the item's index and the request as it arrived.
struct Render {
    int item;
    FilePreviewPageRequest request;
};

// Lists the entry names in archive order, or nothing if the data is not a readable zip, so a
// broken archive fails the comparison instead of crashing the test.
std::vector<std::string> zipNames(const QByteArray& data)
{
    zip_error_t error;
    zip_error_init(&error);
    // The source reads straight from the byte array without copying it or taking it over, so data
    // has to outlive the archive.
    zip_source_t* source = zip_source_buffer_create(data.constData(), static_cast<zip_uint64_t>(data.size()), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        // A failed open leaves the source with the caller. After a successful one it belongs to
        // the archive and zip_close() releases it.
        zip_source_free(source);
        return {};
    }
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        names.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    }
    zip_close(archive);
    return names;
}

class FilePreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1000, 700);
        window.setChild(new QWidget);
        window.show();
        QApplication::setActiveWindow(&window);
        // Keys are sent to the focused widget, which needs an active window, so a window that does
        // not become active ends the test here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // An attachment of `pages` pages whose file is "<name>.png".
    FilePreviewItem item(const QString& name, int pages, std::optional<QString> stem = std::nullopt)
    {
        // Taken before the item is added, so it equals the item's index in items and serves as the
        // key into heldLoads and failingLoads.
        const int number = static_cast<int>(items.size());
        FilePreviewItem it;
        it.title = name;
        it.downloadStem = std::move(stem);
        // A load is counted first, then held, then failed, so a held load is already in loads and
        // one that is both held and failing throws only after its release. The captures live in
        // the callable and not in the coroutine, so the callable must outlive a suspended load.
        it.load = [this, name, number]() -> QCoro::Task<PickedFile> {
            ++loads;
            if (const auto held = heldLoads.find(number); held != heldLoads.end()) {
                co_await held->second;
            }
            if (failingLoads.contains(number)) {
                throw failingLoads.at(number);
            }
            co_return PickedFile{name + QStringLiteral(".png"), picture(number, 1)};
        };
        it.image = [this, number, pages](FilePreviewPageRequest request) -> QCoro::Task<FilePreviewPage> {
            renders.push_back({number, request});
            // Counts down, so with a value of 1 the first render fails and the retry succeeds. The
            // request is recorded in both cases.
            if (failingRenders > 0) {
                --failingRenders;
                throw renderFailure;
            }
            // The page count arrives with the rendered page, so the preview cannot know it before
            // a render has succeeded.
            co_return FilePreviewPage{PreviewImage::fromEncoded(picture(number, request.page)), pages};
        };
        items.push_back(it);
        // The caller gets a copy. Changing it has no effect on the preview; tests change the entry
        // in items instead, and do so before open().
        return it;
    }

    FilePreview& open(int initial, FilePreviewOptions options = {})
    {
        auto saveFile = [this](QString name, QByteArray bytes) -> QCoro::Task<bool> {
            saved.push_back(PickedFile{name, bytes});
            co_return true;
        };
        // The task is kept without being awaited. The call itself must already have created the
        // preview, because the next line looks it up without running the event loop.
        showing.emplace(showFilePreview(window.child(), items, initial, saveFile, options));
        preview = window.findChild<FilePreview*>(options.key);
        EXPECT_NE(preview, nullptr);
        // Counts requests to close, which lets a test tell a press that dismisses from one that
        // does not.
        QObject::connect(preview, &FilePreview::dismissRequested, [this] { ++dismissals; });
        shown();
        return *preview;
    }

    // Closes the preview as a user does, with Esc, and waits until it is gone.
    void close()
    {
        // Does nothing when no preview is open, so it can be called at the start of a loop and
        // again from TearDown. A preview that has already closed itself still leaves its task to
        // be finished below.
        if (preview) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(waitUntil([&] { return preview.isNull(); }));
        }
        if (showing) {
            // Running the task to its end brings out an exception it may hold. The reset
            // afterwards keeps a second close() from running a moved-from task.
            testsupport::runTask(std::move(*showing));
            showing.reset();
        }
    }

    // The content on screen (a replaced one may linger until deleted).
    template <typename W>
    W* visible(const QString& name = {}) const
    {
        for (W* w : preview->findChildren<W*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }

    // Waits for the shown page's picture (or its failure view).
    bool shown()
    {
        // While a page is loading neither view is visible, so this covers success and failure
        // alike. It gives false when the wait runs out; open(), click() and key() ignore that and
        // leave it to the checks that follow.
        return waitUntil([&] {
            return visible<PreviewPictureView>() != nullptr ||
                   visible<QWidget>(QStringLiteral("file-preview-failure")) != nullptr;
        });
    }

    // Unlike visible(), this also finds hidden parts, which is needed to check that the pager and
    // arrows are hidden.
    template <typename W = QWidget>
    W* part(const char* name) const
    {
        return preview->findChild<W*>(QString::fromLatin1(name));
    }

    void click(const char* name)
    {
        QWidget* w = part(name);
        // A fatal check in a helper returns from the helper only; the test that called it goes on.
        ASSERT_NE(w, nullptr) << name;
        QTest::mouseClick(w, Qt::LeftButton);
        // The event loop gets a turn first, since shown() could otherwise be satisfied by the page
        // that is about to be replaced.
        testsupport::drainEvents(std::chrono::milliseconds(5));
        shown();
    }

    void key(Qt::Key k)
    {
        // Goes to the focused widget, as a real key press would, and to the preview if nothing has
        // the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : preview.data(), k);
        shown();
    }

    QString shownTitle() const
    {
        auto* view = visible<PreviewPictureView>();
        // Empty while the failure view is shown, so a comparison with a title also proves that a
        // picture is on screen.
        return view ? view->accessibleName() : QString();
    }

    void TearDown() override { close(); }

    // Declared first and therefore destroyed last, after the task and the records that were used
    // with it.
    AppToastHost window;
    std::optional<QCoro::Task<void>> showing;
    // Turns null when the preview is destroyed, which is how close() and the dismissal test see
    // that it is gone.
    QPointer<FilePreview> preview;
    std::vector<FilePreviewItem> items;
    std::vector<Render> renders;
    std::vector<PickedFile> saved;
    // Keyed by item index. Naming an entry, as in heldLoads[0], is enough to create it and hold
    // that item's load until resolve().
    std::map<int, Deferred<>> heldLoads;
    // An entry stays in force, so each further load of that item fails too.
    std::map<int, ApiFailure> failingLoads;
    int failingRenders = 0;
    ApiFailure renderFailure{QStringLiteral("凭证不存在")};
    int loads = 0;
    int dismissals = 0;
};

// The expected state of a side arrow; the label tells whether it would turn a page or move to
// another attachment.
struct Arrow {
    bool enabled;
    QString label;
};

struct NavigationCase {
    const char* name;
    std::vector<int> pages;  // per attachment; 0: no picture, download only
    int initial;
    std::vector<const char*> steps;  // objectNames to click, or "key-left" / "key-right"
    QString counter;                 // empty: no pager and no side arrows
    QString title;
    int page;
    Arrow previous;
    Arrow next;
    bool pagerPrevious;
    bool pagerNext;
};

} // namespace

TEST_F(FilePreviewTest, NavigationFollowsPagesAndAttachments)
{
    const QString prevItem = QStringLiteral("上一个附件");
    const QString nextItem = QStringLiteral("下一个附件");
    const QString back = QStringLiteral("向前翻页");
    const QString forward = QStringLiteral("向后翻页");
    // The counter shows pages while an attachment has several, and otherwise the place among the
    // attachments that have a picture. With {3, 1}, two steps forward reach "3 / 3" in a, and the
    // third reaches b as "2 / 2". The side arrows go on from a last page to the next attachment,
    // but the pager stops there, so next can be enabled while pagerNext is not.
    const std::vector<NavigationCase> cases = {
        {"one attachment, one page: nothing to move", {1}, 0, {"key-right"}, {}, "a", 1,
         {false, prevItem}, {false, nextItem}, false, false},
        {"one attachment of 3 pages", {3}, 0, {}, "1 / 3", "a", 1, {false, back}, {true, forward}, false, true},
        {"its side arrow pages", {3}, 0, {"file-preview-next"}, "2 / 3", "a", 2, {true, back}, {true, forward}, true,
         true},
        {"two single pages", {1, 1}, 0, {}, "1 / 2", "a", 1, {false, prevItem}, {true, nextItem}, false, true},
        {"the right key on the last attachment stays", {1, 1}, 0, {"key-right", "key-right"}, "2 / 2", "b", 1,
         {true, prevItem}, {false, nextItem}, true, false},
        {"the pager steps between single pages", {1, 1}, 1, {"file-preview-pager-previous"}, "1 / 2", "a", 1,
         {false, prevItem}, {true, nextItem}, false, true},
        {"last page of a 3-page first attachment", {3, 1}, 0, {"file-preview-next", "key-right"}, "3 / 3", "a", 3,
         {true, back}, {true, nextItem}, true, false},
        {"the side arrow steps on to the next attachment", {3, 1}, 0,
         {"file-preview-next", "file-preview-next", "file-preview-next"}, "2 / 2", "b", 1, {true, prevItem},
         {false, nextItem}, true, false},
        {"first page of a middle attachment", {1, 3, 1}, 1, {}, "1 / 3", "b", 1, {true, prevItem}, {true, forward},
         false, true},
        {"stepping back from it", {1, 3, 1}, 1, {"key-left"}, "1 / 3", "a", 1, {false, prevItem}, {true, nextItem},
         false, true},
        {"last page of a middle attachment", {1, 3, 1}, 1, {"file-preview-pager-next", "file-preview-pager-next"},
         "3 / 3", "b", 3, {true, back}, {true, nextItem}, true, false},
        {"stepping on from it", {1, 3, 1}, 1, {"file-preview-pager-next", "file-preview-pager-next", "key-right"},
         "3 / 3", "c", 1, {true, prevItem}, {false, nextItem}, true, false},
        {"a file without picture is left out", {1, 0, 1}, 0, {"file-preview-next"}, "2 / 2", "c", 1,
         {true, prevItem}, {false, nextItem}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the previous case while its items and records still exist. In the first round there
        // is nothing to close.
        close();
        items.clear();
        renders.clear();
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            // Titles run a, b, c by position. A count of 0 is raised to 1 for the item, and its
            // picture callback is removed just below.
            FilePreviewItem it = item(QString(QChar('a' + static_cast<int>(i))), std::max(1, c.pages[i]));
            if (c.pages[i] == 0) {
                items.back().image = nullptr;
            }
        }
        open(c.initial);
        for (const char* step : c.steps) {
            // Compares the text; == on two const char pointers would compare addresses.
            if (std::string_view(step) == "key-right") {
                key(Qt::Key_Right);
            } else if (std::string_view(step) == "key-left") {
                key(Qt::Key_Left);
            } else {
                click(step);
            }
        }

        const auto* previous = part<PreviewSideArrow>("file-preview-previous");
        const auto* next = part<PreviewSideArrow>("file-preview-next");
        const auto* pagerPrevious = part<AppButton>("file-preview-pager-previous");
        const auto* pagerNext = part<AppButton>("file-preview-pager-next");
        // Without a counter there is nothing to move to, so pager and side arrows must be hidden
        // together.
        EXPECT_EQ(part("file-preview-pager")->isVisible(), !c.counter.isEmpty());
        EXPECT_EQ(previous->isVisible(), !c.counter.isEmpty());
        EXPECT_EQ(next->isVisible(), !c.counter.isEmpty());
        if (!c.counter.isEmpty()) {
            EXPECT_EQ(part<QLabel>("file-preview-counter")->text(), c.counter);
        }
        EXPECT_EQ(shownTitle(), c.title);
        // The last render tells which page the preview ended on, since the title is the same for
        // each page of an attachment.
        EXPECT_EQ(renders.back().request.page, c.page);
        EXPECT_FALSE(renders.back().request.refresh);
        EXPECT_FALSE(renders.back().request.thumbnail);
        EXPECT_EQ(previous->isEnabled(), c.previous.enabled);
        EXPECT_EQ(previous->accessibleName(), c.previous.label);
        EXPECT_EQ(next->isEnabled(), c.next.enabled);
        EXPECT_EQ(next->accessibleName(), c.next.label);
        EXPECT_EQ(pagerPrevious->isEnabled(), c.pagerPrevious);
        EXPECT_EQ(pagerNext->isEnabled(), c.pagerNext);
        EXPECT_EQ(pagerPrevious->toolTip(), QStringLiteral("上一页"));
        EXPECT_EQ(pagerNext->toolTip(), QStringLiteral("下一页"));
    }
}

TEST_F(FilePreviewTest, ArrowKeysAreConsumedEvenWhenNothingMoves)
{
    item(QStringLiteral("a"), 1);
    item(QStringLiteral("b"), 1);
    open(1);
    int reachedWindow = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* n) : n(n) {}
        // Sees a key press only if the preview let it pass up to the layer. Returning false leaves
        // the event to the layer as usual.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress) {
                const int k = static_cast<QKeyEvent*>(e)->key();
                *n += k == Qt::Key_Left || k == Qt::Key_Right ? 1 : 0;
            }
            return false;
        }
    } counter(&reachedWindow);
    QWidget* layer = window.findChild<QWidget*>(QStringLiteral("app-overlay-layer"));
    ASSERT_NE(layer, nullptr);
    layer->installEventFilter(&counter);

    ASSERT_TRUE(preview->hasFocus()) << "the preview takes the focus when it opens";
    // This is already the last attachment. The key moves nothing, yet it must not travel on to the
    // layer.
    QTest::keyClick(preview, Qt::Key_Right);
    EXPECT_EQ(reachedWindow, 0);
    EXPECT_EQ(preview->counterText(), QStringLiteral("2 / 2"));
    // With a modifier the key is someone else's.
    QTest::keyClick(preview, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(reachedWindow, 1);
    EXPECT_EQ(preview->counterText(), QStringLiteral("2 / 2"));
    // A button with the focus does not swallow the arrows.
    part("file-preview-download")->setFocus();
    // Sent to the button itself: the preview must still step back, and the layer's count stays at
    // the 1 from the Shift press.
    QTest::keyClick(part("file-preview-download"), Qt::Key_Left);
    shown();
    EXPECT_EQ(preview->counterText(), QStringLiteral("1 / 2"));
    EXPECT_EQ(reachedWindow, 1);
    layer->removeEventFilter(&counter);
}

TEST_F(FilePreviewTest, AFailedPageOffersARetryWithRefresh)
{
    item(QStringLiteral("a"), 3);
    // The first render fails and the one after it succeeds.
    failingRenders = 1;
    open(0);
    ASSERT_NE(visible<QLabel>(QStringLiteral("file-preview-error")), nullptr);
    EXPECT_EQ(visible<QLabel>(QStringLiteral("file-preview-error"))->text(), QStringLiteral("凭证不存在"));
    ASSERT_NE(visible<AppButton>(QStringLiteral("file-preview-retry")), nullptr);
    EXPECT_EQ(visible<AppButton>(QStringLiteral("file-preview-retry"))->text(), QStringLiteral("重新加载凭证"));

    click("file-preview-retry");
    ASSERT_EQ(renders.size(), 2u);
    EXPECT_EQ(renders[1].request.page, 1);
    // The retry asks for the same page, this time with refresh set.
    EXPECT_TRUE(renders[1].request.refresh);
    EXPECT_EQ(shownTitle(), QStringLiteral("a"));
    // The 3 comes from the successful render; the failed one reported no page count.
    EXPECT_EQ(preview->counterText(), QStringLiteral("1 / 3"));

    EXPECT_EQ(visible<QWidget>(QStringLiteral("file-preview-error")), nullptr);
}

TEST_F(FilePreviewTest, OtherFailuresAndUndecodablePicturesSayTheLoadFailed)
{
    item(QStringLiteral("a"), 1);
    // A failure that is not an ApiFailure. Its text must not reach the user, who gets the general
    // message instead. The unreachable co_return makes the lambda a coroutine.
    items[0].image = [](FilePreviewPageRequest) -> QCoro::Task<FilePreviewPage> {
        throw std::runtime_error("renderer crashed");
        co_return FilePreviewPage{};
    };
    item(QStringLiteral("b"), 1);
    items[1].image = [](FilePreviewPageRequest) -> QCoro::Task<FilePreviewPage> {
        // Here the render itself succeeds, but its bytes do not decode, which has to lead to the
        // same message.
        co_return FilePreviewPage{PreviewImage::fromEncoded("not a picture"), 1};
    };
    open(0);
    ASSERT_NE(visible<QLabel>(QStringLiteral("file-preview-error")), nullptr);
    EXPECT_EQ(visible<QLabel>(QStringLiteral("file-preview-error"))->text(), QStringLiteral("凭证加载失败"));
    // A failed attachment does not block the way to the next one.
    click("file-preview-next");
    ASSERT_NE(visible<QLabel>(QStringLiteral("file-preview-error")), nullptr);
    EXPECT_EQ(visible<QLabel>(QStringLiteral("file-preview-error"))->text(), QStringLiteral("凭证加载失败"));
    EXPECT_EQ(preview->counterText(), QStringLiteral("2 / 2"));
}

TEST_F(FilePreviewTest, DownloadAllSavesTheNumberedArchive)
{
    item(QStringLiteral("a"), 1);
    item(QStringLiteral("b"), 2);
    item(QStringLiteral("c"), 1);
    items[2].image = nullptr;  // downloaded all the same
    open(0);
    click("file-preview-download-all");
    ASSERT_TRUE(waitUntil([&] { return !saved.empty(); }));
    EXPECT_EQ(saved[0].name, QStringLiteral("全部凭证.zip"));
    // Entries without a stem get their two-digit position in front. The third has no picture and
    // cannot be shown, but keeps its number and its place.
    EXPECT_EQ(zipNames(saved[0].bytes), (std::vector<std::string>{"01-a.png", "02-b.png", "03-c.png"}));

    // With stems and a download title: the entries by stem, the archive by title.
    close();
    items.clear();
    saved.clear();
    item(QStringLiteral("a"), 1, QStringLiteral("发票"));
    item(QStringLiteral("b"), 1);
    // The first option is the title used for downloads; the second would be a stem for the initial
    // item.
    open(1, {QStringLiteral("报销单"), std::nullopt});
    click("file-preview-download-all");
    ASSERT_TRUE(waitUntil([&] { return !saved.empty(); }));
    EXPECT_EQ(saved[0].name, QStringLiteral("报销单.zip"));
    // A stem replaces the whole numbered name, while b, which has none, keeps the number of its
    // position: 02 and not 01.
    EXPECT_EQ(zipNames(saved[0].bytes), (std::vector<std::string>{"发票.png", "02-b.png"}));
}

TEST_F(FilePreviewTest, DownloadCurrentNamesTheFileByStemAndTitle)
{
    item(QStringLiteral("scan"), 1, QStringLiteral("附件"));
    item(QStringLiteral("other"), 1, QStringLiteral("第二张"));
    item(QStringLiteral("bare"), 1);
    // Both options are set, so the first item has two possible stems: its own and the one given
    // here.
    open(0, {QStringLiteral("报销单"), QStringLiteral("发票")});

    click("file-preview-download");
    ASSERT_TRUE(waitUntil([&] { return saved.size() == 1; }));
    EXPECT_EQ(saved[0].name, QStringLiteral("报销单-发票.png")) << "the initial stem wins on the initial item";
    // The bytes must arrive unchanged: page 1 of item 0, encoded again here, has to give the same
    // PNG.
    EXPECT_EQ(saved[0].bytes, picture(0, 1));

    click("file-preview-next");
    click("file-preview-download");
    ASSERT_TRUE(waitUntil([&] { return saved.size() == 2; }));
    // The stem from the options was for the initial item only; this one uses its own, with the
    // title still in front.
    EXPECT_EQ(saved[1].name, QStringLiteral("报销单-第二张.png"));

    click("file-preview-next");
    click("file-preview-download");
    ASSERT_TRUE(waitUntil([&] { return saved.size() == 3; }));
    // The title is left out as well, since it is joined only to a stem.
    EXPECT_EQ(saved[2].name, QStringLiteral("bare.png")) << "without a stem the file keeps its name";
}

TEST_F(FilePreviewTest, ARunningDownloadBlocksTheOtherAndShowsItsBusyState)
{
    item(QStringLiteral("a"), 1);
    item(QStringLiteral("b"), 1);
    // Holds the load of item 0, so the download stays in progress while the buttons are checked.
    heldLoads[0];
    open(0);
    auto* current = part<AppButton>("file-preview-download");
    auto* all = part<AppButton>("file-preview-download-all");
    click("file-preview-download");
    EXPECT_TRUE(current->isLoading());
    EXPECT_FALSE(all->isEnabled());
    EXPECT_FALSE(all->isLoading());
    // Clicked although it is disabled. An unchanged count of loads shows that no second download
    // began.
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(loads, 1);

    // Lets the held load return; both buttons must be usable again once the file is saved.
    heldLoads[0].resolve();
    ASSERT_TRUE(waitUntil([&] { return saved.size() == 1; }));
    EXPECT_FALSE(current->isLoading());
    EXPECT_TRUE(all->isEnabled());
    EXPECT_TRUE(current->isEnabled());
}

TEST_F(FilePreviewTest, AFailedDownloadIsToasted)
{
    item(QStringLiteral("a"), 1);
    item(QStringLiteral("b"), 1);
    failingLoads.emplace(1, ApiFailure(QStringLiteral("文件超过 30 MB")));
    open(0);
    click("file-preview-download-all");
    ASSERT_TRUE(waitUntil([&] { return window.current() != nullptr; }));
    EXPECT_EQ(window.current()->message(), QStringLiteral("文件超过 30 MB"));
    EXPECT_EQ(window.current()->type(), QStringLiteral("error"));
    // Item 0 loaded well before item 1 failed, yet no archive with just the first file may be
    // saved.
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(part<AppButton>("file-preview-download-all")->isEnabled());

    // Replaces the loader in items, which the preview receives when it is opened again below.
    items[0].load = []() -> QCoro::Task<PickedFile> {
        throw std::runtime_error("disk on fire");
        co_return PickedFile{};
    };
    close();
    // The toast from the first half has to go; otherwise the wait below would end on it at once.
    window.dismiss();
    open(0);
    click("file-preview-download");
    ASSERT_TRUE(waitUntil([&] { return window.current() != nullptr; }));
    EXPECT_EQ(window.current()->message(), QStringLiteral("文件下载失败，请重试"));
}

TEST_F(FilePreviewTest, PartsSitAroundTheContent)
{
    item(QStringLiteral("a"), 3);
    item(QStringLiteral("b"), 1);
    auto* page = new QLabel(QStringLiteral("页面内容 页面内容 页面内容"));
    page->setAlignment(Qt::AlignCenter);
    page->setFont(QFont(page->font().family(), 40));
    window.setChild(page);
    open(0);
    const QRect content = part("file-preview-content")->geometry();
    const QRect actions = part("file-preview-actions")->geometry();
    const QRect pager = part("file-preview-pager")->geometry();
    const QRect previous = part("file-preview-previous")->geometry();
    const QRect next = part("file-preview-next")->geometry();
    // 78 px are kept free on each side for the arrows: 1000 - 156 = 844.
    EXPECT_EQ(content.width(), 1000 - 2 * 78);
    EXPECT_NEAR(pager.center().x(), 500, 1);
    EXPECT_NEAR(actions.right(), content.right(), 1) << "at the content's right edge";
    EXPECT_GT(actions.top(), content.bottom());
    EXPECT_LT(previous.right(), content.left());
    EXPECT_GT(next.left(), content.right());
    EXPECT_NEAR(previous.center().y(), content.center().y(), 1);
    // The side arrows are as high as they are wide.
    EXPECT_EQ(previous.width(), previous.height());

    // A narrow window stacks the actions under the pager.
    window.resize(420, 600);
    testsupport::drainEvents(std::chrono::milliseconds(5));
    EXPECT_EQ(preview->geometry().size(), QSize(420, 600));
    const QRect narrowActions = part("file-preview-actions")->geometry();
    const QRect narrowPager = part("file-preview-pager")->geometry();
    // In 420 px the two groups cannot share a row, so the actions start at least 4 px below the
    // pager and keep to the content's right edge.
    EXPECT_GE(narrowActions.top(), narrowPager.bottom() + 4);
    EXPECT_NEAR(narrowActions.right(), part("file-preview-content")->geometry().right(), 1);

    // Back to the wide layout for the saved picture.
    window.resize(1000, 700);
    testsupport::drainEvents(std::chrono::milliseconds(5));
    const QString path = testsupport::picturePath(QStringLiteral("corvane-file-preview.png"));
    EXPECT_TRUE(window.grab().save(path));
}

TEST_F(FilePreviewTest, ADownloadThatEndsAfterThePreviewClosedIsNotSaved)
{
    item(QStringLiteral("a"), 1);
    item(QStringLiteral("b"), 1);
    item(QStringLiteral("c"), 1);
    heldLoads[1];
    open(0);
    click("file-preview-download-all");
    // Proves that the archive has finished item 0 and is waiting for item 1 when the preview
    // closes.
    ASSERT_TRUE(heldLoads[1].awaited());
    close();
    heldLoads[1].resolve();
    testsupport::drainEvents();
    EXPECT_TRUE(saved.empty());
    // Items are loaded one after another: a and b were asked for, and c must not be once the
    // preview is closed.
    EXPECT_EQ(loads, 2) << "the archive stops loading once the preview is gone";
    EXPECT_EQ(window.current(), nullptr);

    // The same for a single download, and for a failure: no toast.
    heldLoads.clear();
    heldLoads[0];
    failingLoads.emplace(0, ApiFailure(QStringLiteral("文件下载失败，请重试")));
    open(0);
    click("file-preview-download");
    close();
    heldLoads[0].resolve();
    testsupport::drainEvents();
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(window.current(), nullptr);
}

TEST_F(FilePreviewTest, ThePictureFitsAndZoomsUpToEightTimes)
{
    item(QStringLiteral("a"), 1);
    open(0);
    auto* view = visible<PreviewPictureView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->accessibleName(), QStringLiteral("a"));
    const QRectF fitted = view->pictureRect();
    // The test picture is 320 x 200, a ratio of 1.6.
    EXPECT_NEAR(fitted.width() / fitted.height(), 320.0 / 200.0, 0.01) << "keeps the aspect ratio";
    // Half a pixel of slack on each side allows for rounding when the picture is centred.
    EXPECT_TRUE(QRectF(view->rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(fitted)) << "never cropped";

    const auto wheel = [&](int steps, QPointF at) {
        // Qt counts 120 units for one notch of a usual wheel, and a positive value zooms in.
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    };
    const QPointF corner = fitted.topLeft() + QPointF(10, 10);
    // Thirty notches go far beyond the limit, so this checks that the zoom stops there and does
    // not run past it.
    wheel(30, corner);
    EXPECT_DOUBLE_EQ(view->zoom(), PreviewPictureView::maxZoom);
    // The expected factor is written out as 8, so a changed maxZoom would show up here even though
    // the check above would pass.
    EXPECT_NEAR(view->pictureRect().width(), fitted.width() * 8, 1);

    const QPointF before = view->pan();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    // A drag by 100 px to the left and 50 px up, made while zoomed in so that there is room to
    // pan.
    QTest::mouseMove(view, QPoint(300, 250));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    EXPECT_NE(view->pan(), before);
    EXPECT_EQ(dismissals, 0) << "a press on the picture does not close the preview";

    wheel(-30, corner);
    EXPECT_DOUBLE_EQ(view->zoom(), 1);
    // Zooming out fully must also undo the drag, bringing the picture back to exactly where it
    // started.
    EXPECT_EQ(view->pictureRect(), fitted);

    // The point (5, 5) lies in the margin beside the content, which starts 78 px from the edge.
    QTest::mouseClick(preview, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(dismissals, 1) << "a press around the parts does";
    EXPECT_TRUE(waitUntil([&] { return preview.isNull(); }));
}

TEST_F(FilePreviewTest, ADownloadThatEndsWhileAnotherLayerCoversThePreviewIsNotSaved)
{
    item(QStringLiteral("a"), 1);
    heldLoads[0];
    open(0);
    click("file-preview-download");
    // The preview stays open beneath this dialog, unlike in the tests where it has been closed.
    auto covering = showAppDialog<bool>(preview, [] { return new QLabel(QStringLiteral("另一个对话框")); });
    heldLoads[0].resolve();
    testsupport::drainEvents();
    // The load has finished, but its result is dropped because the preview is not the top layer.
    EXPECT_TRUE(saved.empty());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Esc goes to the dialog and not to the preview. A dialog closed this way yields no value.
    EXPECT_EQ(testsupport::runTask(std::move(covering)), std::nullopt);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(part<AppButton>("file-preview-download")->isEnabled()) << "and it may be asked again";
    // The hold on item 0 is already resolved, so this load runs straight through and the file is
    // saved.
    click("file-preview-download");
    EXPECT_TRUE(waitUntil([&] { return saved.size() == 1; }));
}

TEST_F(FilePreviewTest, TheInitialItemMustBeShowable)
{
    item(QStringLiteral("a"), 1);
    item(QStringLiteral("b"), 1);
    items[1].image = nullptr;
    // Item 1 exists but has no picture. The error is looked for while the task runs, and no save
    // callback is needed because nothing gets that far.
    EXPECT_THROW(testsupport::runTask(showFilePreview(window.child(), items, 1, {}, {})), std::invalid_argument);
    // Index 2 is one past the end of the two items.
    EXPECT_THROW(testsupport::runTask(showFilePreview(window.child(), items, 2, {}, {})), std::invalid_argument);
    // The index has to be checked before anything is built, so a refused call leaves no preview
    // behind.
    EXPECT_EQ(window.findChild<FilePreview*>(), nullptr);
}
