/*
 * Drives the administrator password dialog with key, mouse and clipboard events, then checks its
 * answer and that the digits do not linger in the log, the current toast or an input field. The
 * fixture hosts the dialog and captures Qt's messages while a test runs. A dialog test opens the
 * dialog without waiting, acts on the field, and only then runs the pending task to its answer:
 * the six digits, or nullopt when closed without submitting. The last test covers the helpers that
 * filter failure messages and validate a password, with no dialog.
 */
#include "foundation/ui/dialog/admin_password_dialog.h"

#include "foundation/core/admin_password.h"
#include "foundation/core/api_failure.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"

#include "support/event_loop.h"
#include "support/run_task.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace foundation;
using testsupport::runTask;

namespace {

// Every message Qt or the app prints while a test runs.
QStringList& capturedLog()
{
    // Built on first use and shared by the whole process, which is why the fixture clears it
    // before each test.
    static QStringList lines;
    return lines;
}

// qInstallMessageHandler takes a plain function pointer, so the list is reached through
// capturedLog() and not through a capture. Messages are kept here and not passed on to the
// previous handler.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) { capturedLog().append(message); }

class AdminPasswordDialogTest : public ::testing::Test {
public:
    AdminPasswordDialogTest()
    {
        capturedLog().clear();
        previousHandler = qInstallMessageHandler(captureMessage);
        page = new QWidget;
        new QVBoxLayout(page);
        toasts.setChild(page);
        toasts.resize(800, 600);
        toasts.show();
        toasts.activateWindow();
        // QApplication::focusWidget() is null while no window is active, so the focus check needs
        // this wait. EXPECT is used because GoogleTest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&toasts));
    }
    // This body runs before the members are destroyed, so messages printed while the widgets are
    // torn down already go to the previous handler.
    ~AdminPasswordDialogTest() override { qInstallMessageHandler(previousHandler); }

    // Starts the dialog and hands back its task unfinished, so the test can type while the answer
    // is pending. The field is looked up at once, which relies on the dialog being built before
    // showAdminPasswordDialog first suspends.
    QCoro::Task<std::optional<QString>> open()
    {
        auto task = showAdminPasswordDialog(page);
        field = toasts.findChild<QLineEdit*>(QStringLiteral("admin-password-field"));
        EXPECT_NE(field, nullptr);
        return task;
    }
    // Null once the dialog has been deleted; the tests use that to tell that it has closed.
    AdminPasswordDialog* dialog() const { return toasts.findChild<AdminPasswordDialog*>(QStringLiteral("admin-password-dialog")); }
    AppButton* submit() const { return toasts.findChild<AppButton*>(QStringLiteral("admin-password-submit")); }
    // Boxes count from 0, so box(2) holds the third digit.
    QWidget* box(int i) const { return toasts.findChild<QWidget*>(QStringLiteral("admin-password-digit-%1").arg(i)); }

    // Nothing the user or a log could see holds `password`.
    void expectNowhere(const QString& password)
    {
        for (const QString& line : capturedLog()) {
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
        }
        if (AppToast* toast = toasts.current()) {
            EXPECT_FALSE(toast->message().contains(password));
        }
        for (QLineEdit* edit : toasts.findChildren<QLineEdit*>()) {
            EXPECT_FALSE(edit->text().contains(password));
        }
    }

    QtMessageHandler previousHandler = nullptr;
    AppToastHost toasts;
    QWidget* page = nullptr;
    // Turns null by itself when the dialog deletes the field, so a test can ask whether it still
    // exists.
    QPointer<QLineEdit> field;
};

TEST_F(AdminPasswordDialogTest, OnlySixDigitsCanBeSubmittedAndTheFieldIsEmptiedAfterwards)
{
    auto task = open();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), field) << "the input takes the focus when the dialog opens";
    EXPECT_EQ(field->accessibleName(), QStringLiteral("管理员密码，6位数字"));

    QTest::keyClicks(field, QStringLiteral("8a6-0 4"));
    EXPECT_EQ(field->text(), QStringLiteral("8604")) << "non-digits are dropped";
    QTest::keyClick(field, '1');
    EXPECT_FALSE(submit()->isEnabled()) << "five digits";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_NE(dialog(), nullptr) << "Enter with five digits does nothing";

    QTest::keyClick(field, '7');
    EXPECT_TRUE(submit()->isEnabled());
    QTest::keyClick(field, '9');
    EXPECT_EQ(field->text(), QStringLiteral("860417")) << "a seventh digit is refused";

    QTest::keyClick(field, Qt::Key_Return);
    // The field still exists right after Enter, which makes its cleared text readable; the dialog
    // is only expected gone after drainEvents() below.
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->text().isEmpty()) << "the field is cleared as the dialog answers";
    EXPECT_EQ(runTask(std::move(task)), QStringLiteral("860417"));
    testsupport::drainEvents();
    EXPECT_EQ(dialog(), nullptr);
    expectNowhere(QStringLiteral("860417"));
}

TEST_F(AdminPasswordDialogTest, PastedTextKeepsItsFirstSixDigits)
{
    auto task = open();
    // The letter is dropped before the text is cut to six. Cutting first would leave 12a345 and so
    // only five digits.
    QApplication::clipboard()->setText(QStringLiteral("12a34567"));
    QTest::keySequence(field, QKeySequence::Paste);
    EXPECT_EQ(field->text(), QStringLiteral("123456"));
    // The clipboard outlives this test, so the digits are taken off it.
    QApplication::clipboard()->clear();
    submit()->click();
    submit()->click();  // a second quick press answers nothing more
    EXPECT_EQ(runTask(std::move(task)), QStringLiteral("123456"));
}

TEST_F(AdminPasswordDialogTest, ClosingWithoutSubmittingAnswersNoneAndForgetsTheDigits)
{
    struct Case {
        const char* name;
        std::function<void(AdminPasswordDialogTest&)> close;
    };
    // The actions take the fixture as an argument, so they need no captures. The barrier is
    // clicked at (4, 4), close to the corner, to hit the overlay and not the dialog.
    const std::vector<Case> cases{
        {"close button", [](AdminPasswordDialogTest& t) { QTest::mouseClick(t.toasts.findChild<QWidget*>("app-dialog-close"), Qt::LeftButton); }},
        {"barrier", [](AdminPasswordDialogTest& t) { QTest::mouseClick(AppOverlayHost::of(t.page)->top(), Qt::LeftButton, {}, QPoint(4, 4)); }},
        {"escape", [](AdminPasswordDialogTest& t) { QTest::keyClick(t.field, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        auto task = open();
        QTest::keyClicks(field, QStringLiteral("531902"));
        c.close(*this);
        // The field may already be deleted at this point; then there is no text left to check.
        if (field != nullptr) {
            EXPECT_TRUE(field->text().isEmpty()) << c.name;
        }
        EXPECT_EQ(runTask(std::move(task)), std::nullopt) << c.name;
        // Lets the old dialog be deleted before the next pass, where open() would otherwise find
        // the old field by its name.
        testsupport::drainEvents();
        EXPECT_EQ(dialog(), nullptr) << c.name;
        expectNowhere(QStringLiteral("531902"));
    }
}

TEST_F(AdminPasswordDialogTest, TappingABoxSelectsItsDigitAndTheLastBoxStaysMarked)
{
    auto task = open();
    QTest::keyClicks(field, QStringLiteral("1234"));
    // Four digits fill boxes 0 to 3, so the position is the next empty one.
    EXPECT_EQ(dialog()->currentPosition(), 4);
    QTest::mouseClick(box(2), Qt::LeftButton);
    // A click on a filled box selects exactly its digit, so the next key replaces it in place of
    // inserting one.
    EXPECT_EQ(field->selectedText().size(), 1);
    EXPECT_EQ(field->selectionStart(), 2);
    QTest::keyClick(field, '9');
    EXPECT_EQ(field->text(), QStringLiteral("1294")) << "typing replaced the third digit";

    QTest::mouseClick(box(5), Qt::LeftButton);
    EXPECT_EQ(field->cursorPosition(), 4) << "an empty box puts the caret at the end";
    QTest::keyClicks(field, QStringLiteral("56"));
    // After six digits the caret is at 6, but the last box is 5.
    EXPECT_EQ(dialog()->currentPosition(), 5) << "clamped to the last box";
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
}

TEST_F(AdminPasswordDialogTest, ANarrowWindowGivesTheCompactLayout)
{
    auto wide = open();
    EXPECT_FALSE(dialog()->isCompact());
    EXPECT_LE(dialog()->width(), 520);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(wide)), std::nullopt);

    // The window is narrowed before the second dialog opens, so its layout is chosen for 420 px
    // from the start.
    toasts.resize(420, 600);
    testsupport::drainEvents();
    auto narrow = open();
    // Lets pending layout events run before the width is read.
    testsupport::drainEvents();
    EXPECT_EQ(dialog()->width(), 420 - 48) << "24 px from the window edges";
    EXPECT_TRUE(dialog()->isCompact());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(narrow)), std::nullopt);
}

TEST(AdminFailureText, AMessageThatRepeatsThePasswordIsReplaced)
{
    struct Case {
        QString message;
        QString expected;
    };
    // A message is replaced when it contains the whole password. The five digits 86041 are only
    // part of it, so that message stays.
    const std::vector<Case> cases{
        {QStringLiteral("管理员密码 860417 错误"), QStringLiteral("管理员操作请求未确认，请刷新状态后重试")},
        {QStringLiteral("860417"), QStringLiteral("管理员操作请求未确认，请刷新状态后重试")},
        {QStringLiteral("管理员密码错误"), QStringLiteral("管理员密码错误")},
        {QStringLiteral("86041"), QStringLiteral("86041")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adminFailureText(c.message, QStringLiteral("860417")), c.expected) << c.message.toStdString();
    }
    // Every string contains the empty string, so without a special case for an empty password this
    // message would be replaced too.
    EXPECT_EQ(adminFailureText(QStringLiteral("失败"), QString()), QStringLiteral("失败"));
    // The same filter has to apply when the text arrives inside an exception.
    const auto failure = std::make_exception_ptr(ApiFailure(QStringLiteral("admin_password=860417 invalid")));
    EXPECT_EQ(adminFailureMessage(failure, QStringLiteral("860417")), QStringLiteral("管理员操作请求未确认，请刷新状态后重试"));

    // The full-width digits count as digits in Unicode, so a check with QChar::isDigit would let
    // them through; only ASCII digits are accepted. The last text has six characters, but one is a
    // space.
    for (const QString& text : {QStringLiteral("12345"), QStringLiteral("1234567"), QStringLiteral("12a456"),
                                QStringLiteral("１２３４５６"), QStringLiteral(" 12345")}) {
        EXPECT_FALSE(isAdminPassword(text)) << text.toStdString();
    }
    EXPECT_TRUE(isAdminPassword(QStringLiteral("000000")));
}

} // namespace
