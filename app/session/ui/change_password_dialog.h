#pragma once

// The signed-in user's password change. A change that goes through ends the
// session, so the dialog closes and the sign-in view asks for the new password.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QScrollArea;

namespace foundation {
class AppTextField;
class DialogActionButton;
} // namespace foundation

namespace app {

class SessionViewModel;

class ChangePasswordDialog : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("修改密码");
    static inline const QString kConfirmMissing = QStringLiteral("请再次输入新密码");
    static inline const QString kConfirmDiffers = QStringLiteral("两次输入的新密码不一致");
    // The server's code for a wrong current password: shown under that field, not toasted.
    static constexpr int kWrongCurrentPassword = 20014;

    explicit ChangePasswordDialog(SessionViewModel& session, QWidget* parent = nullptr);

    // The confirm action.
    QCoro::Task<void> save();

    foundation::AppTextField* currentField() const noexcept { return current_; }
    foundation::AppTextField* newField() const noexcept { return new_; }
    foundation::AppTextField* confirmField() const noexcept { return confirm_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void fitBody();

    QPointer<SessionViewModel> session_;
    QWidget* form_;
    QScrollArea* body_ = nullptr;
    foundation::AppTextField* current_;
    foundation::AppTextField* new_;
    foundation::AppTextField* confirm_;
    foundation::DialogActionButton* confirmButton_ = nullptr;
};

// Opens the dialog over `context` and completes when it closes.
QCoro::Task<void> showChangePasswordDialog(QWidget* context, SessionViewModel& session);

} // namespace app
