/*
 * Tests how a window's placement is stored, fitted to the connected displays and kept up to date
 * while the window is in use. The first tests call WindowPlacement directly with tables of text
 * and rectangles. The DesktopWindowTest cases run the real controller over a fake window, fake
 * displays, in-memory preferences and a hand-driven timer. There, start() builds the controller,
 * tell() feeds it window events, and the tests read the outcome from the shared window state, the
 * preferences and the printed lines. start() must run before window, timer or controller is used.
 */
#include "app/desktop/desktop_window.h"
#include "app/desktop/window_placement.h"
#include "foundation/core/preferences.h"

#include "support/virtual_timers.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace app;

// Lives in the global namespace because QRectF does; GoogleTest looks for PrintTo in the namespace
// of the printed type.
inline void PrintTo(const QRectF& r, std::ostream* out)
{
    *out << "(" << r.left() << ", " << r.top() << " " << r.width() << "x" << r.height() << ")";
}
// Without this GoogleTest treats a QString as a container and prints it character by character.
// workspace_page_state_test.cpp defines the same function, and inline lets both definitions link
// into one program as long as their bodies stay identical.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace app {
inline void PrintTo(const WindowPlacement& p, std::ostream* out)
{
    ::PrintTo(p.bounds, out);
    *out << (p.maximized ? " maximized" : "");
}
} // namespace app

namespace {

// The controller is given this key and the tests read and fill the preferences under it. The last
// test of the file ties it to what windowPlacementKey returns for "prod".
const QString kKey = QStringLiteral("corvane.v2.window.prod.placement");

// ---- the stored form ----

TEST(WindowPlacementText, EncodesTheStoredFormWithRealNumbers)
{
    // Mixes whole numbers, a negative y and a fraction: whole values must still be written with a
    // decimal point, as 120.0. The comparison is on the exact text, so key order and spacing count
    // too.
    const WindowPlacement placement{QRectF(120, -80, 1000, 700.5), true};
    EXPECT_EQ(placement.encode(),
              QStringLiteral(R"({"version":1,"x":120.0,"y":-80.0,"width":1000.0,"height":700.5,"maximized":true})"));
    EXPECT_EQ(WindowPlacement::decode(placement.encode()), placement);
}

TEST(WindowPlacementText, DecodesOnlyUsablePlacements)
{
    struct Row {
        const char* name;
        // An optional, so that a missing preference (nullopt) and an empty one ("") are separate
        // rows.
        std::optional<QString> text;
        std::optional<WindowPlacement> expected;
    };
    const auto text = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
    // Version 1 and four numeric values are required, and width and height must be above zero;
    // otherwise the whole placement is refused. Only maximized is lenient: when it is absent or
    // not a bool it reads as false and the bounds are kept. The 1e999 row lies beyond the range of
    // a double, which ends near 1.8e308.
    const std::vector<Row> rows{
        {"integers", text(R"({"version":1,"x":10,"y":20,"width":800,"height":600,"maximized":false})"),
         WindowPlacement{QRectF(10, 20, 800, 600), false}},
        {"maximized", text(R"({"version":1,"x":0.5,"y":0,"width":800,"height":600,"maximized":true})"),
         WindowPlacement{QRectF(0.5, 0, 800, 600), true}},
        {"maximized not a bool", text(R"({"version":1,"x":0,"y":0,"width":800,"height":600,"maximized":"true"})"),
         WindowPlacement{QRectF(0, 0, 800, 600), false}},
        {"no maximized", text(R"({"version":1,"x":0,"y":0,"width":800,"height":600})"),
         WindowPlacement{QRectF(0, 0, 800, 600), false}},
        {"no text", std::nullopt, std::nullopt},
        {"not json", text("x=10;y=20"), std::nullopt},
        {"empty", text(""), std::nullopt},
        {"array", text("[1,2]"), std::nullopt},
        {"version 2", text(R"({"version":2,"x":0,"y":0,"width":800,"height":600})"), std::nullopt},
        {"no version", text(R"({"x":0,"y":0,"width":800,"height":600})"), std::nullopt},
        {"missing x", text(R"({"version":1,"y":0,"width":800,"height":600})"), std::nullopt},
        {"text x", text(R"({"version":1,"x":"0","y":0,"width":800,"height":600})"), std::nullopt},
        {"negative width", text(R"({"version":1,"x":0,"y":0,"width":-800,"height":600})"), std::nullopt},
        {"zero height", text(R"({"version":1,"x":0,"y":0,"width":800,"height":0})"), std::nullopt},
        {"infinite width", text(R"({"version":1,"x":0,"y":0,"width":1e999,"height":600})"), std::nullopt},
    };
    for (const auto& row : rows) {
        // All rows share one assertion, so the trace is what tells which row failed.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowPlacement::decode(row.text), row.expected);
    }
}

// ---- fitting to the displays ----

TEST(WindowPlacementFit, KeepsTheWindowOnTheDisplayItOverlapsMost)
{
    // These are work areas, not full screens: they match a 1920x1080 and a 1280x1024 display with
    // 40 taken off the height, as screen() does further down.
    const QRectF main(0, 0, 1920, 1040);
    const QRectF right(1920, 0, 1280, 984);
    const QRectF narrow(0, 0, 500, 400);
    struct Row {
        const char* name;
        QRectF bounds;
        QList<QRectF> displays;
        // Used when no valid display overlaps the window, which is then centred here. With the
        // main area and an 800x600 window that gives x = (1920 - 800) / 2 = 560 and y = (1040 -
        // 600) / 2 = 220.
        QRectF fallback;
        QRectF expected;
    };
    // Size is settled before position. A 300x200 window grows to the 600x480 minimum, but the
    // display's own size wins over that minimum, hence 500x400 on the narrow one. Then the window
    // is pushed inside: at x 1500 with width 800 it would end at 2300, so it moves to 1920 - 800 =
    // 1120. For the choice of display, a window from 1800 to 2600 has 120 of its width on main and
    // 680 on right, so right is taken; from 1520 to 2320 it is 400 each and the earlier entry
    // wins.
    const std::vector<Row> rows{
        {"inside stays", QRectF(100, 100, 800, 600), {main}, main, QRectF(100, 100, 800, 600)},
        {"half off the right edge moves left", QRectF(1500, 100, 800, 600), {main}, main, QRectF(1120, 100, 800, 600)},
        {"above the top moves down", QRectF(100, -300, 800, 600), {main}, main, QRectF(100, 0, 800, 600)},
        {"wider than the display", QRectF(-100, 0, 3000, 600), {main}, main, QRectF(0, 0, 1920, 600)},
        {"narrower than the minimum", QRectF(100, 100, 300, 200), {main}, main, QRectF(100, 100, 600, 480)},
        {"display narrower than the minimum", QRectF(0, 0, 300, 200), {narrow}, narrow, QRectF(0, 0, 500, 400)},
        {"off every display is centred on the fallback", QRectF(5000, 3000, 2000, 800), {main, right}, main,
         QRectF(0, 120, 1920, 800)},
        {"most overlap wins", QRectF(1800, 100, 800, 600), {main, right}, main, QRectF(1920, 100, 800, 600)},
        {"first of equal overlaps wins", QRectF(1520, 100, 800, 600), {main, right}, main,
         QRectF(1120, 100, 800, 600)},
        {"invalid displays are skipped", QRectF(1800, 100, 800, 600), {QRectF(0, 0, 0, 0), right}, main,
         QRectF(1920, 100, 800, 600)},
        {"no displays", QRectF(1800, 100, 800, 600), {}, main, QRectF(560, 220, 800, 600)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The flag must pass through unchanged and must not affect the fitted rectangle, so each
        // row runs with both values.
        for (const bool maximized : {false, true}) {
            const auto fitted = WindowPlacement{row.bounds, maximized}.fitToDisplays(row.displays, row.fallback);
            EXPECT_EQ(fitted, (WindowPlacement{row.expected, maximized}));
        }
    }
}

// ---- the controller over a scripted window ----

struct FakeWindow final : DesktopWindow {
    // Kept apart from the window because the controller owns the window itself. Tests hold a
    // second reference to this state and can still read it after the window has been closed.
    struct State {
        std::optional<WindowShowOptions> prepared;
        QList<QString> calls;  // in order: "bounds", "maximize", "show", "focus", "destroy"
        QRectF bounds;
        bool maximized = false;
        bool minimized = false;
        bool fullScreen = false;
        bool preventClose = false;
        std::function<void(WindowEvent)> listener;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    // Records the options without adding to calls, so the expected call lists begin with "bounds".
    void prepare(const WindowShowOptions& options) override { state->prepared = options; }
    QRectF bounds() const override { return state->bounds; }
    void setBounds(const QRectF& bounds) override
    {
        // Only the controller comes through here. Tests imitate the user by assigning
        // state->bounds directly, which leaves no "bounds" entry in calls.
        state->bounds = bounds;
        state->calls.append(QStringLiteral("bounds"));
    }
    bool isMaximized() const override { return state->maximized; }
    bool isMinimized() const override { return state->minimized; }
    bool isFullScreen() const override { return state->fullScreen; }
    void maximize() override
    {
        // Sets the flag but leaves the bounds alone; a test that needs the enlarged rectangle has
        // to assign it.
        state->maximized = true;
        state->calls.append(QStringLiteral("maximize"));
    }
    void setPreventClose(bool prevent) override { state->preventClose = prevent; }
    void setListener(std::function<void(WindowEvent)> listener) override { state->listener = std::move(listener); }
    void show() override { state->calls.append(QStringLiteral("show")); }
    void focus() override { state->calls.append(QStringLiteral("focus")); }
    void destroy() override { state->calls.append(QStringLiteral("destroy")); }
};

struct FakeDisplays final : DisplayList {
    Display primaryDisplay;
    QList<Display> displays;
    bool fail = false;
    Display primary() const override { return primaryDisplay; }
    QList<Display> all() const override
    {
        if (fail) {
            // The exception text is expected again at the end of the controller's printed line.
            throw std::runtime_error("screen list gone");
        }
        return displays;
    }
};

// Builds a display whose usable area is shorter than the screen by the taskbar, taken off the
// bottom: 1920x1080 leaves 1920x1040 with the same top left corner.
Display screen(double x, double y, double w, double h, double taskbar = 40)
{
    return Display{QSizeF(w, h), QPointF(x, y), QSizeF(w, h - taskbar)};
}

class DesktopWindowTest : public ::testing::Test {
protected:
    foundation::MemoryPreferences preferences;
    FakeDisplays displays;
    std::shared_ptr<FakeWindow::State> window;
    testsupport::VirtualTimers timers;
    // Borrowed pointer: the timer itself is moved into the setup, and every start() replaces this
    // with a new one.
    testsupport::VirtualTimers::Timer* timer = nullptr;
    QStringList printed;
    // Declared last so that it is destroyed first, while the preferences, the displays and the
    // printed list it was given access to still exist.
    std::unique_ptr<DesktopWindowController> controller;

    void SetUp() override
    {
        displays.primaryDisplay = screen(0, 0, 1920, 1080);
        displays.displays = {displays.primaryDisplay};
    }

    // Can be called again within one test to imitate a restart: window and timer are new, while
    // preferences, displays and printed carry over.
    void start()
    {
        auto fakeWindow = std::make_unique<FakeWindow>();
        // Both pointers are taken before the objects are moved into the setup; afterwards the
        // local variables are empty.
        window = fakeWindow->state;
        auto fakeTimer = timers.make();
        timer = fakeTimer.get();
        DesktopWindowSetup setup;
        setup.window = std::move(fakeWindow);
        setup.displays = &displays;
        setup.preferences = &preferences;
        setup.key = kKey;
        setup.saveTimer = std::move(fakeTimer);
        setup.print = [this](const QString& line) { printed.append(line); };
        controller = initializeDesktopWindow(std::move(setup));
    }

    void tell(WindowEvent event) const
    {
        // A failed ASSERT leaves only this helper, so the calling test carries on.
        ASSERT_TRUE(window->listener);
        window->listener(event);
    }

    std::optional<WindowPlacement> stored() const { return WindowPlacement::decode(preferences.text(kKey)); }
};

TEST_F(DesktopWindowTest, StartsFromTheStoredPlacementFittedToTodaysDisplays)
{
    struct Row {
        const char* name;
        std::optional<QString> stored;
        QList<Display> displays;
        bool displaysFail;
        WindowPlacement expected;
        QSizeF minimum;
        QStringList printed;
    };
    const auto text = [](const WindowPlacement& p) { return std::optional<QString>(p.encode()); };
    const QList<Display> two{screen(0, 0, 1920, 1080), screen(1920, 0, 1280, 1024)};
    // The default size of 1360x900 centred in the primary work area of 1920x1040: (1920 - 1360) /
    // 2 = 280 and (1040 - 900) / 2 = 70.
    const WindowPlacement centred{QRectF(280, 70, 1360, 900), false};
    // The unplugged row falls back to the primary display and keeps its size: (1920 - 1000) / 2 =
    // 460 and (1040 - 700) / 2 = 170. The failing list gives the same result, since only the
    // primary is left to fit to. A display with a 500x400 work area also lowers the minimum size
    // to 500x400.
    const std::vector<Row> rows{
        {"nothing stored: centred default", std::nullopt, two, false, centred, QSizeF(600, 480), {}},
        {"on the second display", text({QRectF(2000, 50, 1000, 700), false}), two, false,
         {QRectF(2000, 50, 1000, 700), false}, QSizeF(600, 480), {}},
        {"second display unplugged", text({QRectF(2000, 50, 1000, 700), false}), {two[0]}, false,
         {QRectF(460, 170, 1000, 700), false}, QSizeF(600, 480), {}},
        {"on a smaller display", text({QRectF(100, 100, 1800, 1000), false}), {screen(0, 0, 1280, 760)}, false,
         {QRectF(0, 0, 1280, 720), false}, QSizeF(600, 480), {}},
        {"on a display below the minimum", text({QRectF(0, 0, 800, 600), false}), {screen(0, 0, 500, 440)}, false,
         {QRectF(0, 0, 500, 400), false}, QSizeF(500, 400), {}},
        {"maximized", text({QRectF(100, 100, 1000, 700), true}), two, false, {QRectF(100, 100, 1000, 700), true},
         QSizeF(600, 480), {}},
        {"corrupt value", QStringLiteral("{\"version\":2"), two, false, centred, QSizeF(600, 480), {}},
        {"negative width", QStringLiteral(R"({"version":1,"x":0,"y":0,"width":-5,"height":600})"), two, false,
         centred, QSizeF(600, 480), {}},
        {"screen list fails: primary only", text({QRectF(2000, 50, 1000, 700), false}), two, true,
         {QRectF(460, 170, 1000, 700), false}, QSizeF(600, 480),
         {QStringLiteral("Window displays unavailable: screen list gone")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The fixture is shared by all rows, so the stored value and the printed lines of the
        // previous row have to be cleared.
        preferences.values.clear();
        if (row.stored) {
            preferences.values.insert(kKey, *row.stored);
        }
        displays.displays = row.displays;
        displays.fail = row.displaysFail;
        printed.clear();
        start();
        ASSERT_TRUE(window->prepared.has_value());
        EXPECT_EQ(window->prepared->title, QStringLiteral("Corvane"));
        EXPECT_EQ(window->prepared->size, row.expected.bounds.size());
        EXPECT_EQ(window->prepared->minimumSize, row.minimum);
        EXPECT_EQ(window->bounds, row.expected.bounds);
        EXPECT_EQ(window->maximized, row.expected.maximized);
        // Bounds go first so that a maximized window has its normal rectangle to return to, and
        // show comes after both so that the window appears already in place.
        const QStringList order = row.expected.maximized
                                      ? QStringList{"bounds", "maximize", "show", "focus"}
                                      : QStringList{"bounds", "show", "focus"};
        EXPECT_EQ(window->calls, order);
        // With closing prevented, a close request reaches the controller as an event and it can
        // save before it destroys the window.
        EXPECT_TRUE(window->preventClose);
        EXPECT_EQ(printed, row.printed);
    }
}

TEST_F(DesktopWindowTest, AnUnreadablePreferenceGivesTheDefaultAndSaysSo)
{
    // A display that reports neither a usable position nor a usable size counts as starting at (0,
    // 0) with its full size, so the centre is half of 1920x1040.
    displays.primaryDisplay = Display{QSizeF(1920, 1040), std::nullopt, std::nullopt};
    displays.displays = {displays.primaryDisplay};
    preferences.failReads = true;
    start();
    EXPECT_EQ(window->bounds, QRectF(280, 70, 1360, 900));  // centred at (960, 520)
    ASSERT_EQ(printed.size(), 1);
    // Only the prefix is compared, because the rest of the line comes from the preference store.
    EXPECT_TRUE(printed[0].startsWith(QStringLiteral("Window placement read failed: "))) << printed[0].toStdString();
}

TEST_F(DesktopWindowTest, ADragWritesOnlyAfterItPausesOrEnds)
{
    start();
    window->bounds = QRectF(300, 200, 1000, 700);
    // Five steps of 10 take x from 300 to 350. Each Moving event starts the delay afresh, so five
    // delays are recorded while nothing is written, not even by start() itself.
    for (int i = 0; i < 5; ++i) {
        window->bounds.translate(10, 0);
        tell(WindowEvent::Moving);
    }
    EXPECT_FALSE(preferences.values.contains(kKey));
    EXPECT_EQ(timer->delays(), std::vector(5, kWindowSaveDebounce));
    ASSERT_TRUE(timer->active());
    // Stands for the pause in the drag; no real time passes.
    timer->fire();
    EXPECT_EQ(stored(), (WindowPlacement{QRectF(350, 200, 1000, 700), false}));

    // Starts the delay again, so that the last check can show that Resized cancels a waiting save
    // as well as writing.
    tell(WindowEvent::Resizing);
    window->bounds = QRectF(350, 200, 1200, 800);
    tell(WindowEvent::Resized);  // the end of a resize writes at once
    EXPECT_EQ(stored(), (WindowPlacement{QRectF(350, 200, 1200, 800), false}));
    EXPECT_FALSE(timer->active());
}

TEST_F(DesktopWindowTest, ClosingWhileMaximizedKeepsTheNormalBoundsAndTheNextStartMaximizesOverThem)
{
    start();
    window->bounds = QRectF(200, 100, 1100, 750);
    // This is the last time the window reports its normal rectangle. From here on it reports the
    // maximized 1920x1040, which must not replace the stored 1100x750.
    tell(WindowEvent::Moved);
    window->maximized = true;
    window->bounds = QRectF(0, 0, 1920, 1040);
    tell(WindowEvent::Maximized);
    tell(WindowEvent::CloseRequested);

    EXPECT_EQ(stored(), (WindowPlacement{QRectF(200, 100, 1100, 750), true}));
    EXPECT_EQ(window->calls.last(), QStringLiteral("destroy"));
    EXPECT_TRUE(controller->isDisposed());
    EXPECT_FALSE(window->listener);
    EXPECT_FALSE(timer->active());

    // The second start reads what the close has just stored, through the same preferences but with
    // a new window.
    start();
    EXPECT_EQ(window->bounds, QRectF(200, 100, 1100, 750));
    EXPECT_EQ(window->calls, (QStringList{"bounds", "maximize", "show", "focus"}));
}

TEST_F(DesktopWindowTest, ClosingWhileMinimizedOrFullScreenWritesNothing)
{
    for (const bool minimized : {true, false}) {
        SCOPED_TRACE(minimized ? "minimized" : "full screen");
        const WindowPlacement before{QRectF(10, 20, 900, 600), false};
        preferences.values.insert(kKey, before.encode());
        start();
        // A minimized window on Windows reports a position like this one. Storing it would lose
        // the user's real placement, so the saved text has to stay exactly as it was. The
        // conditional below picks which of the two flags is set.
        window->bounds = QRectF(-32000, -32000, 160, 28);
        (minimized ? window->minimized : window->fullScreen) = true;
        tell(WindowEvent::CloseRequested);
        EXPECT_EQ(preferences.values.value(kKey), before.encode());
        EXPECT_EQ(window->calls.last(), QStringLiteral("destroy"));
    }
}

TEST_F(DesktopWindowTest, AFailedSaveIsPrintedAndTheWindowStillCloses)
{
    start();
    preferences.failWrites = true;
    // The write error must stay inside the controller: it becomes one printed line, and destroy
    // still follows.
    tell(WindowEvent::CloseRequested);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].startsWith(QStringLiteral("Window placement save failed: ")));
    EXPECT_EQ(window->calls.last(), QStringLiteral("destroy"));
}

TEST_F(DesktopWindowTest, AfterDisposalNothingIsWrittenOrScheduled)
{
    start();
    controller->dispose();
    // Disposing twice is allowed, and the second call must have no effect.
    controller->dispose();
    EXPECT_FALSE(window->listener);
    window->bounds = QRectF(1, 2, 700, 500);
    // An explicit save after disposal is ignored. As the key is still absent, neither start() nor
    // dispose() wrote anything either.
    controller->save();
    EXPECT_FALSE(preferences.values.contains(kKey));
}

TEST(WindowPlacementKey, FollowsTheEnvironment)
{
    EXPECT_EQ(windowPlacementKey(QStringLiteral("prod")), QStringLiteral("corvane.v2.window.prod.placement"));
}

} // namespace
