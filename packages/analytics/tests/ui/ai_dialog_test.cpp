/*
 * Drives the AI details dialog, and the records dialogs opened from it, with simulated clicks,
 * keys and wheel turns against a loopback server. The fixture's constructor registers the answers,
 * open() shows the window and starts the dialog's coroutine, and close() dismisses the layers and
 * returns the coroutine's result, which tells whether a rerun was accepted. A test that needs
 * another answer registers it again before the action that asks for it. Since answers arrive
 * through the event loop, the tests wait for a visible state before they look up widgets.
 */
#include "analytics/ui/ai_dialog.h"
#include "analytics/ui/records_dialog.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/media/retrying_network_image.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "plimo_fixtures.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QWheelEvent>

#include "foundation/ui/media/file_preview.h"
#include "support/test_pictures.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace analytics;
using namespace std::chrono_literals;
using foundation::Json;
using testsupport::Answer;
using testsupport::waitUntil;

namespace {

// The id at the end has to match the DomainId given to the model in open(), or the registered
// routes would not be the ones asked for.
const std::string kUser = "/api/data-analysis/plimo/users/101";

// Builds an avatar with two tasks of opposite kinds: 601 has a history and is marked as lacking
// output, while 602 is running and refuses a rerun with a reason. The tests rely on both, so
// changing a field here changes what the buttons show.
Json detail(const std::string& avatarId, const std::string& name)
{
    Json d = plimotest::avatarDetail(avatarId);
    d["avatar"]["avatar_name"] = name;
    Json task = plimotest::aiTask("601");
    task["history_count"] = 2;
    task["output_missing"] = true;
    task["finished_at"] = "2026-03-01T11:02:05Z";
    Json running = plimotest::aiTask("602", "RUNNING");
    running["task_name"] = "手相分析";
    running["can_rerun"] = false;
    running["rerun_unavailable_reason"] = "任务正在执行";
    d["tasks"] = Json::array({task, running});
    return d;
}

class AiDialogTest : public ::testing::Test {
protected:
    testsupport::LoopbackServer server;
    foundation::ApiClient client{QString::fromStdString(server.origin()), foundation::ApiTimeouts{3s, 3s, 3s}};
    PlimoUsersApiService service{client};
    RemoteUsers users{service};
    foundation::AppToastHost toasts;
    QWidget* page = new QWidget;
    // Holds the dialog's coroutine between open() and close(). As an optional it can be filled
    // again, which opening a second time in one test needs.
    std::optional<QCoro::Task<bool>> shown;

    // Pictures still loading when a test ends get their answers first, so no
    // request is left in flight when the window goes.
    ~AiDialogTest() override { testsupport::drainEvents(std::chrono::milliseconds(300)); }

    AiDialogTest()
    {
        new QVBoxLayout(page);
        toasts.setChild(page);
        toasts.resize(1100, 900);
        // The dialog first asks for the latest avatar, which is the same 501 that can also be
        // asked for by id; 502 is read only once it is chosen.
        server.on("GET", kUser + "/ai-avatars/latest", Answer::envelope(detail("501", "春日头像").dump()));
        server.on("GET", kUser + "/ai-avatars/501", Answer::envelope(detail("501", "春日头像").dump()));
        server.on("GET", kUser + "/ai-avatars/502", Answer::envelope(detail("502", "夏日头像").dump()));
        Json first = plimotest::avatar("501");
        first["avatar_name"] = "春日头像";
        Json second = plimotest::avatar("502", "FAILED");
        second["avatar_name"] = "夏日头像";
        server.on("GET", kUser + "/ai-avatars", [first, second](const testsupport::RecordedRequest&) {
            Answer a = Answer::envelope(Json{{"total", 2}, {"current", 1}, {"page_size", 100}, {"data", Json::array({first, second})}}.dump());
            // The delay leaves a gap between the click on the selector and the answer, in which a
            // test can see that the menu is still closed.
            a.delay = 50ms;
            return a;
        });
        Json history = {{"analysis_id", "501"}, {"task_code", "FACE"}, {"subject_type", "AVATAR"}, {"subject_id", "501"},
                        {"records", Json::array({plimotest::aiTask("601"), plimotest::aiTask("590")})}};
        history["records"][1]["output_missing"] = true;
        server.on("GET", kUser + "/ai-avatars/501/ai-tasks/601/history", Answer::envelope(history.dump()));
        // The output is compact JSON inside a code fence, so the content test can tell whether the
        // fence is removed and the text indented.
        Json content = {{"task", plimotest::aiTask("590")}, {"call_id", "801"}, {"prompt", "请分析这张头像"},
                        {"output", "```json\n{\"面相\":\"温和\",\"分数\":[8,9]}\n```"}, {"input_images", Json::array()}};
        server.on("GET", kUser + "/ai-avatars/501/ai-tasks/590/content", Answer::envelope(content.dump()));
    }
    void open(bool light = true)
    {
        foundation::WorkspaceAppearance(light).applyTo(&toasts);
        toasts.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&toasts));
        auto model = std::make_unique<PlimoUserAiViewModel>(users, DomainId(QStringLiteral("101")), true, true);
        // Calling the function starts the coroutine, which then waits for the dialog to end; the
        // task is kept, not awaited, so the test can go on working the dialog.
        shown.emplace(showPlimoUserAi(page, std::move(model)));
        // An enabled rerun button means that the details have arrived. The null check is needed
        // because the button does not exist during the first polls.
        ASSERT_TRUE(waitUntil([&] { return find("ai-task-rerun-601") != nullptr && find("ai-task-rerun-601")->isEnabled(); }));
    }
    // Searches all top-level windows and skips hidden widgets, since a name may also belong to
    // something not on display. With several visible matches the last one wins, and with none the
    // result is null. The default type is AppButton, so other widgets need their type named.
    template <typename W = foundation::AppButton>
    W* find(const QString& name) const
    {
        W* found = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (W* w : top->findChildren<W*>(name)) {
                if (w->isVisible()) {
                    found = w;
                }
            }
        }
        return found;
    }
    template <typename W = foundation::AppButton>
    W* find(const char* name) const { return find<W>(QString::fromLatin1(name)); }
    AiDialog* dialog() const { return toasts.findChild<AiDialog*>(QStringLiteral("ai-details-dialog")); }
    // The selector's object name contains the avatar id and a counter and changes when another
    // avatar is chosen. Fetch it anew each time instead of keeping the pointer.
    foundation::AppDropdownField<DomainId>* selector() const
    {
        return dialog()->findChild<foundation::AppDropdownField<DomainId>*>(dialog()->selectorKey());
    }
    QString toastText() const { return toasts.current() != nullptr ? toasts.current()->message() : QString(); }
    std::size_t reruns() const { return server.requestsTo(kUser + "/ai-tasks/601/rerun").size(); }
    void save(const QString& name)
    {
        // Gives pending layout and painting time to finish before the window is grabbed.
        testsupport::drainEvents(100ms);
        EXPECT_TRUE(toasts.grab().save(testsupport::picturePath(name)));
    }
    // Sends Escape to the top layer until none is left, so nested dialogs go before the one
    // beneath them. The loop ends only if Escape removes a layer each time. The task is moved out,
    // so call this once for each open().
    bool close()
    {
        while (auto* layer = foundation::AppOverlayHost::of(page)->top()) {
            QTest::keyClick(layer, Qt::Key_Escape);
            testsupport::drainEvents();
        }
        return testsupport::runTask(std::move(*shown));
    }
};

TEST_F(AiDialogTest, TheFirstOpeningOfTheSelectorReadsEveryAvatarBeforeTheMenuShows)
{
    open();
    EXPECT_TRUE(dialog()->selectorKey().startsWith(QStringLiteral("ai-avatar-selector-501-0")));
    EXPECT_TRUE(server.requestsTo(kUser + "/ai-avatars").empty());
    QTest::mouseClick(selector()->box(), Qt::LeftButton);
    EXPECT_FALSE(selector()->isMenuOpen()) << "not before the list is read";
    // selector() is looked up again at each poll and checked for null, because its name may change
    // while the list arrives.
    ASSERT_TRUE(waitUntil([&] { return selector() != nullptr && selector()->isMenuOpen(); }));
    EXPECT_EQ(server.requestsTo(kUser + "/ai-avatars").size(), 1U);
    EXPECT_EQ(selector()->count(), 2);

    // Choosing another avatar starts the selector afresh.
    QWidget* option = find<QWidget>("ai-avatar-option-502");
    ASSERT_NE(option, nullptr);
    QWidget* item = option;
    // The option's name sits on a widget inside the menu item, not on the item itself, so the
    // click target is the nearest button among its parents.
    while (item != nullptr && qobject_cast<QAbstractButton*>(item) == nullptr) {
        item = item->parentWidget();
    }
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(item, Qt::LeftButton);
    // The key goes from 501-0 to 502-1: both the avatar and the counter move on.
    ASSERT_TRUE(waitUntil([&] { return dialog()->selectorKey() == QStringLiteral("ai-avatar-selector-502-1"); }));
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("ai-cell-main") != nullptr && !dialog()->findChild<QWidget*>("ai-details-loading-skeleton"); }));
    EXPECT_EQ(server.requestsTo(kUser + "/ai-avatars/502").size(), 1U);
    EXPECT_FALSE(close()) << "no rerun was accepted";
}

TEST_F(AiDialogTest, ADismissedPasswordPromptSendsNothingAndARefusedRerunShowsOnlyItsError)
{
    open();
    QTest::mouseClick(find("ai-task-rerun-601"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>("admin-password-field") != nullptr; }));
    QTest::keyClick(find<QLineEdit>("admin-password-field"), Qt::Key_Escape);
    // The count is read once rerunning() is false, when the flow that could have sent a request is
    // over.
    ASSERT_TRUE(waitUntil([&] { return !dialog()->rerunning(); }));
    EXPECT_EQ(reruns(), 0U);

    server.on("POST", kUser + "/ai-tasks/601/rerun", Answer::json(409, R"({"code":40910,"message":"任务正在执行，不能重跑","data":null})"));
    QTest::mouseClick(find("ai-task-rerun-601"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>("admin-password-field") != nullptr; }));
    QTest::keyClicks(find<QLineEdit>("admin-password-field"), QStringLiteral("123456"));
    QTest::keyClick(find<QLineEdit>("admin-password-field"), Qt::Key_Return);
    // The server records the request before the dialog has dealt with the answer, so the count
    // alone would be too early a sign.
    ASSERT_TRUE(waitUntil([&] { return reruns() == 1 && !dialog()->rerunning(); }));
    ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
    EXPECT_EQ(toastText(), QStringLiteral("任务正在执行，不能重跑"));
    EXPECT_EQ(toasts.current()->type(), QStringLiteral("error"));

    server.on("POST", kUser + "/ai-tasks/601/rerun", Answer::envelope(R"({"task_id":"701","parent_id":"601","status":"SUCCEEDED"})"));
    QTest::mouseClick(find("ai-task-rerun-601"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>("admin-password-field") != nullptr; }));
    QTest::keyClicks(find<QLineEdit>("admin-password-field"), QStringLiteral("123456"));
    QTest::keyClick(find<QLineEdit>("admin-password-field"), Qt::Key_Return);
    // Waits for the exact text and not just for a toast, because the error from the refused
    // attempt may still be showing.
    ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("重跑已提交"); }));
    EXPECT_TRUE(close()) << "the caller learns that a rerun was accepted";
}

TEST_F(AiDialogTest, AHistoryRowsEyeButtonOpensTheContentAtTheOutputTab)
{
    open();
    EXPECT_FALSE(find("ai-task-rerun-602")->isEnabled()) << "the server allows no rerun";
    EXPECT_EQ(find("ai-task-rerun-602")->toolTip(), QStringLiteral("任务正在执行"));
    // The note in brackets comes from output_missing, which detail() sets on task 601.
    EXPECT_EQ(find<QWidget>("ai-task-output-601")->findChild<foundation::AppButton*>()->accessibleName(),
              QStringLiteral("查看内容记录（原文有缺失）"));
    QTest::mouseClick(find("ai-task-history-601"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("ai-task-history-table") != nullptr; }));
    auto* cell = find<QWidget>("ai-history-output-590");
    ASSERT_NE(cell, nullptr);
    // The button's name is not unique to this row, so it is searched for inside the cell of record
    // 590.
    QTest::mouseClick(cell->findChild<foundation::AppButton*>(QStringLiteral("ai-token-open")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("ai-record-output") != nullptr; }));
    RecordsDialog* nested = nullptr;
    // History and content are both RecordsDialogs and both are open now. The content one is
    // recognised by having no history table among its children.
    for (auto* d : toasts.findChildren<RecordsDialog*>()) {
        if (!d->findChildren<QWidget*>(QStringLiteral("ai-task-history-table")).size()) {
            nested = d;
        }
    }
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(nested->showsOutput());
    // The fence is gone and the JSON is indented by two spaces. 面相 stays ahead of 分数 as in the
    // stored text; sorting the keys by code point would swap them.
    EXPECT_EQ(find<QLabel>("ai-record-output")->text(),
              QStringLiteral("{\n  \"面相\": \"温和\",\n  \"分数\": [\n    8,\n    9\n  ]\n}"));
    EXPECT_EQ(find<QLabel>("ai-record-metadata")->text(), QStringLiteral("openai / gpt · 输入 10 Token · 输出 20 Token"));
    close();
}

// An input picture that cannot be read shows the missing-picture drawing in
// its tile rather than an empty square.
TEST_F(AiDialogTest, AnInputPictureThatFailsShowsTheMissingPictureDrawing)
{
    server.on("GET", "/gone.png", Answer::text(404, "gone", "text/plain"));
    Json content = {{"task", plimotest::aiTask("590")},
                    {"call_id", "801"},
                    {"prompt", "请分析这张头像"},
                    {"output", "好"},
                    {"input_images", Json::array({Json{{"label", "原图"}, {"url", server.origin() + "/gone.png"}}})}};
    // Replaces the constructor's answer for the same path, so it has to be registered before the
    // content is opened.
    server.on("GET", kUser + "/ai-avatars/501/ai-tasks/590/content", Answer::envelope(content.dump()));
    open();
    QTest::mouseClick(find("ai-task-history-601"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("ai-history-output-590") != nullptr; }));
    QTest::mouseClick(
        find<QWidget>("ai-history-output-590")->findChild<foundation::AppButton*>(QStringLiteral("ai-token-open")),
        Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<foundation::SegmentedTabs>("ai-record-tabs") != nullptr; }));
    // The content opens at the output tab, so the test switches to the first tab to reach the
    // input pictures.
    QTest::mouseClick(find<foundation::SegmentedTabs>("ai-record-tabs")->segment(0), Qt::LeftButton);
    const auto tile = [&]() -> QWidget* {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QWidget* w : top->findChildren<QWidget*>()) {
                // The tile is told apart by its label together with its exact size. A change of
                // the tile size in the dialog has to be repeated here, or the wait above the
                // picture check runs out.
                if (w->isVisible() && w->accessibleName() == QStringLiteral("原图") && w->size() == QSize(140, 140)) {
                    return w;
                }
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return tile() != nullptr; }));
    const auto picture = [&] { return tile()->findChild<foundation::RetryingNetworkImage*>(); };
    ASSERT_NE(picture(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return picture()->failed(); }, 5s));
    testsupport::drainEvents(50ms);
    const QImage shot = tile()->grab().toImage();
    // The corner pixel serves as the background. A pixel counts as drawn when its grey value is
    // more than 30 away from it, so an empty square gives 0 and the drawing has to give more than
    // 50.
    const int ground = qGray(shot.pixel(0, 0));
    int inked = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            inked += std::abs(qGray(shot.pixel(x, y)) - ground) > 30 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 50) << "the tile is blank";
    save(QStringLiteral("corvane-ai-input-missing.png"));
    close();
}

TEST_F(AiDialogTest, WithoutAnOriginalImageTheUploadedPortraitShowsAndZoomsUpToSixTimes)
{
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    server.on("GET", "/portrait.png", Answer::text(200, png.toStdString(), "image/png"));
    Json d = detail("501", "春日头像");
    // The only entry has no url, so there is no original picture and the portrait from avatar_url
    // has to stand in.
    d["images"] = Json::array({Json{{"label", "四象标记图"}, {"url", nullptr}}});
    d["avatar"]["avatar_url"] = server.origin() + "/portrait.png";
    server.on("GET", kUser + "/ai-avatars/latest", Answer::envelope(d.dump()));
    open();
    auto tile = [&](int i) { return find<QWidget>(QStringLiteral("ai-avatar-preview-%1").arg(i)); };
    // Tiles 0, 3 and 4 show the portrait, while 1 and 2 have nothing to show. The placeholder
    // exists in each of these tiles and is only hidden, which is why it can be dereferenced here.
    for (int i : {0, 3, 4}) {
        EXPECT_EQ(tile(i)->findChild<QWidget*>(QStringLiteral("ai-missing-preview"))->isVisible(), false) << i;
    }
    for (int i : {1, 2}) {
        EXPECT_TRUE(tile(i)->findChild<QWidget*>(QStringLiteral("ai-missing-preview"))->isVisible()) << i;
    }
    EXPECT_NE(tile(3)->findChild<QWidget*>(QStringLiteral("ai-preview-overlay")), nullptr);
    QTest::mouseClick(tile(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<foundation::PreviewPictureView>("ai-preview-zoom") != nullptr; }));
    auto* view = find<foundation::PreviewPictureView>("ai-preview-zoom");
    const QPointF at = view->rect().center();
    // Qt reports 120 units for one wheel notch, so this is 30 notches in one event, far enough to
    // run into the upper limit of 6.
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * 30), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_DOUBLE_EQ(view->zoom(), 6);
    close();
}

TEST_F(AiDialogTest, DialogsInBothLooks)
{
    for (bool light : {true, false}) {
        const QString look = light ? QStringLiteral("light") : QStringLiteral("dark");
        open(light);
        save(QStringLiteral("corvane-ai-details-%1.png").arg(look));
        QTest::mouseClick(find("ai-task-history-601"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return find<QWidget>("ai-task-history-table") != nullptr; }));
        save(QStringLiteral("corvane-ai-history-%1.png").arg(look));
        QTest::mouseClick(find<QWidget>("ai-history-output-590")->findChild<foundation::AppButton*>(QStringLiteral("ai-token-open")),
                          Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return find<QLabel>("ai-record-output") != nullptr; }));
        save(QStringLiteral("corvane-ai-content-%1.png").arg(look));
        close();
        // Handles the events left over from closing before the next round opens the same dialogs
        // in the other look.
        testsupport::drainEvents();
    }
}

} // namespace
