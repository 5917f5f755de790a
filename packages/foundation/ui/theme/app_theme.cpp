/*
 * Builds the light and the dark look from fixed colour values and turns each into a palette, a
 * style sheet and fonts. AppPalette::build fills a theme, AppTheme::of keeps one shared instance
 * per look, and current and forWidget choose between the two. AppTheme::install puts a look on the
 * application and records it in installedLight, which current reads back. Palettes, fonts and
 * switch colours are cached, while the style sheet is put together anew on each call.
 */
#include "foundation/ui/theme/app_theme.h"

#include "foundation/ui/theme/workspace_appearance.h"

#include <QApplication>
#include <QHash>

#include <optional>

namespace foundation {

// The given alpha replaces the one the colour had rather than scaling it. The colour is taken by
// value, so the caller's stays as it was.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QColor blendOver(const QColor& top, const QColor& bottom)
{
    const qreal ta = top.alphaF();
    const qreal ba = bottom.alphaF();
    // The weighted sum is divided by the resulting alpha because QColor holds channels that are
    // not multiplied by alpha. White at 0.5 over black at 0.5 gives a = 0.5 + 0.5 * 0.5 = 0.75 and
    // a channel of 0.5 / 0.75, about 0.67.
    const qreal a = ta + ba * (1 - ta);
    // Two fully transparent colours leave no coverage, and channel would divide by zero.
    if (a <= 0) {
        return QColor(0, 0, 0, 0);
    }
    auto channel = [&](qreal t, qreal b) { return (t * ta + b * ba * (1 - ta)) / a; };
    QColor result;
    result.setRgbF(static_cast<float>(channel(top.redF(), bottom.redF())),
                   static_cast<float>(channel(top.greenF(), bottom.greenF())),
                   static_cast<float>(channel(top.blueF(), bottom.blueF())), static_cast<float>(a));
    return result;
}

namespace {

// fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would make 0x80222222
// opaque.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

// Alpha is written as an integer on the same 0 to 255 scale as the other channels: the hover
// colour's 0.08 comes out as 20.
QString css(const QColor& c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

std::optional<bool> installedLight; // which look AppTheme::install put on the application

} // namespace

// Each call builds a new theme with an empty palette cache; AppTheme::of calls this once and keeps
// the result.
AppTheme AppPalette::theme() { return build(false); }

AppTheme AppPalette::darkTheme() { return build(true); }

AppTheme AppPalette::build(bool dark)
{
    AppTheme t;
    ColorScheme& s = t.scheme_;
    s.light = !dark;
    s.primary = argb(dark ? 0xFFFFFFFF : 0xFF222222);
    s.onPrimary = argb(dark ? 0xFF222222 : 0xFFFFFFFF);
    s.secondary = argb(0xFF54FF9A);
    s.onSecondary = argb(0xFF000000);
    s.error = argb(dark ? 0xFFFF8A80 : 0xFF853B3B);
    s.onError = argb(dark ? 0xFF000000 : 0xFFFFFFFF);
    s.errorContainer = argb(dark ? 0xFF4A2424 : 0xFFFFF0F2);
    s.onErrorContainer = argb(dark ? 0xFFFFB4AB : 0xFF853B3B);
    s.surface = argb(dark ? 0xFF2A2A2A : 0xFFFFFFFF);
    s.onSurface = argb(dark ? 0xFFFFFFFF : 0xFF222222);
    s.surfaceContainerHighest = argb(dark ? 0xFF333333 : 0xFFEEEEEE);
    // Alpha 0x99 is 0.6 and 0x80 about 0.5: muted text is the text colour made translucent, so it
    // takes on some of whatever lies behind it.
    s.onSurfaceVariant = argb(dark ? 0x99FFFFFF : 0x80222222);
    s.outline = argb(dark ? 0xFF444444 : 0xFFDDDDDD);
    s.outlineVariant = argb(dark ? 0xFF3D3D3D : 0xFFE2E2E2);
    s.background = argb(dark ? 0xFF121212 : 0xFFFFFFFF);
    s.onBackground = argb(dark ? 0xFFFFFFFF : 0xFF000000);
    // text_, divider_ and dialog_ repeat onSurface, outline and surface in both looks.
    // disabledText derives from onSurface, not from text_, so a new text colour has to go into
    // both to keep enabled and disabled text matched.
    t.text_ = argb(dark ? 0xFFFFFFFF : 0xFF222222);
    t.divider_ = argb(dark ? 0xFF444444 : 0xFFDDDDDD);
    t.scaffold_ = argb(dark ? 0xFF181818 : 0xFFE8E8E8);
    t.dialog_ = argb(dark ? 0xFF2A2A2A : 0xFFFFFFFF);
    t.inputFill_ = argb(dark ? 0xFF333333 : 0xFFFFFFFF);
    return t;
}

const SwitchColors& AppTheme::switches() const
{
    // Made once per look and shared by every later theme object.
    auto make = [](const AppTheme& t) {
        SwitchColors c;
        c.unselectedThumb = argb(t.isLight() ? 0x80222222 : 0x99FFFFFF);
        c.unselectedTrack = t.divider();
        c.unselectedTrackOutline = t.divider();
        c.selectedDisabledTrack = withAlpha(t.text(), 0.32);
        return c;
    };
    static const SwitchColors light = make(AppTheme::of(true));
    static const SwitchColors dark = make(AppTheme::of(false));
    return isLight() ? light : dark;
}

QFont AppTheme::font(int pixelSize, int weight)
{
    // One font per size and weight, shared by its copies: a fresh QFont finds
    // and loads its engines (through the fallback families) the first time it
    // is measured or drawn, which every button and cell did again.
    thread_local QHash<quint64, QFont> fonts;
    // The size fills the upper half and the weight the lower, so 14 px at 400 and 400 px at 14 get
    // different keys. Going through quint32 stops a negative weight from sign-extending over the
    // size bits.
    const quint64 key = (static_cast<quint64>(static_cast<quint32>(pixelSize)) << 32) | static_cast<quint32>(weight);
    const auto found = fonts.constFind(key);
    if (found != fonts.constEnd()) {
        return *found;
    }
    QFont f;
    f.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("PingFang SC"), QStringLiteral("sans-serif")});
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    fonts.insert(key, f);
    return f;
}

const QPalette& AppTheme::palette() const
{
    if (palette_) {
        return *palette_;
    }
    const ColorScheme& s = scheme_;
    QPalette& p = palette_.emplace();
    p.setColor(QPalette::Window, scaffold_);
    p.setColor(QPalette::WindowText, text_);
    p.setColor(QPalette::Base, inputFill_);
    p.setColor(QPalette::AlternateBase, s.surfaceContainerHighest);
    p.setColor(QPalette::Text, text_);
    // The muted second line of a TableValue is drawn with this role, so a change here recolours it
    // too.
    p.setColor(QPalette::PlaceholderText, s.onSurfaceVariant);
    p.setColor(QPalette::Button, s.surface);
    p.setColor(QPalette::ButtonText, text_);
    p.setColor(QPalette::BrightText, s.onError);
    p.setColor(QPalette::ToolTipBase, s.primary);
    p.setColor(QPalette::ToolTipText, s.onPrimary);
    p.setColor(QPalette::Highlight, withAlpha(argb(StatusColors::primary), isLight() ? 0.2 : 0.45));
    p.setColor(QPalette::HighlightedText, text_);
    p.setColor(QPalette::Link, argb(StatusColors::primary));
    p.setColor(QPalette::LinkVisited, argb(StatusColors::primary));
    p.setColor(QPalette::Light, s.surface);
    p.setColor(QPalette::Midlight, s.outlineVariant);
    p.setColor(QPalette::Mid, divider_);
    p.setColor(QPalette::Dark, s.onSurfaceVariant);
    p.setColor(QPalette::Shadow, withAlpha(Qt::black, 0.32));
    // setColor without a group writes every group, Disabled included, so these overrides must
    // follow the general roles or they would be overwritten.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabledText());
    }
    return p;
}

QString AppTheme::styleSheet() const
{
    const ColorScheme& s = scheme_;
    const QString text = css(text_);
    const QString divider = css(divider_);
    const QString fill = css(inputFill_);
    const QString muted = css(s.onSurfaceVariant);
    const QString disabled = css(disabledText());
    const QString surface = css(s.surface);
    const QString selection = css(withAlpha(argb(StatusColors::primary), isLight() ? 0.25 : 0.5));
    const QString scrollHandle = css(withAlpha(text_, isLight() ? 0.25 : 0.3));
    const QString scrollHover = css(withAlpha(text_, isLight() ? 0.45 : 0.5));
    const QString hover = css(withAlpha(text_, 0.08));

    // Flat fields with a thin divider border that turns to the text colour on focus.
    QString sheet = QStringLiteral(R"(
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {
  background-color: %1; color: %2; border: 1px solid %3; border-radius: 5px;
  padding: 11px 9px; selection-background-color: %4; selection-color: %2;
}
QTextEdit, QPlainTextEdit { padding: 6px 4px; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus,
QComboBox:on { border-color: %2; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled,
QComboBox:disabled { color: %5; border-color: %3; }
QComboBox::drop-down { border: none; width: 28px; }
QComboBox QAbstractItemView { background-color: %6; color: %2; border: 1px solid %3; outline: none; }
)")
                        .arg(fill, text, divider, selection, disabled, surface);

    // Placeholders are numbered afresh for each block: %3 is the hover colour here and the surface
    // in the next one. The values go in by position, so the order of the arg list must match the
    // numbers.
    sheet += QStringLiteral(R"(
QPushButton {
  background-color: transparent; color: %1; border: 1px solid %2; border-radius: 5px;
  padding: 7px 12px; min-height: 16px;
}
QPushButton:hover { background-color: %3; }
QPushButton:focus { border-color: %1; }
QPushButton:disabled { color: %4; border-color: %5; }
QToolTip { background-color: %6; color: %7; border: none; border-radius: 4px; padding: 4px 8px; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle:vertical { background: %8; border-radius: 3px; min-height: 32px; margin: 2px; }
QScrollBar::handle:horizontal { background: %8; border-radius: 3px; min-width: 32px; margin: 2px; }
QScrollBar::handle:hover { background: %9; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)")
                 .arg(text, css(withAlpha(text_, 0.55)), hover, disabled, css(withAlpha(text_, 0.12)),
                      css(s.primary), css(s.onPrimary), scrollHandle, scrollHover);

    sheet += QStringLiteral(R"(
QCheckBox, QRadioButton { color: %1; spacing: 8px; }
QCheckBox:disabled, QRadioButton:disabled { color: %2; }
QAbstractItemView { background-color: %3; color: %1; selection-background-color: %4;
  selection-color: %1; outline: none; }
QHeaderView::section { background-color: %3; color: %5; border: none; border-bottom: 1px solid %6;
  padding: 8px; }
QTabWidget::pane { border: none; }
QDialog { background-color: %7; }
)")
                 .arg(text, disabled, surface, selection, muted, divider, css(dialog_));

    // The base style draws the box's edge from the window colour, black on the
    // dark look's fills; these boxes keep the same contrast in both looks.
    const QColor accent = argb(StatusColors::primary);
    // A disabled box that is checked also matches the plain checked and disabled rules. The last
    // rule names two states, so it wins over both and fades fill and border to the accent at 0.4,
    // while the mark still comes from the checked rule.
    sheet += QStringLiteral(R"(
QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid %1; border-radius: 3px; background-color: %2; }
QCheckBox::indicator:hover { border-color: %3; }
QCheckBox::indicator:checked { background-color: %3; border-color: %3; image: url(:/images/kit/check-mark.svg); }
QCheckBox::indicator:indeterminate { background-color: %3; border-color: %3; image: url(:/images/kit/check-dash.svg); }
QCheckBox::indicator:disabled { border-color: %4; }
QCheckBox::indicator:checked:disabled, QCheckBox::indicator:indeterminate:disabled { background-color: %5;
  border-color: %5; }
)")
                 .arg(css(withAlpha(text_, 0.55)), fill, css(accent), css(withAlpha(text_, 0.2)),
                      css(withAlpha(accent, 0.4)));
    return sheet;
}

const AppTheme& AppTheme::of(bool light)
{
    // Both are made on first use and last for the rest of the run, so the references handed out
    // stay valid and callers share the palette cached inside each.
    static const AppTheme lightTheme = AppPalette::theme();
    static const AppTheme darkTheme = AppPalette::darkTheme();
    return light ? lightTheme : darkTheme;
}

const AppTheme& AppTheme::current() { return of(installedLight.value_or(true)); }

const AppTheme& AppTheme::forWidget(const QWidget* widget) { return of(WorkspaceAppearance::isLight(widget)); }

void AppTheme::install(const AppTheme& theme)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Installing restyles every widget of the application: the same look
    // again, as every rebuild of the root asks for, costs a whole restyle.
    if (installedLight == theme.isLight() && app != nullptr && app->styleSheet() == theme.styleSheet()) {
        return;
    }
    // Recorded before the calls below: they send change events and restyle widgets at once, and a
    // handler that asks current() meanwhile must already get the new look.
    installedLight = theme.isLight();
    QApplication::setFont(font(14));
    QApplication::setPalette(theme.palette());
    if (app != nullptr) {
        app->setStyleSheet(theme.styleSheet());
    }
}

} // namespace foundation
