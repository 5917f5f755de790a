/*
 * Drives the whole workspace shell, with its rail, sidebar and toast host, in a real window. The
 * fixture fills one WorkspaceShellInputs whose callbacks only count or record, hands it to the
 * shell, and each test clicks widgets found by object name. To change something, a test edits the
 * inputs and calls setInputs again; only the download progress is followed live through a pointer.
 * Theme choices go through a stored preference whose writes can be held back or made to fail. The
 * last test builds its own shell, because it needs a start with no stored choice.
 */
#include "app/theme/ui/theme_controller.h"
#include "app/updates/native_client_update_service.h"
#include "app/workspace/ui/workspace_navigation.h"
#include "app/workspace/ui/workspace_profile.h"
#include "app/workspace/ui/workspace_rail.h"
#include "app/workspace/ui/workspace_roles.h"
#include "app/workspace/ui/workspace_shell.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/developer/source_element_picker.h"
#include "foundation/ui/theme/workspace_appearance.h"
#include "foundation/ui/media/retrying_network_image.h"
#include "support/deferred.h"
#include "support/loopback_server.h"
#include "support/event_loop.h"
#include "support/run_task.h"
#include "support/test_pictures.h"

#include <QBuffer>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using app::WorkspaceShell;
using foundation::AppButton;

namespace {

// Stored theme choice whose writes end when the test says so, and can fail.
class GatedThemePreferences : public app::LocalThemePreferences {
public:
    using LocalThemePreferences::LocalThemePreferences;
    // Empty means no choice has been stored, which is how the system theme test starts.
    std::optional<bool> stored;
    // While empty, writes finish at once. A test that emplaces it holds the write open until it
    // calls resolve().
    std::optional<testsupport::Deferred<>> gate;
    bool failWrite = false;

    QCoro::Task<std::optional<bool>> readLightMode() override { co_return stored; }
    // Waits at the gate first, then fails or stores. A failed write leaves the stored value as it
    // was, as a full disk would.
    QCoro::Task<void> writeLightMode(bool light) override
    {
        if (gate) {
            co_await *gate;
        }
        if (failWrite) {
            throw std::runtime_error("disk full");
        }
        stored = light;
    }
};

// The values are given by position, so they must follow the field order of AccessSnapshot; a field
// added in the middle shifts the ones after it. The result is const and shared, so tests that need
// another value copy it, change the copy and swap it into the inputs.
std::shared_ptr<const authorization::AccessSnapshot> snapshot(bool administrator = true)
{
    auto s = std::make_shared<authorization::AccessSnapshot>(authorization::AccessSnapshot{
        foundation::DomainId("42"), foundation::DomainId("7"), "林晓", "", "星河科技", {}, {}, {}, {}, {}, {},
        administrator, false, {}, {}, {}});
    return s;
}

// Store, preferences and theme are declared in this order because each is built from the one
// before. The callbacks set in SetUp write to the counters and lists at the end, which start fresh
// for each test.
class WorkspaceShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1280, 800);
        host = new foundation::AppToastHost(&window);
        host->setGeometry(0, 0, 1280, 800);
        // Must come before initialize(), which reads the stored choice; this makes the tests start
        // in the light look whatever the system prefers.
        preferences.stored = true;
        testsupport::runTask(theme.initialize());
        shell = new WorkspaceShell(theme);
        host->setChild(shell);
        // Records the address instead of starting a browser. The answer is read at the moment of
        // the click, so a test can switch openSucceeds between two clicks.
        shell->setUrlOpener([this](const QUrl& url) {
            opened.append(url);
            return openSucceeds;
        });
        inputs.access = snapshot();
        inputs.onLogout = [this] { ++logouts; };
        inputs.onOpenSettings = [this] { ++settings; };
        inputs.onAiToggle = [this] { ++updateChecks; };
        inputs.onRefresh = [this] { ++refreshes; };
        inputs.onSelectMenu = [this](const QString& code) { selected.append(code); };
        // The second value is a path of titles split by colons. Its first part names the sidebar
        // entry: "财务收支:经营收支:收支流水" appears as "MENU:财务收支".
        inputs.menus = foundation::workspaceMenusFor({{"FINANCE_MANAGEMENT-BUSINESS_FLOW", "财务收支:经营收支:收支流水"},
                                                      {"SYSTEM_MANAGEMENT-USER_MANAGEMENT", "系统管理:员工账号"},
                                                      {"DATA_ANALYSIS-PLIMO", "数据分析:Plimo"}});
        inputs.selectedCode = "MENU:财务收支";
        // One entry has a count and two have zero, so that both the shown and the absent badge can
        // be checked.
        inputs.badges = {{"MENU:财务收支", 3}, {"MENU:系统管理", 0}, {"MENU:数据分析", 0}};
        // Passed as a pointer, so progress.set() reaches the ring without another setInputs.
        inputs.downloadProgress = &progress;
        shell->setInputs(inputs);
        auto* page = new QLabel("page");
        page->setObjectName("test-page");
        // The page does nothing itself; the theme test asks it for the look, to see that the look
        // reaches the content too.
        shell->setContent(page);
        window.show();
        // Some tests click through the window handle, which needs a window that is really on
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A missing widget is reported as a failure and null is returned. ASSERT_NE cannot be used
    // here, because it returns without a value.
    template <typename T = AppButton>
    T* find(const QString& name)
    {
        auto* found = shell->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Keeps only the file name, the part after the last slash, so the tests do not depend on the
    // folder.
    QString picture(const QString& button)
    {
        return find<app::RailPicture>(button + "-picture")->picture().section('/', -1);
    }

    // Sends the click straight to the widget, whatever lies above it. Tests about overlapping
    // widgets click through the window handle instead.
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    // Empty when there is no toast or it is hidden, so an empty result means that nothing is being
    // said.
    QString toast() const
    {
        return host->current() != nullptr && host->current()->isVisible() ? host->current()->message() : QString();
    }

    QWidget window;
    foundation::AppToastHost* host = nullptr;
    foundation::MemoryPreferences store;
    GatedThemePreferences preferences{store};
    app::ThemeController theme{preferences};
    app::ClientUpdateProgress progress;
    WorkspaceShell* shell = nullptr;
    app::WorkspaceShellInputs inputs;
    QList<QUrl> opened;
    bool openSucceeds = true;
    int logouts = 0;
    int settings = 0;
    int updateChecks = 0;
    int refreshes = 0;
    QStringList selected;
};

TEST_F(WorkspaceShellTest, TheThemeButtonSwitchesTheLookAndIsDisabledUntilTheChoiceIsStored)
{
    EXPECT_TRUE(shell->light());
    EXPECT_TRUE(foundation::WorkspaceAppearance::isLight(find<QWidget>("test-page")));
    EXPECT_EQ(picture("rail-theme"), "theme-toggle-button-dark.png");
    EXPECT_EQ(picture("rail-mail"), "mail-light.png");
    EXPECT_EQ(picture("rail-logout"), "logout-button-light.png");

    // The gate has to be in place before the click, otherwise the write would finish at once and
    // the disabled button could not be observed.
    preferences.gate.emplace();
    click(find("rail-theme"));
    // The new look shows at once; the button waits for the write.
    EXPECT_FALSE(shell->light());
    // The shell reports the new look directly after the click; the page and the pictures are
    // checked once events have run.
    testsupport::drainEvents();
    EXPECT_FALSE(foundation::WorkspaceAppearance::isLight(find<QWidget>("test-page")));
    EXPECT_EQ(picture("rail-theme"), "theme-toggle-button.png");
    EXPECT_EQ(picture("rail-mail"), "email-button.png");
    EXPECT_EQ(picture("rail-logout"), "logout-button.png");
    EXPECT_FALSE(find("rail-theme")->isEnabled());
    click(find("rail-theme"));  // a second toggle cannot start
    // Lets the waiting write go on to store its value; the button is checked once events have run.
    preferences.gate->resolve();
    testsupport::drainEvents();
    EXPECT_EQ(preferences.stored, false);
    EXPECT_TRUE(find("rail-theme")->isEnabled());
    EXPECT_TRUE(toast().isEmpty());
}

// With no gate the write throws as soon as it starts. The look is not rolled back, the failure is
// told by a toast, and the button can be used for another try.
TEST_F(WorkspaceShellTest, AFailedSaveKeepsTheNewLookAndSaysSo)
{
    preferences.failWrite = true;
    click(find("rail-theme"));
    testsupport::drainEvents();
    EXPECT_FALSE(shell->light());
    EXPECT_EQ(toast(), WorkspaceShell::kThemeNotSaved);
    EXPECT_TRUE(find("rail-theme")->isEnabled());
}

// A missing callback is what disables the button, so the caller blocks a second sign-out by
// passing inputs without one.
TEST_F(WorkspaceShellTest, SignOutIsDisabledWhileOneRuns)
{
    click(find("rail-logout"));
    EXPECT_EQ(logouts, 1);
    inputs.onLogout = nullptr;  // the workspace passes none while signing out
    shell->setInputs(inputs);
    EXPECT_FALSE(find("rail-logout")->isEnabled());
    click(find("rail-logout"));
    EXPECT_EQ(logouts, 1);
}

// No value hides the ring, while 0 and 100 are both shown, so the end of a download has to be
// signalled by clearing the progress.
TEST_F(WorkspaceShellTest, TheDownloadRingFollowsTheProgressAndLetsSignOutThrough)
{
    QWidget* ring = find<QWidget>("rail-update-progress");
    // Two widgets are involved: the outer one carries visibility and the accessible texts, the
    // inner one the number drawn.
    auto* holder = find<app::UpdateProgressRing>("rail-update-ring");
    EXPECT_FALSE(ring->isVisible());

    progress.set(0);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->accessibleName(), "正在下载更新");
    EXPECT_EQ(ring->accessibleDescription(), "0%");
    progress.set(42);
    EXPECT_EQ(holder->shownValue(), 42);
    EXPECT_EQ(ring->accessibleDescription(), "42%");
    // The ring lies over the button and ignores the pointer.
    EXPECT_EQ(ring->geometry(), find("rail-logout")->geometry());
    const QPoint centre = holder->mapTo(&window, holder->rect().center());
    // childAt() passes over widgets that are transparent for mouse events, so it finds the button
    // beneath the ring.
    EXPECT_EQ(window.childAt(centre), find("rail-logout"));
    // Clicking through the window lets Qt choose the receiver, which is the point here; a click
    // sent to the button would succeed even under a ring that blocks it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(logouts, 1);
    progress.set(100);
    EXPECT_EQ(ring->accessibleDescription(), "100%");
    progress.set(std::nullopt);
    EXPECT_FALSE(ring->isVisible());
}

// The count rises on switching the picker on and on switching it off, so the update check does not
// depend on the picker's state.
TEST_F(WorkspaceShellTest, EveryAiPressChecksForUpdatesAndFlipsThePicker)
{
    AppButton* ai = find("rail-ai");
    EXPECT_EQ(ai->accessibleName(), "选取前端元素");
    click(ai);
    EXPECT_EQ(updateChecks, 1);
    EXPECT_TRUE(shell->pickerEnabled());
    EXPECT_TRUE(shell->picker()->pickerEnabled());
    EXPECT_TRUE(ai->isChecked());
    EXPECT_EQ(picture("rail-ai"), "icon_AI_on.png");
    // While picking, the workspace ignores the pointer but for the button itself.
    testsupport::drainEvents();
    // Translates a widget's centre into window coordinates, so that the click passes through the
    // picker's handling of the pointer.
    auto atWindow = [&](QWidget* widget) { return widget->mapTo(&window, widget->rect().center()); };
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, atWindow(find("rail-mail")));
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, atWindow(ai));
    EXPECT_EQ(updateChecks, 2);
    EXPECT_FALSE(shell->pickerEnabled());
    EXPECT_FALSE(ai->isChecked());
    EXPECT_EQ(picture("rail-ai"), "icon_AI_off.png");
    // Rebuilds keep the picker's state.
    click(ai);
    shell->setInputs(inputs);
    EXPECT_TRUE(shell->pickerEnabled());
}

TEST_F(WorkspaceShellTest, TheMailButtonOpensTheMailboxOrSaysItCouldNot)
{
    click(find("rail-mail"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), WorkspaceShell::kMailboxUrl);
    EXPECT_TRUE(toast().isEmpty());
    // The opener still gets called, but now answers false, and that answer is what brings up the
    // toast.
    openSucceeds = false;
    click(find("rail-mail"));
    EXPECT_EQ(toast(), WorkspaceShell::kMailboxFailed);
}

TEST_F(WorkspaceShellTest, TheAvatarOpensTheSettingsAndShowsTheEditMaskOnHover)
{
    auto* avatar = find<app::RailAvatar>(QString());
    QWidget* entry = find("me-entry");
    QWidget* mask = find<QWidget>("avatar-edit-mask");
    EXPECT_FALSE(mask->isVisible());
    // The event is sent by hand, so the result does not depend on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(entry, &enter);
    EXPECT_TRUE(mask->isVisible());
    EXPECT_TRUE(avatar->hovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(entry, &leave);
    EXPECT_FALSE(mask->isVisible());
    click(entry);
    EXPECT_EQ(settings, 1);
}

TEST_F(WorkspaceShellTest, OnlyAnAdministratorCanChangeTheLogoAndNotWhileItUploads)
{
    auto* logo = find<app::RailTenantLogo>("rail-tenant-logo");
    QWidget* editMask = find<QWidget>("tenant-logo-edit-mask");
    QWidget* uploading = find<QWidget>("rail-tenant-logo-uploading");
    auto hover = [&] {
        // QEnterEvent is the type Qt 6 hands to enterEvent(); the three points are the local,
        // scene and global positions.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(logo, &enter);
    };
    auto leave = [&] {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(logo, &event);
    };
    // No administrator flag: the picture alone, labelled with the tenant's name.
    EXPECT_EQ(logo->accessibleName(), "星河科技");
    EXPECT_TRUE(find<QWidget>("rail-tenant-logo-placeholder")->isVisible());  // no URL
    hover();
    EXPECT_FALSE(editMask->isVisible());
    EXPECT_EQ(logo->cursor().shape(), Qt::ArrowCursor);
    leave();

    int uploads = 0;
    // The snapshot already belongs to an administrator, so this callback alone makes the logo
    // clickable: the label gains its second half and the cursor becomes a hand.
    inputs.onUploadTenantLogo = [&uploads] { ++uploads; };
    shell->setInputs(inputs);
    EXPECT_EQ(logo->accessibleName(), "星河科技，更换公司图标");
    EXPECT_EQ(logo->cursor().shape(), Qt::PointingHandCursor);
    hover();
    EXPECT_TRUE(editMask->isVisible());
    click(logo);
    EXPECT_EQ(uploads, 1);

    // While uploading: the spinner, no clicks, no hover, and the edit mask
    // does not come back until the pointer enters again.
    inputs.uploadingTenantLogo = true;
    shell->setInputs(inputs);
    EXPECT_TRUE(uploading->isVisible());
    EXPECT_FALSE(editMask->isVisible());
    EXPECT_FALSE(logo->isEnabled());
    click(logo);
    EXPECT_EQ(uploads, 1);
    // The end of the upload does not bring the mask back although no leave event was sent, so the
    // earlier hover has been forgotten; the next enter shows it again.
    inputs.uploadingTenantLogo = false;
    shell->setInputs(inputs);
    EXPECT_FALSE(uploading->isVisible());
    EXPECT_FALSE(editMask->isVisible());
    hover();
    EXPECT_TRUE(editMask->isVisible());

    // An empty URL is the same as none.
    auto withEmpty = std::make_shared<authorization::AccessSnapshot>(*inputs.access);
    // The optional now holds a value, an empty string, so a check for presence alone would not
    // lead to the placeholder.
    withEmpty->tenantLogoUrl = QString();
    inputs.access = withEmpty;
    shell->setInputs(inputs);
    EXPECT_TRUE(find<QWidget>("rail-tenant-logo-placeholder")->isVisible());
}

TEST_F(WorkspaceShellTest, TheSidebarShowsWhoIsSignedInTheMenusAndTheRoles)
{
    app::WorkspaceSidebar* sidebar = shell->sidebar();
    EXPECT_EQ(sidebar->profile()->nickname()->text(), "林晓");
    EXPECT_EQ(sidebar->navigation()->codes(),
              (QStringList{"MENU:财务收支", "MENU:系统管理", "MENU:数据分析"}));
    EXPECT_TRUE(sidebar->navigation()->destination("MENU:财务收支")->selected());
    // A count of 3 has a badge; a count of 0 has no badge object at all.
    ASSERT_NE(sidebar->navigation()->badge("MENU:财务收支"), nullptr);
    EXPECT_EQ(sidebar->navigation()->badge("MENU:系统管理"), nullptr);
    click(find<QWidget>("menu-MENU:系统管理"));
    EXPECT_EQ(selected, QStringList{"MENU:系统管理"});
    // The name runs the same onOpenSettings callback as the avatar in the rail.
    click(find<QWidget>("profile-nickname"));
    EXPECT_EQ(settings, 1);

    // No roles: the refresh button alone at the end of the bottom row.
    EXPECT_FALSE(sidebar->roles()->isVisible());
    QWidget* refresh = find<QWidget>("sidebar-refresh");
    // The bottom row sits 30 pixels inside the sidebar's contents, and the button must reach the
    // right end of that area even without roles beside it.
    EXPECT_EQ(refresh->geometry().right(), sidebar->contentsRect().marginsRemoved(QMargins(30, 30, 30, 30)).right());
    click(refresh);
    EXPECT_EQ(refreshes, 1);

    auto withRoles = std::make_shared<authorization::AccessSnapshot>(*inputs.access);
    withRoles->sidebarRoles = {{foundation::DomainId("5"), "合伙人"}, {foundation::DomainId("6"), "顾问"}};
    inputs.access = withRoles;
    shell->setInputs(inputs);
    testsupport::drainEvents();
    EXPECT_TRUE(sidebar->roles()->isVisible());
    EXPECT_NE(find<QWidget>("sidebar-role-5"), nullptr);
    // The same as right + 8 <= left: if the roles end at pixel 100, the button may start at 108 or
    // later.
    EXPECT_LT(sidebar->roles()->geometry().right() + 8, refresh->geometry().left() + 1);
}

// A good logo is loaded first, so the second half also proves that a failed load takes away the
// picture shown before it.
TEST_F(WorkspaceShellTest, ALogoThatCannotBeLoadedShowsThePlaceholder)
{
    testsupport::LoopbackServer server;
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    server.on("GET", "/logo.png", testsupport::Answer::text(200, png.toStdString(), "image/png"));
    server.on("GET", "/gone.png", testsupport::Answer::text(404, "gone"));
    auto* logo = find<app::RailTenantLogo>("rail-tenant-logo");
    // Shortens the unit of the waits between tries to 10 milliseconds, so that the failure comes
    // quickly.
    logo->image()->setRetryUnit(std::chrono::milliseconds(10));
    QWidget* placeholder = find<QWidget>("rail-tenant-logo-placeholder");

    auto withLogo = std::make_shared<authorization::AccessSnapshot>(*inputs.access);
    withLogo->tenantLogoUrl = QString::fromStdString(server.origin() + "/logo.png");
    inputs.access = withLogo;
    shell->setInputs(inputs);
    ASSERT_TRUE(testsupport::waitUntil([&] { return logo->image()->hasImage(); }));
    EXPECT_TRUE(logo->image()->isVisible());
    EXPECT_FALSE(placeholder->isVisible());

    auto broken = std::make_shared<authorization::AccessSnapshot>(*inputs.access);
    // Loading is asynchronous, so the test waits for failed() before it looks at the placeholder.
    broken->tenantLogoUrl = QString::fromStdString(server.origin() + "/gone.png");
    inputs.access = broken;
    shell->setInputs(inputs);
    ASSERT_TRUE(testsupport::waitUntil([&] { return logo->image()->failed(); }));
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_FALSE(logo->image()->isVisible());
    // Three requests are the first try and two retries.
    EXPECT_EQ(server.requestsTo("/gone.png").size(), 3u);  // after its retries
    server.stop();
}

// Writes a picture of each look for a person to compare. The test itself checks only that both
// files were saved and that the sidebar ended up dark.
TEST_F(WorkspaceShellTest, LooksRightInBothThemes)
{
    auto withRoles = std::make_shared<authorization::AccessSnapshot>(*inputs.access);
    withRoles->sidebarRoles = {{foundation::DomainId("5"), "合伙人"}, {foundation::DomainId("6"), "投资人"}};
    withRoles->staffNo = "CV-0042";
    inputs.access = withRoles;
    shell->setInputs(inputs);
    // The environment variable redirects the pictures to another folder; without it they go to the
    // test picture path.
    const QString dir = qEnvironmentVariable("CORVANE_GRAB_DIR", testsupport::picturePath(QString()));
    progress.set(65);
    testsupport::drainEvents();
    EXPECT_TRUE(shell->grab().save(dir + "/workspace-shell-light.png"));
    click(find("rail-theme"));
    testsupport::drainEvents();
    EXPECT_TRUE(shell->grab().save(dir + "/workspace-shell-dark.png"));
    // The dark sidebar carries its shadow; the light one its picture.
    EXPECT_FALSE(shell->sidebar()->light());
}

} // namespace

namespace {

// With nothing stored, the shell starts in the system's brightness, and the first press stores an
// explicit choice.
TEST(WorkspaceShellSystemTheme, FollowingTheSystemTheButtonStoresTheOppositeOfItsBrightness)
{
    foundation::MemoryPreferences store;
    GatedThemePreferences preferences{store};
    app::ThemeController theme{preferences};
    testsupport::runTask(theme.initialize());
    foundation::AppToastHost host;
    auto* shell = new WorkspaceShell(theme);
    host.setChild(shell);
    host.show();
    // Read from the system rather than assumed, so the test holds on light and dark machines: a
    // light system must end with false stored, a dark one with true.
    const bool system = app::systemPrefersLight();
    EXPECT_EQ(shell->light(), system);
    auto* button = shell->findChild<AppButton*>("rail-theme");
    QTest::mouseClick(button, Qt::LeftButton);
    testsupport::drainEvents();
    EXPECT_EQ(preferences.stored, !system);
    EXPECT_EQ(shell->light(), !system);
}

} // namespace
