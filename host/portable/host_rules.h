#pragma once

// The main window's small decisions, kept apart from the Windows calls so they
// are tested on every platform.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

struct WindowRect {
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
    bool operator==(const WindowRect&) const = default;
};

// Logical pixels to the monitor's: each value times dpi / 96, truncated toward zero.
WindowRect scaleForDpi(const WindowRect& logical, unsigned dpi);

enum class FrameTheme { unchanged, dark, light };
// From the "AppsUseLightTheme" value: unread leaves the frame, 0 is dark, anything else light.
FrameTheme frameThemeFor(std::optional<std::uint32_t> appsUseLightTheme);

// Strict UTF-16 to UTF-8: the empty text for an unpaired surrogate.
std::string utf16ToUtf8(std::u16string_view text);

} // namespace host
