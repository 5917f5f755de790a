#pragma once

#include "foundation/core/method_channel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace host {

// What the host needs of an update library. Callbacks may come from worker
// threads; the host carries their answers back itself.
class UpdateBackend {
public:
    virtual ~UpdateBackend() = default;
    // Tries to make an update manager for the compiled-in feed; true when it
    // worked. Called again on every "initialize".
    virtual bool initialize() = 0;
    // This start of the program follows an update that the library applied.
    virtual bool restarted() const = 0;
    // The newest release's version when the feed offers an update that is no
    // downgrade; none otherwise or on failure.
    virtual void checkForUpdates(std::function<void(std::optional<QString>)> done) = 0;
    // Downloads `version` (which must still be the newest release), sending
    // percentages through `progress`, and arranges to apply it once the
    // program has exited. `done` answers whether that was arranged.
    // Nothing may be arranged once `shuttingDown` answers true.
    virtual void installUpdate(const QString& version, std::function<void(int percent)> progress,
                               std::function<bool()> shuttingDown, std::function<void(bool)> done) = 0;
};

// For platforms without an update library: never configured.
class NoUpdateBackend final : public UpdateBackend {
public:
    bool initialize() override { return false; }
    bool restarted() const override { return false; }
    void checkForUpdates(std::function<void(std::optional<QString>)> done) override { done(std::nullopt); }
    void installUpdate(const QString&, std::function<void(int)>, std::function<bool()>,
                       std::function<void(bool)> done) override
    {
        done(false);
    }
};

// The host's side of "cn.tellwick.corvane/client_updates": answers the app's
// update calls from the backend and sends it the download progress.
class ClientUpdatesHost final : public QObject {
public:
    static const QString channelName;

    // `closeWindow` asks the main window to close after an installation was
    // arranged; the program then exits and the library applies the release.
    ClientUpdatesHost(foundation::BinaryMessenger& messenger, UpdateBackend& backend, QString version,
                      std::function<void()> closeWindow);
    ~ClientUpdatesHost() override;

    // The main window is gone: running work must not arrange anything more.
    void shutDown();

private:
    struct State;

    void handle(const foundation::MethodCall& call, foundation::MethodResult result);
    void check(foundation::MethodResult result);
    void install(const foundation::CodecValue& argument, foundation::MethodResult result);
    void sendProgress(std::optional<int> percent);

    foundation::MethodChannel channel_;
    UpdateBackend& backend_;
    QString version_;
    std::function<void()> closeWindow_;
    std::shared_ptr<State> state_;
};

} // namespace host
