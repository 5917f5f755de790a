#include "host/win/windows_host_window.h"

#include "host/portable/host_rules.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPalette>
#include <QTimer>

#include <dwmapi.h>

namespace host::win {

namespace {

SetWindowAttribute setAttribute = &DwmSetWindowAttribute;

// A window that never draws (no display driver, a stuck app) still shows.
constexpr int kLongestCloak = 5000;

void setBoolAttribute(HWND window, DWORD attribute, bool value)
{
    const BOOL flag = value ? TRUE : FALSE;
    setAttribute(window, attribute, &flag, sizeof(flag));
}

void setIcons(HWND window)
{
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const auto load = [module](int width, int height) {
        return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, width, height, LR_SHARED));
    };
    if (HICON small = load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON))) {
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    }
    if (HICON big = load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON))) {
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    }
}

} // namespace

void setWindowAttributeFunction(SetWindowAttribute function)
{
    setAttribute = function;
}

WindowsHostWindow::WindowsHostWindow()
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowsHostWindow::~WindowsHostWindow()
{
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

WindowPosts WindowsHostWindow::prepare(QMainWindow& window)
{
    window_ = &window;
    handle_ = reinterpret_cast<HWND>(window.winId());
    // The frame at the origin scaled by the monitor's DPI. Qt places it from
    // the frame it expects, which need not be the one the system draws.
    const QPoint logical = window.pos();
    const WindowRect origin = scaleForDpi({logical.x(), logical.y(), 0, 0}, GetDpiForWindow(handle_));
    SetWindowPos(handle_, nullptr, static_cast<int>(origin.x), static_cast<int>(origin.y), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Cloaked from the start: whoever shows the window (the app's placement
    // keeper shows it where it belongs), the user first sees it composed with
    // its first frame, not blank.
    setBoolAttribute(handle_, cloakAttribute, true);
    cloaked_ = true;
    setIcons(handle_);
    // The app installs its look on the application, which tells only itself.
    qApp->installEventFilter(this);
    applyFrame();
    const HWND target = handle_;
    // Workers post to the window handle only: after the window is gone the
    // post fails and is lost, as nothing is left to show it.
    return WindowPosts{
        [target](std::uintptr_t wParam) { PostMessageW(target, progressMessage, wParam, 0); },
        [target] { PostMessageW(target, WM_CLOSE, 0, 0); },
    };
}

void WindowsHostWindow::show(QMainWindow& window)
{
    // Cloaked since prepare(), the window is shown and drawn but not
    // composed: the user never sees it before its first frame. Any widget of
    // the window may be the first to paint (the application's filter sees
    // them all). Shown already when the app placed it.
    window.show();
    QTimer::singleShot(kLongestCloak, this, [this] { uncloak(); });
}

void WindowsHostWindow::uncloak()
{
    if (!cloaked_) {
        return;
    }
    cloaked_ = false;
    setBoolAttribute(handle_, cloakAttribute, false);
}

void WindowsHostWindow::applyFrame()
{
    const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    if (frameDark_ == dark || handle_ == nullptr) {
        return;
    }
    frameDark_ = dark;
    setBoolAttribute(handle_, immersiveDarkModeAttribute, dark);
}

bool WindowsHostWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
        if (watched == qApp) {
            applyFrame();
        }
        break;
    case QEvent::Paint:
        if (cloaked_ && window_ != nullptr) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && widget->window() == window_) {
                // After the paint has reached the window, not inside it.
                QTimer::singleShot(0, this, [this] { uncloak(); });
            }
        }
        break;
    default:
        break;
    }
    return false;
}

bool WindowsHostWindow::nativeEventFilter(const QByteArray& type, void* message, qintptr* result)
{
    if (type != "windows_generic_MSG" || handle_ == nullptr) {
        return false;
    }
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->hwnd != handle_) {
        return false;
    }
    switch (msg->message) {
    case progressMessage:
        if (channel_ != nullptr) {
            channel_->deliverProgress(msg->wParam);
        }
        // Qt's dispatcher asks about posted messages without a result to set.
        if (result != nullptr) {
            *result = 0;
        }
        return true;
    case WM_SETTINGCHANGE:
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        // Windows may have reset the frame; the app's look decides it again.
        frameDark_.reset();
        applyFrame();
        return false;
    default:
        return false;
    }
}

} // namespace host::win
