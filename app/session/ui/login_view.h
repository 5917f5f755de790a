#pragma once

// The screen of the signed-out app. Three steps on one page: the account, then
// either the password (an account with a password) or phone, password and
// confirmation (an account that must be activated); besides, a restoring
// indicator while the stored session comes back, and an offline panel with
// "刷新" while the server cannot be reached. It re-syncs in place on every
// change of the session, so focus and caret survive.
//
// Keyboard: Enter (or Tab) in the account field looks the account up and moves
// on to the password once it is known; Enter in the last field signs in; Tab
// walks the fields in order. A click outside the fields takes the focus away.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QScrollArea;

namespace foundation {
class AppSpinner;
class ErrorToastListener;
} // namespace foundation

namespace app {

class SessionViewModel;
class LoginInput;
class LoginLogo;
class LoginSubmitButton;

class LoginView : public QWidget {
    Q_OBJECT
public:
    explicit LoginView(SessionViewModel* session, QWidget* parent = nullptr);
    ~LoginView() override;

    SessionViewModel* session() const { return session_; }

    static constexpr QRgb gradientTop = 0xFF9437FF;
    static constexpr QRgb gradientBottom = 0xFF6A2AFF;
    static constexpr qreal gradientStart = 0.459;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void sync();
    void syncButton();
    void toast(const QString& type, const QString& message);
    void dismissToasts();
    void onSessionChanged();
    void showSessionNotice();
    void onAccountChanged(const QString& text);
    void onAccountFocusLost();
    void finishAccount();
    QCoro::Task<void> lookup();
    QCoro::Task<void> submit();
    std::optional<QString> remoteLoginError() const;
    void retryOffline();
    bool accountExists() const;
    QString accountText() const;

    QPointer<SessionViewModel> session_;
    foundation::ErrorToastListener* errorListener_ = nullptr;

    QScrollArea* scroll_ = nullptr;
    LoginLogo* logo_ = nullptr;
    QWidget* offlinePanel_ = nullptr;
    LoginSubmitButton* refreshButton_ = nullptr;
    QWidget* restoringRow_ = nullptr;
    QWidget* accountStep_ = nullptr;
    LoginInput* account_ = nullptr;
    // Each row holds its gap above and its control, shown or hidden together.
    QWidget* lookupRow_ = nullptr;
    QWidget* phoneRow_ = nullptr;
    LoginInput* phone_ = nullptr;
    QWidget* passwordRow_ = nullptr;
    LoginInput* password_ = nullptr;
    QWidget* confirmRow_ = nullptr;
    LoginInput* confirm_ = nullptr;
    QWidget* buttonRow_ = nullptr;
    LoginSubmitButton* submit_ = nullptr;

    bool wasRestoring_ = false;
    bool advanceAfterLookup_ = false;
    QString lastAccount_;
};

} // namespace app
