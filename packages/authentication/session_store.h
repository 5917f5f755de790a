#pragma once

#include "authentication/client_configuration.h"
#include "authentication/secret_storage.h"

#include "foundation/core/preferences.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace authentication {

// The one stored session of this environment and server, as opaque text.
class SessionStore {
public:
    virtual ~SessionStore() = default;
    virtual QCoro::Task<std::optional<QString>> read() = 0;
    virtual QCoro::Task<void> write(QString value) = 0;
    virtual QCoro::Task<void> remove() = 0;
};

// The session in the platform's secure storage, guarded by a preference flag
// that is set before every write and delete and cleared only after a write
// that succeeded: a half-written or deleted session is never restored.
// Every failure is the StateError "无法访问本机安全登录存储".
class SecureSessionStore final : public SessionStore {
public:
    // Fails with the configuration's StateError when it is invalid.
    SecureSessionStore(const ClientConfiguration& configuration, std::shared_ptr<SecretStorage> secrets,
                       std::shared_ptr<foundation::Preferences> preferences);

    // "corvane.session.v1." + storageScopeFor(configuration).
    static QString storageKeyFor(const ClientConfiguration& configuration);
    // Unpadded base64url of the compact JSON ["<environment>","<origin>"]: the
    // scope of everything stored per environment and server.
    static QString storageScopeFor(const ClientConfiguration& configuration);

    const QString& storageKey() const noexcept { return storageKey_; }
    QString restoreBlockedKey() const { return storageKey_ + QStringLiteral(".restore-blocked"); }

    QCoro::Task<std::optional<QString>> read() override;
    QCoro::Task<void> write(QString value) override;
    QCoro::Task<void> remove() override;

private:
    std::shared_ptr<SecretStorage> secrets_;
    std::shared_ptr<foundation::Preferences> preferences_;
    QString storageKey_;
};

} // namespace authentication
