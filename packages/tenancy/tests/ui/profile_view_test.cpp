// The own profile form driven offscreen over a loopback server; pictures of
// both looks go to the temp directory.
#include "tenancy/ui/profile/profile_view.h"

#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/test_pictures.h"
#include "support/typing.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tenancy;
using namespace foundation;
using testsupport::Answer;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

// The server's full answer. It has an email, which the profile passed in by open() lacks, so a
// filled email field shows that the load has arrived.
const char* kProfile =
    R"({"user_id":"10001","tenant_id":"20001","nickname":"演示用户","avatar_url":null,"phone":"13800138000","email":"demo@corvane.example"})";

// Builds its own window with a toast host around the page. Server routes must be set before
// open(), which sends the first request.
class ProfileScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 640);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        host = new AppToastHost(window.get());
        layout->addWidget(host);
        page = new QWidget;
        // The layout installs itself on the page; open() reaches it again through page->layout().
        new QVBoxLayout(page);
        host->setChild(page);
        window->show();
        drainEvents();
    }
    // Disposes the model while its page still exists, then destroys the window. The server and the
    // client are members and outlive both.
    void TearDown() override
    {
        if (model) {
            model->dispose();
        }
        window.reset();
    }
    void open()
    {
        // What is known before the load: a phone but no email and no avatar.
        SelfProfile first{DomainId(QStringLiteral("10001")), DomainId(QStringLiteral("20001")), QStringLiteral("演示用户"),
                          std::nullopt, QStringLiteral("13800138000"), std::nullopt};
        model = new ProfileViewModel(ProfileRepository::remote(api), first, nullptr, nullptr, page);
        // The callback counts the requests to change the password instead of opening anything.
        view = new ProfileView(model, [this] { ++passwordChanges; }, QStringLiteral(":/images/avatar-female.png"));
        page->layout()->addWidget(view);
        model->initialize();
    }
    // Finds the field whether visible or not and gives null for an unknown name; the tests use the
    // result unchecked, so the name must exist.
    AppTextField* field(const char* name) const
    {
        return window->findChild<AppTextField*>(QString::fromLatin1(name));
    }
    // Treats a hidden widget like a missing one, which lets the tests ask whether the save button
    // can be seen.
    QWidget* shown(const char* name) const
    {
        QWidget* w = window->findChild<QWidget*>(QString::fromLatin1(name));
        return w != nullptr && w->isVisible() ? w : nullptr;
    }
    QString toast() const
    {
        return host->current() != nullptr && host->current()->isVisible() ? host->current()->message() : QString();
    }

    testsupport::LoopbackServer server;
    // Must stay below the server: members are initialized in declaration order, and this one reads
    // the server's origin.
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    std::unique_ptr<QWidget> window;
    AppToastHost* host = nullptr;
    QWidget* page = nullptr;
    ProfileViewModel* model = nullptr;
    ProfileView* view = nullptr;
    int passwordChanges = 0;
};

} // namespace

TEST_F(ProfileScreen, PhoneAndEmailWaitForTheLoadAndTheCountFollowsTheNickname)
{
    // Holds the answer back, so the state before the load can be examined for as long as needed.
    server.on("GET", "/api/me/profile", Answer::hang());
    open();
    ASSERT_TRUE(server.waitForRequests(1));
    drainEvents();
    EXPECT_FALSE(field("profile-phone")->isEnabled());
    EXPECT_FALSE(field("profile-email")->isEnabled());
    EXPECT_EQ(field("profile-phone")->text(), QStringLiteral("13800138000"));
    // The new route is in place before the held request is released, so any later request gets the
    // profile.
    server.on("GET", "/api/me/profile", Answer::envelope(kProfile));
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    // The released request may end without a loaded profile; a second initialize() then loads it
    // through the new route.
    if (!model->loaded()) {
        model->initialize();
    }
    ASSERT_TRUE(waitUntil([&] { return field("profile-email")->isEnabled(); }));
    EXPECT_EQ(field("profile-email")->text(), QStringLiteral("demo@corvane.example"));
    EXPECT_LE(view->findChild<AppTextField*>(QStringLiteral("profile-nickname"))->width(), 320);

    auto* count = window->findChild<QLabel*>(QStringLiteral("profile-nickname-count"));
    // The nickname "演示用户" has four characters; typing two more below gives (6/32) and makes the
    // save button appear.
    EXPECT_EQ(count->text(), QStringLiteral("(4/32)"));
    EXPECT_EQ(shown("profile-save"), nullptr);
    auto* nickname = field("profile-nickname");
    nickname->lineEdit()->setFocus();
    // Moves the cursor to the end without selecting, so the typed text is appended rather than
    // replacing the name.
    nickname->lineEdit()->end(false);
    testsupport::typeText(nickname->lineEdit(), QStringLiteral("甲乙"));
    ASSERT_TRUE(waitUntil([&] { return count->text() == QStringLiteral("(6/32)"); }));
    ASSERT_TRUE(waitUntil([&] { return shown("profile-save") != nullptr; }));

    for (const bool light : {true, false}) {
        WorkspaceAppearance(light).applyTo(window.get());
        drainEvents(std::chrono::milliseconds(100));
        window->grab().save(testsupport::picturePath(light ? "profile-light.png" : "profile-dark.png"));
    }
    WorkspaceAppearance(true).applyTo(window.get());

    QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("settings-change-password")), Qt::LeftButton);
    EXPECT_EQ(passwordChanges, 1);
}

TEST_F(ProfileScreen, TheDoneKeySavesAndAnEmailMistakeStaysUnderItsField)
{
    server.on("GET", "/api/me/profile", Answer::envelope(kProfile));
    server.on("PATCH", "/api/me/profile", Answer::envelope(
        R"({"user_id":"10001","tenant_id":"20001","nickname":"演示用户","avatar_url":null,"phone":"13800138000","email":"me@corp.cn"})"));
    open();
    ASSERT_TRUE(waitUntil([&] { return field("profile-email")->isEnabled(); }));
    auto* email = field("profile-email");
    email->lineEdit()->setFocus();
    email->lineEdit()->selectAll();
    // The domain has no dot, so the address is refused. Adding ".cn" to the same text below makes
    // it valid.
    testsupport::typeText(email->lineEdit(), QStringLiteral("me@corp"));
    QTest::keyClick(email->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return field("profile-email")->shownError() == QStringLiteral("请输入有效的邮箱"); }));
    // The one request is the GET of the first load.
    EXPECT_EQ(server.requestsTo("/api/me/profile").size(), 1u);  // nothing sent

    email = field("profile-email");
    email->lineEdit()->setFocus();
    testsupport::typeText(email->lineEdit(), QStringLiteral(".cn"));
    QTest::keyClick(email->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("个人资料已保存"); })) << toast().toStdString();
    // The last request carries just the changed email; the untouched nickname and phone are not
    // sent.
    EXPECT_EQ(server.requestsTo("/api/me/profile").back().body, R"({"email":"me@corp.cn"})");
    // The saved value is now the current one, so there is no change left to save and the button
    // hides again.
    ASSERT_TRUE(waitUntil([&] { return shown("profile-save") == nullptr; }));
    EXPECT_EQ(field("profile-email")->text(), QStringLiteral("me@corp.cn"));
}
