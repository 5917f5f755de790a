/*
 * Follows the upload of a tenant logo from choosing a file to the changed session. The file picker
 * and the upload are replaced by two deferred results, so a test can stop the task at either wait,
 * look at the busy flag, and then let it go on with a value or an error. The outcome is read from
 * the session snapshot, the toast and the recorded flag changes. A signed-in session must exist
 * before the pages are made, because they work on it through the page session.
 */
#include "app/session/app_workspace_session.h"
#include "workspace/module_registry.h"
#include "workspace/ui/workspace_module_pages.h"

#include "app/session/session_view_model.h"
#include "support/signed_in_session.h"

#include "foundation/core/api_failure.h"
#include "foundation/ui/feedback/app_toast.h"
#include "support/deferred.h"

#include <QTest>

#include <gtest/gtest.h>

using workspace::WorkspaceModulePages;
using foundation::PickedFile;

namespace {

class TenantLogoTest : public ::testing::Test, protected testsupport::SignedInSession<app::SessionViewModel> {
protected:
    void SetUp() override
    {
        open();
        signIn();
        host = new foundation::AppToastHost(&window);
        page = new QWidget;
        host->setChild(page);
        host->resize(800, 600);
        window.show();
        pageSession = std::make_unique<app::AppWorkspaceSession>(*session, app::AppWorkspaceSession::Services{});
        // The file name is recorded before the wait, so a test can tell that the upload began
        // while its answer is still open. The closure is kept by the registry, which must outlive
        // a running upload because the coroutine uses its captured this.
        registry.registerUpload(workspace::kTenantLogoUpload, [this](PickedFile file) -> QCoro::Task<std::optional<QString>> {
            uploaded.append(file.name);
            co_return co_await *answer;
        });
        // Stands in for the file dialog: no value means the user cancelled.
        pages = std::make_unique<WorkspaceModulePages>(
            registry, pageSession.get(),
            [this]() -> QCoro::Task<std::optional<PickedFile>> { co_return co_await *picked; }, page);
        // Keeps the history of the flag, so a test can see that it rose and fell exactly once.
        QObject::connect(pages.get(), &WorkspaceModulePages::uploadingLogoChanged,
                         [this] { flags.append(pages->uploadingLogo()); });
    }

    // The pages hold a plain pointer to the page session, so they have to go first.
    void TearDown() override
    {
        pages.reset();
        pageSession.reset();
    }

    QString toast() const
    {
        return host->current() != nullptr && host->current()->isVisible() ? host->current()->message() : QString();
    }

    // The length is given explicitly. The hex escape stops before P, which is no hex digit, so the
    // literal has four bytes.
    static PickedFile logo() { return PickedFile{QStringLiteral("logo.png"), QByteArray("\x89PNG", 4)}; }

    QWidget window;
    foundation::AppToastHost* host = nullptr;
    QWidget* page = nullptr;
    std::unique_ptr<app::AppWorkspaceSession> pageSession;
    workspace::ModuleRegistry registry;
    // std::in_place makes both start as pending results rather than empty optionals. A result
    // serves one run; emplace() gives the next run a new one.
    std::optional<testsupport::Deferred<std::optional<PickedFile>>> picked{std::in_place};
    std::optional<testsupport::Deferred<std::optional<QString>>> answer{std::in_place};
    QStringList uploaded;
    QList<bool> flags;
    std::unique_ptr<WorkspaceModulePages> pages;
};

// The first call runs up to the picker's wait before it returns, so the flag is already set. The
// second call finds it set and finishes at once without picking or uploading.
TEST_F(TenantLogoTest, AnUploadedLogoIsPatchedIntoTheSessionAndAnnounced)
{
    ASSERT_TRUE(pages->canUploadTenantLogo(*session->snapshot()));
    auto task = pages->uploadTenantLogo();
    EXPECT_TRUE(pages->uploadingLogo());
    auto second = pages->uploadTenantLogo();  // one at a time
    EXPECT_TRUE(second.isReady());
    // Resolving resumes the task on the spot, so the upload has begun by the next line without
    // running the event loop.
    picked->resolve(logo());
    EXPECT_EQ(uploaded, QStringList{"logo.png"});
    answer->resolve(QStringLiteral("https://cdn.example.com/logo-2.png"));
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(session->snapshot()->tenantLogoUrl, QStringLiteral("https://cdn.example.com/logo-2.png"));
    EXPECT_EQ(toast(), QStringLiteral("公司图标已更新"));
    // Only two changes are recorded, so the refused second call did not touch the flag.
    EXPECT_EQ(flags, (QList<bool>{true, false}));
}

// A cancelled pick ends the task before the upload: no file is sent, no toast appears and the logo
// stays unset.
TEST_F(TenantLogoTest, CancellingThePickerShowsNothingAndEnablesTheUploadAgain)
{
    auto task = pages->uploadTenantLogo();
    picked->resolve(std::nullopt);
    ASSERT_TRUE(task.isReady());
    EXPECT_TRUE(uploaded.isEmpty());
    EXPECT_TRUE(toast().isEmpty());
    EXPECT_FALSE(pages->uploadingLogo());
    EXPECT_EQ(session->snapshot()->tenantLogoUrl, std::nullopt);
}

TEST_F(TenantLogoTest, EveryFailureIsOneErrorToastAndClearsTheBusyFlag)
{
    // The picker refuses a file over its limit with its own message.
    auto refused = pages->uploadTenantLogo();
    // The error is thrown inside the waiting task, which shows its message unchanged.
    picked->fail(foundation::ApiFailure(QStringLiteral("图片不能超过 10MB")));
    ASSERT_TRUE(refused.isReady());
    EXPECT_EQ(toast(), QStringLiteral("图片不能超过 10MB"));
    EXPECT_FALSE(pages->uploadingLogo());

    // Only the picker's result is renewed; the first run never reached the upload, so its answer
    // is still pending.
    picked.emplace();
    auto failed = pages->uploadTenantLogo();
    picked->resolve(logo());
    answer->fail(foundation::ApiFailure(QStringLiteral("上传失败，请稍后重试")));
    ASSERT_TRUE(failed.isReady());
    EXPECT_EQ(toast(), QStringLiteral("上传失败，请稍后重试"));
    EXPECT_FALSE(pages->uploadingLogo());
    EXPECT_EQ(session->snapshot()->tenantLogoUrl, std::nullopt);
}

TEST_F(TenantLogoTest, ALogoForAnotherSessionChangesNothing)
{
    auto task = pages->uploadTenantLogo();
    picked->resolve(logo());
    // Another user signs in while the upload runs: the logo belongs to the
    // session of the moment it started.
    testsupport::runTask(session->logout());
    testsupport::runTask(session->signIn(QString::fromUtf8(testsupport::DevBackend::kNewcomerAccount),
                                         "Welcome2026", QStringLiteral("13900139000"), QStringLiteral("Welcome2026")));
    ASSERT_TRUE(session->signedIn());
    // Makes sure that a different user is signed in, since otherwise the comparison at the end
    // would prove nothing.
    ASSERT_EQ(session->snapshot()->userId, foundation::DomainId("10002"));
    // Taken after the second sign-in, so that any difference could come only from the late answer.
    const auto before = session->snapshot();
    answer->resolve(QStringLiteral("https://cdn.example.com/late.png"));
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(session->snapshot(), before);
}

// Two conditions must both hold: the snapshot is an administrator's and the registry has an
// upload. Each is removed in turn.
TEST_F(TenantLogoTest, OnlyAnAdministratorMayUpload)
{
    auto snapshot = *session->snapshot();
    snapshot.administrator = false;
    EXPECT_FALSE(pages->canUploadTenantLogo(snapshot));
    workspace::ModuleRegistry bare;
    WorkspaceModulePages withoutUpload(bare, pageSession.get(), {}, page);
    EXPECT_FALSE(withoutUpload.canUploadTenantLogo(*session->snapshot()));
    // No picker was given either, so the task has to end before it would ask for a file, and
    // without raising the flag.
    auto task = withoutUpload.uploadTenantLogo();
    EXPECT_TRUE(task.isReady());
    EXPECT_FALSE(withoutUpload.uploadingLogo());
}

} // namespace
