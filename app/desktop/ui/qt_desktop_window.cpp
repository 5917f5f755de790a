#include "app/desktop/ui/qt_desktop_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <stdexcept>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace app {

namespace {

// The frame around the client area, in the window's logical pixels. On
// Windows it is measured on the real window: Qt derives it from the window's
// style, and what the system draws may differ (wine's frame is wider at
// 144 DPI), which would put the frame beside the bounds it was given.
QMargins frameMarginsOf(QWidget& window)
{
    const WId id = window.winId();
    const QWindow* handle = window.windowHandle();
    if (handle == nullptr) {
        return {};
    }
#ifdef Q_OS_WIN
    const auto hwnd = reinterpret_cast<HWND>(id);
    RECT frame{};
    RECT client{};
    if (GetWindowRect(hwnd, &frame) != 0 && GetClientRect(hwnd, &client) != 0) {
        POINT topLeft{client.left, client.top};
        POINT bottomRight{client.right, client.bottom};
        ClientToScreen(hwnd, &topLeft);
        ClientToScreen(hwnd, &bottomRight);
        const qreal scale = handle->devicePixelRatio();
        return QMargins(qRound((topLeft.x - frame.left) / scale), qRound((topLeft.y - frame.top) / scale),
                        qRound((frame.right - bottomRight.x) / scale), qRound((frame.bottom - bottomRight.y) / scale));
    }
#else
    Q_UNUSED(id);
#endif
    return handle->frameMargins();
}

} // namespace

QtDesktopWindow::QtDesktopWindow(QWidget* window) : window_(window)
{
    if (window == nullptr) {
        throw std::invalid_argument("QtDesktopWindow needs a window");
    }
    window->installEventFilter(this);
}

QtDesktopWindow::~QtDesktopWindow()
{
    if (window_) {
        window_->removeEventFilter(this);
    }
}

void QtDesktopWindow::prepare(const WindowShowOptions& options)
{
    if (!window_) {
        return;
    }
    window_->setWindowTitle(options.title);
    // The minimum is the whole window's, as the bounds are; Qt's is the
    // client area's.
    window_->setMinimumSize(
        options.minimumSize.toSize().shrunkBy(frameMarginsOf(*window_)).expandedTo(QSize(0, 0)));
    window_->resize(options.size.toSize());
}

QRectF QtDesktopWindow::bounds() const
{
    if (!window_) {
        return QRectF();
    }
#ifdef Q_OS_WIN
    return QRectF(window_->geometry().marginsAdded(frameMarginsOf(*window_)));
#else
    return QRectF(window_->frameGeometry());
#endif
}

void QtDesktopWindow::setBounds(const QRectF& bounds)
{
    if (!window_) {
        return;
    }
    // Bounds include the frame, as bounds() reads them; Qt places the client
    // area, so take the frame off (known once the native window exists).
    window_->setGeometry(bounds.toRect().marginsRemoved(frameMarginsOf(*window_)));
}

bool QtDesktopWindow::isMaximized() const { return window_ && window_->isMaximized(); }
bool QtDesktopWindow::isMinimized() const { return window_ && window_->isMinimized(); }
bool QtDesktopWindow::isFullScreen() const { return window_ && window_->isFullScreen(); }

void QtDesktopWindow::maximize()
{
    if (window_) {
        window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }
}

void QtDesktopWindow::setPreventClose(bool prevent) { preventClose_ = prevent; }
void QtDesktopWindow::setListener(std::function<void(WindowEvent)> listener) { listener_ = std::move(listener); }

void QtDesktopWindow::show()
{
    if (window_) {
        window_->show();
    }
}

void QtDesktopWindow::focus()
{
    if (window_) {
        window_->raise();
        window_->activateWindow();
    }
}

void QtDesktopWindow::destroy()
{
    if (window_) {
        destroying_ = true;
        if (!inCloseRequest_) {
            window_->close();
        }
    }
}

void QtDesktopWindow::tell(WindowEvent event)
{
    if (listener_) {
        // Copy: the listener may replace itself (dispose) while it runs.
        const auto listener = listener_;
        listener(event);
    }
}

bool QtDesktopWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Move:
        tell(WindowEvent::Moving);
        break;
    case QEvent::Resize:
        tell(WindowEvent::Resizing);
        break;
    case QEvent::WindowStateChange: {
        const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const auto now = window_->windowState();
        if ((now & Qt::WindowMaximized) && !(old & Qt::WindowMaximized)) {
            tell(WindowEvent::Maximized);
        } else if ((old & Qt::WindowMinimized) && !(now & Qt::WindowMinimized)) {
            tell(WindowEvent::Restored);
        } else if ((old & Qt::WindowMaximized) && !(now & Qt::WindowMaximized)) {
            tell(WindowEvent::Unmaximized);
        }
        break;
    }
    case QEvent::Close:
        // Only a listener can end the window while closing is held back; with
        // none left, the window closes as usual.
        if (preventClose_ && listener_ && !destroying_) {
            inCloseRequest_ = true;
            tell(WindowEvent::CloseRequested);
            inCloseRequest_ = false;
            // Qt ignores a close() nested in a close event: when the listener
            // ended the window right away, let this close go through instead.
            if (destroying_) {
                return false;
            }
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

namespace {

Display displayOf(const QScreen* screen)
{
    const QRect available = screen->availableGeometry();
    return Display{QSizeF(screen->geometry().size()), QPointF(available.topLeft()), QSizeF(available.size())};
}

} // namespace

Display QtDisplayList::primary() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        throw std::runtime_error("no primary screen");
    }
    return displayOf(screen);
}

QList<Display> QtDisplayList::all() const
{
    QList<Display> out;
    for (const QScreen* screen : QGuiApplication::screens()) {
        out.append(displayOf(screen));
    }
    return out;
}

std::unique_ptr<DesktopWindowController> initializeDesktopWindow(QWidget* window, foundation::Preferences& preferences,
                                                                  const QString& environment)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    static const QtDisplayList displays;
    DesktopWindowSetup setup;
    setup.window = std::make_unique<QtDesktopWindow>(window);
    setup.displays = &displays;
    setup.preferences = &preferences;
    setup.key = windowPlacementKey(environment);
    return initializeDesktopWindow(std::move(setup));
#else
    Q_UNUSED(window);
    Q_UNUSED(preferences);
    Q_UNUSED(environment);
    return nullptr;
#endif
}

} // namespace app

#include "moc_qt_desktop_window.cpp"
