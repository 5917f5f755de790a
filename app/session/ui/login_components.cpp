#include "app/session/ui/login_components.h"

#include "foundation/ui/theme/app_theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsEffect>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <array>

// Qt's own blur, the one its drop-shadow effect uses; exported by QtWidgets.
QT_BEGIN_NAMESPACE
Q_WIDGETS_EXPORT void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly,
                                   int transposed = 0);
QT_END_NAMESPACE

namespace app {

using foundation::AppTextFieldParams;
using foundation::ButtonStyle;
using foundation::InteractionState;
using foundation::InteractionStates;

QFont LoginAppearance::fieldFont() { return foundation::AppTheme::font(20, 400); }

QFont LoginAppearance::buttonFont() { return foundation::AppTheme::font(18, 600); }

// ---- logo ----

namespace {

constexpr qreal kGlowRadius = 100;
constexpr QRgb kGlowColour = 0x80F671FF;

// The logo's glow, drawn the way a drop shadow with no offset draws it, but
// from the logo's cached picture: the stock effect renders the widget into a
// padded pixmap first, which on the first frame costs more than the blur.
class LogoGlow final : public QGraphicsEffect {
public:
    explicit LogoGlow(LoginLogo* logo) : QGraphicsEffect(logo), logo_(logo) {}

    QRectF boundingRectFor(const QRectF& rect) const override
    {
        return rect.adjusted(-kGlowRadius, -kGlowRadius, kGlowRadius, kGlowRadius);
    }

protected:
    void draw(QPainter* painter) override
    {
        const qreal ratio = painter->device()->devicePixelRatio();
        if (glowAlpha_.isNull() || glowAlpha_.devicePixelRatio() != ratio) {
            glowAlpha_ = blurredAlpha(logo_->picture(ratio));
        }
        drawTinted(painter, glowAlpha_);
        // The logo has no children and paints only its picture.
        painter->drawImage(QPointF(0, 0), logo_->picture(ratio));
    }

private:
    // The logo's picture blurred, alpha only: a quarter of the coloured
    // glow's bytes, kept while the page lives; the colour is put on per paint.
    static QImage blurredAlpha(const QImage& picture)
    {
        const qreal ratio = picture.devicePixelRatio();
        const QSize logical = (QSizeF(picture.size()) / ratio).toSize();
        const QSize padded = (QSizeF(logical + QSize(2 * kGlowRadius, 2 * kGlowRadius)) * ratio).toSize();
        QImage source(padded, QImage::Format_ARGB32_Premultiplied);
        source.setDevicePixelRatio(ratio);
        source.fill(0);
        {
            QPainter p(&source);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPointF(kGlowRadius, kGlowRadius), picture);
        }
        QImage blurred(padded, QImage::Format_ARGB32_Premultiplied);
        blurred.setDevicePixelRatio(ratio);
        blurred.fill(0);
        {
            QPainter p(&blurred);
            qt_blurImage(&p, source, kGlowRadius, false, true);
        }
        return blurred.convertToFormat(QImage::Format_Alpha8);
    }

    // The glow colour laid over the blur the way a "source in" fill lays it:
    // a pixel's result rests on its alpha alone, so it is read from a table
    // made by that very fill over every alpha. Drawn in strips, so a paint
    // needs a few rows of colour, not a second whole picture.
    static void drawTinted(QPainter* painter, const QImage& alpha)
    {
        static const std::array<QRgb, 256> colours = [] {
            QImage ramp(256, 1, QImage::Format_ARGB32_Premultiplied);
            auto* line = reinterpret_cast<QRgb*>(ramp.scanLine(0));
            for (int a = 0; a < 256; ++a) {
                line[a] = qRgba(0, 0, 0, a);
            }
            QPainter p(&ramp);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(ramp.rect(), QColor::fromRgba(kGlowColour));
            p.end();
            std::array<QRgb, 256> table{};
            std::copy_n(reinterpret_cast<const QRgb*>(ramp.constScanLine(0)), 256, table.begin());
            return table;
        }();
        constexpr int kStripRows = 32;
        const qreal ratio = alpha.devicePixelRatio();
        QImage strip(alpha.width(), kStripRows, QImage::Format_ARGB32_Premultiplied);
        strip.setDevicePixelRatio(ratio);
        for (int top = 0; top < alpha.height(); top += kStripRows) {
            const int rows = std::min(kStripRows, alpha.height() - top);
            for (int y = 0; y < rows; ++y) {
                const uchar* from = alpha.constScanLine(top + y);
                auto* to = reinterpret_cast<QRgb*>(strip.scanLine(y));
                for (int x = 0; x < alpha.width(); ++x) {
                    to[x] = colours[from[x]];
                }
            }
            painter->drawImage(QRectF(-kGlowRadius, -kGlowRadius + top / ratio, alpha.width() / ratio, rows / ratio),
                               strip, QRectF(0, 0, alpha.width(), rows));
        }
    }

    LoginLogo* logo_;
    QImage glowAlpha_;
};

} // namespace

LoginLogo::LoginLogo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("login-logo"));
    setFixedSize(300, 100);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGraphicsEffect(new LogoGlow(this));
}

QString LoginLogo::picturePath() { return QStringLiteral(":/images/signin/ai_god.svg"); }

QImage LoginLogo::picture(qreal ratio) const
{
    if (picture_.isNull() || picture_.devicePixelRatio() != ratio) {
        QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(0);
        QSvgRenderer renderer(picturePath());
        if (renderer.isValid()) {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // Centred, at the picture's own proportions.
            QSizeF fitted = renderer.defaultSize();
            fitted.scale(size(), Qt::KeepAspectRatio);
            renderer.render(&p, QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                                       fitted));
        }
        picture_ = image;
    }
    return picture_;
}

void LoginLogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QPointF(0, 0), picture(devicePixelRatio()));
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
    // The theme's error red is unreadable on the purple gradient (about 1.5 : 1);
    // its "on error" white reads at 4.9 : 1 or more over the whole gradient.
    errorLine()->setColor(QColor::fromRgba(0xFFFFFFFF));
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

#include "moc_login_components.cpp"
