/*
 * Runs sign-in, restore and sign-out, keeping the client's token, the identity in memory and the
 * stored entry in step. Restore, login, activation, clear and dispose raise a generation count;
 * work that waited compares its own number with it before touching shared state, and gives up
 * quietly if overtaken. Storage calls also queue in one line, so a removal and a later write
 * cannot swap places.
 */
#include "authentication/auth_repository.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"

#include <exception>

namespace authentication {

using foundation::ApiFailure;
using foundation::FormatFailure;
using foundation::Json;

namespace {

// Shown in place of the store's own error; storageOperation puts them into an ApiFailure.
const QString kReadFailed = QStringLiteral("无法读取本地登录信息，请重试");
const QString kWriteFailed = QStringLiteral("无法保存本地登录信息，请重试登录");
const QString kDeleteFailed = QStringLiteral("无法清除本地登录信息，请重试");

struct StoredSession {
    QString token;
    AuthIdentity identity;
};

// Applies the same token rule as a server answer, so an edited or damaged entry cannot put an
// unusable token into the client.
StoredSession decodeStored(const QString& text)
{
    const Json object = foundation::jsonObject(foundation::parseJson(text.toStdString()));
    const QString token = foundation::jsonString(object, "access_token");
    if (!isUsableToken(token)) {
        throw FormatFailure(QStringLiteral("无效令牌"));
    }
    foundation::DomainId userId = foundation::DomainId::fromJson(foundation::jsonMember(object, "user_id"));
    foundation::DomainId tenantId = foundation::DomainId::fromJson(foundation::jsonMember(object, "tenant_id"));
    return StoredSession{token, AuthIdentity{std::move(userId), std::move(tenantId)}};
}

// Exactly the three members, nothing else of the session.
QString encodeStored(const LoginResponse& answer)
{
    // The names must match those decodeStored reads; otherwise restore() would treat the entry as
    // malformed and remove it.
    Json entry = Json::object();
    entry["access_token"] = answer.accessToken.toStdString();
    entry["user_id"] = answer.identity.userId.value().toStdString();
    entry["tenant_id"] = answer.identity.tenantId.value().toStdString();
    return QString::fromStdString(entry.dump());
}

} // namespace

RemoteAuthRepository::RemoteAuthRepository(foundation::ApiClient& api, std::shared_ptr<SessionStore> store)
    : api_(api), service_(api), store_(std::move(store))
{
}

RemoteAuthRepository::~RemoteAuthRepository() = default;

// Queues the operation, waits for its turn and passes on its result. A std::exception from it
// becomes an ApiFailure with the given message, so callers need not know the store's own error
// types.
template <typename T>
QCoro::Task<T> RemoteAuthRepository::storageOperation(std::function<QCoro::Task<T>()> operation,
                                                      QString failureMessage)
{
    bool failed = false;
    try {
        QCoro::Task<T> inTurn = storageTurn_.run<T>(std::move(operation));
        if constexpr (std::is_void_v<T>) {
            co_await std::move(inTurn);
            co_return;
        } else {
            co_return co_await std::move(inTurn);
        }
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed) {
        throw ApiFailure(failureMessage);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return T{};
    }
}

// The check runs when the turn comes, not when the read is queued, so a restore overtaken while
// waiting skips the store.
QCoro::Task<std::optional<QString>> RemoteAuthRepository::guardedRead(int generation)
{
    if (!current(generation)) {
        co_return std::nullopt;
    }
    co_return co_await store_->read();
}

// If a login at generation 4 queues its write and a clear raises the count to 5 before the write's
// turn, 4 no longer matches and nothing is stored. A write already under way is followed by the
// clear's removal.
QCoro::Task<void> RemoteAuthRepository::guardedWrite(int generation, QString value)
{
    if (!current(generation)) {
        co_return;
    }
    co_await store_->write(value);
}

// Needs no generation check: a later sign-in queues its write behind this removal, so the newer
// entry survives.
QCoro::Task<void> RemoteAuthRepository::removeStored()
{
    co_await store_->remove();
}

void RemoteAuthRepository::clearMemory()
{
    api_.setToken(std::nullopt);
    identity_.reset();
}

// Gives none when disposed, overtaken or without a stored entry. The old token and identity are
// dropped before the read, so they do not linger while it waits.
QCoro::Task<std::optional<AuthIdentity>> RemoteAuthRepository::restore()
{
    if (disposed_) {
        co_return std::nullopt;
    }
    const int g = ++generation_;
    clearMemory();
    // Started in a statement of its own, like every storage call here: g++ 12
    // destroys a lambda that sits in a co_await expression twice.
    auto reading = storageOperation<std::optional<QString>>([this, g] { return guardedRead(g); }, kReadFailed);
    const std::optional<QString> text = co_await std::move(reading);
    // The count may have moved during the read; without this check an old entry could replace the
    // token of a newer sign-in.
    if (!current(g) || !text) {
        co_return std::nullopt;
    }
    std::optional<StoredSession> stored;
    try {
        stored = decodeStored(*text);
    } catch (const FormatFailure&) {
    } catch (const std::invalid_argument&) {
    }
    if (!stored) {
        // A malformed entry is removed, never retried.
        co_await clear();
        throw FormatFailure(QStringLiteral("本地登录信息格式不正确，请重新登录"));
    }
    api_.setToken(stored->token);
    identity_ = stored->identity;
    co_return stored->identity;
}

QCoro::Task<std::optional<AuthIdentity>> RemoteAuthRepository::login(QString account, QString password)
{
    return authenticate([this, account, password] { return service_.login(account, password); });
}

QCoro::Task<std::optional<AuthIdentity>> RemoteAuthRepository::activate(QString account, QString phone,
                                                                        QString password, QString confirmPassword)
{
    return authenticate([this, account, phone, password, confirmPassword] {
        return service_.activate(account, phone, password, confirmPassword);
    });
}

// Shared by login and activation. The generation is taken before the request, so of two
// overlapping sign-ins the later call wins, whichever answer arrives first. A failed request
// leaves the current token and identity as they were.
QCoro::Task<std::optional<AuthIdentity>> RemoteAuthRepository::authenticate(
    std::function<QCoro::Task<LoginResponse>()> call)
{
    if (disposed_) {
        co_return std::nullopt;
    }
    const int g = ++generation_;
    const LoginResponse answer = co_await call();
    if (!current(g)) {
        co_return std::nullopt;
    }
    api_.setToken(answer.accessToken);
    // The previous identity must not stand beside the new token; the new one is set once the entry
    // is stored.
    identity_.reset();
    std::exception_ptr storeFailure;
    try {
        // Started in a statement of its own: g++ 12 destroys a temporary that
        // holds a capture twice when it sits in a co_await across a suspension.
        std::function<QCoro::Task<void>()> write = [this, g, value = encodeStored(answer)] {
            return guardedWrite(g, value);
        };
        QCoro::Task<void> writing = storageOperation<void>(std::move(write), kWriteFailed);
        co_await std::move(writing);
    } catch (...) {
        // Kept for later, because co_await is not allowed inside a catch block and the cleanup
        // below has to wait.
        storeFailure = std::current_exception();
    }
    // A newer call now owns the token and the identity, so even a storage failure is dropped here.
    if (!current(g)) {
        co_return std::nullopt;
    }
    if (!storeFailure) {
        identity_ = answer.identity;
        // Returned from the answer: g++ 12 moves out of a member named in co_return.
        co_return answer.identity;
    }
    // The session could not be kept: end it on the server too, then forget it.
    try {
        // Must come before clear(), while the client still holds the token of the session to be
        // ended. Failures in either step are swallowed so that the caller gets the storage
        // failure.
        co_await service_.logout();
    } catch (...) {
    }
    if (current(g)) {
        try {
            co_await clear();
        } catch (...) {
        }
    }
    std::rethrow_exception(storeFailure);
}

QCoro::Task<AccountLookup> RemoteAuthRepository::lookup(QString account)
{
    return service_.lookup(account);
}

// A successful change ends the local session, so the user has to sign in again. The count is read
// but not raised: a sign-in that starts during the request keeps its new session.
QCoro::Task<void> RemoteAuthRepository::changePassword(QString currentPassword, QString password)
{
    const int g = generation_;
    co_await service_.changePassword(currentPassword, password);
    if (current(g)) {
        co_await clear();
    }
}

QCoro::Task<void> RemoteAuthRepository::logout()
{
    // The request starts first so it still carries the token that clear() drops.
    auto serverLogout = service_.logout();
    auto localClear = clear();
    // Both tasks are awaited even if the first fails, so the local session is cleared when the
    // server cannot be reached. If both fail, the server's error is the one reported.
    std::exception_ptr failure;
    try {
        co_await std::move(serverLogout);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await std::move(localClear);
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> RemoteAuthRepository::clear()
{
    // Raised before anything else, so reads, writes and sign-ins still waiting become outdated.
    // Memory is cleared before the queued removal, and stays cleared if that fails.
    ++generation_;
    clearMemory();
    // In a statement of its own: g++ 12 destroys a lambda in a co_await twice.
    auto removing = storageOperation<void>([this] { return removeStored(); }, kDeleteFailed);
    co_await std::move(removing);
}

// From here on current() is false for any generation, so pending work changes neither token nor
// identity. The stored entry is left in place.
void RemoteAuthRepository::dispose()
{
    disposed_ = true;
    ++generation_;
    clearMemory();
}

} // namespace authentication
