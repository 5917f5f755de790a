#include "app/session/ui/login_components.h"

#include "foundation/ui/theme/app_theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLineEdit>
#include <QPainter>
#include <QSvgRenderer>

namespace app {

using foundation::AppTextFieldParams;
using foundation::ButtonStyle;
using foundation::InteractionState;
using foundation::InteractionStates;

QFont LoginAppearance::fieldFont() { return foundation::AppTheme::font(20, 400); }

QFont LoginAppearance::buttonFont() { return foundation::AppTheme::font(18, 600); }

// ---- logo ----

LoginLogo::LoginLogo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("login-logo"));
    setFixedSize(300, 100);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* glow = new QGraphicsDropShadowEffect(this);
    glow->setOffset(0, 0);
    glow->setBlurRadius(100);
    glow->setColor(QColor::fromRgba(0x80F671FF));
    setGraphicsEffect(glow);
}

QString LoginLogo::picturePath() { return QStringLiteral(":/images/signin/ai_god.svg"); }

void LoginLogo::paintEvent(QPaintEvent*)
{
    QSvgRenderer renderer(picturePath());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!renderer.isValid()) {
        return;
    }
    // Centred, at the picture's own proportions.
    QSizeF size = renderer.defaultSize();
    size.scale(this->size(), Qt::KeepAspectRatio);
    const QRectF box(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    renderer.render(&p, box);
}

// ---- input ----

AppTextFieldParams LoginInput::fieldParams(const LoginInputParams& params)
{
    AppTextFieldParams field;
    field.enabled = params.enabled;
    field.obscureText = params.obscured;
    field.textAlign = Qt::AlignHCenter;
    field.keyboardType = params.keyboardType;
    field.style.font = LoginAppearance::fieldFont();
    field.style.color = QColor::fromRgba(LoginAppearance::fieldText);
    field.cursorColor = QColor::fromRgba(LoginAppearance::cursor);
    field.decoration.hintText = params.hint;
    field.decoration.hintColor = QColor::fromRgba(LoginAppearance::hintText);
    field.decoration.filled = true;
    field.decoration.fillColor = params.fillColor;
    field.decoration.border = false;
    field.decoration.contentPadding = QMargins(16, 15, 16, 15);
    field.decoration.minHeight = 50;
    field.decoration.width = params.width;
    field.errorText = params.errorText;
    field.onChanged = params.onChanged;
    if (params.onSubmitted) {
        field.onFieldSubmitted = [submitted = params.onSubmitted](const QString&) { submitted(); };
    }
    return field;
}

LoginInput::LoginInput(const LoginInputParams& params, QWidget* parent) : AppTextField(fieldParams(params), parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void LoginInput::setLoginParams(const LoginInputParams& params) { setParams(fieldParams(params)); }

// ---- submit button ----

LoginSubmitButton::LoginSubmitButton(const QString& label, QWidget* parent) : AppButton(label, parent)
{
    syncLook();
}

void LoginSubmitButton::setAction(const QString& label, std::function<void()> onPressed)
{
    setText(label);
    setAccessibleName(label);
    setOnPressed(std::move(onPressed));
    syncLook();
}

void LoginSubmitButton::syncLook()
{
    const bool enabled = hasAction();
    ButtonStyle style;
    const QFont font = LoginAppearance::buttonFont();
    style.textStyle = [font](InteractionStates) { return font; };
    // The surface is painted here (a gradient), the button draws only its label.
    style.background = ButtonStyle::all(Qt::transparent);
    style.foreground = [](InteractionStates states) {
        return states.testFlag(InteractionState::Disabled) ? QColor::fromRgba(0xFF999999) : QColor(Qt::black);
    };
    style.overlay = [](InteractionStates states) {
        if (states.testFlag(InteractionState::Disabled)) {
            return QColor(Qt::transparent);
        }
        if (states.testFlag(InteractionState::Pressed)) {
            return foundation::withAlpha(Qt::black, 0.08);
        }
        if (states.testFlag(InteractionState::Hovered) || states.testFlag(InteractionState::Focused)) {
            return foundation::withAlpha(Qt::white, 0.18);
        }
        return QColor(Qt::transparent);
    };
    style.side = [](InteractionStates) { return std::optional<foundation::BorderSide>(); };
    style.shape = foundation::ButtonShape{foundation::ButtonShape::Rounded, 25};
    style.padding = QMargins(0, 0, 0, 0);
    style.fixedSize = QSize(200, 50);
    style.minimumSize = QSize(200, 50);
    setStyleOverride(style);
    setFixedSize(200, 50);
    if (enabled && !graphicsEffect()) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setOffset(0, 0);
        shadow->setBlurRadius(10);
        shadow->setColor(QColor::fromRgba(0x804C30BD));
        setGraphicsEffect(shadow);
    } else if (!enabled && graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
    update();
}

void LoginSubmitButton::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (isEnabled()) {
            QLinearGradient gradient(0, 0, 0, height());
            gradient.setColorAt(0, QColor::fromRgba(0xFFFFEA00));
            gradient.setColorAt(1, QColor::fromRgba(0xFFFFCD00));
            p.setBrush(gradient);
        } else {
            p.setBrush(QColor::fromRgba(0xFFEEEEEE));
        }
        p.drawRoundedRect(QRectF(rect()), 25, 25);
    }
    AppButton::paintEvent(event);
}

void LoginSubmitButton::changeEvent(QEvent* event)
{
    AppButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        syncLook();
    }
}

} // namespace app
