#pragma once

// Short, non-blocking notices. One AppToastHost sits above the window's
// content (and so above dialogs and their barriers); AppToast's static
// functions find the host above a widget and show one toast there. A new
// toast replaces the one on screen. Toasts take no focus and let clicks pass.

#include "foundation/core/one_shot_timer.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace foundation {

class AppToastHost;

// The painted mark of error toasts: a ring and a dot in the toast's text colour.
class ErrorToastIcon : public QWidget {
    Q_OBJECT
public:
    explicit ErrorToastIcon(QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

class AppToast : public QWidget {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;

    static const QStringList& types();

    // Shows `message` for `duration` in the host above `context`. A blank
    // message or a null context shows nothing; an unknown type is an invalid
    // argument; no host above `context` is a logic error.
    static void show(QWidget* context, const QString& message, Duration duration,
                     const QString& type = QStringLiteral("info"));
    static void error(QWidget* context, const QString& message);
    static void success(QWidget* context, const QString& message, Duration duration = std::chrono::seconds(2));
    static void info(QWidget* context, const QString& message, Duration duration = std::chrono::seconds(2));
    static void dismiss(QWidget* context);
    using QWidget::show;

    explicit AppToast(QWidget* parent = nullptr);
    // Re-syncs in place; a change of type animates surface and corners.
    void sync(const QString& message, const QString& type, bool light);

    QString message() const { return message_; }
    QString type() const { return type_; }
    QColor surfaceColor() const;
    QColor textColor() const;
    int cornerRadius() const;

    // Lays the toast out for at most `maxWidth` and gives its size.
    QSize sizeFor(int maxWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        QColor surface;
        QColor text;
        qreal radius = 12;
    };
    Look lookFor(const QString& type) const;
    void syncColors();

    QString message_;
    QString type_ = QStringLiteral("info");
    bool light_ = true;
    Look from_;
    Look to_;
    qreal progress_ = 1;
    QVariantAnimation* animation_ = nullptr;
    QWidget* iconBox_ = nullptr;
    ErrorToastIcon* errorIcon_ = nullptr;
    QLabel* label_ = nullptr;
};

class AppToastHost : public QWidget {
    Q_OBJECT
public:
    // Makes the timer that hides a toast; tests give one they run by hand.
    using TimerFactory = std::function<std::unique_ptr<OneShotTimer>()>;

    explicit AppToastHost(QWidget* parent = nullptr);
    ~AppToastHost() override;

    // The host above `context` (or `context` itself), or null.
    static AppToastHost* above(QWidget* context);

    // The content below the toasts; it fills the host.
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }

    void showToast(const QString& message, const QString& type, bool light, std::chrono::milliseconds duration);
    void dismiss();
    // The toast on screen, or null.
    AppToast* current() const;

    void setTimerFactory(TimerFactory factory);
    // System insets; the toast keeps the larger of these and its own margins.
    void setSafeInsets(const QMargins& insets);

    static constexpr int topInset = 100;
    static constexpr int sideInset = 16;
    static constexpr int maxToastWidth = 480;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();

    QPointer<QWidget> child_;
    AppToast* toast_ = nullptr;
    bool shown_ = false;
    std::unique_ptr<OneShotTimer> timer_;
    TimerFactory timerFactory_;
    QMargins insets_;
};

// Toasts a view model's error text each time it changes. `listenable` must
// have a changed() signal; `message` gives the text to show now, or none.
class ErrorToastListener : public QObject {
    Q_OBJECT
public:
    using Message = std::function<std::optional<QString>()>;

    ErrorToastListener(QWidget* child, QObject* listenable, Message message);

    // The screen rebuilt the listener: a new listenable starts afresh.
    void rebuild(QObject* listenable, Message message);
    QWidget* child() const { return child_; }

private slots:
    void onChanged();

private:
    void subscribe(QObject* listenable);
    void evaluate();

    QPointer<QWidget> child_;
    QPointer<QObject> listenable_;
    QMetaObject::Connection connection_;
    Message message_;
    std::optional<QString> lastMessage_;
    int generation_ = 0;
};

} // namespace foundation
