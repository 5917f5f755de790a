/*
 * Turns each sign-in call into one request on the shared API client and decodes the answer where
 * there is one to read. It keeps no session state: setting and dropping the token is left to the
 * caller. Malformed login, activation and lookup answers fail in the fromJson functions.
 */
#include "authentication/auth_api_service.h"

namespace authentication {

using foundation::Json;

namespace {
// The JSON body takes UTF-8, which is what toStdString() yields.
std::string s(const QString& text) { return text.toStdString(); }
}

QCoro::Task<LoginResponse> AuthApiService::login(QString account, QString password)
{
    Json body = Json::object();
    body["account"] = s(account);
    body["password"] = s(password);
    body["client_type"] = "DESKTOP";
    co_return LoginResponse::fromJson(co_await api_.request(QStringLiteral("POST"), QStringLiteral("/auth/login"), body));
}

QCoro::Task<LoginResponse> AuthApiService::activate(QString account, QString phone, QString password,
                                                    QString confirmPassword)
{
    Json body = Json::object();
    body["account"] = s(account);
    body["phone"] = s(phone);
    body["password"] = s(password);
    // Both passwords are sent as entered; no comparison happens here.
    body["confirm_password"] = s(confirmPassword);
    body["client_type"] = "DESKTOP";
    co_return LoginResponse::fromJson(
        co_await api_.request(QStringLiteral("POST"), QStringLiteral("/auth/activate"), body));
}

QCoro::Task<AccountLookup> AuthApiService::lookup(QString account)
{
    Json body = Json::object();
    body["account"] = s(account);
    co_return AccountLookup::fromJson(co_await api_.request(QStringLiteral("POST"), QStringLiteral("/auth/lookup"), body));
}

QCoro::Task<void> AuthApiService::changePassword(QString currentPassword, QString password)
{
    Json body = Json::object();
    body["current_password"] = s(currentPassword);
    body["password"] = s(password);
    // The answer's content is ignored; finishing without an exception means success.
    co_await api_.request(QStringLiteral("PUT"), QStringLiteral("/me/password"), body);
}

QCoro::Task<void> AuthApiService::logout()
{
    co_await api_.request(QStringLiteral("POST"), QStringLiteral("/auth/logout"));
}

} // namespace authentication
