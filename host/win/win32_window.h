#pragma once

// The base of the host's top-level windows: one window class for all of them,
// registered on first use and unregistered with the last window object.

#include "host/win/engine_embedding.h"

#include <windows.h>

namespace host::win {

// Reads "AppsUseLightTheme" and, when it could be read, sets the frame's dark mode.
void applyFrameTheme(HWND window);
// The seam around DwmSetWindowAttribute (wine's is a stub): tests read what it got.
using SetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
void setWindowAttributeFunction(SetWindowAttribute function);

class Win32Window {
public:
    static constexpr const wchar_t* className = L"RUNNER_WIN32_WINDOW";

    explicit Win32Window(EngineEmbedding& engine);
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window, hidden, at the origin and size in logical pixels.
    bool create(const wchar_t* title, POINT origin, SIZE size);
    void destroy();
    bool show();
    void setContent(HWND content);
    void setQuitOnClose(bool quit) { quitOnClose_ = quit; }
    HWND windowHandle() const { return window_; }
    RECT clientRect() const;

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static int liveWindows();
    static bool classRegistered();

protected:
    virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool onCreate() { return true; }
    virtual void onDestroy() {}

    EngineEmbedding& engine_;

private:
    HWND window_ = nullptr;
    HWND content_ = nullptr;
    bool quitOnClose_ = false;
};

} // namespace host::win
