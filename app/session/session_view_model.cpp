/*
 * Runs the signed-in life of the session, from the moment an identity and its access snapshot are
 * accepted until the session ends. Reloads of the snapshot are started by server events, by a
 * timer set for the next access change, and by callers. Such steps note generation_ before they
 * wait and apply their result only while current() still accepts that number. Endings come
 * together in expire(), which raises the generation, resets the state and tells listeners before
 * it waits for the stored session to be removed. busy_ keeps a reload from starting while a
 * password change or a logout runs.
 */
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

std::optional<SessionEnd> sessionEndFromEvent(const SseEvent& event)
{
    if (event.name != QLatin1String("session.ended")) {
        return std::nullopt;
    }
    const auto reason = event.data.find("reason");
    // The type is tested first because get<std::string>() throws on any other type. A missing
    // reason, or one such as 7, counts as revoked.
    const bool replaced = reason != event.data.end() && reason->is_string() && reason->get<std::string>() == "REPLACED";
    return replaced ? SessionEnd::replaced : SessionEnd::revoked;
}

SessionViewModel::SessionViewModel(authentication::AuthRepository& auth, authorization::AccessRepository& access,
                                   foundation::ApiClient* api, SessionOptions options, QObject* parent)
    : DisposeGuard(parent),
      auth_(auth),
      access_(access),
      now_(options.now ? std::move(options.now)
                       : std::function<foundation::Instant()>([] {
                             return std::chrono::time_point_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now());
                         })),
      accessTimer_(options.accessTimer ? std::move(options.accessTimer)
                                       : std::make_unique<foundation::QtOneShotTimer>()),
      restoreRetryTimer_(options.restoreRetryTimer ? std::move(options.restoreRetryTimer)
                                                   : std::make_unique<foundation::QtOneShotTimer>())
{
    if (api != nullptr) {
        eventConnection_ = std::make_unique<foundation::SseConnection>(*api, std::move(options.events));
        // Relays the connection's events as this object's own signal for outside listeners.
        // activate() adds a second subscription for the session's own handling, and starts the
        // connection.
        connect(eventConnection_.get(), &foundation::SseConnection::events, this, &SessionViewModel::events);
    }
}

SessionViewModel::~SessionViewModel()
{
    // Members, the event connection among them, are destroyed before the QObject base drops its
    // connections, so the handler is cut off first.
    QObject::disconnect(eventSubscription_);
}

bool SessionViewModel::eventsConnected() const noexcept
{
    return eventConnection_ && eventConnection_->connected();
}

std::function<void()> SessionViewModel::subscribeEvents(EventListener listener)
{
    const QMetaObject::Connection connection = connect(this, &SessionViewModel::events, this, std::move(listener));
    return [connection] { QObject::disconnect(connection); };
}

bool SessionViewModel::restoreRetryScheduled() const
{
    return restoreRetryTimer_->active();
}

std::optional<QString> SessionViewModel::loginNotice() const
{
    return message_ == SessionTexts::replaced ? message_ : std::nullopt;
}

std::optional<QString> SessionViewModel::loginRequestError() const
{
    if (requestError_) {
        return requestError_;
    }
    return message_ == SessionTexts::denied ? message_ : std::nullopt;
}

bool SessionViewModel::needsActivation() const
{
    return accountLookup_ && accountLookup_->exists && !accountLookup_->passwordSet;
}

// --- signed in --------------------------------------------------------------

void SessionViewModel::activate(const AuthIdentity& identity, AccessSnapshot snapshot)
{
    // Both tests throw before any state is touched, so a refused identity leaves no partial
    // session. restore() answers the 403 with denyAccess(), and signIn() logs the accepted session
    // out again.
    if (snapshot.userId != identity.userId || snapshot.tenantId != identity.tenantId) {
        throw foundation::FormatFailure(SessionTexts::identityMismatch);
    }
    if (!hasReadableModule(snapshot)) {
        throw ApiFailure(SessionTexts::denied, 403, kNoReadableModule);
    }
    stopRestoreRecovery();
    snapshot_ = std::make_shared<const AccessSnapshot>(std::move(snapshot));
    userId_ = identity.userId;
    tenantId_ = identity.tenantId;
    // Listeners are not told here: restore() and signIn() notify once they have cleared busy_.
    signedIn_ = true;
    offline_ = false;
    sawDisconnect_ = false;
    accessChangedDuringReload_ = false;
    scheduleAccessChange(*snapshot_);
    if (eventConnection_) {
        // The number was raised by the restore() or signIn() that led here, so it marks this one
        // session; what arrives for an earlier one is ignored.
        const std::uint64_t g = generation_;
        QObject::disconnect(eventSubscription_);
        eventSubscription_ = connect(eventConnection_.get(), &foundation::SseConnection::events, this,
                                     [this, g](const SseEvent& event) { onEvent(g, event); });
        eventConnection_->start([this, g](std::optional<int> code) {
            if (current(g)) {
                expireUnauthorized(code);
            }
        });
    }
}

void SessionViewModel::onEvent(std::uint64_t generation, const SseEvent& event)
{
    if (!current(generation)) {
        return;
    }
    if (event.name == QLatin1String("access.changed")) {
        // A burst of announcements costs one more reload, not one each.
        if (refreshingAccess_) {
            accessChangedDuringReload_ = true;
        } else {
            refreshAccess(true);
        }
    } else if (event.name == foundation::SseConnection::disconnectedEvent) {
        sawDisconnect_ = true;
    } else if (event.name == QLatin1String("ready")) {
        // A stream that came back may have missed announcements.
        const bool missed = std::exchange(sawDisconnect_, false);
        // The exchange has cleared the flag, so a second "ready" without a break in between loads
        // nothing. Nor does the first one of a session, as activate() starts with the flag off.
        if (missed) {
            refreshAccess();
        }
    } else if (const auto end = sessionEndFromEvent(event)) {
        if (*end == SessionEnd::replaced) {
            expire(SessionTexts::replaced);
        } else {
            expireRevoked();
        }
    }
}

void SessionViewModel::scheduleAccessChange(const AccessSnapshot& snapshot)
{
    // Cancelled before the early return, so a snapshot with no coming change leaves no timer from
    // the one before.
    accessTimer_->cancel();
    if (!snapshot.nextAccessChangeAt) {
        return;
    }
    using std::chrono::milliseconds;
    // The added second puts the reload after the change, even though the cast drops fractions of a
    // millisecond. A change 10 s ahead waits 11 s, one 5 s past waits the minimum of 1 s, and one
    // three days ahead waits 86400 s; the snapshot loaded then schedules the rest.
    const milliseconds until = std::chrono::duration_cast<milliseconds>(*snapshot.nextAccessChangeAt - now_());
    startAccessTimer(std::clamp<milliseconds>(until + std::chrono::seconds(1), std::chrono::seconds(1),
                                              longestAccessWait));
}

void SessionViewModel::startAccessTimer(std::chrono::milliseconds delay)
{
    const std::uint64_t g = generation_;
    accessTimer_->start(delay, [this, g] {
        if (current(g)) {
            refreshAccess();
        }
    });
}

QCoro::Task<void> SessionViewModel::refreshAccess(bool force)
{
    if (!signedIn_ || busy_ || disposed() || (refreshingAccess_ && !force)) {
        co_return;
    }
    QPointer<SessionViewModel> self(this);
    // Three numbers with different jobs: g drops the answer once the session has ended, a does so
    // once a newer reload has started, and p tells whether the profile or logo was saved
    // meanwhile.
    const std::uint64_t g = generation_;
    const std::uint64_t a = ++accessGeneration_;
    const std::uint64_t p = profileRevision_;
    refreshingAccess_ = true;
    message_.reset();
    notifyListeners();

    std::optional<AccessSnapshot> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await access_.load();
    } catch (...) {
        failure = std::current_exception();
    }
    // self is tested first, as the other two read members of an object that may be gone.
    const auto stillCurrent = [&] { return self && current(g) && a == accessGeneration_; };
    if (!stillCurrent()) {
        co_return;
    }
    if (std::exchange(accessChangedDuringReload_, false) && !busy_) {
        // The answer may predate the change: the next reload decides.
        refreshAccess(true);
        // refreshingAccess_ is left set, since the newer reload started above now owns it and
        // clears it.
        co_return;
    }
    if (loaded) {
        if (loaded->userId != userId_ || loaded->tenantId != tenantId_) {
            QCoro::Task<void> expiring = expire();
            co_await std::move(expiring);
        } else if (!hasReadableModule(*loaded)) {
            co_await denyAccess();
        } else {
            // A profile saved while the reload was on its way wins over the server's older copy.
            if (profileRevision_ != p && snapshot_) {
                // Both update methods raise the same counter, so profile and logo are carried over
                // together, whichever of them was saved.
                loaded = loaded->withProfile(snapshot_->nickname, snapshot_->avatarUrl, snapshot_->phone)
                             .withTenantLogo(snapshot_->tenantLogoUrl);
            }
            snapshot_ = std::make_shared<const AccessSnapshot>(std::move(*loaded));
            scheduleAccessChange(*snapshot_);
            message_.reset();
        }
    } else {
        const auto api = apiFailureOf(failure);
        if (api && api->status() == 401) {
            co_await expireUnauthorized(api->code());
        } else {
            message_ = foundation::failureMessage(failure);
            // A failed reload keeps the session and its old snapshot; the next try comes after 30
            // s.
            startAccessTimer(accessRetryDelay);
        }
    }
    if (stillCurrent()) {
        refreshingAccess_ = false;
        notifyListeners();
    }
}

void SessionViewModel::stopEvents()
{
    accessTimer_->cancel();
    // Cut off before stop(), so whatever the connection emits while stopping no longer reaches
    // onEvent(). The relay to outside listeners stays.
    QObject::disconnect(eventSubscription_);
    eventSubscription_ = {};
    if (eventConnection_) {
        eventConnection_->stop();
    }
}

QCoro::Task<void> SessionViewModel::expire(std::optional<QString> message)
{
    if (disposed()) {
        co_return;
    }
    QPointer<SessionViewModel> self(this);
    stopRestoreRecovery();
    stopEvents();
    const std::uint64_t g = ++generation_;
    // QCoro starts the clearing at once, but it is awaited only after the state is reset and
    // listeners are told, so a slow removal does not hold up the sign-in screen.
    QCoro::Task<void> clearing = auth_.clear();

    pendingPasswordChange_.reset();
    snapshot_.reset();
    userId_.reset();
    tenantId_.reset();
    restoreError_.reset();
    requestError_.reset();
    passwordChangeError_.reset();
    passwordChangeCode_.reset();
    accountLookup_.reset();
    accountError_.reset();
    phoneFieldError_.reset();
    signedIn_ = false;
    busy_ = false;
    refreshingAccess_ = false;
    restoring_ = false;
    passwordRejected_ = false;
    accountMissing_ = false;
    offline_ = false;
    lookingUp_ = false;
    loginAccount_.clear();
    ++lookupGeneration_;
    message_ = std::move(message);
    notifyListeners();

    bool failed = false;
    try {
        co_await std::move(clearing);
    } catch (...) {
        failed = true;
    }
    // Without the number test a late failure could overwrite the notice of a session begun
    // meanwhile.
    if (failed && self && current(g)) {
        message_ = SessionTexts::clearFailed;
        notifyListeners();
    }
}

QCoro::Task<void> SessionViewModel::expireUnauthorized(std::optional<int> code)
{
    if (code == kSignedInElsewhere) {
        QCoro::Task<void> expiring = expire(SessionTexts::replaced);
        co_await std::move(expiring);
    } else {
        co_await expireRevoked();
    }
}

QCoro::Task<void> SessionViewModel::expireRevoked()
{
    if (disposed()) {
        co_return;
    }
    if (pendingPasswordChange_) {
        // A password change that went through ends the session with its own notice.
        QPointer<SessionViewModel> self(this);
        const std::uint64_t g = generation_;
        // The stream stops at once, but the ending waits for the change. If that succeeded,
        // changePassword() has called expire() with its own notice, the number has moved and this
        // returns. If it failed, the number is the same and the session expires with the default
        // notice.
        stopEvents();
        // A copy, because the member is reset by expire() or changePassword() while this waits.
        const foundation::AsyncLatch<> changeEnded = *pendingPasswordChange_;
        co_await changeEnded;
        if (!self || !current(g)) {
            co_return;
        }
    }
    QCoro::Task<void> expiring = expire();
    co_await std::move(expiring);
}

QCoro::Task<void> SessionViewModel::denyAccess()
{
    // Started before expire() begins to clear the stored session, and awaited last, so the denial
    // shows without waiting for the server. quietly() keeps a failed logout from surfacing.
    QCoro::Task<void> signOut = quietly(auth_.logout());
    QCoro::Task<void> expiring = expire(SessionTexts::denied);
    co_await std::move(expiring);
    co_await std::move(signOut);
}

QCoro::Task<void> SessionViewModel::resumeSession()
{
    if (disposed()) {
        co_return;
    }
    if (signedIn_) {
        co_await refreshAccess();
    } else if (restoreRecoverable_) {
        co_await retryRestore();
    }
}

QCoro::Task<bool> SessionViewModel::changePassword(QString currentPassword, QString newPassword)
{
    if (!signedIn_ || busy_ || disposed()) {
        co_return false;
    }
    clearPasswordChangeError(false);
    // The current password is held to the sign-in rule; the new one is held to the rule used for
    // activation, and is looked at only if the first passed.
    passwordChangeError_ = foundation::loginPasswordError(currentPassword);
    if (!passwordChangeError_) {
        passwordChangeError_ = foundation::passwordError(newPassword);
    }
    if (passwordChangeError_) {
        notifyListeners();
        co_return false;
    }
    QPointer<SessionViewModel> self(this);
    // Read and not raised, so the session's own events stay valid during the request and can still
    // end it.
    const std::uint64_t g = generation_;
    busy_ = true;
    notifyListeners();
    foundation::AsyncLatch<> pending(this);
    pendingPasswordChange_ = pending;

    std::exception_ptr failure;
    try {
        QCoro::Task<void> sending = auth_.changePassword(currentPassword, newPassword);
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    bool changed = false;
    // If the session ended meanwhile, its state is no longer this call's to touch, and the result
    // is false whatever the server answered.
    if (self && current(g)) {
        // Without an identity the change went through and only removing the stored session failed.
        if (!failure || !auth_.identity()) {
            changed = true;
            QCoro::Task<void> expiring = expire(SessionTexts::passwordChanged);
            co_await std::move(expiring);
        } else {
            passwordChangeError_ = foundation::failureMessage(failure);
            const auto api = apiFailureOf(failure);
            passwordChangeCode_ = api ? api->code() : std::nullopt;
            pendingPasswordChange_.reset();
            busy_ = false;
            notifyListeners();
        }
    }
    // Reached after success, failure and an outdated call alike, because expireRevoked() may be
    // waiting on it. It opens last, so the waiter finds the outcome already settled.
    pending.open();
    co_return changed;
}

void SessionViewModel::clearPasswordChangeError(bool notify)
{
    if (!passwordChangeError_ && !passwordChangeCode_) {
        return;
    }
    passwordChangeError_.reset();
    passwordChangeCode_.reset();
    if (notify) {
        notifyListeners();
    }
}

QCoro::Task<void> SessionViewModel::logout()
{
    if (busy_ || disposed()) {
        co_return;
    }
    QPointer<SessionViewModel> self(this);
    // Stopped before the request, so a "session.ended" event caused by this logout cannot end the
    // session with another notice.
    stopEvents();
    stopRestoreRecovery();
    busy_ = true;
    notifyListeners();
    const std::uint64_t g = generation_;
    std::optional<QString> notice;
    try {
        co_await auth_.logout();
    } catch (...) {
        notice = SessionTexts::logoutUnconfirmed;
    }
    if (self && current(g)) {
        // The local session ends even when the server did not confirm; on success notice is empty
        // and no message is shown.
        QCoro::Task<void> expiring = expire(notice);
        co_await std::move(expiring);
    }
}

void SessionViewModel::updateProfile(const foundation::DomainId& userId, const foundation::DomainId& tenantId,
                                     const QString& nickname, const std::optional<QString>& avatarUrl,
                                     const QString& phone)
{
    // The ids turn away a save that finishes after another user or tenant has signed in.
    if (disposed() || !signedIn_ || !snapshot_ || userId != userId_ || tenantId != tenantId_) {
        return;
    }
    // Tells a reload already under way that its answer may be older than this save.
    ++profileRevision_;
    snapshot_ = std::make_shared<const AccessSnapshot>(snapshot_->withProfile(nickname, avatarUrl, phone));
    notifyListeners();
}

void SessionViewModel::updateTenantLogo(const foundation::DomainId& userId, const foundation::DomainId& tenantId,
                                        const std::optional<QString>& logoUrl)
{
    if (disposed() || !signedIn_ || !snapshot_ || userId != userId_ || tenantId != tenantId_) {
        return;
    }
    ++profileRevision_;
    snapshot_ = std::make_shared<const AccessSnapshot>(snapshot_->withTenantLogo(logoUrl));
    notifyListeners();
}

void SessionViewModel::dispose()
{
    if (disposed()) {
        return;
    }
    stopRestoreRecovery();
    stopEvents();
    if (eventConnection_) {
        eventConnection_->dispose();
    }
    // Steps still suspended find their number outdated when they resume, and return without
    // notifying.
    ++generation_;
    auth_.dispose();
    DisposeGuard::dispose();
}

} // namespace app

#include "moc_session_view_model.cpp"
