#pragma once

#include "app/desktop/window_placement.h"

#include "foundation/core/one_shot_timer.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class Preferences;
}

namespace app {

// What the window manager tells about the main window.
enum class WindowEvent {
    Moving,       // a move in progress
    Moved,        // the end of a move
    Resizing,     // a resize in progress
    Resized,      // the end of a resize
    Maximized,
    Unmaximized,
    Restored,     // back from minimized
    CloseRequested,
};

struct WindowShowOptions {
    QSizeF size;
    QSizeF minimumSize;
    QString title;
};

// The window manager's view of the main window. Bounds are in the desktop
// coordinate space that the display list uses too.
class DesktopWindow {
public:
    virtual ~DesktopWindow() = default;

    virtual void prepare(const WindowShowOptions& options) = 0;
    virtual QRectF bounds() const = 0;
    virtual void setBounds(const QRectF& bounds) = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isFullScreen() const = 0;
    virtual void maximize() = 0;
    // While set, a close request only reaches the listener; the listener
    // ends the window with destroy().
    virtual void setPreventClose(bool prevent) = 0;
    virtual void setListener(std::function<void(WindowEvent)> listener) = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void destroy() = 0;
};

struct Display {
    QSizeF size;
    std::optional<QPointF> visiblePosition;
    std::optional<QSizeF> visibleSize;

    // The visible area: at the visible position (or the origin) with the
    // visible size (or the full size).
    QRectF area() const;
};

// The screen list; both calls may fail with an exception.
class DisplayList {
public:
    virtual ~DisplayList() = default;
    virtual Display primary() const = 0;
    virtual QList<Display> all() const = 0;
};

inline constexpr std::chrono::milliseconds kWindowSaveDebounce{250};

// Keeps the main window's placement in the preferences while the window
// lives, and saves it once more before the window goes away on close.
class DesktopWindowController {
public:
    DesktopWindowController(std::unique_ptr<DesktopWindow> window, foundation::Preferences& preferences, QString key,
                            std::unique_ptr<foundation::OneShotTimer> saveTimer,
                            std::function<void(const QString&)> print,
                            std::chrono::milliseconds saveDelay = kWindowSaveDebounce);
    ~DesktopWindowController();
    DesktopWindowController(const DesktopWindowController&) = delete;
    DesktopWindowController& operator=(const DesktopWindowController&) = delete;

    // The stored placement, or none; fails when the preferences cannot be read.
    std::optional<WindowPlacement> read() const;
    void restore(const WindowPlacement& placement, const QSizeF& minimumSize);
    // Writes the current placement now (nothing once disposed). Failures are
    // printed, never raised.
    void save();
    void dispose();

    bool isClosing() const noexcept { return closing_; }
    bool isDisposed() const noexcept { return disposed_; }

private:
    void onEvent(WindowEvent event);
    void scheduleSave();

    std::unique_ptr<DesktopWindow> window_;
    foundation::Preferences& preferences_;
    QString key_;
    std::unique_ptr<foundation::OneShotTimer> saveTimer_;  // the save debounce, restarted by each change
    std::chrono::milliseconds saveDelay_;
    std::function<void(const QString&)> print_;
    std::optional<QRectF> normalBounds_;
    bool closing_ = false;
    bool disposed_ = false;
};

// "corvane.v2.window.<environment>.placement"
QString windowPlacementKey(const QString& environment);

// The first placement of a window on a display area: its size less the
// margin, at most 1360 x 900, centred, not maximized.
WindowPlacement defaultWindowPlacement(const QRectF& primaryArea);

// Prints one diagnostic line to standard output.
void printWindowDiagnostic(const QString& line);

struct DesktopWindowSetup {
    std::unique_ptr<DesktopWindow> window;
    const DisplayList* displays = nullptr;
    foundation::Preferences* preferences = nullptr;
    QString key;
    std::unique_ptr<foundation::OneShotTimer> saveTimer;  // none: a Qt timer
    std::chrono::milliseconds saveDelay = kWindowSaveDebounce;
    std::function<void(const QString&)> print = printWindowDiagnostic;
};

// Fits the stored (or default) placement to the current displays, restores
// the window there, shows it and returns its controller.
std::unique_ptr<DesktopWindowController> initializeDesktopWindow(DesktopWindowSetup setup);


} // namespace app
