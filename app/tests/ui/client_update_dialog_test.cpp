/*
 * Drives the client update offer through a shown window, with a scripted host in place of the real
 * updater and preferences held in memory. The controller asks the service, the service asks the
 * host, and a version found there goes to showClientUpdateDialog; the answer travels back the same
 * way and ends as an install call, a stored version or nothing. The layout test shows the dialog
 * without a controller, and the look test builds one directly on a page of its own. The version
 * test needs no widget at all.
 */
#include "app/updates/ui/client_update_dialog.h"

#include "scripted_update_host.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/theme/workspace_appearance.h"
#include "support/event_loop.h"
#include "support/run_task.h"
#include "support/test_pictures.h"
#include "support/virtual_timers.h"

#include <QDir>
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace app;
using foundation::AppButton;
using foundation::CodecMap;
using foundation::CodecValue;
using foundation::Json;
using testsupport::waitUntil;

namespace {

// Declaration order matters here. The service is built from the preferences and the host, so both
// stand above it, and controller_ comes last so that it is destroyed first, while the window, the
// service and the error list its callbacks use still exist.
class ClientUpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 640);
        window.show();
        // Answers are keyed by method name and have to be in place before a controller starts. The
        // version is given in its raw form, 2.9.20-build.3.
        host.answers.insert(QStringLiteral("initialize"), CodecMap{{"configured", true}, {"restarted", false}});
        host.answers.insert(QStringLiteral("checkForUpdates"), QStringLiteral("2.9.20-build.3"));
        host.answers.insert(QStringLiteral("installUpdate"), true);
    }

    testsupport::VirtualTimers timers;  // never advanced: no scheduled check runs

    // Built on first use, so a test can drop controller_ and get a fresh one over the same
    // service, host and preferences.
    ClientUpdateController& controller()
    {
        if (!controller_) {
            // The event listener is discarded and an empty function handed back, so no host event
            // reaches the controller through it. Error messages are collected in errors instead of
            // being shown.
            controller_ = std::make_unique<ClientUpdateController>(
                service,
                [](ClientUpdateController::EventListener) { return std::function<void()>([] {}); },
                [this](const QString& message) { errors.push_back(message); }, [] {},
                [this](const QString& version) { return showClientUpdateDialog(&window, version); },
                timers.make());
        }
        return *controller_;
    }

    // Looks the dialog up anew on each call. Null means that the window holds none, which the
    // tests take as the sign that it has closed.
    ClientUpdateDialog* dialog() const { return window.findChild<ClientUpdateDialog*>(); }

    QWidget window;
    apptest::ScriptedUpdateHost host;
    foundation::MemoryPreferences preferences;
    NativeClientUpdateService service{preferences, &host.appMessenger(), true};
    std::vector<QString> errors;
    std::unique_ptr<ClientUpdateController> controller_;
};

struct ChoiceCase {
    const char* name;
    const char* button;  // objectName to click; "close" for the header's close button, "barrier", "escape"
    // Whether the host gets exactly one installUpdate call.
    bool installs;
    // Whether the raw version ends up in the preferences as the skipped one.
    bool stores;
    // Whether a manual check afterwards sends the host no further checkForUpdates.
    bool pausesChecks;
};

} // namespace

TEST_F(ClientUpdateDialogTest, ShowsTheVersionsAndCarriesOutTheChoice)
{
    const std::vector<ChoiceCase> cases = {
        {"install", "client-update-install", true, false, true},
        {"skip", "client-update-skip", false, true, false},
        {"later", "client-update-later", false, false, true},
        {"the close button counts as later", "app-dialog-close", false, false, true},
        {"a barrier click counts as later", "barrier", false, false, true},
        {"Esc counts as later", "escape", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row needs a new start. The old controller has used up its offer, and the version
        // stored by the skip row would keep the dialog from appearing in the rows after it.
        controller_.reset();
        host.calls.clear();
        preferences.values.clear();
        // Left unfinished on purpose: the task waits for the dialog's answer, so running it to its
        // end here would block before anything could be clicked.
        auto running = controller().initialize();
        ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr && dialog()->isVisible(); }));
        ClientUpdateDialog* shown = dialog();
        // The raw 2.9.20-build.3 has to appear as 2.9.20+3. The visible labels put a v in front,
        // which the accessible name leaves out.
        EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("client-update-title"))->text(), QStringLiteral("发现新版本"));
        EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("client-update-current"))->text(), QStringLiteral("v2.9.19+1"));
        EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("client-update-new"))->text(), QStringLiteral("v2.9.20+3"));
        EXPECT_EQ(shown->findChild<QWidget*>(QStringLiteral("client-update-versions"))->accessibleName(),
                  QStringLiteral("当前版本 2.9.19+1，新版本 2.9.20+3"));

        const std::string button = c.button;
        if (button == "barrier") {
            // The point lies in the layer's corner, outside the dialog's box, so the click lands
            // on the barrier.
            QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("app-overlay-layer")), Qt::LeftButton,
                              Qt::NoModifier, QPoint(5, 5));
        } else if (button == "escape") {
            // Sent to whatever holds the focus, as a real key press would be, so this row also
            // depends on the focus having moved to where Esc is handled.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            auto* target = shown->findChild<QAbstractButton*>(QString::fromStdString(button));
            ASSERT_NE(target, nullptr);
            QTest::mouseClick(target, Qt::LeftButton);
        }
        // The controller has to finish before the host's calls and the preferences are read. The
        // dialog may go a little later, hence the separate wait.
        testsupport::runTask(std::move(running));
        EXPECT_TRUE(waitUntil([&] { return dialog() == nullptr; })) << "the dialog closes";

        EXPECT_EQ(host.count(QStringLiteral("installUpdate")), c.installs ? 1 : 0);
        if (c.installs) {
            // The host gets the raw version back, not the displayed one, and the install is the
            // last call made.
            EXPECT_EQ(host.calls.back().arguments, CodecValue(QStringLiteral("2.9.20-build.3")));
        }
        EXPECT_EQ(preferences.text(NativeClientUpdateService::skippedVersionKey),
                  c.stores ? std::optional<QString>(QStringLiteral("2.9.20-build.3")) : std::nullopt);
        // One offer per start: after these a manual check asks nothing; after a skip it asks and stays quiet.
        const int checks = host.count(QStringLiteral("checkForUpdates"));
        testsupport::runTask(controller().checkForUpdates());
        EXPECT_EQ(host.count(QStringLiteral("checkForUpdates")), checks + (c.pausesChecks ? 0 : 1));
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(ClientUpdateDialogTest, LaysOutWideOrCompact)
{
    // No controller here: the task is kept so that the choice itself can be read at the end.
    auto shown = showClientUpdateDialog(&window, QStringLiteral("2.9.20"));
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr && dialog()->isVisible(); }));
    ClientUpdateDialog* d = dialog();
    testsupport::drainEvents();
    EXPECT_FALSE(d->isCompact());
    EXPECT_EQ(d->boxRect().width(), 472);
    // The box's corner is in the dialog's coordinates and is mapped to the window's, where at
    // least 20 pixels must stay free above it.
    EXPECT_GE(d->mapTo(&window, d->boxRect().topLeft().toPoint()).y(), 20);
    auto* skip = d->findChild<AppButton*>(QStringLiteral("client-update-skip"));
    auto* later = d->findChild<AppButton*>(QStringLiteral("client-update-later"));
    auto* install = d->findChild<AppButton*>(QStringLiteral("client-update-install"));
    EXPECT_TRUE(d->findChild<QWidget*>(QStringLiteral("client-update-badge"))->isVisible());
    // Wide, the buttons share one row: skip, later, install from left to right.
    EXPECT_LT(skip->x(), later->x());
    EXPECT_LT(later->x(), install->x());
    EXPECT_EQ(skip->y(), install->y());
    EXPECT_GE(install->height(), 40);
    d->grab().save(testsupport::picturePath(QStringLiteral("corvane-update-self.png")));
    EXPECT_TRUE(window.grab().save(testsupport::picturePath(QStringLiteral("corvane-update-wide.png"))));

    window.resize(360, 640);
    ASSERT_TRUE(waitUntil([&] { return d->isCompact(); }));
    testsupport::drainEvents();
    EXPECT_FALSE(d->findChild<QWidget*>(QStringLiteral("client-update-badge"))->isVisible());
    // Compact, they are stacked the other way round, install on top and skip at the bottom, all in
    // one width.
    EXPECT_LT(install->y(), later->y());
    EXPECT_LT(later->y(), skip->y());
    EXPECT_EQ(install->width(), skip->width());
    window.grab().save(testsupport::picturePath(QStringLiteral("corvane-update-compact.png")));

    // Answering ends the task, which also shows that the buttons still work after the change of
    // layout.
    QTest::mouseClick(later, Qt::LeftButton);
    EXPECT_EQ(testsupport::runTask(std::move(shown)), ClientUpdateChoice::later);
}

// The mark is replaced once, counted from the left, and a version without it comes back unchanged.
TEST(ClientUpdateVersion, OnlyTheFirstBuildMarkBecomesAPlus)
{
    EXPECT_EQ(displayedClientVersion(QStringLiteral("2.9.20-build.3")), QStringLiteral("2.9.20+3"));
    EXPECT_EQ(displayedClientVersion(QStringLiteral("2.9.20-build.3-build.4")), QStringLiteral("2.9.20+3-build.4"));
    EXPECT_EQ(displayedClientVersion(QStringLiteral("2.9.20")), QStringLiteral("2.9.20"));
}

TEST(ClientUpdateDialogLook, FollowsTextScaleAndTheme)
{
    QWidget page;
    page.resize(1200, 800);
    // On the stack although it has a parent: declared after the page, it is destroyed first and
    // leaves the page's children before the page deletes them.
    ClientUpdateDialog dialog(QStringLiteral("2.9.19+1"), QStringLiteral("2.9.20+3"), {}, &page);
    page.show();
    EXPECT_EQ(dialog.accent(), QColor::fromRgba(ClientUpdateDialog::lightAccent));

    struct Case {
        qreal scale;
        int boxWidth;  // of the size hint
        // The box width at which the layout is still wide; one pixel less makes it compact.
        int compactBelow;
    };
    // The box width follows the text scale between 1 and 1.5: 472 × 1.25 = 590, while scale 2
    // stops at 472 × 1.5 = 708 and 0.8 stays at 472. The compact limit has the same floor but is
    // not held at 1.5: 340 × 1.25 = 425 and 340 × 2 = 680.
    for (const Case& c : {Case{0.8, 472, 340}, Case{1.25, 590, 425}, Case{2, 708, 680}}) {
        SCOPED_TRACE(c.scale);
        dialog.setTextScale(c.scale);
        // The dialog's width less its box's width is the margin around the box; taken off the size
        // hint, it leaves the hinted box.
        EXPECT_EQ(dialog.sizeHint().width() - (dialog.width() - static_cast<int>(dialog.boxRect().width())),
                  c.boxWidth);
        // Adding that margin makes the box itself exactly compactBelow wide.
        dialog.resize(c.compactBelow + (dialog.width() - static_cast<int>(dialog.boxRect().width())), 400);
        EXPECT_FALSE(dialog.isCompact());
        dialog.resize(dialog.width() - 1, 400);
        EXPECT_TRUE(dialog.isCompact());
    }

    // False selects the dark look. It is applied to the page, and the dialog has to pick it up as
    // a child.
    foundation::WorkspaceAppearance(false).applyTo(&page);
    EXPECT_EQ(dialog.accent(), QColor::fromRgba(ClientUpdateDialog::darkAccent));
    auto* shown = dialog.findChild<QLabel*>(QStringLiteral("client-update-new"));
    // accent() alone would not prove that the label uses the colour, so its picture is searched
    // for one pixel of exactly that colour. Both loops stop at the first hit.
    const QImage drawn = shown->grab().toImage();
    bool accentDrawn = false;
    for (int y = 0; y < drawn.height() && !accentDrawn; ++y) {
        for (int x = 0; x < drawn.width() && !accentDrawn; ++x) {
            accentDrawn = drawn.pixelColor(x, y) == QColor::fromRgba(ClientUpdateDialog::darkAccent);
        }
    }
    EXPECT_TRUE(accentDrawn) << "the new version is drawn in the dark accent";
}
