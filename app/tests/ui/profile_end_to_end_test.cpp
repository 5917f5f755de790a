// The whole client against the development backend: the demo account edits
// its own profile and avatar on the settings page and changes the company logo.

#include "dev_backend_app.h"

#include "app/session/ui/change_password_dialog.h"
#include "tenancy/ui/profile/profile_view.h"

#include "foundation/core/file_pickers.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/media/retrying_network_image.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/typing.h"

#include "foundation/ui/dialog/dialog_controls.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

// The open dialog answers one picture that the test wrote.
class PictureDialogs : public foundation::FileDialogs {
public:
    // Read at the moment a dialog opens, so it can be set at any time before the click that opens
    // one.
    QString path;
    int opened = 0;
    // Completes without suspending, so a click on the avatar or the logo goes on to the upload
    // with no real dialog. The file type group and the flag are ignored; the answer is a list of
    // one path.
    QCoro::Task<QStringList> openFiles(foundation::FileTypeGroup, bool) override
    {
        ++opened;
        co_return QStringList{path};
    }
    // An empty optional stands for no file chosen, so nothing is written.
    QCoro::Task<std::optional<QString>> saveFile(QString, foundation::FileTypeGroup) override { co_return std::nullopt; }
};

class ProfileEndToEnd : public testsupport::DevBackendApp {
protected:
    // The picture is written and the dialogs are in place before start() and the sign-in, so a
    // test body begins with a signed-in client that can already pick a file. A fatal failure here
    // makes GoogleTest skip the test body, so the tests need not check the folder or the picture
    // again.
    void SetUp() override
    {
        DevBackendApp::SetUp();
        ASSERT_TRUE(folder.isValid());
        QImage picture(16, 16, QImage::Format_RGB32);
        // The content is a plain 16 by 16 square; it has to be a real PNG because the tests wait
        // until the uploaded picture loads again.
        picture.fill(QColor(0x2f, 0x80, 0xed));
        dialogs->path = folder.filePath(QStringLiteral("me.png"));
        ASSERT_TRUE(picture.save(dialogs->path));
        fileDialogs = dialogs;
        start();
        signIn(testsupport::DevBackend::kDemoAccount);
    }

    // The result of the wait is dropped on purpose: if it runs out, the lookup after it gives null
    // as well. Null therefore covers a missing entry, a page that didn't open and a widget of
    // another type, and callers have to check for it.
    tenancy::ProfileView* openSettings()
    {
        QWidget* me = shownWidget(QStringLiteral("me-entry"));
        if (me == nullptr) {
            return nullptr;
        }
        QTest::mouseClick(me, Qt::LeftButton, {}, me->rect().center());
        waitUntil([] { return shownWidget(QStringLiteral("profile-view")) != nullptr; });
        return qobject_cast<tenancy::ProfileView*>(shownWidget(QStringLiteral("profile-view")));
    }

    // Within the form: the sidebar's name line shares the nickname's key.
    static foundation::AppTextField* field(const char* name)
    {
        // The page is looked up on each call, so a poll may begin before the page exists: it gets
        // null until then and can simply try again.
        QWidget* view = shownWidget(QStringLiteral("profile-view"));
        return view != nullptr ? view->findChild<foundation::AppTextField*>(QString::fromLatin1(name)) : nullptr;
    }

    // Does nothing unless CORVANE_GRAB_DIR is set, so an ordinary run doesn't pay for the 300 ms
    // of event handling. The name is given without its extension: "profile-page" becomes
    // profile-page.png in that directory.
    void grab(const QString& name)
    {
        if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
            testsupport::drainEvents(std::chrono::milliseconds(300));
            window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/" + name + ".png");
        }
    }

    // Deleted together with the fixture, so me.png exists for the whole test and is gone
    // afterwards.
    QTemporaryDir folder;
    // The fixture keeps its own typed pointer because SetUp sets the path through it, while
    // fileDialogs shares the same object with the client.
    std::shared_ptr<PictureDialogs> dialogs = std::make_shared<PictureDialogs>();
};

TEST_F(ProfileEndToEnd, ASavedProfileAndANewAvatarShowInTheWorkspace)
{
    tenancy::ProfileView* view = openSettings();
    ASSERT_NE(view, nullptr);
    // An enabled email field is the sign that the profile has loaded. Reading the texts sooner
    // could find an empty form.
    ASSERT_TRUE(waitUntil([] { return field("profile-email") != nullptr && field("profile-email")->isEnabled(); }));
    EXPECT_EQ(field("profile-email")->text(), QStringLiteral("demo@corvane.example"));
    EXPECT_EQ(field("profile-phone")->text(), QStringLiteral("13800138000"));
    EXPECT_EQ(shownWidget(QStringLiteral("profile-save")), nullptr);  // nothing changed yet
    grab(QStringLiteral("profile-page"));

    auto* nickname = field("profile-nickname");
    nickname->lineEdit()->setFocus();
    // With the old nickname selected, the typed text replaces it. Without this the new characters
    // would be added to the old ones and the counter would not read 3 of 32.
    nickname->lineEdit()->selectAll();
    testsupport::typeText(nickname->lineEdit(), QStringLiteral("林小雨"));
    EXPECT_TRUE(waitUntil([] {
        auto* count = qobject_cast<QLabel*>(shownWidget(QStringLiteral("profile-nickname-count")));
        return count != nullptr && count->text() == QStringLiteral("(3/32)");
    }));
    // The save button was absent while the form was unchanged, so its appearance shows that the
    // edit was noticed.
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("profile-save")) != nullptr; }));
    QTest::mouseClick(shownWidget(QStringLiteral("profile-save")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("个人资料已保存"); })) << toast().toStdString();
    // The body holds the changed nickname alone. The untouched phone and email must not be sent.
    EXPECT_EQ(server.requestsTo("/api/me/profile").back().body, R"({"nickname":"林小雨"})");
    EXPECT_EQ(session().snapshot()->nickname, QStringLiteral("林小雨"));
    // The server kept it: a fresh snapshot says so too.
    QCoro::connect(session().refreshAccess(true), root, [] {});
    // The sign-in has already asked for the context, so a second request shows that the snapshot
    // was fetched again and that the nickname checked next isn't merely the value set by the save.
    ASSERT_TRUE(waitUntil([this] { return !session().snapshot().operator bool() || server.requestsTo("/api/me/context").size() >= 2; }));
    EXPECT_TRUE(waitUntil([this] { return session().snapshot()->nickname == QStringLiteral("林小雨"); }));

    // The avatar takes a press once the form is no longer busy with the save.
    ASSERT_TRUE(waitUntil([] { return field("profile-email") != nullptr && field("profile-email")->isEnabled(); }));
    // The press opens PictureDialogs, which answers with me.png at once, so the next thing to wait
    // for is the toast after the upload.
    QTest::mouseClick(shownWidget(QStringLiteral("profile-avatar")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("头像已更新"); })) << toast().toStdString();
    const auto avatar = session().snapshot()->avatarUrl;
    ASSERT_TRUE(avatar.has_value());
    // The snapshot holds an absolute URL that begins with the loopback server's origin, so the
    // picture can be fetched from it directly.
    EXPECT_TRUE(avatar->startsWith(QString::fromStdString(server.origin()) + QStringLiteral("/files/avatars/")));
    // This is the avatar in the sidebar entry, not the one in the form: it proves that the new
    // picture reaches the rest of the workspace through the session.
    auto* rail = root->findChild<QWidget*>(QStringLiteral("me-entry"));
    ASSERT_NE(rail, nullptr);
    auto* railAvatar = rail->findChild<foundation::UserAvatar*>();
    ASSERT_NE(railAvatar, nullptr);
    // The picture is fetched separately from its URL, so it can arrive after the toast. Once it is
    // there the fallback must be gone.
    EXPECT_TRUE(waitUntil([&] { return railAvatar->image()->hasImage(); }));
    EXPECT_FALSE(railAvatar->showsFallback());
    grab(QStringLiteral("profile-page-saved"));
}

// The logo is pressed in the sidebar itself, so this test never opens the settings page. The same
// stubbed dialog and the same PNG serve as for the avatar.
TEST_F(ProfileEndToEnd, ANewLogoShowsInTheSidebar)
{
    QWidget* logo = shownWidget(QStringLiteral("rail-tenant-logo"));
    ASSERT_NE(logo, nullptr);
    QTest::mouseClick(logo, Qt::LeftButton, {}, logo->rect().center());
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("公司图标已更新"); })) << toast().toStdString();
    const auto url = session().snapshot()->tenantLogoUrl;
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(url->startsWith(QString::fromStdString(server.origin()) + QStringLiteral("/files/logos/")));
    const auto uploads = server.requestsTo("/api/tenant/logo");
    // Both sizes are asserted before the first elements are read, since indexing an empty list
    // would be undefined. They also show that one press sends one upload with a single part.
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].parts.size(), 1u);
    EXPECT_EQ(uploads[0].parts[0].name, "logo");
    auto* image = root->findChild<foundation::RetryingNetworkImage*>(QStringLiteral("rail-tenant-logo-image"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(waitUntil([&] { return image->hasImage(); }));
}

TEST_F(ProfileEndToEnd, AWrongCurrentPasswordShowsUnderItsFieldAndTheRightOneSignsOut)
{
    ASSERT_NE(openSettings(), nullptr);
    QAbstractButton* change = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // findChild also finds hidden widgets, so being found isn't enough; a click on a hidden or
        // disabled button would change nothing.
        change = root->findChild<QAbstractButton*>(QStringLiteral("settings-change-password"));
        return change != nullptr && change->isVisible() && change->isEnabled();
    }));
    QTest::mouseClick(change, Qt::LeftButton);
    app::ChangePasswordDialog* dialog = nullptr;
    // The assignment inside the condition keeps the dialog pointer for the steps after the wait.
    ASSERT_TRUE(waitUntil([&] { return (dialog = root->findChild<app::ChangePasswordDialog*>()) != nullptr; }));
    // Captures the dialog pointer by reference and can run twice on the same dialog: once with the
    // wrong current password and once with the right one. The new password is the same both times.
    const auto fill = [&](const QString& current) {
        // In this loop the name field means the text field of the pair and hides the fixture's
        // field() function.
        for (auto [field, text] :
             {std::pair{dialog->currentField(), current}, std::pair{dialog->newField(), QStringLiteral("NewPass99")},
              std::pair{dialog->confirmField(), QStringLiteral("NewPass99")}}) {
            // The second call finds the texts of the first still in place; without clearing, the
            // passwords would be joined together.
            field->lineEdit()->clear();
            QTest::keyClicks(field->lineEdit(), text);
        }
        // Submits through the first action button found in the dialog.
        QTest::mouseClick(dialog->findChild<foundation::DialogActionButton*>(), Qt::LeftButton);
    };
    fill(QStringLiteral("Wrong123"));
    ASSERT_TRUE(waitUntil([&] { return dialog->currentField()->shownError().has_value(); })) << toast().toStdString();
    EXPECT_EQ(*dialog->currentField()->shownError(), QStringLiteral("当前密码不正确"));
    EXPECT_TRUE(toast().isEmpty()) << toast().toStdString(); // shown in place, not toasted
    // A rejected password must not be mistaken for an expired session, so the user stays signed in
    // and can try again in the same dialog.
    EXPECT_TRUE(session().signedIn());

    // A successful change ends the session, and the reason is left in the session's message rather
    // than in a toast.
    fill(QString::fromLatin1(testsupport::DevBackend::kDefaultDemoPassword));
    ASSERT_TRUE(waitUntil([this] { return !session().signedIn(); })) << toast().toStdString();
    EXPECT_EQ(session().message(), QStringLiteral("密码已修改，请使用新密码重新登录"));
}

TEST_F(ProfileEndToEnd, MalformedAnswersShowTheAdministratorMessage)
{
    // Scripted before the settings page opens, so that the page's first load already gets this
    // answer. It has a proper envelope, yet the client must refuse its content: the nickname 同事
    // may not replace 演示用户 in the session.
    server.on("GET", "/api/me/profile",
              testsupport::Answer::envelope(
                  R"({"user_id":"10003","tenant_id":"20001","nickname":"同事","avatar_url":null,"phone":null,"email":null})"));
    tenancy::ProfileView* view = openSettings();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("请联系管理员"); })) << toast().toStdString();
    EXPECT_FALSE(field("profile-phone")->isEnabled());  // nothing was accepted
    EXPECT_EQ(session().snapshot()->nickname, QStringLiteral("演示用户"));

    // A save answered outside the envelope.
    server.on("PATCH", "/api/me/profile", testsupport::Answer::json(200, R"({"nickname":"x"})"));
    auto* nickname = field("profile-nickname");
    nickname->lineEdit()->setFocus();
    testsupport::typeText(nickname->lineEdit(), QStringLiteral("乙"));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("profile-save")) != nullptr; }));
    // The earlier failure showed the same text. If that toast were still up, the wait below would
    // succeed at once without the save having been answered.
    foundation::AppToast::dismiss(root);
    QTest::mouseClick(shownWidget(QStringLiteral("profile-save")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("请联系管理员"); })) << toast().toStdString();
    // The x from the scripted answer must not reach the session, although the HTTP status was 200.
    EXPECT_EQ(session().snapshot()->nickname, QStringLiteral("演示用户"));

    // A logo URL that is a number.
    server.on("POST", "/api/tenant/logo", testsupport::Answer::envelope(R"({"logo_url":42})"));
    // Cleared for the same reason as before the save: this failure has the same wording too.
    foundation::AppToast::dismiss(root);
    QWidget* logo = shownWidget(QStringLiteral("rail-tenant-logo"));
    QTest::mouseClick(logo, Qt::LeftButton, {}, logo->rect().center());
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("请联系管理员"); })) << toast().toStdString();
    // The number isn't turned into text such as "42"; the snapshot stays without a logo.
    EXPECT_FALSE(session().snapshot()->tenantLogoUrl.has_value());
}

} // namespace
