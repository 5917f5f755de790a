#include "host/host_start.h"
#include "host/portable/host_rules.h"
#include "host/win/win_process.h"
#include "host/win/windows_host_window.h"

#include "fake_update_library.h"

#include "app/desktop/desktop_window.h"
#include "app/session/client_configuration.h"
#include "app/updates/native_client_update_service.h"
#include "foundation/core/preferences.h"
#include "foundation/ui/theme/app_theme.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <dwmapi.h>

#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace host;
using namespace host::win;
using host::testing::FakeUpdateLibrary;

namespace {

constexpr const char* feed = "https://updates.example.com/clients/corvane/windows";

// What the window asked of DWM, and whether a paint of the window had
// happened by then.
struct AttributeCall {
    DWORD attribute;
    BOOL value;
    bool afterPaint;
    bool operator==(const AttributeCall&) const = default;
};
std::vector<AttributeCall> attributes;
bool painted = false;

HRESULT WINAPI recordAttribute(HWND, DWORD attribute, LPCVOID value, DWORD size)
{
    if (size == sizeof(BOOL)) {
        attributes.push_back({attribute, *static_cast<const BOOL*>(value), painted});
    }
    return S_OK;
}

std::vector<AttributeCall> callsOf(DWORD attribute)
{
    std::vector<AttributeCall> out;
    for (const AttributeCall& call : attributes) {
        if (call.attribute == attribute) {
            out.push_back(call);
        }
    }
    return out;
}

// Sees every paint of the window's widgets; installed before the host's own
// watch, so it hears of a paint after the host does, within the same event.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr && widget->window() == &window_) {
                painted = true;
            }
        }
        return false;
    }

private:
    QWidget& window_;
};

class WindowsHostWindowTest : public ::testing::Test {
protected:
    WindowsHostWindowTest()
    {
        attributes.clear();
        painted = false;
        setWindowAttributeFunction(&recordAttribute);
    }
    ~WindowsHostWindowTest() override { setWindowAttributeFunction(&DwmSetWindowAttribute); }
};

// Every place the real window stood while it could be seen: shown and not
// cloaked (wine does not cloak, so there "shown" is what counts).
class SightingWatch final : public QAbstractNativeEventFilter {
public:
    SightingWatch() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~SightingWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* msg = static_cast<const MSG*>(message);
        if (type == "windows_generic_MSG" && msg->message == WM_WINDOWPOSCHANGED && msg->hwnd == handle &&
            IsWindowVisible(handle) && !cloaked) {
            RECT frame{};
            GetWindowRect(handle, &frame);
            seen.push_back({frame, painted});
        }
        return false;
    }

    HWND handle = nullptr;
    bool cloaked = false;
    struct Sighting {
        RECT frame;
        bool afterPaint;
    };
    std::vector<Sighting> seen;
};
SightingWatch* sightings = nullptr;

HRESULT WINAPI recordCloak(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    if (sightings != nullptr && attribute == cloakAttribute && size == sizeof(BOOL)) {
        sightings->cloaked = *static_cast<const BOOL*>(value) != FALSE;
        if (!sightings->cloaked && IsWindowVisible(window)) {
            RECT frame{};
            GetWindowRect(window, &frame);
            sightings->seen.push_back({frame, painted});
        }
    }
    return recordAttribute(window, attribute, value, size);
}

std::string describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " + std::to_string(r.right - r.left) +
           " x " + std::to_string(r.bottom - r.top);
}

// A logical rectangle in the monitor's pixels, as Qt rounds it.
RECT physical(const QRectF& logical, double scale)
{
    return RECT{static_cast<LONG>(std::lround(logical.left() * scale)),
                static_cast<LONG>(std::lround(logical.top() * scale)),
                static_cast<LONG>(std::lround(logical.right() * scale)),
                static_cast<LONG>(std::lround(logical.bottom() * scale))};
}

bool standsAt(const RECT& a, const RECT& b)
{
    return std::abs(a.left - b.left) <= 1 && std::abs(a.top - b.top) <= 1 && std::abs(a.right - b.right) <= 1 &&
           std::abs(a.bottom - b.bottom) <= 1;
}

std::wstring freshFolder(const std::wstring& name)
{
    const QString folder = QDir::temp().filePath(QString::fromStdWString(name));
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(folder).toStdWString();
}

} // namespace

TEST(WindowsHostStart, ArgumentsAfterTheProgramNameArriveAsUtf8)
{
    EXPECT_EQ(argumentsFrom(L"corvane.exe a b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(argumentsFrom(L"corvane.exe \"D:\\\u62a5\u8868 2026\\\u6d41\u6c34.xlsx\" x"),
              (std::vector<std::string>{"D:\\报表 2026\\流水.xlsx", "x"}));
    EXPECT_TRUE(argumentsFrom(L"corvane.exe").empty());

    const std::u16string cases[] = {u"", u"plain", u"收支流水", u"\U0001F600", std::u16string(1, char16_t(0xD800)),
                                    std::u16string(u"a") + char16_t(0xDC01)};
    for (const auto& c : cases) {
        const std::wstring wide(c.begin(), c.end());
        EXPECT_EQ(toUtf8(wide.c_str()), utf16ToUtf8(c));
    }
    EXPECT_EQ(toUtf8(nullptr), "");
}

TEST(WindowsHostStart, ThePluginsComeFromTheDataFolderBesideTheProgramOnly)
{
    // A folder with a Chinese name, as a user's may be.
    const std::wstring folder = freshFolder(L"\u5ba2\u6237\u7aef-host-test");
    const QDir root(QString::fromStdWString(folder));
    EXPECT_EQ(pluginFolder(folder), L"") << "no data folder";
    ASSERT_TRUE(root.mkpath(QStringLiteral("data/plugins/platforms/qwindows.dll")));
    EXPECT_EQ(pluginFolder(folder), L"") << "a folder is no plugin";
    ASSERT_TRUE(root.rmdir(QStringLiteral("data/plugins/platforms/qwindows.dll")));
    QFile plugin(root.filePath(QStringLiteral("data/plugins/platforms/qwindows.dll")));
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    plugin.close();
    EXPECT_EQ(pluginFolder(folder), folder + L"\\data\\plugins");
    EXPECT_EQ(pluginFolder(L""), L"");

    // The program's own folder, whatever the working directory holds.
    const std::wstring decoy = freshFolder(L"corvane-decoy");
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(decoy.c_str()));
    EXPECT_NE(executableFolder(), decoy);
    EXPECT_FALSE(executableFolder().empty());
    SetCurrentDirectoryW(previous);
    plugin.remove();
}

// The client itself, started as the program starts it.
TEST_F(WindowsHostWindowTest, TheClientsWindowIsScaledShownWithItsFirstFrameFramedAfterItsLookAndHearsProgress)
{
    WindowsHostWindow hostWindow;
    std::unique_ptr<PaintWatch> watch;
    HostWindowSteps steps;
    steps.prepare = [&](QMainWindow& window) {
        watch = std::make_unique<PaintWatch>(window);
        return hostWindow.prepare(window);
    };
    steps.show = [&](QMainWindow& window) { hostWindow.show(window); };
    char name[] = "corvane";
    char* argv[] = {name, nullptr};
    std::unique_ptr<HostProgram> program = startHost(1, argv, steps);
    ASSERT_NE(program, nullptr);
    QMainWindow& window = program->window();
    const HWND handle = hostWindow.handle();
    ASSERT_EQ(reinterpret_cast<HWND>(window.winId()), handle);

    // Cloaked before it shows, uncloaked only once it has drawn.
    ASSERT_TRUE(testsupport::waitUntil([] { return callsOf(cloakAttribute).size() == 2; }));
    EXPECT_EQ(callsOf(cloakAttribute), (std::vector<AttributeCall>{{cloakAttribute, TRUE, false},
                                                                    {cloakAttribute, FALSE, true}}));
    EXPECT_TRUE(IsWindowVisible(handle));

    // The window's pixels are its logical size scaled by the monitor's DPI
    // (Qt rounds a half pixel that the rule truncates).
    RECT client{};
    ASSERT_TRUE(GetClientRect(handle, &client));
    const unsigned dpi = GetDpiForWindow(handle);
    const WindowRect scaled = scaleForDpi({0, 0, window.width(), window.height()}, dpi);
    EXPECT_NEAR(client.right - client.left, scaled.width, 1) << "at " << dpi << " DPI";
    EXPECT_NEAR(client.bottom - client.top, scaled.height, 1) << "at " << dpi << " DPI";

    // The sign-in view is light; the frame follows each look installed on
    // the application, as the app's theme switch installs it.
    const auto frames = [] {
        std::vector<BOOL> out;
        for (const AttributeCall& call : callsOf(immersiveDarkModeAttribute)) {
            out.push_back(call.value);
        }
        return out;
    };
    EXPECT_EQ(frames(), std::vector<BOOL>{FALSE});
    foundation::AppTheme::install(foundation::AppTheme::of(false));
    EXPECT_EQ(frames(), (std::vector<BOOL>{FALSE, TRUE}));
    foundation::AppTheme::install(foundation::AppTheme::of(false));
    EXPECT_EQ(frames(), (std::vector<BOOL>{FALSE, TRUE})) << "only changes reach the frame";
    foundation::AppTheme::install(foundation::AppTheme::of(true));
    EXPECT_EQ(frames(), (std::vector<BOOL>{FALSE, TRUE, FALSE}));

    // A worker's progress, posted to this window, reaches the client once it
    // has opened its side of the channel (after its first frame).
    hostWindow.setChannel(program->clientUpdates());
    app::ClientUpdateProgress& progress = app::NativeClientUpdateService::progress();
    progress.set(std::nullopt);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        PostMessageW(handle, progressMessage, progressToWParam(40), 0);
        return progress.value() == 40;
    }));
    PostMessageW(handle, progressMessage, progressToWParam(-1), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !progress.value().has_value(); })) << "a failure clears it";

    PostMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !window.isVisible(); }));
    program.reset();
    watch.reset();
}

// The window is made at the host's scaled rectangle, then the app's
// placement keeper puts it where it belongs (centred on the first start,
// where the user left it on the next) before anyone sees it: from its first
// sighting to its last it stands in that one place.
TEST_F(WindowsHostWindowTest, TheWindowIsFirstSeenWhereTheAppPlacesItOnEveryStartAndDoesNotJump)
{
    setWindowAttributeFunction(&recordCloak);
    const QString key = app::windowPlacementKey(app::clientConfiguration().environment);
    const auto start = [&](const char* what, const std::optional<QString>& stored) -> std::optional<RECT> {
        SCOPED_TRACE(what);
        QApplication::setOrganizationName(QStringLiteral("Tellwick"));
        QApplication::setApplicationName(QStringLiteral("Corvane"));
        {
            foundation::SettingsPreferences preferences;
            if (stored) {
                preferences.setValue(key, *stored);
            } else {
                preferences.remove(key);
            }
        }
        SightingWatch watch;
        sightings = &watch;
        WindowsHostWindow hostWindow;
        std::optional<RECT> created;
        std::unique_ptr<PaintWatch> paints;
        painted = false;
        HostWindowSteps steps;
        steps.prepare = [&](QMainWindow& window) {
            paints = std::make_unique<PaintWatch>(window);
            WindowPosts posts = hostWindow.prepare(window);
            watch.handle = hostWindow.handle();
            RECT frame{};
            GetWindowRect(watch.handle, &frame);
            created = frame;
            EXPECT_FALSE(IsWindowVisible(watch.handle)) << "made hidden";
            return posts;
        };
        steps.show = [&](QMainWindow& window) { hostWindow.show(window); };
        char name[] = "corvane";
        char* argv[] = {name, nullptr};
        std::unique_ptr<HostProgram> program = startHost(1, argv, steps);
        EXPECT_NE(program, nullptr);
        if (program == nullptr) {
            sightings = nullptr;
            return std::nullopt;
        }
        EXPECT_TRUE(testsupport::waitUntil([&] { return IsWindowVisible(watch.handle) && !watch.cloaked; }));
        testsupport::drainEvents();
        RECT last{};
        GetWindowRect(watch.handle, &last);

        // Made at the host's rectangle: (10, 10) scaled by the monitor's DPI.
        const unsigned dpi = GetDpiForWindow(watch.handle);
        const WindowRect origin = scaleForDpi({10, 10, 0, 0}, dpi);
        EXPECT_EQ(created->left, origin.x) << "at " << dpi << " DPI";
        EXPECT_EQ(created->top, origin.y) << "at " << dpi << " DPI";

        EXPECT_FALSE(watch.seen.empty()) << "never seen";
        for (const auto& seen : watch.seen) {
            EXPECT_TRUE(seen.afterPaint) << "seen at " << describe(seen.frame) << " before its first frame";
            EXPECT_TRUE(standsAt(seen.frame, last))
                << "seen at " << describe(seen.frame) << ", then at " << describe(last);
        }
        PostMessageW(watch.handle, WM_CLOSE, 0, 0);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !program->window().isVisible(); }));
        program.reset();
        paints.reset();
        testsupport::drainEvents();
        sightings = nullptr;
        return last;
    };

    // First start: centred on the primary display's work area, 32 less than
    // it and at most 1360 x 900.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen->devicePixelRatio();
    const std::optional<RECT> first = start("first start", std::nullopt);
    ASSERT_TRUE(first);
    const RECT centred = physical(app::defaultWindowPlacement(QRectF(screen->availableGeometry())).bounds, scale);
    EXPECT_TRUE(standsAt(*first, centred)) << describe(*first) << ", not " << describe(centred);

    // Next start: where the user left it.
    const QRectF left(100, 80, 700, 500);
    const std::optional<RECT> next = start("next start", app::WindowPlacement{left, false}.encode());
    ASSERT_TRUE(next);
    const RECT leftThere = physical(left, scale);
    EXPECT_TRUE(standsAt(*next, leftThere)) << describe(*next) << ", not " << describe(leftThere);

    foundation::SettingsPreferences().remove(key);
}

TEST_F(WindowsHostWindowTest, AWorkersProgressMessagesReachTheAppInOrderThenItsCloseEndsTheWindow)
{
    FakeUpdateLibrary library;
    ClientUpdater updater{library};
    foundation::LocalMessenger::Pair link = foundation::LocalMessenger::linkedPair();
    QMainWindow window;
    window.resize(400, 300);
    WindowsHostWindow hostWindow;
    int closes = 0;
    const WindowPosts posts = hostWindow.prepare(window);
    QtClientUpdateChannel channel(*link.first, updater, feed, [&] { ++closes; }, posts);
    hostWindow.setChannel(&channel);
    foundation::MemoryPreferences preferences;
    app::NativeClientUpdateService service{preferences, link.second.get(), true};
    QObject context;
    std::vector<std::optional<int>> progress;
    QObject::connect(&app::NativeClientUpdateService::progress(), &app::ClientUpdateProgress::changed, &context,
                     [&] { progress.push_back(app::NativeClientUpdateService::progress().value()); });
    hostWindow.show(window);
    testsupport::runTask(service.initialize());

    std::thread worker([&] {
        for (const std::int64_t percent : {0, 40, 100, -1}) {
            posts.progress(progressToWParam(percent));
        }
    });
    worker.join();
    ASSERT_TRUE(testsupport::waitUntil([&] { return progress.size() == 4; }));
    EXPECT_EQ(progress, (std::vector<std::optional<int>>{0, 40, 100, std::nullopt}));

    std::thread([&] { posts.close(); }).join();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !window.isVisible(); })) << "WM_CLOSE closes the window";
    EXPECT_EQ(closes, 0) << "the window message, not the queued call";
    testsupport::drainEvents();
}
