/*
 * Lays out the sign-in form and keeps it in step with the session. Typed text, Return and clicks
 * go into the session; its changed signal leads back to sync(), which works out visibility,
 * enabled state and texts anew from the session. Errors of a single lookup or sign-in don't pass
 * through sync(): the continuation of that call shows them as toasts.
 */
#include "app/basic_login_view.h"

#include "app/session/session_view_model.h"
#include "foundation/ui/app_toast.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

BasicLoginView::BasicLoginView(SessionViewModel& session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("login-view"));
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    account_ = new QLineEdit(this);
    account_->setObjectName(QStringLiteral("login-phone"));
    account_->setPlaceholderText(QStringLiteral("请输入用户名或手机号"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("login-password"));
    password_->setPlaceholderText(QStringLiteral("请输入密码"));
    password_->setEchoMode(QLineEdit::Password);
    submit_ = new QPushButton(QStringLiteral("登录"), this);
    submit_->setObjectName(QStringLiteral("login-submit"));
    status_ = new QLabel(this);
    // The casts give the braced list one element type; four different pointer types would not
    // deduce.
    for (QWidget* w : {static_cast<QWidget*>(account_), static_cast<QWidget*>(password_),
                       static_cast<QWidget*>(submit_), static_cast<QWidget*>(status_)}) {
        w->setFixedWidth(300);
        column->addWidget(w, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);

    // textEdited fires for the user's typing only, so text set from code would not reach the
    // session.
    connect(account_, &QLineEdit::textEdited, this, [this](const QString& text) {
        session_.updateLoginAccount(text);
    });
    connect(account_, &QLineEdit::returnPressed, this, [this] {
        // With the view as context, the continuation is dropped if the view is gone before the
        // lookup ends. A lookup that leaves neither result moves no focus and shows nothing here.
        QCoro::connect(session_.lookupAccount(account_->text()), this, [this] {
            if (session_.accountMissing()) {
                foundation::AppToast::error(this, QStringLiteral("用户名不存在"));
            } else if (session_.accountLookup()) {
                password_->setFocus();
            }
        });
    });
    connect(password_, &QLineEdit::returnPressed, this, &BasicLoginView::submit);
    connect(submit_, &QPushButton::clicked, this, &BasicLoginView::submit);
    connect(&session_, &SessionViewModel::changed, this, &BasicLoginView::sync);
    // The signal reports later changes only; this first call hides the password and button until
    // an account is known.
    sync();
    // The account is where typing starts.
    QTimer::singleShot(0, account_, [this] { account_->setFocus(); });
}

void BasicLoginView::sync()
{
    const bool known = session_.accountLookup().has_value() && !session_.accountMissing();
    password_->setVisible(known);
    submit_->setVisible(known);
    submit_->setText(session_.busy() ? QStringLiteral("登录中…") : QStringLiteral("登录"));
    account_->setEnabled(!session_.busy());
    password_->setEnabled(!session_.busy());
    status_->setText(session_.restoring() ? QStringLiteral("正在恢复登录…") : QString());
    // The session's message is shown once in the life of the view: notified_ is never cleared.
    // While restoring, it waits for a later sync().
    if (!notified_ && !session_.restoring() && session_.message()) {
        notified_ = true;
        // Copied because the toast runs on a later event-loop turn, when the session may hold
        // another message.
        const QString text = *session_.message();
        QTimer::singleShot(0, this, [this, text] { foundation::AppToast::info(this, text); });
    }
}

void BasicLoginView::submit()
{
    if (session_.busy()) {
        return;
    }
    QCoro::connect(session_.signIn(account_->text(), password_->text()), this, [this] {
        // A rejected password has its own text and wins over a request error; success shows
        // nothing here.
        if (session_.passwordRejected()) {
            foundation::AppToast::error(this, QStringLiteral("密码错误"));
        } else if (const auto error = session_.loginRequestError()) {
            foundation::AppToast::error(this, *error);
        }
    });
}

} // namespace app
