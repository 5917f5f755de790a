/*
 * Drives the password dialog with typed keys and clicks against a signed-in session and a test
 * server, and checks what the user sees and what is sent. Each test starts with the dialog already
 * open over a page inside a toast host, so an error can appear either under a field or as a toast.
 * The task returned on opening is kept and becomes ready when the dialog closes, which is how the
 * tests tell an open dialog from a finished one. A successful change also ends the session.
 */
#include "app/session/ui/change_password_dialog.h"

#include "app/session/session_view_model.h"
#include "support/signed_in_session.h"

#include "foundation/core/validation.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "support/test_pictures.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using app::ChangePasswordDialog;
using testsupport::waitUntil;

namespace {

class ChangePasswordDialogTest : public ::testing::Test, protected testsupport::SignedInSession<app::SessionViewModel> {
protected:
    void SetUp() override
    {
        open();
        signIn();
        window.resize(900, 700);
        // The page sits inside the toast host and the dialog is opened from that page, so failures
        // that are toasted can be read from this host.
        host = new foundation::AppToastHost(&window);
        host->setGeometry(window.rect());
        page = new QWidget;
        host->setChild(page);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The task is stored, not awaited, because it finishes only with the dialog. The lookup on
        // the next line relies on the dialog being created before this call returns.
        opened.emplace(app::showChangePasswordDialog(page, *session));
        dialog = window.findChild<ChangePasswordDialog*>();
        ASSERT_NE(dialog, nullptr);
    }

    void TearDown() override { testsupport::drainEvents(); }

    // Clears each field first, so a test can call this repeatedly with new input. The text is
    // typed key by key and passes through the same input handling as a user's.
    void fill(const QString& current, const QString& next, const QString& confirm)
    {
        for (auto [field, text] : {std::pair{dialog->currentField(), current}, std::pair{dialog->newField(), next},
                                   std::pair{dialog->confirmField(), confirm}}) {
            field->lineEdit()->clear();
            QTest::keyClicks(field->lineEdit(), text);
        }
    }

    foundation::DialogActionButton* confirmButton() const
    {
        return dialog->findChild<foundation::DialogActionButton*>();
    }

    // Empty when there is no toast or the current one is not visible, so a hidden toast does not
    // count as shown.
    QString toast() const
    {
        return host->current() != nullptr && host->current()->isVisible() ? host->current()->message() : QString();
    }

    std::size_t changeRequests() const { return server->requestsTo("/api/me/password").size(); }

    QWidget window;
    foundation::AppToastHost* host = nullptr;
    QWidget* page = nullptr;
    std::optional<QCoro::Task<void>> opened;
    // Becomes null once the dialog is deleted, which the success test checks.
    QPointer<ChangePasswordDialog> dialog;
};

TEST_F(ChangePasswordDialogTest, AWrongCurrentPasswordShowsTheServersMessageUnderThatField)
{
    testsupport::Answer wrong = testsupport::failureAnswer(400, 20014, "当前密码不正确");
    // Keeps the request running for 300 ms, long enough to observe the disabled fields and the
    // loading button.
    wrong.delay = std::chrono::milliseconds(300);
    server->on("PUT", "/api/me/password", wrong);
    fill("Wrong123", "NewPass99", "NewPass99");
    QTest::mouseClick(confirmButton(), Qt::LeftButton);

    // While it is sent, nothing can be edited or sent again.
    ASSERT_TRUE(waitUntil([&] { return session->busy(); }));
    testsupport::drainEvents();
    EXPECT_FALSE(dialog->currentField()->lineEdit()->isEnabled());
    EXPECT_FALSE(dialog->newField()->lineEdit()->isEnabled());
    EXPECT_FALSE(dialog->confirmField()->lineEdit()->isEnabled());
    EXPECT_TRUE(confirmButton()->isLoading());

    ASSERT_TRUE(waitUntil([&] { return !session->busy(); }));
    testsupport::drainEvents();
    EXPECT_EQ(dialog->currentField()->shownError(), QStringLiteral("当前密码不正确"));
    window.grab().save(testsupport::picturePath(QStringLiteral("change-password-dialog.png")));
    EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();  // shown in place, not toasted
    EXPECT_TRUE(session->signedIn());
    EXPECT_FALSE(opened->isReady());  // still open, with the input
    EXPECT_EQ(dialog->newField()->text(), "NewPass99");
    const auto sent = nlohmann::json::parse(server->requestsTo("/api/me/password").at(0).body);
    EXPECT_EQ(sent["current_password"], "Wrong123");

    // Editing the field removes the message.
    QTest::keyClick(dialog->currentField()->lineEdit(), Qt::Key_Backspace);
    testsupport::drainEvents();
    EXPECT_FALSE(dialog->currentField()->shownError().has_value());
    EXPECT_FALSE(session->passwordChangeError().has_value());
}

TEST_F(ChangePasswordDialogTest, OtherFailuresAreToastedAndTheDialogStays)
{
    server->on("PUT", "/api/me/password", testsupport::failureAnswer(500, 50000, "服务繁忙，请稍后重试"));
    fill(QString::fromUtf8(testsupport::DevBackend::kDefaultDemoPassword), "NewPass99", "NewPass99");
    QTest::keyClick(dialog->confirmField()->lineEdit(), Qt::Key_Return);  // Enter in the last field saves
    // Not being busy is also true before anything is sent, so the request count is needed to know
    // that the attempt has finished.
    ASSERT_TRUE(waitUntil([&] { return changeRequests() == 1 && !session->busy(); }));
    testsupport::drainEvents();
    EXPECT_EQ(toast(), QStringLiteral("服务繁忙，请稍后重试"));
    EXPECT_FALSE(dialog->currentField()->shownError().has_value());
    EXPECT_FALSE(opened->isReady());
    EXPECT_TRUE(session->signedIn());
}

TEST_F(ChangePasswordDialogTest, InvalidInputIsShownUnderTheFieldsAndNothingIsSent)
{
    struct Case {
        const char* name;
        QString next;
        QString confirm;
        const char* field;
        std::optional<QString> error;
    };
    // The first two cases fail on the confirmation and the last two on the new password itself. In
    // those the confirmation matches, so only the password rule can object, and the expected text
    // comes from that same rule.
    const std::vector<Case> cases = {
        {"empty confirmation", "NewPass99", "", "confirm-new-password", QStringLiteral("请再次输入新密码")},
        {"different confirmation", "NewPass99", "NewPass98", "confirm-new-password",
         QStringLiteral("两次输入的新密码不一致")},
        {"one character", "a", "a", "new-password", foundation::passwordError(QStringLiteral("a"))},
        {"a symbol", "New-Pass99", "New-Pass99", "new-password", foundation::passwordError(QStringLiteral("New-Pass99"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the table: if passwordError accepted the input, the expected error would be empty
        // and would equal a field that shows none, so the case would pass without testing
        // anything.
        ASSERT_TRUE(c.error.has_value());
        fill("Corvane2026", c.next, c.confirm);
        QTest::mouseClick(confirmButton(), Qt::LeftButton);
        testsupport::drainEvents();
        EXPECT_EQ(dialog->findChild<foundation::AppTextField*>(c.field)->shownError(), c.error);
    }
    // Checked once after the loop, so it covers all four cases together.
    EXPECT_EQ(changeRequests(), 0u);
}

TEST_F(ChangePasswordDialogTest, SuccessClosesTheDialogAndEndsTheSession)
{
    // Makes the later wait for !stored() meaningful: the session was stored at first and is
    // removed by the change.
    ASSERT_TRUE(stored());
    fill(QString::fromUtf8(testsupport::DevBackend::kDefaultDemoPassword), "NewPass99", "NewPass99");
    QTest::mouseClick(confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return opened->isReady(); })) << toast().toStdString();
    EXPECT_FALSE(session->signedIn());
    EXPECT_EQ(session->snapshot(), nullptr);
    EXPECT_EQ(session->message(), QStringLiteral("密码已修改，请使用新密码重新登录"));
    ASSERT_TRUE(waitUntil([&] { return !stored(); }));
    testsupport::drainEvents();
    // The task can be ready before the widget is deleted, so the pending events are run before
    // this check.
    EXPECT_TRUE(dialog.isNull());
    // The new password is the one that signs in now.
    testsupport::runTask(session->signIn("demo", "NewPass99"));
    EXPECT_TRUE(session->signedIn());
}

} // namespace
