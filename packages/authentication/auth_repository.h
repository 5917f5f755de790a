#pragma once

#include "authentication/auth_api_service.h"
#include "authentication/auth_records.h"
#include "authentication/session_store.h"

#include "foundation/core/api_client.h"
#include "foundation/core/serial_turn.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace authentication {

class AuthRepository {
public:
    virtual ~AuthRepository() = default;
    virtual QCoro::Task<std::optional<AuthIdentity>> restore() = 0;
    // None when a newer call overtook this one.
    virtual QCoro::Task<std::optional<AuthIdentity>> login(QString account, QString password) = 0;
    virtual QCoro::Task<std::optional<AuthIdentity>> activate(QString account, QString phone, QString password,
                                                              QString confirmPassword) = 0;
    virtual QCoro::Task<AccountLookup> lookup(QString account) = 0;
    virtual QCoro::Task<void> changePassword(QString currentPassword, QString password) = 0;
    virtual QCoro::Task<void> logout() = 0;
    virtual QCoro::Task<void> clear() = 0;
    virtual const std::optional<AuthIdentity>& identity() const = 0;
    virtual void dispose() = 0;
};

// Sets and clears the API client's bearer token and keeps the stored session.
// Storage operations run one after another; overlapping sign-ins, restores
// and clears are settled by a generation count, so only the newest may set
// the token, store an entry or set the identity.
class RemoteAuthRepository final : public AuthRepository {
public:
    RemoteAuthRepository(foundation::ApiClient& api, std::shared_ptr<SessionStore> store);
    ~RemoteAuthRepository() override;

    QCoro::Task<std::optional<AuthIdentity>> restore() override;
    QCoro::Task<std::optional<AuthIdentity>> login(QString account, QString password) override;
    QCoro::Task<std::optional<AuthIdentity>> activate(QString account, QString phone, QString password,
                                                      QString confirmPassword) override;
    QCoro::Task<AccountLookup> lookup(QString account) override;
    QCoro::Task<void> changePassword(QString currentPassword, QString password) override;
    QCoro::Task<void> logout() override;
    QCoro::Task<void> clear() override;
    const std::optional<AuthIdentity>& identity() const override { return identity_; }
    void dispose() override;

private:
    template <typename T>
    QCoro::Task<T> storageOperation(std::function<QCoro::Task<T>()> operation, QString failureMessage);
    QCoro::Task<std::optional<QString>> guardedRead(int generation);
    QCoro::Task<void> guardedWrite(int generation, QString value);
    QCoro::Task<void> removeStored();
    QCoro::Task<std::optional<AuthIdentity>> authenticate(std::function<QCoro::Task<LoginResponse>()> call);
    bool current(int generation) const { return !disposed_ && generation_ == generation; }
    void clearMemory();

    foundation::ApiClient& api_;
    AuthApiService service_;
    std::shared_ptr<SessionStore> store_;
    // The storage operations take their turns first come, first served.
    QObject turnContext_;
    foundation::SerialTurn storageTurn_{&turnContext_};
    std::optional<AuthIdentity> identity_;
    int generation_ = 0;
    bool disposed_ = false;
};

} // namespace authentication
