/*
 * Paints the sign-in screen and takes the user from an account name to a signed-in session. The
 * widgets are built once; sync() then shows the offline panel, the restoring row or the account
 * step, and runs again on each change of the session. Leaving the account field looks the account
 * up, and a known account brings up the password row, with phone and confirmation rows if it needs
 * activation. lookup() and submit() await the session and drop the outcome if the account text has
 * changed meanwhile. The session keeps the failures; this view decides whether each becomes a
 * toast, a field error or a pink field.
 */
#include "app/session/ui/login_view.h"

#include "app/session/session_view_model.h"
#include "app/session/ui/login_components.h"

#include "foundation/core/validation.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/developer/widget_source.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace app {

namespace {

const QString kAccountMissing = QStringLiteral("用户名不存在");
const QString kWrongPassword = QStringLiteral("密码错误");

// A widget rather than a layout spacer, let through by mouse events so that a click on it lands on
// what lies beneath.
QWidget* gap(int height, QWidget* parent)
{
    auto* spacer = new QWidget(parent);
    spacer->setFixedHeight(height);
    spacer->setAttribute(Qt::WA_TransparentForMouseEvents);
    return spacer;
}

// A row of a gap above one centred control, shown or hidden as one. The
// control is made inside its row: moving a widget to another parent under a
// style sheet restyles it and all it holds.
template <typename Control>
Control* row(int gapAbove, QWidget* parent, QWidget*& box, const std::function<Control*(QWidget*)>& make)
{
    // Handed back through the reference so that sync() can hide the control together with its gap.
    // The caller still has to add the box to a layout.
    box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(gap(gapAbove, box));
    Control* control = make(box);
    layout->addWidget(control, 0, Qt::AlignHCenter);
    return control;
}

QLabel* whiteText(const QString& text, int size, int weight, qreal opacity, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(foundation::AppTheme::font(size, weight));
    label->setAlignment(Qt::AlignCenter);
    // HexArgb keeps the alpha in the colour name, which the default name format leaves out: an
    // opacity of 1.0 gives "#ffffffff".
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(foundation::withAlpha(Qt::white, opacity).name(QColor::HexArgb)));
    return label;
}

foundation::AppSpinner* whiteSpinner(QWidget* parent)
{
    auto* spinner = new foundation::AppSpinner(parent);
    spinner->setColor(Qt::white);
    spinner->setStrokeWidth(2);
    spinner->setFixedSize(18, 18);
    return spinner;
}

} // namespace

// build() comes first because sync() and the callbacks use the widgets unchecked. wasRestoring_ is
// read before the connection is made, so the first signal has a true state to compare with. A
// message the session already holds is announced here, since no signal will follow for it. The
// session may be null; the methods that need it then return early.
LoginView::LoginView(SessionViewModel* session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("login-view"));
    // The sign-in screen is always light.
    foundation::WorkspaceAppearance(true).applyTo(this);
    build();
    // A failed restore is toasted once no automatic retry is pending.
    errorListener_ = new foundation::ErrorToastListener(this, session, [session = QPointer<SessionViewModel>(session)] {
        return session && !session->restoreRetryScheduled() ? session->restoreError() : std::nullopt;
    });
    wasRestoring_ = session && session->restoring();
    if (session) {
        connect(session, &SessionViewModel::changed, this, &LoginView::onSessionChanged);
    }
    showSessionNotice();
    sync();
}

LoginView::~LoginView() = default;

void LoginView::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("login-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    outer->addWidget(scroll_);

    // In the scroll area before it is filled, so that nothing is restyled twice.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("login-page"));
    scroll_->setWidget(page);
    page->setStyleSheet(QStringLiteral("#login-page { background: transparent; }"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(0);
    // This stretch and the equal one at the end centre the content. On a low window both shrink to
    // nothing and the page scrolls.
    column->addStretch(1);

    logo_ = foundation::recordSource(new LoginLogo(page));
    column->addWidget(logo_, 0, Qt::AlignHCenter);
    column->addWidget(gap(50, page));

    // Offline: the title, the hint and "刷新" instead of the form.
    offlinePanel_ = new QWidget(page);
    offlinePanel_->setObjectName(QStringLiteral("login-offline"));
    {
        auto* layout = new QVBoxLayout(offlinePanel_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        QLabel* title = whiteText(QStringLiteral("网络未连接"), 16, 500, 1.0, offlinePanel_);
        title->setObjectName(QStringLiteral("login-offline-title"));
        layout->addWidget(title);
        layout->addWidget(gap(20, offlinePanel_));
        QLabel* message = whiteText(QStringLiteral("请检查你的网络设置后刷新"), 14, 400, 0.3, offlinePanel_);
        message->setObjectName(QStringLiteral("login-offline-message"));
        layout->addWidget(message);
        layout->addWidget(gap(50, offlinePanel_));
        refreshButton_ = foundation::recordSource(new LoginSubmitButton(QStringLiteral("刷新"), offlinePanel_));
        refreshButton_->setObjectName(QStringLiteral("login-offline-refresh"));
        layout->addWidget(refreshButton_, 0, Qt::AlignHCenter);
    }
    column->addWidget(offlinePanel_);

    // Restoring: a spinner and its text in one row.
    restoringRow_ = new QWidget(page);
    restoringRow_->setObjectName(QStringLiteral("session-restore-loading"));
    {
        auto* layout = new QHBoxLayout(restoringRow_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addStretch();
        layout->addWidget(whiteSpinner(restoringRow_));
        layout->addWidget(whiteText(QStringLiteral("正在恢复登录…"), 14, 400, 1.0, restoringRow_));
        layout->addStretch();
    }
    column->addWidget(restoringRow_);

    // The account step and what follows once the account is known.
    accountStep_ = new QWidget(page);
    accountStep_->setObjectName(QStringLiteral("login-account-step"));
    {
        auto* layout = new QVBoxLayout(accountStep_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        account_ = foundation::recordSource(new LoginInput({}, accountStep_));
        account_->setObjectName(QStringLiteral("login-phone"));
        // eventFilter() compares against this same inner input, whose focus loss starts the
        // lookup.
        account_->input()->installEventFilter(this);
        layout->addWidget(account_, 0, Qt::AlignHCenter);

        // The returned control is not kept, as sync() switches the whole row through lookupRow_.
        row<QWidget>(16, accountStep_, lookupRow_, [](QWidget* box) {
            auto* spinnerBox = new QWidget(box);
            auto* spinnerLayout = new QHBoxLayout(spinnerBox);
            spinnerLayout->setContentsMargins(0, 0, 0, 0);
            auto* spinner = whiteSpinner(spinnerBox);
            spinner->setObjectName(QStringLiteral("login-lookup-loading"));
            spinnerLayout->addWidget(spinner, 0, Qt::AlignHCenter);
            return spinnerBox;
        });
        layout->addWidget(lookupRow_);

        // One factory serves three rows. The control type is named in each call because it cannot
        // be deduced from a lambda.
        const auto input = [](QWidget* box) { return foundation::recordSource(new LoginInput({}, box)); };
        phone_ = row<LoginInput>(30, accountStep_, phoneRow_, input);
        phone_->setObjectName(QStringLiteral("login-setup-phone"));
        layout->addWidget(phoneRow_);

        password_ = row<LoginInput>(30, accountStep_, passwordRow_, input);
        password_->setObjectName(QStringLiteral("login-password"));
        layout->addWidget(passwordRow_);

        confirm_ = row<LoginInput>(30, accountStep_, confirmRow_, input);
        confirm_->setObjectName(QStringLiteral("login-confirm-password"));
        layout->addWidget(confirmRow_);

        submit_ = row<LoginSubmitButton>(50, accountStep_, buttonRow_, [](QWidget* box) {
            return foundation::recordSource(new LoginSubmitButton(QStringLiteral("登录"), box));
        });
        submit_->setObjectName(QStringLiteral("login-submit"));
        layout->addWidget(buttonRow_);
    }
    column->addWidget(accountStep_);
    column->addStretch(1);
}

// The top colour is set at 0 and again at gradientStart, so the part above that point is flat and
// the fade begins there. The scroll area and page are transparent, and the gradient spans the
// view's own height, so it stays still while the page scrolls.
void LoginView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgba(gradientTop));
    gradient.setColorAt(gradientStart, QColor::fromRgba(gradientTop));
    gradient.setColorAt(1, QColor::fromRgba(gradientBottom));
    p.fillRect(rect(), gradient);
}

// When the account field had the focus, taking it away also starts the lookup, through
// eventFilter().
void LoginView::mousePressEvent(QMouseEvent* event)
{
    // A click anywhere outside a field takes the focus away.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        focus->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

// The focus loss is passed on after it is handled, so the field still sees it. The Tab that
// finishes the account is swallowed; otherwise Qt would also move the focus to the next widget.
// Shift+Tab, and Tab once the password row is visible, move the focus as usual.
bool LoginView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == account_->input()) {
        if (event->type() == QEvent::FocusOut) {
            onAccountFocusLost();
        } else if (event->type() == QEvent::KeyPress) {
            // Tab before the password step is there works like Enter: look the
            // account up, then go on to the password.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && !passwordRow_->isVisible()) {
                finishAccount();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// False while no lookup result is there, as well as when the result says the account is unknown.
bool LoginView::accountExists() const
{
    return session_ && session_->accountLookup() && session_->accountLookup()->exists;
}

QString LoginView::accountText() const { return account_->text(); }

void LoginView::toast(const QString& type, const QString& message)
{
    try {
        if (type == QStringLiteral("error")) {
            foundation::AppToast::error(this, message);
        } else {
            foundation::AppToast::info(this, message);
        }
    } catch (const std::exception& failure) {
        // Without a toast host there is nowhere to show it; the screen itself still works.
        qWarning("LoginView: %s", failure.what());
    }
}

void LoginView::dismissToasts()
{
    try {
        foundation::AppToast::dismiss(this);
    } catch (const std::exception&) {
    }
}

// The notice belongs to the moment a restore ends, so it is shown on the step from restoring to
// not restoring. States of true, true, false, false give one notice, at the third. wasRestoring_
// is updated after the test, or the step would go unseen.
void LoginView::onSessionChanged()
{
    if (!session_) {
        return;
    }
    if (wasRestoring_ && !session_->restoring()) {
        showSessionNotice();
    }
    wasRestoring_ = session_->restoring();
    sync();
}

void LoginView::showSessionNotice()
{
    if (!session_ || !session_->message()) {
        return;
    }
    const QString message = *session_->message();
    // After the frame, and only while this view still lives.
    QTimer::singleShot(0, this, [this, message] {
        if (!session_) {
            return;
        }
        // The message is the one held when the notice was asked for, while the request error is
        // read now. Being replaced is shown as information; otherwise a request error takes the
        // place of the message.
        if (message == SessionTexts::replaced) {
            toast(QStringLiteral("info"), message);
        } else if (const auto requestError = session_->loginRequestError()) {
            toast(QStringLiteral("error"), *requestError);
        } else {
            toast(QStringLiteral("info"), message);
        }
    });
}

// What was typed below belongs to the earlier account, so a new one empties those fields and
// cancels a pending move to the password. Trimmed texts are compared: going from "bob" to "bob "
// changes nothing, going to "bobb" clears all three.
void LoginView::onAccountChanged(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == lastAccount_) {
        return;
    }
    lastAccount_ = trimmed;
    advanceAfterLookup_ = false;
    phone_->clear();
    password_->clear();
    confirm_->clear();
    if (session_) {
        session_->updateLoginAccount(trimmed);
    }
}

void LoginView::onAccountFocusLost()
{
    // Qt takes the focus from a widget that gets disabled, and sync() disables the field while the
    // session is busy. This test keeps such a loss from starting a lookup.
    if (session_ && !session_->busy()) {
        lookup();
    }
}

void LoginView::finishAccount()
{
    // Set before the focus is cleared, because the focus loss is handled inside clearFocus() and
    // starts the lookup there. Calling lookup() as well in that branch would run it twice.
    advanceAfterLookup_ = true;
    if (account_->input()->hasFocus()) {
        account_->input()->clearFocus(); // the focus listener looks the account up
    } else {
        lookup();
    }
}

QCoro::Task<void> LoginView::lookup()
{
    if (!session_) {
        co_return;
    }
    // Taken before the await to judge the answer afterwards: the view or the session may be gone,
    // or the user may have typed another account, and then the outcome must not be reported.
    const QPointer<LoginView> self(this);
    const QPointer<SessionViewModel> session = session_;
    const QString account = accountText().trimmed();
    try {
        co_await session->lookupAccount(account);
    } catch (const std::exception&) {
        // The session keeps the failure as its state; nothing to add here.
    }
    if (!self || !session || accountText().trimmed() != account) {
        co_return;
    }
    // One outcome is reported. Offline needs no toast, as sync() swaps the form for the offline
    // panel, and older toasts are cleared away.
    if (session->offline()) {
        dismissToasts();
    } else if (session->accountMissing()) {
        toast(QStringLiteral("error"), kAccountMissing);
    } else if (const auto requestError = session->loginRequestError()) {
        toast(QStringLiteral("error"), *requestError);
    }
    // While another lookup is still running the flag is left set, so that the later one can make
    // the move. An account that was not found cancels it.
    if (advanceAfterLookup_ && !session->lookingUp()) {
        if (!accountExists()) {
            advanceAfterLookup_ = false;
        } else {
            // This runs on a later turn of the event loop, so every condition is tested again. An
            // edit in between clears the flag through onAccountChanged(), and the focus then stays
            // where the user is typing.
            QTimer::singleShot(0, this, [this, account] {
                if (advanceAfterLookup_ && session_ && accountText().trimmed() == account && accountExists() &&
                    !session_->busy()) {
                    advanceAfterLookup_ = false;
                    sync(); // the password step must be shown before it can take the focus
                    password_->input()->setFocus(Qt::OtherFocusReason);
                }
            });
        }
    }
}

QCoro::Task<void> LoginView::submit()
{
    // Enter in a field calls this without passing the button's own conditions, so a busy session
    // or an unknown account is turned away here.
    if (!session_ || session_->busy() || !accountExists()) {
        co_return;
    }
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        focus->clearFocus();
    }
    const QPointer<LoginView> self(this);
    const QPointer<SessionViewModel> session = session_;
    const QString account = accountText().trimmed();
    try {
        // An account that needs activation sends the phone number and the repeated password along;
        // otherwise the account and password are enough.
        if (session->needsActivation()) {
            co_await session->signIn(account, password_->text(), phone_->text(), confirm_->text());
        } else {
            co_await session->signIn(account, password_->text());
        }
    } catch (const std::exception&) {
        // The session keeps the failure as its state.
    }
    if (!self || !session || accountText().trimmed() != account) {
        co_return;
    }
    // The order decides which single outcome is reported, with the general message last. After a
    // sign-in both password fields are emptied so that the text does not stay in the widgets.
    if (session->signedIn()) {
        dismissToasts();
        password_->clear();
        confirm_->clear();
    } else if (session->offline()) {
        dismissToasts();
    } else if (session->passwordRejected()) {
        toast(QStringLiteral("error"), kWrongPassword);
        // Back into the password field with the text selected, ready to type again.
        password_->input()->setFocus(Qt::OtherFocusReason);
        password_->lineEdit()->selectAll();
    } else if (session->message() == SessionTexts::replaced) {
        showSessionNotice();
    } else if (const auto requestError = session->loginRequestError()) {
        toast(QStringLiteral("error"), *requestError);
    } else if (const auto remote = remoteLoginError()) {
        toast(QStringLiteral("error"), *remote);
    }
}

// Picks out a message that did not come from the local password checks. Both checks are run again
// on the present text and their wording is compared with the message; a check that passes gives no
// text and so matches nothing. This relies on the password still being the one that was submitted.
std::optional<QString> LoginView::remoteLoginError() const
{
    if (!session_ || !session_->message()) {
        return std::nullopt;
    }
    const QString message = *session_->message();
    // The field already shows the local checks of the password.
    const QString password = password_->text();
    if (message == foundation::loginPasswordError(password) || message == foundation::passwordError(password)) {
        return std::nullopt;
    }
    return message;
}

// Repeats the step that the lost connection interrupted. A recoverable restore goes first, then
// the sign-in if the account is known, then the lookup if a name was typed. With an empty account
// field there is nothing to repeat, so the network is merely checked again. The hidden fields keep
// their text, which is what submit() and lookup() read.
void LoginView::retryOffline()
{
    if (!session_ || session_->busy()) {
        return;
    }
    if (session_->restoreRecoverable()) {
        session_->recheckNetwork(); // which retries the restore
        return;
    }
    if (accountExists()) {
        submit();
    } else if (!accountText().trimmed().isEmpty()) {
        lookup();
    } else {
        session_->recheckNetwork();
    }
}

void LoginView::sync()
{
    if (!session_) {
        return;
    }
    const SessionViewModel& s = *session_;
    const bool busy = s.busy();
    const bool offline = s.offline();
    const bool restoring = s.restoring();
    // One of the three parts is visible at a time. Offline wins: with offline and restoring both
    // true, just the offline panel shows.
    offlinePanel_->setVisible(offline);
    restoringRow_->setVisible(!offline && restoring);
    accountStep_->setVisible(!offline && !restoring);
    // An empty function disables the button, which blocks a second refresh while the session is
    // busy.
    refreshButton_->setAction(QStringLiteral("刷新"),
                              busy ? std::function<void()>() : std::function<void()>([this] { retryOffline(); }));

    LoginInputParams account;
    account.hint = QStringLiteral("请输入用户名或手机号");
    account.enabled = !busy;
    account.onSubmitted = [this] { finishAccount(); };
    // A missing account gets a pink field here and a toast from lookup(), so its text is not
    // repeated under the field.
    account.errorText = s.accountMissing() ? std::nullopt : s.accountError();
    account.fillColor = QColor::fromRgba(s.accountMissing() ? LoginAppearance::errorFill : 0xFFFFFFFF);
    account.onChanged = [this](const QString& text) {
        // The session is told of the new account before the error is cleared. The clearing also
        // happens for an edit that changes nothing but outer spaces, where onAccountChanged()
        // returns early.
        onAccountChanged(text);
        if (session_) {
            session_->clearLoginError();
        }
    };
    account_->setLoginParams(account);
    lookupRow_->setVisible(s.lookingUp());

    const bool exists = accountExists();
    const bool activation = exists && s.needsActivation();
    // Shared by the phone and password fields. The button is refreshed directly because it depends
    // on the text in the widgets and not on the session alone.
    const auto edited = [this](const QString&) {
        if (session_) {
            session_->clearLoginError();
        }
        syncButton();
    };

    LoginInputParams phone;
    phone.hint = QStringLiteral("请设置手机号");
    phone.keyboardType = foundation::KeyboardType::Phone;
    phone.enabled = !busy;
    phone.errorText = s.phoneFieldError();
    phone.onChanged = edited;
    // Enter walks from the phone to the password to the confirmation and then submits. Without
    // activation, Enter in the password field submits at once.
    phone.onSubmitted = [this] { password_->input()->setFocus(Qt::TabFocusReason); };
    phone_->setLoginParams(phone);
    phoneRow_->setVisible(activation);

    LoginInputParams password;
    password.hint = QStringLiteral("请输入密码");
    password.obscured = true;
    password.enabled = !busy;
    password.onChanged = edited;
    password.onSubmitted = [this] {
        if (session_ && session_->needsActivation()) {
            confirm_->input()->setFocus(Qt::TabFocusReason);
        } else {
            submit();
        }
    };
    // The session's message goes under the password field unless one of these three applies. A
    // rejected password shows as a pink field and a toast, a request error as a toast.
    const bool otherNotice = s.passwordRejected() || s.loginNotice() || s.loginRequestError();
    password.errorText = otherNotice ? std::nullopt : s.message();
    password.fillColor = QColor::fromRgba(s.passwordRejected() ? LoginAppearance::errorFill : 0xFFFFFFFF);
    password_->setLoginParams(password);
    passwordRow_->setVisible(exists);

    LoginInputParams confirm;
    confirm.hint = QStringLiteral("请再次输入密码");
    confirm.obscured = true;
    confirm.enabled = !busy;
    confirm.onChanged = [this](const QString&) { syncButton(); };
    confirm.onSubmitted = [this] { submit(); };
    confirm_->setLoginParams(confirm);
    confirmRow_->setVisible(activation);

    buttonRow_->setVisible(exists);
    syncButton();
}

// Runs from sync() and on edits of the phone, password and confirmation. With activation, a phone
// of blanks alone keeps the button disabled, while a password of one space counts as filled
// because it is not trimmed. Whether the two passwords match is not tested here.
void LoginView::syncButton()
{
    if (!session_) {
        return;
    }
    const bool busy = session_->busy();
    const bool activation = accountExists() && session_->needsActivation();
    const bool ready = !busy && !password_->text().isEmpty() &&
                       (!activation || (!phone_->text().trimmed().isEmpty() && !confirm_->text().isEmpty()));
    submit_->setAction(busy ? QStringLiteral("登录中…") : QStringLiteral("登录"),
                       ready ? std::function<void()>([this] { submit(); }) : std::function<void()>());
}

} // namespace app

#include "moc_login_view.cpp"
