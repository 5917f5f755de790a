/*
 * Turns stored values into typed preferences and backs them with either QSettings or an in-memory
 * hash. The typed readers sit on the virtual value(), so both stores share their rules. In the
 * settings store a change ends in commit(), which turns a bad status into an exception.
 */
#include "foundation/core/preferences.h"

#include <QSettings>

namespace foundation {

std::optional<QString> Preferences::text(const QString& key) const
{
    const QVariant v = value(key);
    // The type is tested because toString() would also turn a number or bool into text. An absent
    // key gives an invalid QVariant and fails here too.
    if (v.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return v.toString();
}

std::optional<bool> Preferences::flag(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool) {
        return v.toBool();
    }
    // INI files give booleans back as their text.
    if (v.typeId() == QMetaType::QString) {
        // The match is exact: "True" or "1" reads as none, not as false.
        if (v.toString() == QLatin1String("true")) {
            return true;
        }
        if (v.toString() == QLatin1String("false")) {
            return false;
        }
    }
    return std::nullopt;
}

SettingsPreferences::SettingsPreferences()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Tellwick"), QStringLiteral("Corvane")))
{
}

SettingsPreferences::SettingsPreferences(const QString& path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

// Defined here because destroying the unique_ptr needs the complete QSettings type, which the
// header only declares.
SettingsPreferences::~SettingsPreferences() = default;

QVariant SettingsPreferences::value(const QString& key) const
{
    if (settings_->status() == QSettings::FormatError) {
        throw PreferencesFailure("preferences are unreadable");
    }
    return settings_->value(key);
}

void SettingsPreferences::setValue(const QString& key, const QVariant& value)
{
    settings_->setValue(key, value);
    commit();
}

void SettingsPreferences::remove(const QString& key)
{
    settings_->remove(key);
    commit();
}

void SettingsPreferences::commit()
{
    settings_->sync();
    // sync() returns nothing, so a failed write shows only in the status.
    if (settings_->status() != QSettings::NoError) {
        throw PreferencesFailure("preferences could not be written");
    }
}

QVariant MemoryPreferences::value(const QString& key) const
{
    if (failReads) {
        throw PreferencesFailure("preferences read refused");
    }
    return values.value(key);
}

void MemoryPreferences::setValue(const QString& key, const QVariant& value)
{
    // Refusing before the insert leaves the stored values as they were.
    if (failWrites) {
        throw PreferencesFailure("preferences write refused");
    }
    values.insert(key, value);
}

void MemoryPreferences::remove(const QString& key)
{
    if (failWrites) {
        throw PreferencesFailure("preferences write refused");
    }
    values.remove(key);
}

} // namespace foundation
