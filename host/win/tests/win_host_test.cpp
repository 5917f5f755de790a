#include "host/portable/host_rules.h"
#include "host/win/host_window.h"
#include "host/win/win_process.h"

#include "fake_update_library.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace host;
using namespace host::win;
using host::testing::FakeUpdateLibrary;

namespace {

constexpr const char* feed = "https://updates.example.com/clients/corvane/windows";

struct ChannelLog {
    std::mutex mutex;
    EngineMethodChannel::Handler handler;
    std::vector<std::optional<std::uint32_t>> progress;
    std::vector<ChannelAnswer> answers;

    void answer(const ChannelAnswer& a)
    {
        std::lock_guard lock(mutex);
        answers.push_back(a);
    }
};

class TestChannel final : public EngineMethodChannel {
public:
    explicit TestChannel(ChannelLog& log) : log_(log) {}
    void setMethodCallHandler(Handler handler) override { log_.handler = std::move(handler); }
    void invokeMethod(const std::string& method, std::optional<std::uint32_t> argument) override
    {
        if (method == "downloadProgress") {
            log_.progress.push_back(argument);
        }
    }

private:
    ChannelLog& log_;
};

// An engine whose view is a plain child window and whose first frame comes when asked.
class TestViewController final : public EngineViewController {
public:
    TestViewController(HWND parking, ChannelLog& log, std::vector<std::string>& plugins)
        : log_(log), plugins_(plugins)
    {
        view_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parking, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    }
    bool hasEngine() const override { return true; }
    HWND viewWindow() const override { return view_; }
    std::unique_ptr<EngineMethodChannel> methodChannel(const std::string& name) override
    {
        EXPECT_EQ(name, clientUpdatesChannelName);
        return std::make_unique<TestChannel>(log_);
    }
    std::optional<LRESULT> handleTopLevelWindowProc(HWND, UINT, WPARAM, LPARAM) override { return std::nullopt; }
    void reloadSystemFonts() override {}
    void setNextFrameCallback(std::function<void()> callback) override { frame_ = std::move(callback); }
    void forceRedraw() override { redrawn_ = true; }
    void registerPlugin(const std::string& name) override { plugins_.push_back(name); }

    void drawFrame()
    {
        if (frame_) {
            std::exchange(frame_, nullptr)();
        }
    }

private:
    ChannelLog& log_;
    std::vector<std::string>& plugins_;
    HWND view_ = nullptr;
    std::function<void()> frame_;
    bool redrawn_ = false;
};

class TestEngine final : public EngineEmbedding {
public:
    TestEngine()
    {
        parking_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~TestEngine() override { DestroyWindow(parking_); }

    std::unique_ptr<EngineViewController> createViewController(int width, int height, const EngineProject&) override
    {
        requested = {width, height};
        auto controller = std::make_unique<TestViewController>(parking_, log, plugins);
        last = controller.get();
        return controller;
    }
    unsigned dpiForMonitor(HMONITOR) override { return 144; }
    void resynchronizeOutputStreams() override {}

    ChannelLog log;
    std::vector<std::string> plugins;
    SIZE requested{};
    TestViewController* last = nullptr;

private:
    HWND parking_ = nullptr;
};

class WinHostTest : public ::testing::Test {
protected:
    FakeUpdateLibrary library;
    ClientUpdater updater{library};
    TestEngine engine;
};

std::vector<std::pair<DWORD, BOOL>> attributes;
HRESULT WINAPI recordAttribute(HWND, DWORD attribute, LPCVOID value, DWORD size)
{
    if (size == sizeof(BOOL)) {
        attributes.emplace_back(attribute, *static_cast<const BOOL*>(value));
    }
    return S_OK;
}

bool systemKnowsClass()
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::className, &info) != 0;
}

void pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace

TEST_F(WinHostTest, TheWindowOpensAtTheScaledRectangleAndShowsWithItsFirstFrame)
{
    HostWindow window(engine, EngineProject{}, updater, feed);
    ASSERT_TRUE(window.create(L"Corvane", POINT{10, 10}, SIZE{1280, 720}));
    RECT frame{};
    GetWindowRect(window.windowHandle(), &frame);
    EXPECT_EQ(frame.left, 15);
    EXPECT_EQ(frame.top, 15);
    EXPECT_EQ(frame.right - frame.left, 1920);
    EXPECT_EQ(frame.bottom - frame.top, 1080);
    EXPECT_EQ(engine.plugins, (std::vector<std::string>{"file_dialogs", "secure_storage", "screen_information",
                                                        "url_launcher", "window_manager"}));
    EXPECT_EQ(GetParent(engine.last->viewWindow()), window.windowHandle());

    EXPECT_FALSE(IsWindowVisible(window.windowHandle())) << "invisible until the first frame";
    engine.last->drawFrame();
    EXPECT_TRUE(IsWindowVisible(window.windowHandle()));
}

TEST_F(WinHostTest, TheContentFollowsSizeAndActivation)
{
    HostWindow window(engine, EngineProject{}, updater, feed);
    ASSERT_TRUE(window.create(L"Corvane", POINT{10, 10}, SIZE{1280, 720}));
    engine.last->drawFrame();
    HWND view = engine.last->viewWindow();

    SetWindowPos(window.windowHandle(), nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    pump();
    RECT client = window.clientRect();
    RECT content{};
    GetWindowRect(view, &content);
    EXPECT_EQ(content.right - content.left, client.right - client.left);
    EXPECT_EQ(content.bottom - content.top, client.bottom - client.top);

    SetFocus(nullptr);
    SendMessageW(window.windowHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetFocus(), view);
}

TEST_F(WinHostTest, TheProgressMessageIsSentAsPercentOrNull)
{
    HostWindow window(engine, EngineProject{}, updater, feed);
    ASSERT_TRUE(window.create(L"Corvane", POINT{10, 10}, SIZE{1280, 720}));
    EXPECT_EQ(SendMessageW(window.windowHandle(), progressMessage, 0, 0), 0);
    SendMessageW(window.windowHandle(), progressMessage, 41, 0);
    SendMessageW(window.windowHandle(), progressMessage, 101, 0);
    EXPECT_EQ(engine.log.progress,
              (std::vector<std::optional<std::uint32_t>>{std::nullopt, 40u, 100u}));
}

TEST_F(WinHostTest, TheFrameFollowsTheAppsThemeSetting)
{
    setWindowAttributeFunction(&recordAttribute);
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        std::optional<DWORD> value;
        std::vector<std::pair<DWORD, BOOL>> expected;
    };
    const Case cases[] = {
        {0u, {{20u, TRUE}}},
        {1u, {{20u, FALSE}}},
        {std::nullopt, {}},
    };
    for (const auto& c : cases) {
        attributes.clear();
        if (c.value) {
            DWORD v = *c.value;
            ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &v, sizeof(v)),
                      ERROR_SUCCESS);
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
        }
        applyFrameTheme(window);
        EXPECT_EQ(attributes, c.expected);
    }
    DestroyWindow(window);
}

TEST_F(WinHostTest, ArgumentsAfterTheProgramNameArriveAsUtf8)
{
    EXPECT_EQ(argumentsFrom(L"corvane.exe a b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(argumentsFrom(L"corvane.exe \"a b\" \u6536\u652f"), (std::vector<std::string>{"a b", "收支"}));
    EXPECT_TRUE(argumentsFrom(L"corvane.exe").empty());

    const std::u16string cases[] = {u"", u"plain", u"收支流水", u"\U0001F600", std::u16string(1, char16_t(0xD800)),
                                    std::u16string(u"a") + char16_t(0xDC01)};
    for (const auto& c : cases) {
        const std::wstring wide(c.begin(), c.end());
        EXPECT_EQ(toUtf8(wide.c_str()), utf16ToUtf8(c));
    }
    EXPECT_EQ(toUtf8(nullptr), "");
}

TEST_F(WinHostTest, TheEngineFilesComeFromTheExecutablesFolder)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring decoy = std::wstring(temp) + L"corvane-decoy";
    CreateDirectoryW(decoy.c_str(), nullptr);
    CreateDirectoryW((decoy + L"\\data").c_str(), nullptr);
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(decoy.c_str()));

    const std::wstring folder = executableFolder();
    const EngineProject project = engineProject(folder, {});
    EXPECT_EQ(project.appLibraryPath, folder + L"\\data\\app.so");
    EXPECT_EQ(project.unicodeDataPath.rfind(folder, 0), 0u);
    EXPECT_NE(folder, decoy);

    SetCurrentDirectoryW(previous);
}

TEST_F(WinHostTest, ProgressFromAWorkerArrivesInOrderThenTheWindowCloses)
{
    library.percentages = {30, 70};
    auto* window = new HostWindow(engine, EngineProject{}, updater, feed);
    ASSERT_TRUE(window->create(L"Corvane", POINT{10, 10}, SIZE{1280, 720}));
    window->setQuitOnClose(true);
    engine.log.handler("initialize", {}, [&](const ChannelAnswer& a) { engine.log.answer(a); });
    engine.log.handler("installUpdate", ChannelArgument::ofText("2.9.20"),
                       [&](const ChannelAnswer& a) { engine.log.answer(a); });

    MSG message;
    int loops = 0;
    while (GetMessageW(&message, nullptr, 0, 0) > 0 && ++loops < 100000) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    EXPECT_EQ(window->windowHandle(), nullptr) << "closed by the update";
    delete window;

    EXPECT_EQ(engine.log.progress, (std::vector<std::optional<std::uint32_t>>{0u, 30u, 70u, 100u}));
    ASSERT_EQ(engine.log.answers.size(), 2u);
    EXPECT_TRUE(engine.log.answers[0].configured);
    EXPECT_EQ(engine.log.answers[1].kind, ChannelAnswer::Kind::boolean);
    EXPECT_TRUE(engine.log.answers[1].flag);
    EXPECT_EQ(library.applies, 1);
}

TEST_F(WinHostTest, TheClassLivesAsLongAsAnyWindowObject)
{
    {
        HostWindow first(engine, EngineProject{}, updater, feed);
        ASSERT_TRUE(first.create(L"Corvane", POINT{10, 10}, SIZE{300, 200}));
        {
            HostWindow second(engine, EngineProject{}, updater, feed);
            ASSERT_TRUE(second.create(L"Corvane", POINT{20, 20}, SIZE{300, 200}));
            EXPECT_EQ(Win32Window::liveWindows(), 2);
        }
        EXPECT_TRUE(Win32Window::classRegistered());
        EXPECT_TRUE(systemKnowsClass());
    }
    EXPECT_EQ(Win32Window::liveWindows(), 0);
    EXPECT_FALSE(Win32Window::classRegistered());
    // The system's own record, not only our flag: the class is gone with the last window.
    EXPECT_FALSE(systemKnowsClass());

    // A window closed by the user is gone before its object; the class goes with the object.
    {
        HostWindow closed(engine, EngineProject{}, updater, feed);
        ASSERT_TRUE(closed.create(L"Corvane", POINT{10, 10}, SIZE{300, 200}));
        SendMessageW(closed.windowHandle(), WM_CLOSE, 0, 0);
        EXPECT_EQ(closed.windowHandle(), nullptr);
        EXPECT_TRUE(systemKnowsClass());
    }
    EXPECT_FALSE(systemKnowsClass());
}

TEST_F(WinHostTest, WithoutAnEngineTheWindowIsNotCreated)
{
    AbsentEngine absent;
    HostWindow window(absent, EngineProject{}, updater, feed);
    EXPECT_FALSE(window.create(L"Corvane", POINT{10, 10}, SIZE{1280, 720}));
}
