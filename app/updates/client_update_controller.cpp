/*
 * Drives the update cycle of one program start: a timer and the session's events lead to
 * checkForUpdates(), which runs check(), which asks the service and passes a found version to
 * offer(). One check runs at a time, and it lasts until the user has answered the offer, so a
 * second prompt cannot open over the first. Events received before initialize() only record
 * whether the stream is connected. After pause() or dispose() no new check starts. The controller
 * may be destroyed during a wait, so the coroutines that use members afterwards hold a QPointer
 * and test it first.
 */
#include "app/updates/client_update_controller.h"

#include <QPointer>

namespace app {

namespace {
// Built outside the coroutines: g++ 12 mishandles some temporaries inside them.
const QString skipNotSavedMessage = QStringLiteral("未能保存跳过设置，下次打开时可能再次询问");
const QString installFailedMessage = QStringLiteral("更新未完成，请稍后重试");
} // namespace

ClientUpdateController::ClientUpdateController(const NativeClientUpdateService& service, const EventSubscribe& events,
                                               std::function<void(const QString&)> onError,
                                               std::function<void()> onUpdated, UpdatePrompt onUpdateAvailable,
                                               std::unique_ptr<foundation::OneShotTimer> timer, QObject* parent)
    : QObject(parent),
      service_(service),
      onError_(std::move(onError)),
      onUpdated_(std::move(onUpdated)),
      onUpdateAvailable_(std::move(onUpdateAvailable)),
      timer_(timer ? std::move(timer) : std::make_unique<foundation::QtOneShotTimer>())
{
    // The listener holds a guarded pointer, so an event that reaches it after the controller is
    // gone does nothing.
    QPointer<ClientUpdateController> self(this);
    unsubscribe_ = events([self](const QString& name, const foundation::Json& data) {
        if (self) {
            self->onEvent(name, data);
        }
    });
}

ClientUpdateController::~ClientUpdateController()
{
    dispose();
}

QCoro::Task<void> ClientUpdateController::initialize()
{
    if (disposed_ || paused_) {
        co_return;
    }
    // A repeated call keeps the running timer and awaits the same first check instead of starting
    // another.
    if (!timer_->active()) {
        schedule();
    }
    if (!firstCheck_) {
        // A QCoro task starts at once, so the check runs up to its first real wait before
        // firstCheck_ holds it and started() turns true.
        firstCheck_.emplace(checkForUpdates());
    }
    co_await *firstCheck_;
}

void ClientUpdateController::dispose()
{
    // The destructor calls this again after an explicit dispose(), so the second run must do
    // nothing.
    if (disposed_) {
        return;
    }
    disposed_ = true;
    if (unsubscribe_) {
        // The member is emptied before the call, so the cancel function cannot run twice.
        std::exchange(unsubscribe_, nullptr)();
    }
    timer_->cancel();
}

bool announcesClientUpdate(const foundation::Json& data)
{
    const auto isText = [&](const char* key, const char* expected) {
        // Tested before the lookup, so a list, a text or null counts as no announcement. An object
        // with the right platform but no channel is refused as well.
        if (!data.is_object()) {
            return false;
        }
        const auto found = data.find(key);
        return found != data.end() && found->is_string() && *found == expected;
    };
    return isText("platform", "windows") && isText("channel", "win-x64");
}

void ClientUpdateController::onEvent(const QString& name, const foundation::Json& data)
{
    if (disposed_ || paused_) {
        return;
    }
    if (name == QLatin1String("ready")) {
        // Recorded even before the start, so that the first schedule() already picks the right
        // period.
        connected_ = true;
        if (started()) {
            // The period counts anew from here: with 40 of the 60 seconds left, the next shot
            // moves to 3600 seconds from now. The check on the next line finds a version announced
            // while the stream was down.
            schedule();
            requestCheck();
        }
    } else if (name == QLatin1String("disconnected")) {
        // No check is made here; the timer only changes to the short period, as announcements
        // cannot arrive now.
        connected_ = false;
        if (started()) {
            schedule();
        }
    } else if (name == QLatin1String("client.update")) {
        if (started() && announcesClientUpdate(data)) {
            requestCheck();
        }
    }
}

void ClientUpdateController::schedule()
{
    // Cancelled first so that a single shot is pending, whatever led here.
    timer_->cancel();
    QPointer<ClientUpdateController> self(this);
    timer_->start(connected_ ? connectedPeriod : disconnectedPeriod, [self] {
        if (self) {
            // Every period: the next shot is armed before this check runs.
            self->schedule();
            // The returned task is dropped on purpose; the coroutine runs on without an owner.
            self->checkForUpdates();
        }
    });
}

void ClientUpdateController::requestCheck()
{
    // Requests that come in during a check collapse into one further check. A timer shot does not
    // pass through here, so it is simply dropped while a check runs.
    if (checking_) {
        recheck_ = true;
    } else {
        checkForUpdates();
    }
}

void ClientUpdateController::pause()
{
    // Nothing clears this flag, so checks stay off until the program starts again.
    paused_ = true;
    recheck_ = false;
    timer_->cancel();
}

QCoro::Task<void> ClientUpdateController::checkForUpdates()
{
    if (disposed_ || paused_ || checking_) {
        co_return;
    }
    checking_ = true;
    QPointer<ClientUpdateController> self(this);
    try {
        auto running = check();
        co_await std::move(running);
    } catch (...) {
        // A failed check stays silent; the next one tries again.
    }
    if (!self) {
        co_return;
    }
    // Cleared before the follow-up below, which would otherwise return at once. The follow-up is
    // not awaited, so this task completes without it.
    checking_ = false;
    if (recheck_ && !disposed_) {
        recheck_ = false;
        checkForUpdates();
    }
}

QCoro::Task<void> ClientUpdateController::check()
{
    QPointer<ClientUpdateController> self(this);
    if (!info_) {
        auto asking = service_.initialize();
        const ClientUpdateInfo info = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        // Kept for all later checks. If the host's answer fails, info_ stays empty and the next
        // check asks again.
        info_ = info;
        if (disposed_) {
            co_return;
        }
        // Asked once per controller, so the notice comes once per start.
        if (info.restarted && onUpdated_) {
            onUpdated_();
        }
    }
    if (disposed_ || !info_->supported || !info_->configured) {
        co_return;
    }
    auto checking = service_.checkForUpdates();
    const std::optional<QString> version = co_await std::move(checking);
    if (!self || disposed_ || !version || version->isEmpty()) {
        co_return;
    }
    // Tasks are made before they are awaited: g++ 12 may destroy class-type
    // arguments twice when the call sits inside the co_await expression.
    auto offering = offer(*version);
    co_await std::move(offering);
}

QCoro::Task<void> ClientUpdateController::offer(QString version)
{
    QPointer<ClientUpdateController> self(this);
    if (!skippedVersion_) {
        std::optional<QString> stored;
        try {
            auto reading = service_.readSkippedVersion();
            stored = co_await std::move(reading);
        } catch (...) {
            // Unreadable preferences: offer as if nothing was skipped.
        }
        if (!self) {
            co_return;
        }
        // Stays empty when nothing is stored or reading failed, so the next offer reads again.
        skippedVersion_ = stored;
    }
    // An empty optional equals no version. With "1.4.0" skipped, "1.4.0" ends here while "1.4.1"
    // is still offered.
    if (disposed_ || version == skippedVersion_) {
        co_return;
    }
    auto asking = onUpdateAvailable_(version);
    const std::optional<ClientUpdateChoice> choice = co_await std::move(asking);
    if (!self || disposed_) {
        co_return;
    }
    // Closing the prompt without a choice counts as "later": no more questions during this start.
    if (!choice || *choice == ClientUpdateChoice::later) {
        pause();
        co_return;
    }
    // Skipping does not pause, so a different version found later can still be offered.
    if (*choice == ClientUpdateChoice::skip) {
        // Skipped for this start even if storing it fails.
        skippedVersion_ = version;
        bool saved = true;
        try {
            auto saving = service_.skipVersion(version);
            co_await std::move(saving);
        } catch (...) {
            saved = false;
        }
        if (self && !saved && !disposed_ && onError_) {
            onError_(skipNotSavedMessage);
        }
        co_return;
    }
    // A refusal and an exception end the same way, with the message below.
    bool installing = false;
    try {
        auto request = service_.installUpdate(version);
        installing = co_await std::move(request);
    } catch (...) {
        installing = false;
    }
    if (!self) {
        co_return;
    }
    if (installing) {
        // The host now downloads, closes the window and restarts the program.
        pause();
        co_return;
    }
    // Drops a request queued meanwhile, which would reopen the offer right after the failure
    // message. The controller is not paused, so a later timer shot or event may offer this version
    // again.
    recheck_ = false;
    if (!disposed_ && onError_) {
        onError_(installFailedMessage);
    }
}

} // namespace app
