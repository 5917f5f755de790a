/*
 * Drives the desktop window controller with a real QMainWindow and Qt's own screens, while
 * preferences stay in memory. The fixture wires these into a DesktopWindowSetup, start() hands it
 * to the controller, and the tests then move, maximize or close the window and decode what was
 * written under the placement key. A placement to restore has to be put into the preferences
 * before start(). The last test goes through the platform-dependent entry point instead of the
 * fixture.
 */
#include "app/desktop/desktop_window.h"
#include "app/desktop/ui/qt_desktop_window.h"
#include "foundation/core/preferences.h"

#include "support/event_loop.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

using namespace app;
using namespace std::chrono_literals;

namespace {

const QString kKey = QStringLiteral("corvane.v2.window.prod.placement");

class QtDesktopWindowTest : public ::testing::Test {
protected:
    // The controller is given raw pointers to the window, the displays and the preferences, and
    // its print callback captures the fixture. It is declared last so that it is destroyed first,
    // while all of these still exist.
    QMainWindow window;
    QtDisplayList displays;
    foundation::MemoryPreferences preferences;
    QStringList printed;
    std::unique_ptr<DesktopWindowController> controller;

    void start()
    {
        DesktopWindowSetup setup;
        setup.window = std::make_unique<QtDesktopWindow>(&window);
        setup.displays = &displays;
        setup.preferences = &preferences;
        setup.key = kKey;
        // A short debounce keeps the waits for a saved placement brief.
        setup.saveDelay = 10ms;
        setup.print = [this](const QString& line) { printed.append(line); };
        controller = initializeDesktopWindow(std::move(setup));
    }

    // Empty as long as nothing has been written under the key, which is why the waits test it
    // before they look inside.
    std::optional<WindowPlacement> stored() const { return WindowPlacement::decode(preferences.text(kKey)); }
};

TEST_F(QtDesktopWindowTest, ListsQtsScreensWithTheirAvailableAreas)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(displays.primary().area(), QRectF(screen->availableGeometry()));
    EXPECT_EQ(displays.all().size(), QGuiApplication::screens().size());
}

TEST_F(QtDesktopWindowTest, ShowsTheWindowWhereItWasAndSavesBeforeClosing)
{
    const QRectF area = displays.primary().area();
    // Offsets are taken from the available area, as it need not begin at 0,0. The size of 620 by
    // 500 lies above the minimum of 600 by 480, so it can be restored unchanged.
    const WindowPlacement before{QRectF(area.left() + 20, area.top() + 30, 620, 500), false};
    preferences.values.insert(kKey, before.encode());
    start();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane"));
    // The minimum is the whole window's, frame included, as the bounds are.
    ASSERT_NE(window.windowHandle(), nullptr);
    // With margins of 8 at the left, right and bottom and 30 at the top, for example, the window's
    // own minimum would be 584 by 442, which the frame brings back to 600 by 480.
    EXPECT_EQ(window.minimumSize().grownBy(window.windowHandle()->frameMargins()), QSize(600, 480));
    EXPECT_EQ(QRectF(window.frameGeometry()), before.bounds);
    EXPECT_TRUE(printed.isEmpty());

    // The user moves the window; the debounce writes the new place.
    window.move(window.pos() + QPoint(5, 7));
    ASSERT_TRUE(testsupport::waitUntil([&] { return stored() && stored()->bounds.topLeft() != before.bounds.topLeft(); }));
    EXPECT_EQ(stored()->bounds, QRectF(window.frameGeometry()));

    // Close is held until the placement is saved, then the window goes.
    preferences.values.clear();
    // The preferences were emptied just before, so the placement found below was written by the
    // close itself. It is read without waiting, so the save has to be finished when close()
    // returns.
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(stored(), (WindowPlacement{QRectF(window.frameGeometry()), false}));
    EXPECT_TRUE(controller->isDisposed());
}

TEST_F(QtDesktopWindowTest, AMaximizedWindowIsStoredOverItsNormalBounds)
{
    start();
    // Taken before maximizing, because frameGeometry() afterwards gives the maximized frame.
    const QRectF normal(window.frameGeometry());
    window.showMaximized();
    ASSERT_TRUE(testsupport::waitUntil([&] { return stored() && stored()->maximized; }));
    EXPECT_EQ(stored()->bounds, normal);
    window.close();
    // Closing while maximized must keep the normal bounds too; otherwise there would be no smaller
    // size to return to.
    EXPECT_EQ(stored(), (WindowPlacement{normal, true}));
}

TEST_F(QtDesktopWindowTest, AfterDisposalTheWindowClosesAsUsual)
{
    start();
    controller->dispose();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    // Neither the start nor a close after disposal leaves a placement behind.
    EXPECT_FALSE(stored().has_value());
}

TEST(QtDesktopWindowPlatform, DoesNothingOutsideWindowsAndMacos)
{
    QMainWindow window;
    foundation::MemoryPreferences preferences;
    const auto controller = initializeDesktopWindow(&window, preferences, QStringLiteral("prod"));
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    EXPECT_NE(controller, nullptr);
#else
    // Callers on other platforms have to expect null, and the window is left hidden.
    EXPECT_EQ(controller, nullptr);
    EXPECT_FALSE(window.isVisible());
#endif
}

} // namespace
