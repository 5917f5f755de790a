#pragma once

// The parts of the sign-in screen: its own light look, the logo, the centred
// 300-pixel input and the round yellow submit button.

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/field/app_text_field.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// The look of the sign-in screen, light whatever the workspace uses.
struct LoginAppearance {
    static constexpr QRgb fieldText = 0xFF222222;
    static constexpr QRgb hintText = 0x80222222;
    static constexpr QRgb errorFill = 0xFFFFDDE9; // the pink of a refused account or password
    static constexpr QRgb cursor = 0xFFFFCD00;
    static QFont fieldFont();
    static QFont buttonFont();
};

// The picture over the form, 300 × 100, with its pink glow.
class LoginLogo : public QWidget {
    Q_OBJECT
public:
    explicit LoginLogo(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(300, 100); }
    static QString picturePath();
    // The picture at this device pixel ratio, drawn once and kept.
    QImage picture(qreal ratio) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable QImage picture_;
};

struct LoginInputParams {
    QString hint;
    std::function<void()> onSubmitted; // Enter, called without the text
    bool obscured = false;
    bool enabled = true;
    int width = 300;
    std::optional<foundation::KeyboardType> keyboardType;
    std::optional<QString> errorText;
    QColor fillColor = Qt::white;
    std::function<void(const QString&)> onChanged;
};

// One centred text field of the sign-in screen.
class LoginInput : public foundation::AppTextField {
    Q_OBJECT
public:
    explicit LoginInput(const LoginInputParams& params = {}, QWidget* parent = nullptr);
    void setLoginParams(const LoginInputParams& params);
    static foundation::AppTextFieldParams fieldParams(const LoginInputParams& params);
};

// The round submit button: a yellow gradient while enabled, flat grey when not.
class LoginSubmitButton : public foundation::AppButton {
    Q_OBJECT
public:
    explicit LoginSubmitButton(const QString& label = QString(), QWidget* parent = nullptr);
    // None disables the button.
    void setAction(const QString& label, std::function<void()> onPressed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void syncLook();
};

} // namespace app
