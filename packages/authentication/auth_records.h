#pragma once

#include "foundation/core/domain_id.h"
#include "foundation/core/json.h"

#include <QString>

namespace authentication {

struct AuthIdentity {
    foundation::DomainId userId;
    foundation::DomainId tenantId;

    friend bool operator==(const AuthIdentity&, const AuthIdentity&) = default;
};

struct LoginResponse {
    AuthIdentity identity;
    QString accessToken;  // non-empty, without whitespace

    // The data of a sign-in or activation answer; FormatFailure when malformed.
    static LoginResponse fromJson(const foundation::Json& data);
    friend bool operator==(const LoginResponse&, const LoginResponse&) = default;
};

// Which sign-in step to show: an account that exists without a password needs activation.
struct AccountLookup {
    bool exists = false;
    bool passwordSet = false;

    static AccountLookup fromJson(const foundation::Json& data);
    friend bool operator==(const AccountLookup&, const AccountLookup&) = default;
};

// Whether a bearer token has a usable shape: non-empty, no whitespace.
bool isUsableToken(const QString& token);

} // namespace authentication
