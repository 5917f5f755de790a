/*
 * Asks for the current password and a new one typed twice, then hands the change to the session.
 * The session holds the busy flag and the last failure; each change it signals runs sync(), which
 * writes that state into the fields and the confirm button. Confirming, by the button or by Enter
 * in the last field, runs save(), which validates, awaits the answer and then closes the dialog or
 * toasts. A wrong current password is not toasted: sync() puts it under its field.
 */
#include "app/session/ui/change_password_dialog.h"

#include "app/session/session_view_model.h"

#include "foundation/core/validation.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/developer/widget_source.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Sets what stays the same for the dialog's life; sync() adds the validators, the callbacks and
// the enabled state. The key ends up as the object name.
foundation::AppTextField* passwordField(const QString& key, const QString& label, QWidget* parent)
{
    foundation::AppTextFieldParams params;
    params.obscureText = true;
    params.autocorrect = false;
    params.enableSuggestions = false;
    params.decoration.labelText = label;
    auto* field = foundation::recordSource(new foundation::AppTextField(params, parent));
    field->setObjectName(key);
    return field;
}

} // namespace

// form_ starts without a parent and passes to the scroll area through setWidget(), which owns it
// from then on. The fields must exist before the first sync(), which uses their pointers
// unchecked, so the session is connected after they are made.
ChangePasswordDialog::ChangePasswordDialog(SessionViewModel& session, QWidget* parent)
    : QWidget(parent), session_(&session), form_(new QWidget)
{
    setObjectName(QStringLiteral("change-password-dialog"));
    // An earlier failure is not shown again.
    session.clearPasswordChangeError(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(foundation::recordSource(new foundation::AppDialogHeader(
        foundation::AppDialogHeader::titleText(kTitle), nullptr, [this] { foundation::closeAppDialog(this); })));

    form_->setObjectName(QStringLiteral("change-password-form"));
    auto* fields = new QVBoxLayout(form_);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(20);
    current_ = passwordField(QStringLiteral("current-password"), QStringLiteral("当前密码"), form_);
    new_ = passwordField(QStringLiteral("new-password"), QStringLiteral("新密码"), form_);
    confirm_ = passwordField(QStringLiteral("confirm-new-password"), QStringLiteral("确认新密码"), form_);
    fields->addWidget(current_);
    fields->addWidget(new_);
    fields->addWidget(confirm_);
    fields->addStretch();

    auto* body = new QScrollArea;
    body_ = body;
    body->setObjectName(QStringLiteral("change-password-body"));
    body->setFrameShape(QFrame::NoFrame);
    body->setWidgetResizable(true);
    body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body->setWidget(form_);
    body->setFixedWidth(420);
    body->setStyleSheet(QStringLiteral("#change-password-body, #change-password-form { background: transparent; }"));
    layout->addWidget(body, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch();
    QPointer<ChangePasswordDialog> self(this);
    for (QWidget* action : foundation::dialogActions([self] {
             if (self != nullptr) {
                 self->save();
             }
         })) {
        // qobject_cast gives null for other widget types, so the search goes on until the first
        // DialogActionButton turns up; later ones do not replace it.
        if (confirmButton_ == nullptr) {
            confirmButton_ = qobject_cast<foundation::DialogActionButton*>(action);
        }
        footer->addWidget(action);
    }
    layout->addLayout(footer);

    connect(&session, &foundation::DisposeGuard::changed, this, &ChangePasswordDialog::sync);
    sync();
    form_->installEventFilter(this);
    fitBody();
}

bool ChangePasswordDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_ && event->type() == QEvent::LayoutRequest) {
        fitBody();
    }
    return QWidget::eventFilter(watched, event);
}

void ChangePasswordDialog::fitBody()
{
    // As high as the form (error lines included); it scrolls only when the window is short.
    const int room = window() != this ? window()->height() - 220 : 480;
    // In a 600-pixel window room is 380: a form of 300 gets 300, one of 450 gets 380 and scrolls.
    // In a 300-pixel window room is 80, and the floor of 120 wins.
    body_->setMinimumHeight(std::max(120, std::min(form_->sizeHint().height(), room)));
}

void ChangePasswordDialog::sync()
{
    if (session_ == nullptr) {
        return;
    }
    SessionViewModel& session = *session_;
    const bool saving = session.busy();
    QPointer<ChangePasswordDialog> self(this);

    // Starting from the present params keeps the label and the obscured text set by
    // passwordField(); fresh params would lose them.
    foundation::AppTextFieldParams current = current_->params();
    current.enabled = !saving;
    current.validator = [](const QString& text) { return foundation::loginPasswordError(text); };
    // A failure with another code leaves no error text here; save() toasts it.
    current.errorText = session.passwordChangeCode() == kWrongCurrentPassword ? session.passwordChangeError()
                                                                              : std::nullopt;
    current.onChanged = [self](const QString&) {
        if (self != nullptr && self->session_ != nullptr) {
            self->session_->clearPasswordChangeError();
        }
    };
    current.onFieldSubmitted = [self](const QString&) {
        if (self != nullptr) {
            self->new_->input()->setFocus(Qt::TabFocusReason);
        }
    };
    current_->setParams(current);

    foundation::AppTextFieldParams next = new_->params();
    next.enabled = !saving;
    next.validator = [](const QString& text) { return foundation::passwordError(text); };
    next.onFieldSubmitted = [self](const QString&) {
        if (self != nullptr) {
            self->confirm_->input()->setFocus(Qt::TabFocusReason);
        }
    };
    new_->setParams(next);

    foundation::AppTextFieldParams confirm = confirm_->params();
    confirm.enabled = !saving;
    confirm.validator = [self](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) {
            return kConfirmMissing;
        }
        // The new password is read when the check runs, so an edit made to it after this field was
        // filled still counts. With "abc" above, an empty text is reported as missing and "abd" as
        // different.
        if (self != nullptr && text != self->new_->text()) {
            return kConfirmDiffers;
        }
        return std::nullopt;
    };
    confirm.onFieldSubmitted = [self](const QString&) {
        if (self != nullptr) {
            self->save();
        }
    };
    confirm_->setParams(confirm);

    if (confirmButton_ != nullptr) {
        confirmButton_->setLoading(saving);
    }
}

QCoro::Task<void> ChangePasswordDialog::save()
{
    // Enter in the last field gets here without passing the button, so a running change is refused
    // here too, not just by the button's loading state.
    if (session_ == nullptr || session_->busy()) {
        co_return;
    }
    if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    if (!foundation::validateForm(form_)) {
        co_return;
    }
    // Dialog and session can both be destroyed during the await. These guarded copies live in the
    // coroutine and are tested before a member is touched again.
    QPointer<ChangePasswordDialog> self(this);
    QPointer<SessionViewModel> session = session_;
    // The call in a statement of its own: g++ 12 destroys the temporaries of
    // a call inside a co_await expression twice.
    QCoro::Task<bool> change = session->changePassword(current_->text(), new_->text());
    const bool changed = co_await std::move(change);
    if (self == nullptr || session == nullptr) {
        co_return;
    }
    // Only while this dialog is still the top layer: nothing closes or toasts over another one.
    const foundation::OverlayLayer* layer = foundation::OverlayLayer::containing(self);
    if (layer == nullptr || !layer->isTop()) {
        co_return;
    }
    if (changed) {
        foundation::closeAppDialog(self, true);
        co_return;
    }
    if (session->passwordChangeCode() != kWrongCurrentPassword && session->passwordChangeError()) {
        foundation::AppToast::error(self, *session->passwordChangeError());
    }
}

QCoro::Task<void> showChangePasswordDialog(QWidget* context, SessionViewModel& session)
{
    QPointer<SessionViewModel> guarded(&session);
    foundation::AppDialogBuilder builder = [guarded]() -> QWidget* {
        // The builder has to return a widget even when the session is gone by the time it runs,
        // hence the empty one.
        return guarded != nullptr ? new ChangePasswordDialog(*guarded) : new QWidget;
    };
    // Made in a statement of its own (see save).
    QCoro::Task<std::optional<bool>> dialog = foundation::showAppDialog<bool>(context, std::move(builder));
    // The result is dropped: the caller learns that the dialog closed, not whether the password
    // changed.
    co_await std::move(dialog);
}

} // namespace app

#include "moc_change_password_dialog.cpp"
