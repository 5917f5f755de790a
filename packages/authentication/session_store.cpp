/*
 * Keeps one session text in a SecretStorage entry whose name comes from the environment and server
 * origin, next to a boolean preference that says whether the entry may be read back. Writing and
 * removing raise that flag before they touch the secret, and reading checks it before asking for
 * the secret, so this order must be kept.
 */
#include "authentication/session_store.h"

#include "authentication/state_error.h"

#include "foundation/core/json.h"

#include <QByteArray>

namespace authentication {

namespace {

StateError unavailable() { return StateError(QStringLiteral("无法访问本机安全登录存储")); }

} // namespace

SecureSessionStore::SecureSessionStore(const ClientConfiguration& configuration,
                                       std::shared_ptr<SecretStorage> secrets,
                                       std::shared_ptr<foundation::Preferences> preferences)
    : secrets_(std::move(secrets)), preferences_(std::move(preferences)), storageKey_(storageKeyFor(configuration))
{
}

QString SecureSessionStore::storageKeyFor(const ClientConfiguration& configuration)
{
    return QStringLiteral("corvane.session.v1.") + storageScopeFor(configuration);
}

QString SecureSessionStore::storageScopeFor(const ClientConfiguration& configuration)
{
    const foundation::Json scope = foundation::Json::array(
        {configuration.environment.toStdString(), configuration.resolveBaseUrl().toStdString()});
    const std::string compact = scope.dump();
    const QByteArray encoded = QByteArray::fromStdString(compact).toBase64(QByteArray::Base64UrlEncoding |
                                                                           QByteArray::OmitTrailingEquals);
    return QString::fromLatin1(encoded);
}

// Each step's own failure is replaced by the one state error; steps already
// done stay done (the guard flag in particular).
QCoro::Task<std::optional<QString>> SecureSessionStore::read()
{
    bool blocked = false;
    try {
        // A flag that was never set is not equal to true, so a first run goes on to the secret
        // storage.
        blocked = preferences_->flag(restoreBlockedKey()) == true;
    } catch (const std::exception&) {
        throw unavailable();
    }
    if (blocked) {
        co_return std::nullopt;
    }
    try {
        co_return co_await secrets_->readSecret(storageKey_);
    } catch (const std::exception&) {
        throw unavailable();
    }
}

QCoro::Task<void> SecureSessionStore::write(QString value)
{
    try {
        preferences_->setValue(restoreBlockedKey(), true);
        co_await secrets_->writeSecret(storageKey_, value);
        // Reached once the secret is written; if writeSecret throws, this line is skipped and the
        // flag stays up.
        preferences_->setValue(restoreBlockedKey(), false);
    } catch (const std::exception&) {
        throw unavailable();
    }
}

QCoro::Task<void> SecureSessionStore::remove()
{
    try {
        preferences_->setValue(restoreBlockedKey(), true);
        // The flag stays up after a successful delete too, so read() returns none without asking
        // the storage until the next write.
        co_await secrets_->deleteSecret(storageKey_);
    } catch (const std::exception&) {
        throw unavailable();
    }
}

} // namespace authentication
