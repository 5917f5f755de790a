#pragma once

// The Windows rules of the main window, kept on the Qt window that holds the
// client: the executable's icons, hidden (cloaked) until its first frame is
// drawn, a dark or light frame after the app's look, and the update workers'
// window messages (the progress message, WM_CLOSE).

#include "host/qt_client_update_channel.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <windows.h>

#include <optional>

class QMainWindow;

namespace host::win {

inline constexpr DWORD cloakAttribute = 13;              // DWMWA_CLOAK
inline constexpr DWORD immersiveDarkModeAttribute = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

// The seam around DwmSetWindowAttribute (wine's does nothing): tests read what it got.
using SetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
void setWindowAttributeFunction(SetWindowAttribute function);

class WindowsHostWindow final : public QObject, public QAbstractNativeEventFilter {
public:
    WindowsHostWindow();
    ~WindowsHostWindow() override;

    // Before the app starts: makes the native window, puts its frame at the
    // window's origin scaled for the monitor, gives it the icons, cloaks it
    // and answers where the workers post. Where it stands from then on is the
    // app's to decide.
    WindowPosts prepare(QMainWindow& window);
    // Shows the window unless the app has; it is uncloaked once its first
    // frame is drawn.
    void show(QMainWindow& window);
    // The progress messages go to the channel from now on.
    void setChannel(QtClientUpdateChannel* channel) { channel_ = channel; }
    HWND handle() const { return handle_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFrame();
    void uncloak();

    QPointer<QMainWindow> window_;
    HWND handle_ = nullptr;
    QPointer<QtClientUpdateChannel> channel_;
    bool cloaked_ = false;
    std::optional<bool> frameDark_;
};

} // namespace host::win
