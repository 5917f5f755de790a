// The signed-out half of the session: restore, sign-in and the account step.

#include "app/session/session_view_model.h"
#include "app/session/session_failures.h"

#include "authorization/workspace_modules.h"

#include "foundation/core/api_client.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

namespace app {

using authentication::AccountLookup;
using authentication::AuthIdentity;
using authorization::AccessSnapshot;
using foundation::ApiFailure;
using foundation::SseEvent;

// Every awaited call with arguments is started in a statement of its own and
// then awaited: g++ 12 may destroy temporaries that sit inside a co_await
// expression twice once the coroutine has been suspended there.

using namespace session_detail;

// --- signed out -------------------------------------------------------------

void SessionViewModel::stopRestoreRecovery()
{
    // Ends a whole series of automatic retries. With the count back at 0, the next failed restore
    // starts again at the first delay, and without restoreRecoverable_ recheckNetwork() probes the
    // server instead of restoring.
    restoreRetryTimer_->cancel();
    restoreRetryCount_ = 0;
    restoreRecoverable_ = false;
}

// Uses the count as an index into the delays and raises it in the same step: counts 0, 1 and 2
// give 2, 5 and 10 s, and at 3 the limit check returns before the array is overrun.
// restoreRecoverable_ stays set then, so recheckNetwork() and resumeSession() can still try again.
void SessionViewModel::scheduleRestoreRetry(std::uint64_t generation)
{
    if (!restoreRecoverable_ || restoreRetryCount_ >= restoreRetryLimit) {
        return;
    }
    const std::chrono::seconds delay = kRestoreRetryDelays[static_cast<std::size_t>(restoreRetryCount_++)];
    restoreRetryTimer_->start(delay, [this, generation] {
        // Checked when the timer fires, since a sign-in or another account name may have come in
        // between. It calls restore(), which keeps the count; retryRestore() would put it back to
        // 0 and the limit would not be reached.
        if (current(generation) && restoreRecoverable_ && !busy_ && !signedIn_) {
            restore();
        }
    });
}

QCoro::Task<void> SessionViewModel::restore()
{
    if (busy_ || signedIn_ || disposed()) {
        co_return;
    }
    QPointer<SessionViewModel> self(this);
    restoreRetryTimer_->cancel();
    restoreRecoverable_ = false;
    const std::uint64_t g = ++generation_;
    busy_ = true;
    restoring_ = true;
    restoreError_.reset();
    message_.reset();
    passwordRejected_ = false;
    accountMissing_ = false;
    notifyListeners();

    std::exception_ptr failure;
    bool malformed = false;
    std::optional<AuthIdentity> identity;
    try {
        identity = co_await auth_.restore();
    } catch (const foundation::FormatFailure&) {
        malformed = true;  // the repository has removed the entry already
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Handled after the try block because C++ allows no co_await in a catch handler. expire()
    // raises the generation and resets busy_ and restoring_ itself, so nothing is left to do
    // afterwards.
    if (malformed) {
        if (current(g)) {
            QCoro::Task<void> expiring = expire();
            co_await std::move(expiring);
        }
        co_return;
    }
    if (!failure && identity && current(g)) {
        try {
            AccessSnapshot snapshot = co_await access_.load();
            if (!self) {
                co_return;
            }
            if (current(g)) {
                // activate() would throw on this mismatch and leave a restore error; testing it
                // first ends the session through expire() instead. A snapshot with no readable
                // module does make activate() throw, a 403 that leads to denyAccess() below.
                if (snapshot.userId == identity->userId && snapshot.tenantId == identity->tenantId) {
                    activate(*identity, std::move(snapshot));
                } else {
                    QCoro::Task<void> expiring = expire();
                    co_await std::move(expiring);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
    }
    if (failure && current(g)) {
        const auto api = apiFailureOf(failure);
        if (api && api->status() == 401) {
            co_await expireUnauthorized(api->code());
        } else if (api && api->status() == 403) {
            co_await denyAccess();
        } else {
            // An unreachable server is shown by offline_ alone, with no error text. A 503 gives a
            // text and a retry; a 404 gives the text and no retry.
            offline_ = unreachable(api);
            restoreError_ = offline_ ? std::nullopt : std::optional<QString>(foundation::failureMessage(failure));
            restoreRecoverable_ = offline_ || serverFailed(api);
        }
        if (!self) {
            co_return;
        }
    }
    // Skipped after expire() and denyAccess(), which have moved the generation on and reset the
    // flags. After a successful activate() the recovery is already stopped, so the scheduling call
    // does nothing.
    if (current(g)) {
        busy_ = false;
        restoring_ = false;
        scheduleRestoreRetry(g);
        notifyListeners();
    }
}

// Asked for from outside the timer, so the count goes back to 0 and a new failure gets the full
// series of retries.
QCoro::Task<void> SessionViewModel::retryRestore()
{
    if (busy_ || signedIn_ || disposed()) {
        co_return;
    }
    stopRestoreRecovery();
    co_await restore();
}

QCoro::Task<void> SessionViewModel::signIn(QString account, QString password, std::optional<QString> phone,
                                           std::optional<QString> confirmPassword)
{
    if (busy_ || signedIn_ || disposed()) {
        co_return;
    }
    // Either extra argument makes this an activation; the one left out is then checked as an empty
    // string.
    const bool activation = phone.has_value() || confirmPassword.has_value();
    stopRestoreRecovery();
    restoreError_.reset();
    requestError_.reset();
    passwordRejected_ = false;

    const QString trimmed = account.trimmed();
    phoneFieldError_ = activation ? foundation::phoneError(phone.value_or(QString())) : std::nullopt;
    message_ = activation ? foundation::passwordError(password) : foundation::loginPasswordError(password);
    if (activation && password != confirmPassword.value_or(QString())) {
        message_.reset();
        requestError_ = SessionTexts::passwordsDiffer;
    }
    // Cleared when filled in, so an earlier empty submit does not block this one.
    accountError_ = trimmed.isEmpty() ? std::optional<QString>(SessionTexts::accountRequired) : std::nullopt;
    if (message_ || accountError_ || phoneFieldError_ || requestError_) {
        notifyListeners();
        co_return;
    }

    QPointer<SessionViewModel> self(this);
    const std::uint64_t g = ++generation_;
    busy_ = true;
    notifyListeners();

    bool accepted = false;  // the server took the credentials
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<AuthIdentity>> sending =
            activation ? auth_.activate(trimmed, phone.value_or(QString()).trimmed(), password,
                                        confirmPassword.value_or(QString()))
                       : auth_.login(trimmed, password);
        const std::optional<AuthIdentity> identity = co_await std::move(sending);
        if (!self) {
            co_return;
        }
        if (identity && current(g)) {
            // Splits the failures in two. Before this point the sign-in itself failed; after it,
            // loading the snapshot or activate() failed while the server already holds a session,
            // which has to be signed out below.
            accepted = true;
            AccessSnapshot snapshot = co_await access_.load();
            if (!self) {
                co_return;
            }
            if (current(g)) {
                activate(*identity, std::move(snapshot));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !current(g)) {
        co_return;
    }
    if (!failure) {
        busy_ = false;
        notifyListeners();
        co_return;
    }

    // Leave no half-signed-in state behind: the server's session and the local one go.
    if (accepted) {
        // quietly() swallows a failed logout, so the first failure stays the one reported. The
        // object or the generation may be gone after each await, hence the repeated check.
        QCoro::Task<void> signingOut = quietly(auth_.logout());
        co_await std::move(signingOut);
        if (!self || !current(g)) {
            co_return;
        }
    }
    QCoro::Task<void> clearing = quietly(auth_.clear());
    co_await std::move(clearing);
    if (!self || !current(g)) {
        co_return;
    }
    if (activation) {
        // An activation can fail after the server has accepted it. Both flags are then taken as
        // true, so needsActivation() is false even if the lookup fails; a lookup that answers
        // overrides this.
        accountLookup_ = accepted ? std::optional<AccountLookup>(AccountLookup{true, true}) : std::nullopt;
        std::optional<AccountLookup> answer;
        try {
            QCoro::Task<AccountLookup> lookingUp = auth_.lookup(trimmed);
            answer = co_await std::move(lookingUp);
        } catch (...) {
        }
        if (!self || !current(g)) {
            co_return;
        }
        if (answer) {
            accountLookup_ = answer;
        }
    }
    snapshot_.reset();
    const auto api = apiFailureOf(failure);
    message_ = api && api->code() == kSignedInElsewhere ? SessionTexts::replaced : foundation::failureMessage(failure);
    // The first matching case wins. A rejected password in a plain sign-in becomes a flag without
    // text, and an unreachable server becomes offline_ without text. The last two cases copy the
    // text to requestError_: an activation whose account is not known to exist, and a connection
    // failure or 5xx. Other failures stay in message_ alone.
    if (!activation && credentialRejected(api)) {
        passwordRejected_ = true;
        message_.reset();
    } else if (unreachable(api)) {
        offline_ = true;
        message_.reset();
    } else if (activation && (!accountLookup_ || !accountLookup_->exists)) {
        offline_ = false;
        requestError_ = message_;
    } else if (api && (api->connectionFailed() || serverFailed(api))) {
        offline_ = false;
        requestError_ = message_;
    }
    busy_ = false;
    notifyListeners();
}

QCoro::Task<void> SessionViewModel::lookupAccount(QString account)
{
    if (disposed() || signedIn_ || busy_) {
        co_return;
    }
    // Comes first because a changed name drops the old answer. The test below then skips an
    // account already known to exist, while one found missing is asked about again.
    updateLoginAccount(account);
    if (loginAccount_.isEmpty() || lookingUp_ || (accountLookup_ && accountLookup_->exists)) {
        co_return;
    }
    QPointer<SessionViewModel> self(this);
    // Lookups have a counter of their own, so starting one does not outdate a step that runs under
    // generation_.
    const std::uint64_t l = ++lookupGeneration_;
    lookingUp_ = true;
    accountError_.reset();
    accountMissing_ = false;
    requestError_.reset();
    notifyListeners();

    std::optional<AccountLookup> answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<AccountLookup> lookingUp = auth_.lookup(loginAccount_);
        answer = co_await std::move(lookingUp);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || disposed() || l != lookupGeneration_) {
        co_return;
    }
    if (answer) {
        accountLookup_ = answer;
        accountMissing_ = !answer->exists;
        offline_ = false;
    } else {
        accountLookup_.reset();
        const auto api = apiFailureOf(failure);
        if (unreachable(api)) {
            offline_ = true;
            requestError_.reset();
        } else {
            offline_ = false;
            requestError_ = foundation::failureMessage(failure);
        }
    }
    lookingUp_ = false;
    notifyListeners();
}

void SessionViewModel::updateLoginAccount(const QString& account)
{
    if (disposed() || signedIn_ || restoring_) {
        return;
    }
    const QString trimmed = account.trimmed();
    const bool hadRestoreError = restoreError_.has_value();
    // Even an unchanged name ends the automatic retries, so a late restore cannot overtake someone
    // at the sign-in form.
    stopRestoreRecovery();
    restoreError_.reset();
    // Trimmed names are compared, so going from "anna" to "anna " keeps the lookup answer and a
    // running sign-in.
    if (trimmed == loginAccount_) {
        if (hadRestoreError) {
            notifyListeners();
        }
        return;
    }
    loginAccount_ = trimmed;
    // A sign-in or lookup for the previous account still on its way is dropped.
    ++lookupGeneration_;
    ++generation_;
    accountLookup_.reset();
    lookingUp_ = false;
    accountError_.reset();
    phoneFieldError_.reset();
    message_.reset();
    requestError_.reset();
    passwordRejected_ = false;
    accountMissing_ = false;
    // The dropped sign-in returns at its own current() check and resets nothing, so busy_ and
    // whatever it may have stored are cleared here. The task is not awaited: QCoro starts it at
    // once and it runs on by itself.
    if (busy_) {
        busy_ = false;
        quietly(auth_.clear());
    }
    notifyListeners();
}

QCoro::Task<void> SessionViewModel::recheckNetwork()
{
    if (disposed() || signedIn_ || busy_ || !offline_) {
        co_return;
    }
    // A restore that can be repeated doubles as the network test; otherwise a plain request has to
    // find out.
    if (restoreRecoverable_) {
        co_await retryRestore();
        co_return;
    }
    co_await probeNetwork();
}

QCoro::Task<void> SessionViewModel::probeNetwork()
{
    QPointer<SessionViewModel> self(this);
    const std::uint64_t g = generation_;
    busy_ = true;
    notifyListeners();
    std::exception_ptr failure;
    try {
        // The account name is a fixed one and the answer is thrown away; what counts is whether a
        // reply comes back.
        QCoro::Task<AccountLookup> probing = auth_.lookup(QStringLiteral("offline"));
        co_await std::move(probing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !current(g)) {
        co_return;
    }
    const auto api = failure ? apiFailureOf(failure) : std::nullopt;
    if (!failure) {
        offline_ = false;
    } else if (!unreachable(api)) {
        // A failure such as a 500 still shows that the server answered, so offline_ ends and the
        // failure is shown. While the server stays unreachable, offline_ remains and no text is
        // added.
        offline_ = false;
        requestError_ = foundation::failureMessage(failure);
    }
    busy_ = false;
    notifyListeners();
}

// Clears the notices of the sign-in steps but leaves offline_, the restore error and the account
// answer as they are.
void SessionViewModel::clearLoginError()
{
    message_.reset();
    accountError_.reset();
    phoneFieldError_.reset();
    requestError_.reset();
    passwordRejected_ = false;
    accountMissing_ = false;
    notifyListeners();
}

} // namespace app
