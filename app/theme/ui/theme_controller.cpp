/*
 * Holds the light/dark choice in memory, fills it once from the preference store and turns it into
 * the look installed on the application. The controller's load and save are coroutines that reach
 * the store through LocalThemePreferences and tell listeners about a changed choice.
 * effectiveLightMode() then settles an empty choice by asking the system.
 */
#include "app/theme/ui/theme_controller.h"

#include "foundation/ui/theme/app_theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QSettings>

#include <qcoro/qcorosignal.h>

namespace app {

QCoro::Task<std::optional<bool>> LocalThemePreferences::readLightMode()
{
    co_return store_.flag(key);
}

QCoro::Task<void> LocalThemePreferences::writeLightMode(bool light)
{
    store_.setValue(key, light);
    co_return;
}

ThemeController::ThemeController(LocalThemePreferences& preferences, QObject* parent)
    : DisposeGuard(parent), preferences_(preferences)
{
}

QCoro::Task<void> ThemeController::initialize()
{
    // Loading is set before load() runs, because load() may finish within the call. The state is
    // then already Done and the wait below is skipped; waiting for loadFinished after it was
    // emitted would never end.
    if (loadState_ == LoadState::NotStarted) {
        loadState_ = LoadState::Loading;
        load();
    }
    if (loadState_ == LoadState::Loading) {
        co_await qCoro(this, &ThemeController::loadFinished);
    }
}

QCoro::Task<void> ThemeController::load()
{
    QPointer<ThemeController> self(this);
    std::optional<bool> stored;
    bool ok = true;
    try {
        stored = co_await preferences_.readLightMode();
    } catch (...) {
        ok = false;  // keep following the system
    }
    if (!self) {
        co_return;
    }
    if (ok && !disposed() && !lightMode_.has_value() && stored.has_value()) {
        // A choice made while the value was being read wins.
        lightMode_ = stored;
        notifyListeners();
    }
    // Done is set after a failed read too, so waiting callers are released and the read is not
    // tried again.
    loadState_ = LoadState::Done;
    emit loadFinished();
}

QCoro::Task<bool> ThemeController::setLightMode(bool light)
{
    // A call during a running save is refused, not queued, and leaves lightMode_ as it was.
    if (disposed() || saving_) {
        co_return false;
    }
    lightMode_ = light;
    saving_ = true;
    notifyListeners();  // the new look shows before it is stored
    QPointer<ThemeController> self(this);
    bool stored = true;
    try {
        co_await preferences_.writeLightMode(light);
    } catch (...) {
        stored = false;
    }
    // The controller may have been destroyed during the write, so only locals are used on this
    // path.
    if (!self) {
        co_return stored;
    }
    saving_ = false;
    if (!disposed()) {
        notifyListeners();
    }
    co_return stored;
}

bool systemPrefersLight()
{
#ifdef Q_OS_WIN
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (value.isValid()) {
        return value.toInt() != 0;
    }
#endif
    // The platform's palette as it was before the app installed its own.
    static const bool light = [] {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
            return true;
        }
        // Lightness runs from 0 to 255 and 128 splits it: a window colour of #f0f0f0 gives 240 and
        // counts as light, #202020 gives 32 and counts as dark.
        return QGuiApplication::palette().color(QPalette::Window).lightness() >= 128;
    }();
    return light;
}

bool effectiveLightMode(const ThemeController& controller, bool signedIn)
{
    if (!signedIn) {
        return true;
    }
    return controller.lightMode().value_or(systemPrefersLight());
}

void applyApplicationTheme(bool light)
{
    (void)systemPrefersLight();  // read the platform's look before replacing it
    foundation::AppTheme::install(foundation::AppTheme::of(light));
}

} // namespace app

#include "moc_theme_controller.cpp"
