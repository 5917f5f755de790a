#pragma once

// The one button of the kit. A semantic type (a status colour) and a look
// (filled, plain, text, icon) become one state-dependent ButtonStyle; while
// loading, the button is disabled and shows a spinner over its hidden label.
// Screens keep one AppButton and re-sync it with the setters.

#include "foundation/ui/button/button_style.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

namespace foundation {

class AppTheme;
class AppSpinner;

// Lets an owner drive the hovered and pressed looks from outside.
class ButtonStatesController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    InteractionStates states() const { return states_; }
    void setHovered(bool on) { set(InteractionState::Hovered, on); }
    void setPressed(bool on) { set(InteractionState::Pressed, on); }

signals:
    void changed();

private:
    void set(InteractionState state, bool on);
    InteractionStates states_;
};

class AppButton : public QAbstractButton {
    Q_OBJECT
public:
    // A box button: filled for a coloured type, outlined for "default" or plain.
    explicit AppButton(const QString& text = QString(), QWidget* parent = nullptr);
    // A text button without a box at rest.
    static AppButton* textButton(const QString& text, QWidget* parent = nullptr);
    // A square icon button; `name` is what assistive technology reads for it
    // (an empty one is an invalid argument). A tooltip stays the screen's choice.
    static AppButton* iconButton(const QIcon& icon, const QString& name, QWidget* parent = nullptr);

    static const QStringList& types();

    // None disables the button.
    void setOnPressed(std::function<void()> onPressed);
    // One of types(); anything else is an invalid argument.
    void setType(const QString& type);
    void setPlain(bool plain);
    void setRound(bool round);
    void setLoading(bool loading);
    void setAutofocus(bool autofocus);
    // Caller's overrides, property by property.
    void setStyleOverride(std::optional<ButtonStyle> style);
    void setStatesController(ButtonStatesController* controller);
    void setButtonIconSize(std::optional<qreal> size);
    // False draws the icon in its own colours instead of as a tinted mask.
    void setIconTinted(bool tinted);
    bool iconTinted() const { return iconTinted_; }
    // Icon presentation only.
    void setPadding(std::optional<QMargins> padding);
    void setConstraints(std::optional<QSize> smallest, std::optional<QSize> largest);

    QString type() const { return type_; }
    bool isPlain() const { return plain_; }
    bool isLoading() const { return loading_; }
    bool hasAction() const { return static_cast<bool>(onPressed_); }

    QColor typeColor(const AppTheme& theme) const;
    ButtonStyle baseStyle(const AppTheme& theme) const;
    // baseStyle of the current look with the caller's overrides.
    ButtonStyle effectiveStyle() const;
    InteractionStates states() const;
    AppSpinner* spinner() const { return spinner_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Presentation { Normal, Text, Icon };
    AppButton(Presentation presentation, QWidget* parent);
    void syncEnabled();
    void syncSpinner();
    qreal iconSide() const;

    Presentation presentation_ = Presentation::Normal;
    std::function<void()> onPressed_;
    QString type_ = QStringLiteral("default");
    bool plain_ = false;
    bool round_ = false;
    bool loading_ = false;
    bool autofocus_ = false;
    bool autofocusDone_ = false;
    std::optional<ButtonStyle> override_;
    QPointer<ButtonStatesController> controller_;
    std::optional<qreal> iconSize_;
    bool iconTinted_ = true;
    std::optional<QMargins> padding_;
    std::optional<QSize> smallest_;
    std::optional<QSize> largest_;
    AppSpinner* spinner_ = nullptr;
};

// A circular busy indicator; its accessible name says what is busy.
class AppSpinner : public QWidget {
    Q_OBJECT
public:
    explicit AppSpinner(QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void setStrokeWidth(qreal width);
    // A still spinner stands for "not loaded" without claiming activity.
    void setAnimated(bool animated);
    bool isAnimated() const { return animated_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor color_;
    qreal stroke_ = 2;
    int angle_ = 0;
    int timer_ = 0;
    bool animated_ = true;
};

} // namespace foundation
