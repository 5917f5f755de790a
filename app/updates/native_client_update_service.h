#pragma once

#include "foundation/core/method_channel.h"
#include "foundation/core/preferences.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace app {

struct ClientUpdateInfo {
    // The platform has a host that can update (Windows and macOS).
    bool supported = false;
    // The host can reach an update feed.
    bool configured = false;
    // This start of the program follows an update that the host applied.
    bool restarted = false;
    bool operator==(const ClientUpdateInfo&) const = default;
};

// The host's download progress, 0 to 100, or none (nothing running, or the
// last download failed). One value for the whole process.
class ClientUpdateProgress final : public QObject {
    Q_OBJECT
public:
    std::optional<int> value() const { return value_; }
    void set(std::optional<int> value);

signals:
    void changed();

private:
    std::optional<int> value_;
};

// The app's side of the host's update channel: the host finds, downloads and
// applies new versions; the app asks and keeps the version the user skipped.
class NativeClientUpdateService {
public:
    static const QString channelName;
    static const QString skippedVersionKey;

    // The host's messenger, handed over by the entry once per process; none
    // when no host serves the app (every channel call then fails with
    // MethodNotImplemented).
    static void setHostMessenger(foundation::BinaryMessenger* messenger);
    static foundation::BinaryMessenger* hostMessenger();

    static bool platformHasHost();

    NativeClientUpdateService(foundation::Preferences& preferences,
                              foundation::BinaryMessenger* messenger = hostMessenger(),
                              bool platformSupported = platformHasHost());

    QCoro::Task<ClientUpdateInfo> initialize() const;
    // The newer version's text, or none.
    QCoro::Task<std::optional<QString>> checkForUpdates() const;
    // True when the host downloaded the release and applies it on exit.
    QCoro::Task<bool> installUpdate(QString version) const;
    // The running version, trimmed; fails with std::logic_error
    // "Client version unavailable" when the host answers none or blanks.
    static QCoro::Task<QString> readCurrentVersion(foundation::BinaryMessenger* messenger = hostMessenger());
    QCoro::Task<void> skipVersion(QString version) const;
    QCoro::Task<std::optional<QString>> readSkippedVersion() const;

    static ClientUpdateProgress& progress();

private:
    static QCoro::Task<foundation::CodecValue> call(foundation::BinaryMessenger* messenger, QString method,
                                                    foundation::CodecValue arguments = {});

    foundation::Preferences& preferences_;
    foundation::BinaryMessenger* messenger_;
    bool platformSupported_;
};

} // namespace app
