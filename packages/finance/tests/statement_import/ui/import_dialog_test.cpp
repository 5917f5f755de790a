// The statement import dialog driven as a user would, over a real model and
// a scripted server.

#include "finance/ui/common/finance_dialog.h"
#include "finance/ui/statement_import/import_dialog.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "import_job_script.h"

#include "support/deferred.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace finance;
using namespace importtest;
using foundation::PickedFile;
using testsupport::Answer;
using testsupport::drainEvents;
using testsupport::waitUntil;
using Stage = FinanceImportStage;

namespace {

// Decodes at run time, so it also takes text that is not a literal. The Chinese texts here need
// the UTF-8 decoding.
QString u(const char* text) { return QString::fromUtf8(text); }

// The assertion only leaves this helper: a null widget marks the test as failed, but the caller
// goes on with its next line.
void click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Holds one server, model and window per run. The model's callbacks read picked, holdSleeps and
// gates at the time they are called, so a test can change these between two presses. SetUp builds
// the model only, and a test calls open() once its routes and files are ready.
class ImportDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered first, so that a test can replace single routes later with server().on().
        scriptSuccess(server());
        FinanceImportOptions options;
        // Hands out a copy of picked as it stands at this press, which lets a test offer another
        // file the next time, and counts the presses.
        options.pickFiles = [this]() -> QCoro::Task<QList<PickedFile>> {
            ++picks;
            QList<PickedFile> files = picked;
            co_return files;
        };
        // Only the name is recorded. The content is dropped and the save is reported as done.
        options.saveFile = [this](QString name, QByteArray) -> QCoro::Task<bool> {
            saved.append(name);
            co_return true;
        };
        options.clock = [] { return now(); };
        // With holdSleeps off, a sleep ends at once. With it on, the sleep adds a gate and waits
        // until a test resolves it, which freezes the import between two steps. A non-empty gates
        // list therefore tells a test that the import has reached a sleep.
        options.sleep = [this](std::chrono::milliseconds) -> QCoro::Task<void> {
            if (holdSleeps) {
                gates.emplace_back();
                co_await gates.back();
            }
        };
        model = std::make_unique<FinanceImportViewModel>(
            backend->repository, []() -> QCoro::Task<void> { co_return; }, [] { return true; },
            FinanceImportViewModel::SubscribeEvents(),
            []() -> QCoro::Task<FinanceCategoryTree> { co_return FinanceCategoryTree{}; }, std::move(options));
    }

    // A fresh server, model and window for the next row of a table.
    void restart()
    {
        // The model works on the repository inside backend, so it has to be gone before backend is
        // replaced. Tests that loop call this on their first pass too, on top of the SetUp already
        // done. picked is not reset and carries over unless the test sets it.
        TearDown();
        backend = std::make_unique<Backend>();
        gates.clear();
        picks = 0;
        saved.clear();
        holdSleeps = false;
        SetUp();
    }

    // The dialog in the window points to the model, so the window goes first. Sleeps still held
    // are released last, once the model is gone, so that no coroutine stays suspended on a gate.
    void TearDown() override
    {
        window.reset();
        model.reset();
        for (auto& gate : gates) {
            // A gate that a test has already resolved is left alone, since only the open ones
            // still hold a sleep.
            if (!gate.settled()) {
                gate.resolve();
            }
        }
    }

    testsupport::LoopbackServer& server() const { return backend->server; }

    // Shows a page in a toast host and the dialog over that page, then waits until the dialog is
    // visible. Like any assertion in a helper, a failed wait ends this method but not the test.
    void open(bool light = true)
    {
        window = std::make_unique<foundation::AppToastHost>();
        page = new QWidget;
        window->setChild(page);
        foundation::WorkspaceAppearance(light).applyTo(window.get());
        window->resize(1280, 720);
        window->show();
        // The factory stores the dialog in the QPointer as it is created, which is how the wait
        // below and the tests reach it. The task is kept in a member so that it outlasts this
        // call.
        shown.emplace(showFinanceDialogAny(page, [this] { return dialog = new ImportDialog(model.get()); }, false));
        ASSERT_TRUE(waitUntil([&] { return dialog && dialog->isVisible(); }));
    }

    // The pointer turns null when the dialog is destroyed, so this asks for more than a hidden
    // dialog. It is also true before open().
    bool closed() const { return !dialog; }

    // Returns the first visible widget of that name, or null. Hidden widgets are passed over, so a
    // null result is how the tests state that a control is not on show, even when the object still
    // exists.
    template <typename T = QWidget>
    T* find(const char* name) const
    {
        for (auto* widget : window->findChildren<T*>(QString::fromLatin1(name))) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    QString text(const char* name) const
    {
        auto* label = find<QLabel>(name);
        // The marker differs from an empty label, so a comparison that fails tells whether the
        // text was wrong or the label was not there.
        return label != nullptr ? label->text() : QStringLiteral("<hidden>");
    }

    // Either stage ends the wait, so what came of the choice is for the caller to check. The
    // events are drained afterwards to let the widgets catch up with the model.
    void chooseFiles()
    {
        click(find("finance-import-template"));
        ASSERT_TRUE(waitUntil([&] { return model->stage() == Stage::selected || model->stage() == Stage::idle; }));
        drainEvents();
    }

    // The window, with a tooltip window drawn over it where it stands.
    void grab(const QString& name, QWidget* tip = nullptr)
    {
        // Without this variable the method does nothing, so a normal run writes no pictures and
        // skips the 300 ms of waiting.
        if (!qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
            return;
        }
        drainEvents(std::chrono::milliseconds(300));
        QPixmap picture = window->grab();
        if (tip != nullptr) {
            QPainter painter(&picture);
            // A tooltip is a window of its own and is missing from the grab of the main window, so
            // it is painted in at its position, mapped from screen to window coordinates.
            painter.drawPixmap(window->mapFromGlobal(tip->pos()), tip->grab());
        }
        picture.save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/" + name + ".png");
    }

    // Created with the fixture, so it is there when SetUp needs it. It is declared before the
    // model, and members are destroyed in reverse order, so it also outlives the model.
    std::unique_ptr<Backend> backend = std::make_unique<Backend>();
    // Two new rows, to match the two nulls that the scripted check answers.
    QList<PickedFile> picked{statement("a.csv", {u("T1"), u("T2")})};
    int picks = 0;
    QStringList saved;
    bool holdSleeps = false;
    // A deque, because adding a gate at the end leaves references to the earlier ones valid while
    // coroutines still wait on them.
    std::deque<testsupport::Deferred<>> gates;
    std::unique_ptr<FinanceImportViewModel> model;
    std::unique_ptr<foundation::AppToastHost> window;
    QWidget* page = nullptr;
    // The dialog is owned by the widgets it is shown in. This pointer only watches it and becomes
    // null when it is destroyed.
    QPointer<ImportDialog> dialog;
    std::optional<QCoro::Task<std::any>> shown;
};

} // namespace

TEST_F(ImportDialogTest, PicksFilesAndListsTheRowsToFix)
{
    for (bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        restart();
        // The first file is sound. The second has an amount that is no number in its first record
        // and an empty title in its second. The header is row 1, so these are reported as rows 2
        // and 3.
        picked = {statement("一月.csv", {u("T1"), u("T2")}),
                  csvFile("二月.csv", templateHeaders(),
                          {currentRow({{u("渠道交易号"), u("T3")}, {u("记录金额"), u("abc")}}),
                           currentRow({{u("渠道交易号"), u("T4")}, {u("标题"), QString()}})})};
        open(light);
        auto* tile = find<ImportFileButton>("finance-import-template");
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->title(), u("选择文件"));
        EXPECT_EQ(tile->hint(), u("支持 .xlsx 和 .csv，可选择多个文件"));
        EXPECT_FALSE(find<foundation::AppButton>("finance-import-upload")->isEnabled());
        EXPECT_TRUE(find<foundation::AppButton>("finance-import-download-template")->isEnabled());

        chooseFiles();
        EXPECT_EQ(picks, 1);
        EXPECT_EQ(tile->title(), u("一月.csv、二月.csv"));
        // The expected count comes from the model's plan and not from a fixed number, as the rows
        // with faults are listed apart.
        EXPECT_EQ(tile->hint(), QString::number(model->plan()->entries.size()) + u(" 条记录 · 点击重新选择"));
        EXPECT_EQ(text("finance-import-issues"), u("有 2 行需要修改，改好后重新选择文件。"));
        auto* rows = find<ImportRowList>("finance-import-issue-rows");
        ASSERT_NE(rows, nullptr);
        const QStringList lines = rows->texts();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith(u("二月.csv 第 2 行：")));
        EXPECT_TRUE(lines[1].startsWith(u("二月.csv 第 3 行：")));
        // The list grows with its lines: two of them give 2 * 32 + 18 = 82.
        EXPECT_EQ(rows->height(), 2 * 32 + 18);
        EXPECT_FALSE(find<foundation::AppButton>("finance-import-upload")->isEnabled());
        grab(light ? u("import-file-view-light") : u("import-file-view-dark"));
        // The lines can be selected and copied.
        rows->setFocus();
        // The keys go straight to the list, which has to offer select-all and copy itself. The
        // lines arrive joined by line breaks, without one at the end.
        QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(rows, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), lines.join(u'\n'));

        click(find("finance-import-download-template"));
        EXPECT_TRUE(waitUntil([&] { return !saved.isEmpty(); }));
        EXPECT_EQ(saved.back(), u("收支导入模板.xlsx"));

        // A fixed file replaces the list; the tile then says what it holds.
        picked = {statement("一月.csv", {u("T1"), u("T2")})};
        // The same tile pointer is used again below, so the tile must be updated in place and not
        // rebuilt by a second choice.
        chooseFiles();
        EXPECT_EQ(find("finance-import-issues"), nullptr);
        EXPECT_EQ(tile->hint(), u("2 条记录 · 点击重新选择"));
        EXPECT_TRUE(find<foundation::AppButton>("finance-import-upload")->isEnabled());
    }
}

TEST_F(ImportDialogTest, OverwriteQuestion)
{
    struct Case {
        const char* name;
        // What the check route answers: one entry per row in file order, null for a new row and
        // the id of the existing record otherwise.
        std::string matches;
        QString question;
        // Only the rows that the question does not name itself. When it names them all, this is
        // empty and the tip has no list.
        QStringList tipLines;
        QString copied;
    };
    // Entry i stands for row i + 2, because the header is row 1 and entries count from 0. In "two"
    // the entries 1 and 3 are set, giving rows 3 and 5 with T2 and T4. In "five" the question
    // names rows 2, 3 and 4 and the total, which leaves rows 5 and 6 for the tip.
    const std::vector<Case> cases{
        {"two", R"([null,"81",null,"83",null])", u("第 3、5 行记录已存在，是否覆盖导入？"), {}, u("T2\nT4")},
        {"five", R"(["80","81","82","83","84"])", u("第 2、3、4 行等 5 行记录已存在，是否覆盖导入？"),
         {u("第 5 行　T4"), u("第 6 行　T5")}, u("T1\nT2\nT3\nT4\nT5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        picked = {statement("a.csv", {u("T1"), u("T2"), u("T3"), u("T4"), u("T5")})};
        // Has to follow restart(), which starts a new server with the standard answers. The file
        // has five rows, so the standard pair of nulls would not fit.
        server().on("POST", kCheck, Answer::envelope(c.matches));
        open(std::string(c.name) == "two");
        chooseFiles();
        click(find("finance-import-upload"));
        // The upload is now suspended on the user's answer, and the checks below run while it
        // waits.
        ASSERT_TRUE(waitUntil([&] { return dialog->state().pending(); }));
        drainEvents();
        EXPECT_EQ(text("finance-import-overwrite"), c.question);
        EXPECT_EQ(find("finance-import-upload"), nullptr);
        ASSERT_NE(find("finance-import-confirm-overwrite"), nullptr);

        // Hovering shows the hint and the rows beyond the third.
        auto* question = find<QLabel>("finance-import-overwrite");
        // The tooltip event is sent directly, so the test does not depend on the real pointer or
        // on a hover delay. sendEvent returns after it is handled, so the tip can be looked up at
        // once.
        QHelpEvent help(QEvent::ToolTip, question->rect().center(), question->mapToGlobal(question->rect().center()));
        QApplication::sendEvent(question, &help);
        auto* tip = dialog->findChild<QWidget*>(u("finance-import-overwrite-tip"));
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->findChild<QLabel*>(u("finance-import-overwrite-hint"))->text(),
                  u("双击提示复制全部重复的渠道方订单号（渠道方交易号）"));
        auto* list = tip->findChild<QPlainTextEdit*>(u("finance-import-overwrite-list"));
        if (c.tipLines.isEmpty()) {
            EXPECT_EQ(list, nullptr);
        } else {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->toPlainText().split(u'\n'), c.tipLines);
            EXPECT_LE(list->height(), 200);
        }
        EXPECT_LE(tip->width(), 440);
        grab(std::string(c.name) == "two" ? u("import-check-view-light") : u("import-check-view-dark"), tip);

        // Copying covers all the matches, including those already named in the question: in "five"
        // that is T1 to T5, not only the two rows of the tip.
        QTest::mouseDClick(question, Qt::LeftButton, {}, question->rect().center());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
        ASSERT_NE(window->current(), nullptr);
        EXPECT_EQ(window->current()->message(), u("已复制全部重复的渠道方订单号（渠道方交易号）"));

        // Kept to show that declining changes nothing: the same bytes are ready for another
        // upload.
        const QByteArray payload = model->payload()->bytes;
        click(find("finance-import-decline"));
        ASSERT_TRUE(waitUntil([&] { return model->stage() == Stage::selected; }));
        drainEvents();
        EXPECT_FALSE(dialog->state().pending());
        EXPECT_EQ(model->payload()->bytes, payload);
        EXPECT_NE(find("finance-import-upload"), nullptr);
        // The question comes before an id is requested, so a refusal leaves no job on the server.
        EXPECT_TRUE(server().requestsTo(kNewId).empty());
    }
}

TEST_F(ImportDialogTest, OverwriteQuestionNeedsTheDialogOnTop)
{
    open();
    chooseFiles();
    // A second dialog over the same page takes the top place, and the import dialog stays open
    // beneath it.
    auto covering = foundation::showAppDialogAny(page, [] { return new QLabel(u("另一层")); }, std::nullopt, false);
    drainEvents();
    // Asked directly, with row index 0 as the only match. The answer must be a real false: an
    // empty optional would not compare equal. The state shows that no question was left waiting.
    const auto answer = testsupport::runTask(dialog->_confirmOverwrite({0}));
    EXPECT_EQ(answer, std::optional<bool>(false));
    EXPECT_FALSE(dialog->state().pending());
}

// Without a job there is nothing to stop, so the dialog closes with no question, and the job route
// sees no request of any method.
TEST_F(ImportDialogTest, ClosesAtOnceBeforeAJob)
{
    for (bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "selected" : "idle");
        restart();
        open();
        if (choose) {
            chooseFiles();
        }
        auto* close = find<foundation::AppButton>("finance-import-close");
        EXPECT_EQ(close->toolTip(), u("关闭"));
        click(close);
        EXPECT_TRUE(waitUntil([&] { return closed(); }));
        EXPECT_TRUE(server().requestsTo(kJob).empty());
    }
}

TEST_F(ImportDialogTest, ProgressAndTheStopQuestion)
{
    // The job stays at position 1 for as long as this answer stands, so it cannot finish while the
    // stop question is tried out.
    server().on("GET", kJob, status("RUNNING", R"(,"position":1,"proof_position":0,"proof_total":0)"));
    open();
    chooseFiles();
    // Must be set before the upload starts, or the first sleep could pass before the test looks at
    // the screen.
    holdSleeps = true;
    click(find("finance-import-upload"));
    ASSERT_TRUE(waitUntil([&] { return !gates.empty(); }));
    drainEvents();
    EXPECT_EQ(text("finance-import-progress-status"), u("已处理流水 1 / 2 条，凭证 0 份"));
    auto* bar = find<QProgressBar>("finance-import-progress-bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 1000);
    // One of two rows is half of the bar's range: 1 / 2 of 1000 is 500.
    EXPECT_EQ(bar->value(), 500);
    EXPECT_FALSE(find<foundation::AppButton>("finance-import-upload")->isEnabled());
    EXPECT_FALSE(find<foundation::AppButton>("finance-import-download-template")->isEnabled());
    auto* close = find<foundation::AppButton>("finance-import-close");
    EXPECT_EQ(close->toolTip(), u("终止导入"));
    grab(u("import-progress-light"));
    foundation::WorkspaceAppearance(false).applyTo(window.get());
    grab(u("import-progress-dark"));
    foundation::WorkspaceAppearance(true).applyTo(window.get());

    // Keep going: the question closes and nothing is stopped.
    click(close);
    ASSERT_TRUE(waitUntil([&] { return find("finance-import-stop-question") != nullptr; }));
    grab(u("import-stop-question-light"));
    foundation::WorkspaceAppearance(false).applyTo(window.get());
    grab(u("import-stop-question-dark"));
    foundation::WorkspaceAppearance(true).applyTo(window.get());
    click(close);  // the question is on top: a second press does nothing
    click(find("finance-import-stop-keep"));
    ASSERT_TRUE(waitUntil([&] { return find("finance-import-stop-question") == nullptr; }));
    EXPECT_FALSE(closed());
    EXPECT_EQ(model->stage(), Stage::importing);

    // Stop: while the server takes its time the close button waits.
    server().on("DELETE", kJob, Answer::hang());
    // The DELETE will be held by the server, which keeps the model in the stopping stage long
    // enough to check the disabled button.
    click(close);
    ASSERT_TRUE(waitUntil([&] { return find("finance-import-stop-question") != nullptr; }));
    click(find("finance-import-stop-confirm"));
    ASSERT_TRUE(waitUntil([&] { return model->stage() == Stage::stopping; }));
    drainEvents();
    EXPECT_EQ(text("finance-import-progress-status"), u("正在终止导入"));
    EXPECT_FALSE(close->isEnabled());
    EXPECT_EQ(close->toolTip(), u("终止导入"));
    // The route also receives the PUT and GET requests of the job, so the method of the last one
    // is what shows that the stop was sent.
    EXPECT_TRUE(waitUntil([&] { return !server().requestsTo(kJob).empty() && server().requestsTo(kJob).back().method == "DELETE"; }));
    server().releaseHeld();  // answered 503: the stop failed and may be asked again
    ASSERT_TRUE(waitUntil([&] { return model->message().has_value(); }));
    drainEvents();
    EXPECT_TRUE(close->isEnabled());
    EXPECT_NE(find<foundation::InputErrorText>("finance-import-message"), nullptr);

    // Closing while stopping asks the server again without a question.
    server().on("DELETE", kJob, status("CANCELLED"));
    // The user has already confirmed the stop once, so this press sends a new DELETE straight
    // away. This time the server answers CANCELLED, and the dialog can close.
    click(close);
    EXPECT_TRUE(waitUntil([&] { return closed(); }));
    EXPECT_EQ(find("finance-import-stop-question"), nullptr);
}

TEST_F(ImportDialogTest, TheStopQuestionClosesItselfWhenTheImportEnds)
{
    server().on("GET", kJob, status("RUNNING", R"(,"position":1)"));
    picked = {statement("a.csv", {u("T1"), u("T2")})};
    open();
    chooseFiles();
    holdSleeps = true;
    click(find("finance-import-upload"));
    ASSERT_TRUE(waitUntil([&] { return !gates.empty(); }));
    click(find("finance-import-close"));
    ASSERT_TRUE(waitUntil([&] { return find("finance-import-stop-question") != nullptr; }));

    // The new answer is in place before the sleep is released, so the next poll finds the job
    // done. With holdSleeps off again, no later sleep can hold the import back.
    server().on("GET", kJob, done(R"({"created":1,"duplicates":[1],"replaced":[],"unlinked":[0]})"));
    holdSleeps = false;
    gates.front().resolve();
    ASSERT_TRUE(waitUntil([&] { return model->stage() == Stage::done; }));
    EXPECT_TRUE(waitUntil([&] { return find("finance-import-stop-question") == nullptr; }));
    drainEvents();
    EXPECT_FALSE(closed());
    // The question closed without an answer, which must not count as a yes. Checking the method of
    // each request proves that no stop went out.
    for (const auto& request : server().requestsTo(kJob)) {
        EXPECT_NE(request.method, "DELETE");
    }
    // duplicates and unlinked hold row indexes from 0. The skipped index 1 is row 3 of the file,
    // after the header and row 2, and the single entry in unlinked is enough to show the notice.
    EXPECT_EQ(text("finance-import-result"), u("导入完成：新增 1 条，跳过 1 条。"));
    EXPECT_EQ(find<ImportRowList>("finance-import-skipped-rows")->texts(), QStringList{u("第 3 行")});
    EXPECT_EQ(text("finance-import-unlinked"), u("以下记录在提交时尚未找到父流水。父流水入账后会自动关联。"));
    EXPECT_EQ(find("finance-import-upload"), nullptr);
    EXPECT_TRUE(find<foundation::AppButton>("finance-import-download-template")->isEnabled());
    EXPECT_EQ(find<foundation::AppButton>("finance-import-close")->toolTip(), u("关闭"));
    grab(u("import-result-light"));
    foundation::WorkspaceAppearance(false).applyTo(window.get());
    grab(u("import-result-dark"));

    click(find("finance-import-close"));
    EXPECT_TRUE(waitUntil([&] { return closed(); }));
}

// The server answers the job "DONE" but with no result to check it by, both
// while following it and when asked to stop it: the dialog ends in its
// result view and closes, and no stop is sent for a job that is over.
TEST_F(ImportDialogTest, AJobDoneWithoutAResultCanStillBeClosed)
{
    // Both passes reach the same end by different routes. When stopping, the DELETE itself answers
    // DONE and the sleep stays held. Otherwise the sleep is released and the next GET answers
    // DONE.
    for (const bool stopping : {false, true}) {
        SCOPED_TRACE(stopping ? "answered to a stop" : "while followed");
        restart();
        server().on("GET", kJob, status("RUNNING", R"(,"position":1)"));
        open();
        chooseFiles();
        holdSleeps = true;
        click(find("finance-import-upload"));
        ASSERT_TRUE(waitUntil([&] { return !gates.empty(); }));
        if (stopping) {
            server().on("DELETE", kJob, status("DONE"));
            click(find("finance-import-close"));
            ASSERT_TRUE(waitUntil([&] { return find("finance-import-stop-question") != nullptr; }));
            click(find("finance-import-stop-confirm"));
        } else {
            server().on("GET", kJob, status("DONE"));
            holdSleeps = false;
            gates.front().resolve();
        }
        ASSERT_TRUE(waitUntil([&] { return model->stage() == Stage::done; }));
        EXPECT_TRUE(waitUntil([&] { return find("finance-import-stop-question") == nullptr; }));
        drainEvents();
        // The model lets go of the job even without a result. If it kept the id, the close button
        // would still offer to stop the import.
        EXPECT_FALSE(model->jobId().has_value());
        EXPECT_EQ(text("finance-import-result"),
                  u("导入已结束，但服务器没有返回可核对的结果，请在流水列表中核对本次导入的记录。"));
        EXPECT_EQ(find<foundation::InputErrorText>("finance-import-message"), nullptr);
        EXPECT_EQ(find("finance-import-upload"), nullptr);
        EXPECT_EQ(find<foundation::AppButton>("finance-import-close")->toolTip(), u("关闭"));
        // Counted before closing and compared after the model is disposed and the events are
        // drained, so a stop sent late by either step would be noticed.
        const std::size_t asked = server().requestsTo(kJob).size();

        click(find("finance-import-close"));
        EXPECT_TRUE(waitUntil([&] { return closed(); }));
        model->dispose();
        drainEvents();
        EXPECT_EQ(server().requestsTo(kJob).size(), asked);
        // In the stopping pass the first sleep is still held at this point and is released here.
        // In the other pass it was resolved above.
        if (!gates.empty() && !gates.front().settled()) {
            gates.front().resolve();
        }
    }
}

TEST(ImportResultSentence, AddsOnlyWhatHappened)
{
    // Covered through the dialog above for skips; here the plain sentence.
    testsupport::LoopbackServer server;
    scriptSuccess(server);
    foundation::ApiClient api(QString::fromStdString(server.origin()));
    RemoteFinanceRepository repository(FinanceApiService(api), api);
    FinanceImportOptions options;
    options.pickFiles = []() -> QCoro::Task<QList<PickedFile>> {
        QList<PickedFile> files{statement("a.csv", {QStringLiteral("T1"), QStringLiteral("T2")})};
        co_return files;
    };
    options.saveFile = [](QString, QByteArray) -> QCoro::Task<bool> { co_return true; };
    options.clock = [] { return now(); };
    options.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    FinanceImportViewModel model(
        repository, []() -> QCoro::Task<void> { co_return; }, [] { return true; }, {},
        []() -> QCoro::Task<FinanceCategoryTree> { co_return FinanceCategoryTree{}; }, std::move(options));
    testsupport::runTask(model.choose());
    // The scripted check reports both rows as new, so this upload has nothing to ask about
    // overwriting.
    testsupport::runTask(model.upload({}));
    ASSERT_EQ(model.stage(), Stage::done);
    // Built only after the import has ended, so the dialog must take its view from the model's
    // present state and not from a change it is told about.
    ImportDialog dialog(&model);
    dialog.show();
    drainEvents();
    auto* result = dialog.findChild<QLabel*>(u("finance-import-result"));
    EXPECT_EQ(result->text(), u("导入完成：新增 2 条。"));
    // findChild also returns hidden widgets, unlike find() in the fixture, so the label exists and
    // its visibility is what counts.
    EXPECT_FALSE(dialog.findChild<QLabel*>(u("finance-import-unlinked"))->isVisible());
}

TEST_F(ImportDialogTest, AnUnconfirmedUploadAndAFailedImportThatHoldsItsJob)
{
    // The server takes the payload but holds its answer, which opens the gap between all bytes
    // sent and the upload confirmed.
    server().on("PUT", kPayload, Answer::hang());
    open();
    chooseFiles();
    click(find("finance-import-upload"));
    // Every byte is out, the server has not answered yet.
    ASSERT_TRUE(waitUntil([&] { return model->uploadPercent() == 100; }));
    drainEvents();
    EXPECT_EQ(text("finance-import-progress-status"), u("正在处理数据..."));
    auto* bar = find<QProgressBar>("finance-import-progress-bar");
    ASSERT_NE(bar, nullptr);
    // With a minimum of 0 too, a maximum of 0 makes QProgressBar show a busy indicator, so the
    // user does not take 100 percent sent for finished.
    EXPECT_EQ(bar->maximum(), 0);  // running, not full

    // The held answer ends as a 503: the job is kept for the next press.
    server().releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return model->stage() == Stage::selected; }));
    drainEvents();
    // Back in the selected stage, but the job is still held. This mixed state explains the checks
    // below: no other file can be picked, uploading is possible again, and closing asks about
    // stopping first.
    ASSERT_TRUE(model->jobId().has_value());
    EXPECT_NE(find<foundation::InputErrorText>("finance-import-message"), nullptr);
    EXPECT_FALSE(find<ImportFileButton>("finance-import-template")->isEnabled());
    EXPECT_TRUE(find<foundation::AppButton>("finance-import-upload")->isEnabled());
    EXPECT_EQ(find<foundation::AppButton>("finance-import-close")->toolTip(), u("终止导入"));
    click(find("finance-import-close"));
    ASSERT_TRUE(waitUntil([&] { return find("finance-import-stop-question") != nullptr; }));
    click(find("finance-import-stop-keep"));
    ASSERT_TRUE(waitUntil([&] { return find("finance-import-stop-question") == nullptr; }));

    // Upload resumes the held job: no second check, no second opening.
    server().on("PUT", kPayload, Answer::envelope("null"));
    // The held job still reports UPLOADING, so the resumed upload sends the payload again before
    // it asks for the run.
    server().on("GET", kJob, status("UPLOADING"));
    click(find("finance-import-upload"));
    ASSERT_TRUE(waitUntil([&] { return !server().requestsTo(kRun).empty(); }));
    // Switched only after the run request has been seen, so the job cannot appear finished before
    // it was started.
    server().on("GET", kJob, done());
    ASSERT_TRUE(waitUntil([&] { return model->stage() == Stage::done; }));
    // These counts cover both presses: the second one reused the check and the job id of the
    // first.
    EXPECT_EQ(server().requestsTo(kCheck).size(), 1u);
    EXPECT_EQ(server().requestsTo(kNewId).size(), 1u);
}
