/*
 * Answers the app's update calls over a method channel by handing them to the backend, and sends
 * download progress the other way. The method name picks the work; a check and an installation
 * share one busy flag, so only one of them runs at a time, and both are refused until an
 * "initialize" call has succeeded. Backend callbacks hold the shared state instead of the host,
 * and queue whatever needs the host onto its own thread. Once shutting down is flagged, nothing
 * clears it again.
 */
#include "host/client_updates_host.h"

#include <QMetaObject>

#include <algorithm>

#include <atomic>
#include <mutex>

using foundation::CodecMap;
using foundation::CodecValue;
using foundation::MethodCall;
using foundation::MethodResult;

namespace host {

const QString ClientUpdatesHost::channelName = QStringLiteral("cn.tellwick.corvane/client_updates");

namespace {

// The app keeps version texts short; a longer one cannot be a real release.
constexpr qsizetype maxVersionBytes = 127;

// Takes the task by value so that the coroutine frame keeps it; the caller's temporary is gone
// once this first suspends.
QCoro::Task<void> sendQuietly(QCoro::Task<CodecValue> call)
{
    try {
        co_await std::move(call);
    } catch (...) {
        // The app answers nothing that matters; an app without the channel is fine too.
    }
}

} // namespace

// Shared with the backend's worker callbacks, which may outlive the host
// object: they reach it only through `post`, under the lock.
struct ClientUpdatesHost::State {
    std::atomic<bool> configured = false;
    std::atomic<bool> busy = false;
    std::atomic<bool> shuttingDown = false;
    std::mutex mutex;
    ClientUpdatesHost* owner = nullptr;

    void post(std::function<void(ClientUpdatesHost&)> work)
    {
        // The lock covers both the test and the queueing, and the destructor clears `owner` under
        // the same lock, so the target is alive when the call is queued. The work itself runs
        // later without the lock, and Qt drops queued calls whose target is destroyed first.
        std::lock_guard lock(mutex);
        if (owner != nullptr) {
            ClientUpdatesHost* target = owner;
            QMetaObject::invokeMethod(
                target, [target, work = std::move(work)] { work(*target); }, Qt::QueuedConnection);
        }
    }
};

ClientUpdatesHost::ClientUpdatesHost(foundation::BinaryMessenger& messenger, UpdateBackend& backend, QString version,
                                     std::function<void()> closeWindow)
    : channel_(messenger, channelName),
      backend_(backend),
      version_(std::move(version)),
      closeWindow_(std::move(closeWindow)),
      state_(std::make_shared<State>())
{
    state_->owner = this;
    channel_.setMethodCallHandler([this](const MethodCall& call, MethodResult result) { handle(call, std::move(result)); });
}

ClientUpdatesHost::~ClientUpdatesHost()
{
    // The handler goes first so that no new call reaches a host being torn down. Taking the lock
    // then waits for a `post` in progress; later ones find no owner and do nothing.
    channel_.setMethodCallHandler({});
    state_->shuttingDown = true;
    std::lock_guard lock(state_->mutex);
    state_->owner = nullptr;
}

void ClientUpdatesHost::shutDown()
{
    state_->shuttingDown = true;
}

void ClientUpdatesHost::handle(const MethodCall& call, MethodResult result)
{
    if (call.method == QLatin1String("getVersion")) {
        result.success(version_);
    } else if (call.method == QLatin1String("initialize")) {
        state_->configured = backend_.initialize();
        result.success(CodecMap{{"configured", state_->configured.load()},
                                {"restarted", backend_.restarted()},
                                {"version", version_}});
    } else if (call.method == QLatin1String("checkForUpdates")) {
        check(std::move(result));
    } else if (call.method == QLatin1String("installUpdate")) {
        install(call.arguments, std::move(result));
    } else {
        result.notImplemented();
    }
}

void ClientUpdatesHost::check(MethodResult result)
{
    // A check or installation already running answers none; nobody waits.
    if (!state_->configured || state_->shuttingDown || state_->busy.exchange(true)) {
        result.success();
        return;
    }
    backend_.checkForUpdates([state = state_, result](std::optional<QString> version) mutable {
        state->busy = false;
        // The limit counts UTF-8 bytes, not characters: 127 bytes pass, 128 are answered as no
        // update.
        if (!version || state->shuttingDown || version->toUtf8().size() > maxVersionBytes) {
            result.success();
        } else {
            result.success(*version);
        }
    });
}

void ClientUpdatesHost::install(const CodecValue& argument, MethodResult result)
{
    const QString* version = argument.asText();
    // The busy flag is tried last, so a call refused for another reason leaves it untouched. Set
    // by such a call, it would stay set, since no backend callback would follow to clear it.
    if (!state_->configured || version == nullptr || version->isEmpty() || state_->busy.exchange(true)) {
        result.success(false);
        return;
    }
    // Shared by the progress and done callbacks: a failed installation sends an empty progress
    // value only if a percentage went out before.
    auto progressSent = std::make_shared<std::atomic<bool>>(false);
    backend_.installUpdate(
        *version,
        [state = state_, progressSent](int percent) {
            progressSent->store(true);
            // A backend's 104 is sent as 100, and -1 as 0.
            const int clamped = std::clamp(percent, 0, 100);
            state->post([clamped](ClientUpdatesHost& host) { host.sendProgress(clamped); });
        },
        [state = state_] { return state->shuttingDown.load(); },
        [state = state_, progressSent, result](bool arranged) mutable {
            state->busy = false;
            if (arranged) {
                state->shuttingDown = true;
                result.success(true);
                state->post([](ClientUpdatesHost& host) {
                    if (host.closeWindow_) {
                        host.closeWindow_();
                    }
                });
                return;
            }
            if (progressSent->load()) {
                state->post([](ClientUpdatesHost& host) { host.sendProgress(std::nullopt); });
            }
            result.success(false);
        });
}

void ClientUpdatesHost::sendProgress(std::optional<int> percent)
{
    sendQuietly(channel_.invokeMethod(QStringLiteral("downloadProgress"), percent ? CodecValue(*percent) : CodecValue()));
}

} // namespace host
