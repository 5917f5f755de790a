/*
 * Speaks to the host over one method channel: requests go through call(), and answers are checked
 * before their values are used. initialize() also installs the handler for the host's download
 * progress, which lands in one process-wide object. The skipped version does not involve the host
 * and lives in the preferences. Failures are thrown inside coroutines, so a caller meets them at
 * its co_await.
 */
#include "app/updates/native_client_update_service.h"

#include "foundation/core/format_failure.h"

#include <stdexcept>

using foundation::CodecValue;
using foundation::FormatFailure;
using foundation::MethodCall;
using foundation::MethodChannel;
using foundation::MethodResult;

namespace app {

const QString NativeClientUpdateService::channelName = QStringLiteral("cn.tellwick.corvane/client_updates");
const QString NativeClientUpdateService::skippedVersionKey = QStringLiteral("corvane.v2.client.prod.skippedVersion");

namespace {

// Not owned. A service copies this pointer when it is constructed with the default argument, so
// the entry must set it before that; a later change does not reach existing services.
foundation::BinaryMessenger* processHostMessenger = nullptr;

// Calls from the host: only its download progress means anything.
void handleHostCall(const MethodCall& call, MethodResult result)
{
    if (call.method == QLatin1String("downloadProgress")) {
        const std::optional<std::int64_t> percent = call.arguments.asInt();
        // The range is tested before narrowing to int. 0 and 100 are kept, while -1, 101 or a
        // missing number clear the progress to none.
        NativeClientUpdateService::progress().set(percent && *percent >= 0 && *percent <= 100
                                                      ? std::optional<int>(static_cast<int>(*percent))
                                                      : std::nullopt);
    }
    // Unknown methods are answered too, so the host is not left waiting for a reply.
    result.success();
}

bool isTrue(const CodecValue* value)
{
    // An entry missing from the host's map arrives as a null pointer and counts as false.
    return value != nullptr && value->asBool() == true;
}

} // namespace

void ClientUpdateProgress::set(std::optional<int> value)
{
    // A repeated percentage emits nothing. Otherwise the value is stored before the signal, so
    // listeners that call value() read the new one.
    if (value_ == value) {
        return;
    }
    value_ = value;
    emit changed();
}

void NativeClientUpdateService::setHostMessenger(foundation::BinaryMessenger* messenger)
{
    processHostMessenger = messenger;
}

foundation::BinaryMessenger* NativeClientUpdateService::hostMessenger()
{
    return processHostMessenger;
}

bool NativeClientUpdateService::platformHasHost()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // Settled when the program is built, not by asking whether a messenger exists: a Windows build
    // without one counts as supported, and its calls then fail.
    return true;
#else
    return false;
#endif
}

NativeClientUpdateService::NativeClientUpdateService(foundation::Preferences& preferences,
                                                     foundation::BinaryMessenger* messenger, bool platformSupported)
    : preferences_(preferences), messenger_(messenger), platformSupported_(platformSupported)
{
}

ClientUpdateProgress& NativeClientUpdateService::progress()
{
    // Made at first use and shared by every service, since the host's handler is a free function
    // with no service at hand.
    static ClientUpdateProgress value;
    return value;
}

QCoro::Task<CodecValue> NativeClientUpdateService::call(foundation::BinaryMessenger* messenger, QString method,
                                                        CodecValue arguments)
{
    // As this is a coroutine, the exception is kept in the task and appears when the caller awaits
    // it.
    if (messenger == nullptr) {
        throw foundation::MethodNotImplemented(channelName, method);
    }
    // Made before it is awaited: g++ 12 may destroy class-type arguments
    // twice when the call sits inside the co_await expression.
    auto calling = MethodChannel(*messenger, channelName).invokeMethod(std::move(method), std::move(arguments));
    co_return co_await std::move(calling);
}

QCoro::Task<ClientUpdateInfo> NativeClientUpdateService::initialize() const
{
    // Nothing is sent to the host; the default info has supported false, which ends the
    // controller's check.
    if (!platformSupported_) {
        co_return ClientUpdateInfo{};
    }
    foundation::BinaryMessenger* messenger = messenger_;
    if (messenger != nullptr) {
        // Installed before the request goes out, so progress the host sends early finds its
        // handler.
        MethodChannel(*messenger, channelName).setMethodCallHandler(handleHostCall);
    }
    auto calling = call(messenger, QStringLiteral("initialize"));
    const CodecValue answer = co_await std::move(calling);
    // Null is let through as an answer without details; any other value that is not a map is an
    // error.
    if (!answer.isNull() && answer.asMap() == nullptr) {
        throw FormatFailure(QStringLiteral("initialize must answer a map"));
    }
    // The version is not part of the result, but a wrong type fails the whole answer. A missing or
    // null version passes.
    if (const CodecValue* version = answer.find(QStringLiteral("version"));
        version != nullptr && !version->isNull() && version->asText() == nullptr) {
        throw FormatFailure(QStringLiteral("initialize answered a version that is not a text"));
    }
    co_return ClientUpdateInfo{true, isTrue(answer.find(QStringLiteral("configured"))),
                               isTrue(answer.find(QStringLiteral("restarted")))};
}

QCoro::Task<std::optional<QString>> NativeClientUpdateService::checkForUpdates() const
{
    auto calling = call(messenger_, QStringLiteral("checkForUpdates"));
    const CodecValue answer = co_await std::move(calling);
    // Null means that there is no newer version. An empty text is passed on as it is, and the
    // controller drops it.
    if (answer.isNull()) {
        co_return std::nullopt;
    }
    if (answer.asText() == nullptr) {
        throw FormatFailure(QStringLiteral("checkForUpdates must answer a text or none"));
    }
    co_return *answer.asText();
}

QCoro::Task<bool> NativeClientUpdateService::installUpdate(QString version) const
{
    auto calling = call(messenger_, QStringLiteral("installUpdate"), std::move(version));
    const CodecValue answer = co_await std::move(calling);
    // Anything but true counts as not installed, without a format error.
    co_return answer.asBool() == true;
}

QCoro::Task<QString> NativeClientUpdateService::readCurrentVersion(foundation::BinaryMessenger* messenger)
{
    auto calling = call(messenger, QStringLiteral("getVersion"));
    const CodecValue answer = co_await std::move(calling);
    if (!answer.isNull() && answer.asText() == nullptr) {
        throw FormatFailure(QStringLiteral("getVersion must answer a text"));
    }
    // " 1.4.0 " becomes "1.4.0"; null and a text of blanks both become empty and fail below.
    const QString version = answer.isNull() ? QString() : answer.asText()->trimmed();
    if (version.isEmpty()) {
        throw std::logic_error("Client version unavailable");
    }
    co_return version;
}

QCoro::Task<void> NativeClientUpdateService::skipVersion(QString version) const
{
    // The coroutine never waits, but a failure to store still reaches the caller at its co_await,
    // where offer() turns it into a message.
    preferences_.setValue(skippedVersionKey, version);
    co_return;
}

QCoro::Task<std::optional<QString>> NativeClientUpdateService::readSkippedVersion() const
{
    co_return preferences_.text(skippedVersionKey);
}

} // namespace app

#include "moc_native_client_update_service.cpp"
