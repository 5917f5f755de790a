#pragma once

#include "authentication/auth_records.h"
#include "authentication/auth_repository.h"
#include "authorization/access_repository.h"
#include "authorization/access_snapshot.h"

#include "foundation/core/app_time.h"
#include "foundation/core/dispose_guard.h"
#include "foundation/core/domain_id.h"
#include "foundation/core/one_shot_timer.h"
#include "foundation/core/sse/sse_connection.h"
#include "foundation/core/sse/sse_event.h"

#include <QMetaObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class ApiClient;
}

namespace app {

// Why the server ended the session: signed in on another device, or revoked.
enum class SessionEnd { replaced, revoked };

// None for any event but "session.ended"; replaced when its `reason` is "REPLACED".
std::optional<SessionEnd> sessionEndFromEvent(const foundation::SseEvent& event);

struct SessionTexts {
    static inline const QString expired = QStringLiteral("登录已失效，请重新登录");
    static inline const QString replaced = QStringLiteral("该账号已在别的设备登录");
    static inline const QString denied = QStringLiteral("该账号无访问权限");
    static inline const QString passwordChanged = QStringLiteral("密码已修改，请使用新密码重新登录");
    static inline const QString clearFailed = QStringLiteral("本地登录信息清除失败，请重试");
    static inline const QString logoutUnconfirmed =
        QStringLiteral("已清除本地登录态，但服务端退出未确认；原令牌仍可能在到期前有效");
    static inline const QString identityMismatch = QStringLiteral("登录身份与当前公司不一致");
    static inline const QString passwordsDiffer = QStringLiteral("两次输入的密码不一致");
    static inline const QString accountRequired = QStringLiteral("请输入用户名或者手机号");
};

// What decides time in the session, so tests run its schedule at once.
struct SessionOptions {
    std::function<foundation::Instant()> now;                      // by default the system clock
    std::unique_ptr<foundation::OneShotTimer> accessTimer;         // the next reload of the snapshot
    std::unique_ptr<foundation::OneShotTimer> restoreRetryTimer;   // the next automatic restore
    foundation::SseConnectionOptions events;                       // the event connection's own
};

// The one session of the app: who is signed in with which access snapshot,
// the notice of an ended session, the session's event stream, and the steps
// of the sign-in screen. Listeners re-read it on changed().
//
// The composition root makes it once, binds the API client's 401 callback to
// expireUnauthorized(code) and its 403 callback to refreshAccess(), and calls
// restore() once at start. Overlapping steps are settled by a generation
// count: a step whose generation is gone applies nothing.
class SessionViewModel : public foundation::DisposeGuard {
    Q_OBJECT
public:
    using Snapshot = std::shared_ptr<const authorization::AccessSnapshot>;
    using EventListener = std::function<void(const foundation::SseEvent&)>;

    static constexpr std::chrono::seconds accessRetryDelay{30};
    static constexpr std::chrono::seconds longestAccessWait{86400};
    static constexpr int restoreRetryLimit = 3;

    // Without an API client there is no event connection.
    SessionViewModel(authentication::AuthRepository& auth, authorization::AccessRepository& access,
                     foundation::ApiClient* api, SessionOptions options = {}, QObject* parent = nullptr);
    ~SessionViewModel() override;

    // --- signed in -------------------------------------------------------
    // Present exactly while signed in; a new object on every change.
    const Snapshot& snapshot() const noexcept { return snapshot_; }
    bool signedIn() const noexcept { return signedIn_; }
    bool busy() const noexcept { return busy_; }
    bool refreshingAccess() const noexcept { return refreshingAccess_; }
    const std::optional<foundation::DomainId>& userId() const noexcept { return userId_; }
    const std::optional<foundation::DomainId>& tenantId() const noexcept { return tenantId_; }
    // Why the session ended, the last failed reload while signed in, or the last sign-in failure.
    const std::optional<QString>& message() const noexcept { return message_; }
    const std::optional<QString>& passwordChangeError() const noexcept { return passwordChangeError_; }
    std::optional<int> passwordChangeCode() const noexcept { return passwordChangeCode_; }

    // The session's server events with the connection's own "disconnected".
    bool eventsConnected() const noexcept;
    // Listens to events() until the answered call is made (or this goes away).
    std::function<void()> subscribeEvents(EventListener listener);

    // Reloads the snapshot; a running reload is replaced only when forced.
    QCoro::Task<void> refreshAccess(bool force = false);
    // Ends the session with that notice (none: no notice).
    QCoro::Task<void> expire(std::optional<QString> message = SessionTexts::expired);
    // The reaction to a 401 answer with its business code.
    QCoro::Task<void> expireUnauthorized(std::optional<int> code);
    // The app came back to the foreground.
    QCoro::Task<void> resumeSession();
    // True when the password was changed; the session has then ended.
    QCoro::Task<bool> changePassword(QString currentPassword, QString newPassword);
    void clearPasswordChangeError(bool notify = true);
    QCoro::Task<void> logout();
    // Patches the snapshot after a save, for this session's user and tenant only.
    void updateProfile(const foundation::DomainId& userId, const foundation::DomainId& tenantId,
                       const QString& nickname, const std::optional<QString>& avatarUrl, const QString& phone);
    void updateTenantLogo(const foundation::DomainId& userId, const foundation::DomainId& tenantId,
                          const std::optional<QString>& logoUrl);

    void dispose() override;

    // --- signed out: restore, sign-in and the account step --------------
    bool restoring() const noexcept { return restoring_; }
    const std::optional<QString>& restoreError() const noexcept { return restoreError_; }
    bool restoreRecoverable() const noexcept { return restoreRecoverable_; }
    bool restoreRetryScheduled() const;
    const std::optional<QString>& requestError() const noexcept { return requestError_; }
    bool passwordRejected() const noexcept { return passwordRejected_; }
    bool offline() const noexcept { return offline_; }
    const QString& loginAccount() const noexcept { return loginAccount_; }
    const std::optional<authentication::AccountLookup>& accountLookup() const noexcept { return accountLookup_; }
    bool lookingUp() const noexcept { return lookingUp_; }
    const std::optional<QString>& accountError() const noexcept { return accountError_; }
    bool accountMissing() const noexcept { return accountMissing_; }
    const std::optional<QString>& phoneFieldError() const noexcept { return phoneFieldError_; }

    // The notice of a session taken over elsewhere, for the sign-in view.
    std::optional<QString> loginNotice() const;
    // A request failure to toast: the request's own, or the denial notice.
    std::optional<QString> loginRequestError() const;
    // The looked-up account exists and has no password yet.
    bool needsActivation() const;

    // Restores the stored session; retried after 2, 5 and 10 s when the
    // server was unreachable or failed with 5xx.
    QCoro::Task<void> restore();
    QCoro::Task<void> retryRestore();
    // A sign-in; with phone and confirmation, the activation of a new account.
    QCoro::Task<void> signIn(QString account, QString password, std::optional<QString> phone = std::nullopt,
                             std::optional<QString> confirmPassword = std::nullopt);
    QCoro::Task<void> lookupAccount(QString account);
    void updateLoginAccount(const QString& account);
    // Asks the server whether it can be reached again.
    QCoro::Task<void> recheckNetwork();
    void clearLoginError();

signals:
    void events(const foundation::SseEvent& event);

private:
    bool current(std::uint64_t generation) const noexcept { return !disposed() && generation == generation_; }
    void activate(const authentication::AuthIdentity& identity, authorization::AccessSnapshot snapshot);
    void scheduleAccessChange(const authorization::AccessSnapshot& snapshot);
    void startAccessTimer(std::chrono::milliseconds delay);
    void onEvent(std::uint64_t generation, const foundation::SseEvent& event);
    void stopEvents();
    void stopRestoreRecovery();
    void scheduleRestoreRetry(std::uint64_t generation);
    QCoro::Task<void> expireRevoked();
    QCoro::Task<void> denyAccess();
    QCoro::Task<void> probeNetwork();

    authentication::AuthRepository& auth_;
    authorization::AccessRepository& access_;
    std::function<foundation::Instant()> now_;
    std::unique_ptr<foundation::SseConnection> eventConnection_;
    QMetaObject::Connection eventSubscription_;
    std::unique_ptr<foundation::OneShotTimer> accessTimer_;
    std::unique_ptr<foundation::OneShotTimer> restoreRetryTimer_;
    bool sawDisconnect_ = false;

    Snapshot snapshot_;
    std::optional<QString> message_;
    std::optional<QString> requestError_;
    std::optional<foundation::AsyncLatch<>> pendingPasswordChange_;  // the end of a running password change
    std::optional<QString> passwordChangeError_;
    std::optional<int> passwordChangeCode_;
    bool busy_ = false;
    bool refreshingAccess_ = false;
    // An access change announced while a reload ran: one more reload follows it.
    bool accessChangedDuringReload_ = false;
    bool signedIn_ = false;
    bool restoring_ = false;
    std::optional<QString> restoreError_;
    int restoreRetryCount_ = 0;
    bool restoreRecoverable_ = false;
    std::optional<foundation::DomainId> userId_;
    std::optional<foundation::DomainId> tenantId_;
    bool passwordRejected_ = false;
    bool offline_ = false;
    std::uint64_t generation_ = 0;
    std::uint64_t profileRevision_ = 0;
    std::uint64_t accessGeneration_ = 0;
    QString loginAccount_;
    std::optional<authentication::AccountLookup> accountLookup_;
    bool lookingUp_ = false;
    std::uint64_t lookupGeneration_ = 0;
    std::optional<QString> accountError_;
    bool accountMissing_ = false;
    std::optional<QString> phoneFieldError_;
};

} // namespace app
