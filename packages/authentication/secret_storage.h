#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace authentication {

// The platform's secure storage could not be used (no keyring running, locked,
// access refused). Distinct from an entry that is simply absent.
class SecretStorageFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Small secrets under text keys. A missing entry reads as none; every other
// problem is a SecretStorageFailure.
class SecretStorage {
public:
    virtual ~SecretStorage() = default;
    virtual QCoro::Task<std::optional<QString>> readSecret(QString key) = 0;
    virtual QCoro::Task<void> writeSecret(QString key, QString value) = 0;
    virtual QCoro::Task<void> deleteSecret(QString key) = 0;
};

// The platform keychain through qtkeychain, with no insecure fallback.
class KeychainSecretStorage final : public SecretStorage {
public:
    explicit KeychainSecretStorage(QString service);
    QCoro::Task<std::optional<QString>> readSecret(QString key) override;
    QCoro::Task<void> writeSecret(QString key, QString value) override;
    QCoro::Task<void> deleteSecret(QString key) override;

private:
    QString service_;
};

// Secrets in memory, for tests; each operation can be told to fail.
class MemorySecretStorage final : public SecretStorage {
public:
    QCoro::Task<std::optional<QString>> readSecret(QString key) override;
    QCoro::Task<void> writeSecret(QString key, QString value) override;
    QCoro::Task<void> deleteSecret(QString key) override;

    QHash<QString, QString> entries;
    bool failReads = false;
    bool failWrites = false;
    bool failDeletes = false;
    // When set, every operation finishes on a later turn of the event loop,
    // as the platform keychain's do, so callers can overlap them.
    bool completeLater = false;
    // With completeLater: "read begins", "read ends", ... in the order they happened.
    QStringList journal;

private:
    QCoro::Task<void> begin(const char* operation);
    void end(const char* operation);
};

} // namespace authentication
