/*
 * Brings the main window back to its last placement and records later changes in the preferences.
 * initializeDesktopWindow() reads the stored placement, fits it to the displays and passes it to
 * the controller's restore(), which shows the window; from then on window events drive the
 * controller. Events in progress restart a timer, the end of a move or resize saves at once, and a
 * close request saves a last time before teardown. closing_ and disposed_ only ever turn true, and
 * hold back events that come late.
 */
#include "app/desktop/desktop_window.h"

#include "foundation/core/preferences.h"

#include <QTextStream>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace app {

namespace {

constexpr double kDefaultMargin = 32;
constexpr double kDefaultWidth = 1360;
constexpr double kDefaultHeight = 900;
constexpr double kMinimumWidth = 600;
constexpr double kMinimumHeight = 480;
const QString kWindowTitle = QStringLiteral("Corvane");

QString describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace

QRectF Display::area() const
{
    // Position and size fall back separately, so a display may report just one of them.
    return QRectF(visiblePosition.value_or(QPointF(0, 0)), visibleSize.value_or(size));
}

QString windowPlacementKey(const QString& environment)
{
    return QStringLiteral("corvane.v2.window.") + environment + QStringLiteral(".placement");
}

WindowPlacement defaultWindowPlacement(const QRectF& area)
{
    // The margin is the total of both sides. An area of 1280 x 720 at the origin gives 1248 x 688
    // at (16, 16); one of 1920 x 1040 reaches the cap of 1360 x 900. The lower bound of 1 keeps
    // the size positive on areas no larger than the margin.
    const double width = std::clamp(area.width() - kDefaultMargin, 1.0, kDefaultWidth);
    const double height = std::clamp(area.height() - kDefaultMargin, 1.0, kDefaultHeight);
    const QPointF centre = area.center();
    return WindowPlacement{QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height), false};
}

void printWindowDiagnostic(const QString& line)
{
    QTextStream out(stdout);
    out << line << Qt::endl;
}

DesktopWindowController::DesktopWindowController(std::unique_ptr<DesktopWindow> window,
                                                 foundation::Preferences& preferences, QString key,
                                                 std::unique_ptr<foundation::OneShotTimer> saveTimer,
                                                 std::function<void(const QString&)> print,
                                                 std::chrono::milliseconds saveDelay)
    : window_(std::move(window)),
      preferences_(preferences),
      key_(std::move(key)),
      saveTimer_(std::move(saveTimer)),
      saveDelay_(saveDelay),
      print_(std::move(print))
{
    if (!saveTimer_) {
        saveTimer_ = std::make_unique<foundation::QtOneShotTimer>();
    }
}

DesktopWindowController::~DesktopWindowController()
{
    // The window's listener captures this controller, so it must be detached before the members
    // go.
    dispose();
}

std::optional<WindowPlacement> DesktopWindowController::read() const
{
    return WindowPlacement::decode(preferences_.text(key_));
}

void DesktopWindowController::restore(const WindowPlacement& placement, const QSizeF& minimumSize)
{
    // Kept from the start, so a window that stays maximized for the whole run still saves its
    // normal bounds.
    normalBounds_ = placement.bounds;
    window_->prepare(WindowShowOptions{placement.bounds.size(), minimumSize, kWindowTitle});
    window_->setBounds(placement.bounds);
    if (placement.maximized) {
        window_->maximize();
    }
    window_->setPreventClose(true);
    // Attached after the placement, so events raised during the calls above start no save, and
    // before show(), so that a change from then on is noticed.
    window_->setListener([this](WindowEvent event) { onEvent(event); });
    window_->show();
    window_->focus();
}

void DesktopWindowController::onEvent(WindowEvent event)
{
    switch (event) {
    case WindowEvent::Moving:
    case WindowEvent::Resizing:
    case WindowEvent::Maximized:
    case WindowEvent::Unmaximized:
    case WindowEvent::Restored:
        scheduleSave();
        return;
    case WindowEvent::Moved:
    case WindowEvent::Resized:
        if (!closing_) {
            save();
        }
        return;
    case WindowEvent::CloseRequested:
        if (closing_ || disposed_) {
            return;
        }
        // The order matters: closing_ stops events raised meanwhile from saving again, save() does
        // nothing once disposed and needs the live window to read from, and destroy() ends that
        // window.
        closing_ = true;
        save();
        dispose();
        window_->destroy();
        return;
    }
}

void DesktopWindowController::scheduleSave()
{
    if (closing_ || disposed_) {
        return;
    }
    // With the default delay, changes at 0, 100 and 200 ms lead to one write, at 450 ms.
    saveTimer_->start(saveDelay_, [this] { save(); });
}

void DesktopWindowController::save()
{
    // A save made now covers the pending one, which would only write the same state again.
    saveTimer_->cancel();
    if (disposed_) {
        return;
    }
    // Every step runs to its end before the next event is handled, so writes
    // keep the order in which they were asked for.
    try {
        // Neither state has bounds worth restoring, so the entry stored earlier stays as it is.
        if (window_->isMinimized() || window_->isFullScreen()) {
            return;
        }
        const bool maximized = window_->isMaximized();
        // While maximized only the flag is new: a 1000 x 700 window that is then maximized is
        // stored as 1000 x 700 with maximized set. Invalid bounds likewise leave the last good
        // ones in place.
        if (!maximized) {
            const QRectF bounds = window_->bounds();
            if (WindowPlacement::validBounds(bounds)) {
                normalBounds_ = bounds;
            }
        }
        if (normalBounds_) {
            preferences_.setValue(key_, WindowPlacement{*normalBounds_, maximized}.encode());
        }
    } catch (...) {
        print_(QStringLiteral("Window placement save failed: ") + describe(std::current_exception()));
    }
}

void DesktopWindowController::dispose()
{
    // Reached from both the close request and the destructor; the second call does nothing.
    if (disposed_) {
        return;
    }
    disposed_ = true;
    saveTimer_->cancel();
    window_->setListener({});
}

std::unique_ptr<DesktopWindowController> initializeDesktopWindow(DesktopWindowSetup setup)
{
    if (!setup.window || setup.displays == nullptr || setup.preferences == nullptr) {
        throw std::invalid_argument("initializeDesktopWindow needs a window, displays and preferences");
    }
    const auto& print = setup.print;
    // Not caught, unlike the reads below: without a primary area there is no default placement to
    // fall back on.
    const QRectF primary = setup.displays->primary().area();
    const WindowPlacement fallback = defaultWindowPlacement(primary);

    auto controller = std::make_unique<DesktopWindowController>(std::move(setup.window), *setup.preferences, setup.key,
                                                                std::move(setup.saveTimer), print, setup.saveDelay);
    std::optional<WindowPlacement> stored;
    try {
        // A failed read counts as nothing stored, and the default placement is used.
        stored = controller->read();
    } catch (...) {
        print(QStringLiteral("Window placement read failed: ") + describe(std::current_exception()));
    }

    QList<QRectF> displays{primary};
    try {
        // Collected apart and taken over only when the whole list was read; an exception halfway
        // leaves the primary area alone in displays.
        QList<QRectF> areas;
        for (const Display& display : setup.displays->all()) {
            const QRectF area = display.area();
            if (WindowPlacement::validBounds(area)) {
                areas.append(area);
            }
        }
        displays = areas;
    } catch (...) {
        print(QStringLiteral("Window displays unavailable: ") + describe(std::current_exception()));
    }

    const WindowPlacement fitted = stored.value_or(fallback).fitToDisplays(displays, primary);
    // The minimum never exceeds the fitted size, or it would force the window larger than its
    // display allowed: fitted to 1000 x 400, the minimum is 600 x 400.
    const QSizeF minimumSize(std::min(fitted.bounds.width(), kMinimumWidth),
                             std::min(fitted.bounds.height(), kMinimumHeight));
    controller->restore(fitted, minimumSize);
    return controller;
}

} // namespace app
