/*
 * Draws a push button in six colour types, as a normal, text or icon button, plus the small
 * turning arc it shows while loading. Setters store raw values; baseStyle turns them and the theme
 * into a ButtonStyle of per-state functions, effectiveStyle lays the caller's override over it,
 * and both sizeHint and paintEvent read that result afresh. Whether the button is enabled follows
 * from having a callback and not loading. The spinner is a child widget that syncSpinner creates,
 * colours and centres, and its timer runs only while it is animated and visible.
 */
#include "foundation/ui/button/app_button.h"

#include "foundation/ui/dialog/keyboard_focus.h"
#include "foundation/ui/table/table_value.h"
#include "foundation/ui/theme/app_theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTimerEvent>

#include <cmath>
#include <stdexcept>

namespace foundation {

void ButtonStatesController::set(InteractionState state, bool on)
{
    if (states_.testFlag(state) != on) {
        states_.setFlag(state, on);
        emit changed();
    }
}

const QStringList& AppButton::types()
{
    static const QStringList names{QStringLiteral("default"), QStringLiteral("primary"), QStringLiteral("success"),
                                   QStringLiteral("info"),    QStringLiteral("warning"), QStringLiteral("danger")};
    return names;
}

AppButton::AppButton(const QString& text, QWidget* parent) : AppButton(Presentation::Normal, parent)
{
    setText(text);
}

AppButton::AppButton(Presentation presentation, QWidget* parent) : QAbstractButton(parent), presentation_(presentation)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    installKeyboardFocusRules();  // it tells keyboard focus from a click
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPressed_ && !loading_) {
            onPressed_();
        }
    });
    syncEnabled();
}

AppButton* AppButton::textButton(const QString& text, QWidget* parent)
{
    auto* button = new AppButton(Presentation::Text, parent);
    button->setText(text);
    return button;
}

AppButton* AppButton::iconButton(const QIcon& icon, const QString& name, QWidget* parent)
{
    // An icon says nothing to a screen reader: the name is what it hears.
    if (name.trimmed().isEmpty()) {
        throw std::invalid_argument("an icon button needs a name");
    }
    auto* button = new AppButton(Presentation::Icon, parent);
    button->setAccessibleName(name);
    button->setIcon(icon);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

void AppButton::setOnPressed(std::function<void()> onPressed)
{
    onPressed_ = std::move(onPressed);
    syncEnabled();
}

void AppButton::setIconTinted(bool tinted)
{
    if (iconTinted_ != tinted) {
        iconTinted_ = tinted;
        update();
    }
}

void AppButton::setType(const QString& type)
{
    if (!types().contains(type)) {
        // The form of arg() with two strings fills both markers in one pass, so a percent sign in
        // the rejected type is not taken for a marker.
        throw std::invalid_argument(
            QStringLiteral("type: %1 (%2)").arg(QStringLiteral("支持的按钮类型：") + types().join(QStringLiteral(", ")), type)
                .toStdString());
    }
    if (type_ != type) {
        type_ = type;
        update();
    }
}

void AppButton::setPlain(bool plain)
{
    if (plain_ != plain) {
        plain_ = plain;
        update();
    }
}

void AppButton::setRound(bool round)
{
    if (round_ != round) {
        round_ = round;
        update();
    }
}

void AppButton::setLoading(bool loading)
{
    if (loading_ != loading) {
        loading_ = loading;
        // A button without a callback is disabled already, so syncEnabled may cause no
        // EnabledChange event; the spinner is therefore synced here as well as in changeEvent.
        syncEnabled();
        syncSpinner();
        update();
    }
}

void AppButton::setAutofocus(bool autofocus) { autofocus_ = autofocus; }

void AppButton::setStyleOverride(std::optional<ButtonStyle> style)
{
    override_ = std::move(style);
    updateGeometry();
    syncSpinner();
    update();
}

void AppButton::setStatesController(ButtonStatesController* controller)
{
    // Cuts every connection from the old controller to this button, or its changes would go on
    // causing repaints. Passing null just detaches.
    if (controller_) {
        disconnect(controller_, nullptr, this, nullptr);
    }
    controller_ = controller;
    if (controller) {
        connect(controller, &ButtonStatesController::changed, this, qOverload<>(&QWidget::update));
    }
    update();
}

void AppButton::setButtonIconSize(std::optional<qreal> size)
{
    iconSize_ = size;
    updateGeometry();
    syncSpinner();
    update();
}

void AppButton::setPadding(std::optional<QMargins> padding)
{
    // Used by baseStyle for the icon presentation only, as are the constraints below; the base
    // style of other buttons has 12 by 8 whatever is set here.
    padding_ = padding;
    updateGeometry();
}

void AppButton::setConstraints(std::optional<QSize> smallest, std::optional<QSize> largest)
{
    smallest_ = smallest;
    largest_ = largest;
    updateGeometry();
}

void AppButton::syncEnabled()
{
    // Recomputed on each call, so a setEnabled() from outside lasts only until the callback is
    // next set or loading changes.
    setEnabled(onPressed_ && !loading_);
    update();
}

QColor AppButton::typeColor(const AppTheme& theme) const
{
    static const QHash<QString, QRgb> colours{
        {QStringLiteral("primary"), StatusColors::primary}, {QStringLiteral("success"), StatusColors::success},
        {QStringLiteral("info"), StatusColors::info},       {QStringLiteral("warning"), StatusColors::warning},
        {QStringLiteral("danger"), StatusColors::danger}};
    // The default type follows the theme and has no entry in the table. The other five names of
    // types() all have one, and setType admits no others, so a type set there does not fall back
    // to a transparent 0.
    if (type_ == QStringLiteral("default")) {
        return theme.colors().onSurface;
    }
    return QColor::fromRgba(colours.value(type_));
}

// Builds the look from the type, the presentation and the flags. The lambdas capture copies of
// local values and never this, so a returned style stays as it was when the button changes.
ButtonStyle AppButton::baseStyle(const AppTheme& theme) const
{
    const QColor c = typeColor(theme);
    const bool coloured = type_ != QStringLiteral("default");
    // For type primary: a normal button is white on the full colour, a plain one is coloured text
    // on a 12% tint, and a text button that is not plain is coloured text on nothing.
    const bool filled = presentation_ == Presentation::Normal && !plain_ && coloured;
    const QColor baseForeground = filled ? QColor(Qt::white) : c;
    const QColor transparent(0, 0, 0, 0);
    const QColor baseBackground = filled ? c : (plain_ && coloured ? withAlpha(c, 0.12) : transparent);
    const QColor disabledForeground = withAlpha(theme.colors().onSurface, 0.38);
    const bool plain = plain_;
    auto plainHovered = [plain](InteractionStates s) { return plain && s.testFlag(InteractionState::Hovered); };

    ButtonStyle style;
    style.textStyle = [](InteractionStates) { return AppTheme::font(14, 500); };
    style.foreground = [=](InteractionStates s) {
        if (s.testFlag(InteractionState::Disabled)) {
            return disabledForeground;
        }
        // Hovering a plain coloured button swaps it to the filled look: background returns the
        // full colour for the same condition, so both tests must change together.
        if (plainHovered(s) && coloured) {
            return QColor(Qt::white);
        }
        return baseForeground;
    };
    style.iconColor = style.foreground;
    style.background = [=](InteractionStates s) {
        if (s.testFlag(InteractionState::Disabled)) {
            if (!coloured) {
                return transparent;
            }
            if (filled) {
                return withAlpha(c, 0.35);
            }
            return plain ? withAlpha(c, 0.05) : transparent;
        }
        if (plainHovered(s)) {
            return coloured ? c : transparent;
        }
        return baseBackground;
    };
    style.overlay = [=](InteractionStates s) {
        if (s.testFlag(InteractionState::Disabled)) {
            return transparent;
        }
        const bool pressed = s.testFlag(InteractionState::Pressed);
        // The background already shows this hover, so a wash on top is left out until the button
        // is pressed.
        if (plainHovered(s) && !pressed) {
            return transparent;
        }
        // The strongest state wins and nothing adds up: pressed and hovered together give 0.16,
        // not 0.24.
        const qreal alpha = pressed                                   ? 0.16
                            : s.testFlag(InteractionState::Focused) ? 0.12
                            : s.testFlag(InteractionState::Hovered) ? 0.08
                                                                    : 0.0;
        // With hover the label and background are swapped, so a press needs a white wash; the
        // coloured one would not show on its own colour.
        const bool white = plain && s.testFlag(InteractionState::Hovered) && coloured;
        return withAlpha(white ? QColor(Qt::white) : baseForeground, alpha);
    };
    const bool bordered = plain_ || (!coloured && presentation_ == Presentation::Normal);
    style.side = [=](InteractionStates s) -> std::optional<BorderSide> {
        if (!bordered) {
            return std::nullopt;
        }
        const qreal alpha = s.testFlag(InteractionState::Disabled)                                ? 0.12
                            : (s.testFlag(InteractionState::Focused) || plainHovered(s)) ? 1.0
                                                                                          : 0.55;
        return BorderSide{withAlpha(c, alpha), 1};
    };
    style.shape = round_ ? ButtonShape{ButtonShape::Stadium, 0} : ButtonShape{ButtonShape::Rounded, 5};
    if (presentation_ == Presentation::Icon) {
        style.minimumSize = smallest_.value_or(QSize(40, 40));
        style.maximumSize = largest_;
        style.padding = padding_.value_or(QMargins(8, 8, 8, 8));
    } else {
        style.minimumSize = QSize(64, 32);
        style.padding = QMargins(12, 8, 12, 8);
    }
    style.iconSize = iconSize_.value_or(20);
    style.alignment = Qt::AlignCenter;
    style.animationDuration = 150;
    return style;
}

ButtonStyle AppButton::effectiveStyle() const
{
    const ButtonStyle base = baseStyle(AppTheme::forWidget(this));
    return override_ ? base.merged(*override_) : base;
}

InteractionStates AppButton::states() const
{
    // Flags are only ever added to the controller's, so a state it sets stays on whatever the
    // mouse does. Disabled from the controller changes the look alone; clicks depend on
    // isEnabled().
    InteractionStates s = controller_ ? controller_->states() : InteractionStates();
    if (!isEnabled()) {
        s |= InteractionState::Disabled;
    }
    if (testAttribute(Qt::WA_UnderMouse)) {
        s |= InteractionState::Hovered;
    }
    if (hasKeyboardFocus(this)) {
        s |= InteractionState::Focused;
    }
    if (isDown()) {
        s |= InteractionState::Pressed;
    }
    return s;
}

qreal AppButton::iconSide() const { return effectiveStyle().iconSize.value_or(20); }

QSize AppButton::sizeHint() const
{
    const ButtonStyle style = effectiveStyle();
    if (style.fixedSize) {
        return *style.fixedSize;
    }
    const QMargins padding = style.padding.value_or(QMargins());
    const int iconSide = static_cast<int>(std::ceil(style.iconSize.value_or(20)));
    QSize content;
    if (presentation_ == Presentation::Icon) {
        content = QSize(iconSide, iconSide);
    } else {
        // Measured with no state set, so that hovering or pressing does not change the layout.
        const QFont textFont = style.textStyle ? style.textStyle({}) : font();
        const QFontMetrics metrics(textFont);
        // Remembered: rows of buttons are measured again on every layout pass.
        int width = text().isEmpty() ? 0 : static_cast<int>(std::lround(cachedTextAdvance(textFont, text()))) + 1;
        int height = metrics.height();
        if (!icon().isNull()) {
            width += iconSide + (text().isEmpty() ? 0 : 8);
            height = std::max(height, iconSide);
        }
        content = QSize(width, height);
    }
    // With the defaults an icon button is 20 plus 8 on each side, 36, and the minimum raises it to
    // 40. The maximum comes last and so wins over a larger minimum.
    QSize size = content.grownBy(padding);
    if (style.minimumSize) {
        size = size.expandedTo(*style.minimumSize);
    }
    if (style.maximumSize) {
        size = size.boundedTo(*style.maximumSize);
    }
    return size;
}

QSize AppButton::minimumSizeHint() const { return sizeHint(); }

void AppButton::paintEvent(QPaintEvent*)
{
    const ButtonStyle style = effectiveStyle();
    const InteractionStates s = states();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintButtonSurface(painter, QRectF(rect()), style, s);
    if (loading_) {
        return; // the label stays laid out but unseen; the spinner shows instead
    }

    const QRect box = rect().marginsRemoved(style.padding.value_or(QMargins()));
    const int iconSide = static_cast<int>(std::ceil(style.iconSize.value_or(20)));
    const QColor foreground = style.foreground ? style.foreground(s) : palette().color(QPalette::ButtonText);
    const QColor iconColor = style.iconColor ? style.iconColor(s) : foreground;
    const QFont textFont = style.textStyle ? style.textStyle(s) : font();
    const QFontMetrics metrics(textFont);
    const bool hasIcon = !icon().isNull();
    const bool hasText = !text().isEmpty() && presentation_ != Presentation::Icon;
    const int gap = hasIcon && hasText ? 8 : 0;
    // sizeHint allows one pixel more than this rounded advance, so a label at its hinted width is
    // not cut short by rounding.
    const int fullWidth = hasText ? static_cast<int>(std::lround(cachedTextAdvance(textFont, text()))) : 0;
    const int textWidth = hasText ? std::min(fullWidth, box.width() - (hasIcon ? iconSide : 0) - gap) : 0;
    const int contentWidth = (hasIcon ? iconSide : 0) + gap + textWidth;
    const Qt::Alignment align = style.alignment.value_or(Qt::AlignCenter);
    int x = box.left() + (box.width() - contentWidth) / 2;
    if (align & Qt::AlignLeft) {
        x = box.left();
    } else if (align & Qt::AlignRight) {
        // QRect::right() is the last pixel inside, hence the 1: with left 12, width 40 and content
        // 10, right is 51 and x becomes 42.
        x = box.right() - contentWidth + 1;
    }
    if (hasIcon) {
        const QRect iconBox(x, box.top() + (box.height() - iconSide) / 2, iconSide, iconSide);
        // Icons are drawn as masks in the foreground colour, as line icons expect.
        QPixmap pixmap = icon().pixmap(QSize(iconSide, iconSide), devicePixelRatioF());
        // SourceIn keeps the icon's alpha and replaces its colour. The inner painter must end
        // before the pixmap is drawn.
        if (iconTinted_) {
            QPainter tint(&pixmap);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(pixmap.rect(), iconColor);
            tint.end();
        }
        painter.drawPixmap(iconBox, pixmap);
        x += iconSide + gap;
    }
    if (hasText) {
        painter.setFont(textFont);
        painter.setPen(foreground);
        const QRect textBox(x, box.top(), textWidth, box.height());
        const bool fits = fullWidth <= textWidth;
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         fits ? text() : metrics.elidedText(text(), Qt::ElideRight, textWidth));
    }
}

void AppButton::syncSpinner()
{
    if (!loading_) {
        if (spinner_) {
            spinner_->hide();
        }
        return;
    }
    if (!spinner_) {
        spinner_ = new AppSpinner(this);
    }
    const ButtonStyle style = effectiveStyle();
    const int side = presentation_ == Presentation::Icon ? static_cast<int>(std::ceil(style.iconSize.value_or(20))) : 16;
    // Loading disables the button, hence the colour of the disabled label.
    spinner_->setColor(style.foreground ? style.foreground(InteractionState::Disabled) : palette().color(QPalette::Text));
    spinner_->setFixedSize(side, side);
    // The button may still get its final size later; the Resize case in event() centres the
    // spinner again.
    spinner_->move((width() - side) / 2, (height() - side) / 2);
    spinner_->show();
}

void AppButton::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // A held Enter presses once.
        if (isEnabled() && !event->isAutoRepeat()) {
            click();
        }
        // Accepted for a repeat too, so a held Enter does not go on to a parent such as a dialog.
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void AppButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    if (autofocus_ && !autofocusDone_) {
        // Only the first show takes the focus; hiding and showing the button again leaves it where
        // the user has it.
        autofocusDone_ = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void AppButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) {
        syncSpinner();
        update();
    }
    QAbstractButton::changeEvent(event);
}

bool AppButton::event(QEvent* event)
{
    switch (event->type()) {
    // These cases only ask for a repaint, since states() reads hover and focus while painting; the
    // event still goes on to the base class.
    case QEvent::FocusIn:  // the focus look is for keyboard users; a click does not light it up
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::FocusOut:
        update();
        break;
    case QEvent::Resize:
        if (spinner_ && loading_) {
            spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
        }
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

AppSpinner::AppSpinner(QWidget* parent) : QWidget(parent)
{
    // Lets the button underneath keep the mouse, so the spinner does not break its hover state.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("正在提交"));
    setObjectName(QStringLiteral("app-spinner"));
}

void AppSpinner::setColor(const QColor& color)
{
    if (color_ != color) {
        color_ = color;
        update();
    }
}

void AppSpinner::setStrokeWidth(qreal width)
{
    stroke_ = width;
    update();
}

void AppSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, stroke_);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half the pen lies outside the arc's path, so the box shrinks by that and a little more: a
    // stroke of 2 in a 16 pixel square gives an inset of 1.5 and an arc 13 wide.
    const qreal inset = stroke_ / 2 + 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Angles are in sixteenths of a degree and count counter-clockwise, so the minus sign makes it
    // turn clockwise; 270 degrees leaves a quarter open.
    painter.drawArc(box, -angle_ * 16, 270 * 16);
}

void AppSpinner::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timer_) {
        // 12 degrees every 33 ms make a full turn in 30 ticks, just under a second.
        angle_ = (angle_ + 12) % 360;
        update();
    }
}

void AppSpinner::setAnimated(bool animated)
{
    if (animated_ == animated) {
        return;
    }
    animated_ = animated;
    // A timer_ of 0 means none is running. Turning animation on while hidden only stores the flag,
    // and showEvent starts the timer.
    if (!animated && timer_) {
        killTimer(timer_);
        timer_ = 0;
    } else if (animated && isVisible() && !timer_) {
        timer_ = startTimer(33);
    }
}

void AppSpinner::showEvent(QShowEvent*)
{
    if (animated_ && !timer_) {
        timer_ = startTimer(33);
    }
}

void AppSpinner::hideEvent(QHideEvent*)
{
    // A hidden spinner must not keep waking the event loop; showEvent starts a new timer, and
    // angle_ goes on from where it stopped.
    if (timer_) {
        killTimer(timer_);
        timer_ = 0;
    }
}

} // namespace foundation

#include "moc_app_button.cpp"
