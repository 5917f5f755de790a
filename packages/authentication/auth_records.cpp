/*
 * Checks sign-in answers strictly and turns them into typed records, so later code need not test
 * them again. The token check is shared with the decoding of the stored session.
 */
#include "authentication/auth_records.h"

#include <algorithm>

namespace authentication {

using foundation::FormatFailure;
using foundation::Json;

// Accepts abc, but refuses an empty token or one such as "ab c".
bool isUsableToken(const QString& token)
{
    return !token.isEmpty() && std::none_of(token.begin(), token.end(), [](QChar c) { return c.isSpace(); });
}

LoginResponse LoginResponse::fromJson(const Json& data)
{
    const Json object = foundation::jsonObject(data);
    QString token;
    try {
        token = foundation::jsonString(object, "access_token");
        if (!isUsableToken(token) || foundation::jsonString(object, "token_type") != QLatin1String("Bearer")) {
            // The message is empty because the catch below replaces it, giving one message for a
            // bad token or token type.
            throw FormatFailure(QString());
        }
    } catch (const FormatFailure&) {
        throw FormatFailure(QStringLiteral("登录令牌格式不正确"));
    }
    // Read outside the try block, so a failure in an id is not reported as a malformed token.
    foundation::DomainId userId = foundation::DomainId::fromJson(foundation::jsonMember(object, "user_id"));
    foundation::DomainId tenantId = foundation::DomainId::fromJson(foundation::jsonMember(object, "tenant_id"));
    return LoginResponse{AuthIdentity{std::move(userId), std::move(tenantId)}, std::move(token)};
}

AccountLookup AccountLookup::fromJson(const Json& data)
{
    const FormatFailure malformed(QStringLiteral("账号状态格式不正确"));
    if (!data.is_object()) {
        throw malformed;
    }
    const Json& exists = foundation::jsonMember(data, "exists");
    const Json& passwordSet = foundation::jsonMember(data, "password_set");
    if (!exists.is_boolean() || !passwordSet.is_boolean()) {
        throw malformed;
    }
    // A password on an account that does not exist is a contradiction.
    if (!exists.get<bool>() && passwordSet.get<bool>()) {
        throw malformed;
    }
    // Three pairs get here: neither set, an account without a password, and an account with one.
    return AccountLookup{exists.get<bool>(), passwordSet.get<bool>()};
}

} // namespace authentication
