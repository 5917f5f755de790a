#pragma once

// The application's two looks. Every kit widget and screen takes its colours
// and fonts from an AppTheme, never from literals:
//   const AppTheme& theme = AppTheme::forWidget(this);   // follows WorkspaceAppearance
//   painter.setPen(theme.text());
// AppTheme::install() puts one theme on the whole application (palette, font
// and the style sheet generated from it).

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRgb>
#include <QString>

#include <optional>

class QWidget;

namespace foundation {

// Status colours shared by buttons, toasts and badges, the same in both looks.
struct StatusColors {
    static constexpr QRgb primary = 0xFF409EFF;
    static constexpr QRgb success = 0xFF67C23A;
    static constexpr QRgb info = 0xFF909399;
    static constexpr QRgb warning = 0xFFE9783D;
    static constexpr QRgb danger = 0xFFF56C6C;
};

// Roles of the Material 3 colour scheme that the app sets.
struct ColorScheme {
    bool light = true;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor surfaceContainerHighest;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor background;
    QColor onBackground;
};

struct SwitchColors {
    QColor unselectedThumb;
    QColor unselectedTrack;
    QColor unselectedTrackOutline;
    // Selected and disabled: the text colour at 32 %.
    QColor selectedDisabledTrack;
};

// Colours with an alpha given as a fraction, as the design states them.
QColor withAlpha(QColor color, qreal alpha);
// `top` alpha-blended over an opaque or translucent `bottom`.
QColor blendOver(const QColor& top, const QColor& bottom);

class AppTheme {
public:
    // Geometry shared by fields, dialogs and buttons.
    static constexpr int cornerRadius = 5;
    static constexpr int fieldPaddingHorizontal = 10;
    static constexpr int fieldPaddingVertical = 12;

    bool isLight() const { return scheme_.light; }
    const ColorScheme& colors() const { return scheme_; }

    QColor text() const { return text_; }
    QColor divider() const { return divider_; }
    QColor scaffoldBackground() const { return scaffold_; }
    QColor dialogBackground() const { return dialog_; }
    QColor inputFill() const { return inputFill_; }
    // Text colour of disabled controls: on-surface at 38 %.
    QColor disabledText() const { return withAlpha(scheme_.onSurface, 0.38); }
    const SwitchColors& switches() const;

    // The app font, "Microsoft YaHei" with CJK fallbacks, size in logical pixels.
    static QFont font(int pixelSize = 14, int weight = 400);
    QFont bodyFont() const { return font(14); }
    QFont titleLargeFont() const { return font(18, 500); }
    QFont dialogTitleFont() const { return font(18, 500); }

    // Made once per theme: every widget polished under a look is given it.
    const QPalette& palette() const;
    QString styleSheet() const;

    // The theme installed on the application (light until one is installed).
    static const AppTheme& current();
    // Shared instances of the two looks.
    static const AppTheme& of(bool light);
    // The look of `widget`: WorkspaceAppearance::isLight decides.
    static const AppTheme& forWidget(const QWidget* widget);
    // Puts `theme` on the application: palette, font and style sheet.
    static void install(const AppTheme& theme);

private:
    friend class AppPalette;
    AppTheme() = default;

    ColorScheme scheme_;
    QColor text_;
    QColor divider_;
    QColor scaffold_;
    QColor dialog_;
    QColor inputFill_;
    mutable std::optional<QPalette> palette_;
};

class AppPalette {
public:
    static AppTheme theme();
    static AppTheme darkTheme();

private:
    static AppTheme build(bool dark);
};

} // namespace foundation
