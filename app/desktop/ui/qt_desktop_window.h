#pragma once

#include "app/desktop/desktop_window.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace app {

// The main window over Qt's own window calls. Qt tells a move or resize only
// as it happens, never its end, so the debounce saves after a drag.
class QtDesktopWindow final : public QObject, public DesktopWindow {
    Q_OBJECT
public:
    explicit QtDesktopWindow(QWidget* window);
    ~QtDesktopWindow() override;

    void prepare(const WindowShowOptions& options) override;
    QRectF bounds() const override;
    void setBounds(const QRectF& bounds) override;
    bool isMaximized() const override;
    bool isMinimized() const override;
    bool isFullScreen() const override;
    void maximize() override;
    void setPreventClose(bool prevent) override;
    void setListener(std::function<void(WindowEvent)> listener) override;
    void show() override;
    void focus() override;
    void destroy() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tell(WindowEvent event);

    QPointer<QWidget> window_;
    std::function<void(WindowEvent)> listener_;
    bool preventClose_ = false;
    bool destroying_ = false;
    bool inCloseRequest_ = false;
};

// The screens Qt knows, in its order; the primary one first of all.
class QtDisplayList final : public DisplayList {
public:
    Display primary() const override;
    QList<Display> all() const override;
};

// The main window of this process over Qt, on Windows and macOS; none (and
// nothing done) on other platforms.
std::unique_ptr<DesktopWindowController> initializeDesktopWindow(QWidget* window, foundation::Preferences& preferences,
                                                                  const QString& environment);

} // namespace app
