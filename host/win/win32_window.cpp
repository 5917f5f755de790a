/*
 * Runs a top-level window: create() registers the shared class and makes the window, windowProc
 * ties the handle to its object at WM_NCCREATE, and later messages go to handleMessage. destroy()
 * is reached from create(), the destructor and WM_DESTROY, so it must bear being entered again
 * while it runs. The class goes when the last object is gone and no DestroyWindow is still
 * running. The counters and the flag are shared by all window objects without a lock, so keep
 * these objects on one thread.
 */
#include "host/win/win32_window.h"

#include "host/portable/host_rules.h"

#include <dwmapi.h>

namespace host::win {

namespace {

// Counts Win32Window objects, not system windows: an object without a window still counts and
// keeps the class from being unregistered.
int liveCount = 0;
bool registered = false;
// Windows inside DestroyWindow: their class cannot be unregistered until it returns.
int windowsBeingDestroyed = 0;
SetWindowAttribute setAttribute = &DwmSetWindowAttribute;

constexpr DWORD immersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

void registerClassOnce()
{
    if (registered) {
        return;
    }
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &Win32Window::windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(101));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = Win32Window::className;
    RegisterClassW(&windowClass);
    registered = true;
}

// The flag follows the system: a class that still has a window stays registered.
void unregisterClass()
{
    if (UnregisterClassW(Win32Window::className, GetModuleHandleW(nullptr)) != 0) {
        registered = false;
    }
}

// Looked up by name, so the program still starts where user32 lacks the function; the scaling is
// then skipped. FreeLibrary gives back just the reference taken here.
void enableNonClientDpiScaling(HWND window)
{
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (user32 == nullptr) {
        return;
    }
    using Enable = BOOL(WINAPI*)(HWND);
    if (auto enable = reinterpret_cast<Enable>(reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")))) {
        enable(window);
    }
    FreeLibrary(user32);
}

} // namespace

void setWindowAttributeFunction(SetWindowAttribute function)
{
    setAttribute = function;
}

void applyFrameTheme(HWND window)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS read =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // A failed read is passed on as nullopt, not as the 0 in value, so a missing setting cannot
    // pass for a stored 0.
    const FrameTheme theme = frameThemeFor(read == ERROR_SUCCESS ? std::optional<std::uint32_t>(value) : std::nullopt);
    if (theme == FrameTheme::unchanged) {
        return;
    }
    const BOOL dark = theme == FrameTheme::dark ? TRUE : FALSE;
    setAttribute(window, immersiveDarkMode, &dark, sizeof(dark));
}

Win32Window::Win32Window(EngineEmbedding& engine) : engine_(engine)
{
    ++liveCount;
}

Win32Window::~Win32Window()
{
    // Counted down first: for the last object destroy() then sees 0 and can unregister the class.
    // In a base destructor the virtual onDestroy() reaches this class's empty one, not an
    // override.
    --liveCount;
    destroy();
}

int Win32Window::liveWindows()
{
    return liveCount;
}

bool Win32Window::classRegistered()
{
    return registered;
}

bool Win32Window::create(const wchar_t* title, POINT origin, SIZE size)
{
    // A second create() replaces the first window. On a new object this still runs onDestroy(), so
    // overrides must cope with nothing to tear down.
    destroy();
    registerClassOnce();

    HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST);
    const WindowRect scaled = scaleForDpi({origin.x, origin.y, size.cx, size.cy}, engine_.dpiForMonitor(monitor));
    // The object travels in lpCreateParams to WM_NCCREATE, which sets window_ before
    // CreateWindowExW returns. The style lacks WS_VISIBLE, so the window starts hidden.
    HWND window = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, scaled.x, scaled.y, scaled.width,
                                  scaled.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window == nullptr) {
        return false;
    }

    HINSTANCE module = GetModuleHandleW(nullptr);
    if (auto small = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), LR_SHARED))) {
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    }
    if (auto big = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                 GetSystemMetrics(SM_CYICON), LR_SHARED))) {
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    }
    applyFrameTheme(window);
    return onCreate();
}

void Win32Window::destroy()
{
    // Runs again for the nested call from WM_DESTROY: one destroy() on a live window calls it
    // twice.
    onDestroy();
    if (window_ != nullptr) {
        HWND window = window_;
        window_ = nullptr;
        // Its WM_DESTROY comes back here while the window still exists.
        ++windowsBeingDestroyed;
        DestroyWindow(window);
        --windowsBeingDestroyed;
    }
    // When the last object is deleted with its window open, the nested call sees liveCount 0 but
    // windowsBeingDestroyed 1 and skips this; the outer call then sees 0 and 0 and unregisters.
    if (liveCount == 0 && registered && windowsBeingDestroyed == 0) {
        unregisterClass();
    }
}

bool Win32Window::show()
{
    // The answer is whether the window was visible before, so the first show of a hidden window
    // gives false without having failed.
    return ShowWindow(window_, SW_SHOWNORMAL) != 0;
}

void Win32Window::setContent(HWND content)
{
    content_ = content;
    SetParent(content, window_);
    const RECT frame = clientRect();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(content);
}

RECT Win32Window::clientRect() const
{
    RECT frame{};
    GetClientRect(window_, &frame);
    return frame;
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->window_ = window;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, and those after WM_DESTROY find
    // no object and get the default handling.
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return self->handleMessage(window, message, wParam, lParam);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        // Nothing reaches this object once its window is gone.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window_ = nullptr;
        destroy();
        if (quitOnClose_) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        // The system suggests a rectangle that suits the new DPI; the resize then brings WM_SIZE,
        // which refits the content.
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (content_ != nullptr) {
            const RECT frame = clientRect();
            MoveWindow(content_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (content_ != nullptr) {
            SetFocus(content_);
        }
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applyFrameTheme(window);
        return 0;
    default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
}

} // namespace host::win
