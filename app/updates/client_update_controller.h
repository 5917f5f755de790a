#pragma once

#include "app/updates/native_client_update_service.h"

#include "foundation/core/json.h"
#include "foundation/core/one_shot_timer.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace app {

enum class ClientUpdateChoice { install, skip, later };

// True when a "client.update" event's data announces a version for this
// client: platform "windows" and channel "win-x64", both as texts.
bool announcesClientUpdate(const foundation::Json& data);

// Decides when the app asks the host for a newer client version, offers a
// found version at most once per start of the program, and carries out the
// user's answer. Failures of the host, the channel or the preferences during
// a check are dropped; only the offer's two messages reach `onError`.
class ClientUpdateController final : public QObject {
public:
    // The session's event stream: subscribing hands over a listener of
    // (event name, data) and answers the call that cancels it.
    using EventListener = std::function<void(const QString& name, const foundation::Json& data)>;
    using EventSubscribe = std::function<std::function<void()>(EventListener)>;
    using UpdatePrompt = std::function<QCoro::Task<std::optional<ClientUpdateChoice>>(const QString& version)>;

    static constexpr std::chrono::seconds connectedPeriod{3600};
    static constexpr std::chrono::seconds disconnectedPeriod{60};

    ClientUpdateController(const NativeClientUpdateService& service, const EventSubscribe& events,
                           std::function<void(const QString& message)> onError, std::function<void()> onUpdated,
                           UpdatePrompt onUpdateAvailable, std::unique_ptr<foundation::OneShotTimer> timer = nullptr,
                           QObject* parent = nullptr);
    ~ClientUpdateController() override;

    // Starts the schedule and the first check; completes when that check has.
    QCoro::Task<void> initialize();
    // Completes when this check has finished; never fails.
    QCoro::Task<void> checkForUpdates();
    void dispose();

private:
    void onEvent(const QString& name, const foundation::Json& data);
    void schedule();
    void requestCheck();
    void pause();
    bool started() const { return firstCheck_.has_value(); }
    QCoro::Task<void> check();
    QCoro::Task<void> offer(QString version);

    const NativeClientUpdateService& service_;
    std::function<void(const QString&)> onError_;
    std::function<void()> onUpdated_;
    UpdatePrompt onUpdateAvailable_;
    std::function<void()> unsubscribe_;
    std::unique_ptr<foundation::OneShotTimer> timer_;  // the next scheduled check
    std::optional<QCoro::Task<void>> firstCheck_;
    std::optional<ClientUpdateInfo> info_;
    std::optional<QString> skippedVersion_;
    bool connected_ = false;
    bool checking_ = false;
    bool recheck_ = false;
    bool paused_ = false;
    bool disposed_ = false;
};

} // namespace app
