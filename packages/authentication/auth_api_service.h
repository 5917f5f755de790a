/*
 * Declares a thin asynchronous wrapper that maps sign-in calls to API requests.
 */
#pragma once

#include "authentication/auth_records.h"

#include "foundation/core/api_client.h"

#include <qcoro/qcorotask.h>

namespace authentication {

// The sign-in endpoints. Request failures are the API client's, unchanged.
class AuthApiService {
public:
    explicit AuthApiService(foundation::ApiClient& api) : api_(api) {}

    // Arguments are taken by value, so the coroutine owns its copies while it is suspended.
    QCoro::Task<LoginResponse> login(QString account, QString password);
    QCoro::Task<LoginResponse> activate(QString account, QString phone, QString password, QString confirmPassword);
    QCoro::Task<AccountLookup> lookup(QString account);
    QCoro::Task<void> changePassword(QString currentPassword, QString password);
    QCoro::Task<void> logout();

private:
    // Not owned; the client must outlive this service and its running requests.
    foundation::ApiClient& api_;
};

} // namespace authentication
