#pragma once

#include "foundation/core/dispose_guard.h"
#include "foundation/core/preferences.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace app {

// The stored light/dark choice of the workspace. No entry means "follow the
// system"; the controller never removes the entry.
class LocalThemePreferences {
public:
    static inline const QString key = QStringLiteral("corvane.v2.theme.prod.light");

    explicit LocalThemePreferences(foundation::Preferences& store) : store_(store) {}
    virtual ~LocalThemePreferences() = default;

    // The store answers at once, so operations complete in call order; a
    // failure reaches only its own caller.
    virtual QCoro::Task<std::optional<bool>> readLightMode();
    virtual QCoro::Task<void> writeLightMode(bool light);

private:
    foundation::Preferences& store_;
};

// The light/dark choice for the whole app while signed in.
class ThemeController : public foundation::DisposeGuard {
    Q_OBJECT
public:
    explicit ThemeController(LocalThemePreferences& preferences, QObject* parent = nullptr);

    // none: follow the system.
    std::optional<bool> lightMode() const noexcept { return lightMode_; }
    bool saving() const noexcept { return saving_; }

    // Loads the stored choice once; later calls wait for that same load.
    QCoro::Task<void> initialize();
    // True when the choice was stored; false when refused (a save is running,
    // disposed) or when storing failed (the new look stays for this run).
    QCoro::Task<bool> setLightMode(bool light);

signals:
    void loadFinished();

private:
    QCoro::Task<void> load();

    LocalThemePreferences& preferences_;
    std::optional<bool> lightMode_;
    bool saving_ = false;
    enum class LoadState { NotStarted, Loading, Done } loadState_ = LoadState::NotStarted;
};

// The system's app brightness: the Windows "apps use light theme" value where
// there is one, else the lightness of the platform's own window colour.
bool systemPrefersLight();

// The look the signed-in workspace shows; the sign-in view is always light.
bool effectiveLightMode(const ThemeController& controller, bool signedIn);

// Puts the look on the whole application at once; open widgets re-style.
void applyApplicationTheme(bool light);

} // namespace app
