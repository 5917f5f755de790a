#pragma once

#include <QString>
#include <QVariant>

#include <QHash>

#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

namespace foundation {

// A preference store could not be read or written (a locked or unwritable
// settings file, a store told to fail in a test).
class PreferencesFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The client's few local preferences: small values under text keys. Every
// change is written through at once, so a killed process loses nothing.
// Failures are PreferencesFailure.
class Preferences {
public:
    virtual ~Preferences() = default;

    // The stored value, or an invalid QVariant when the key is absent.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;

    bool contains(const QString& key) const { return value(key).isValid(); }
    // Text values only; anything else reads as none.
    std::optional<QString> text(const QString& key) const;
    // true/false, also as the text a settings file gives back after a restart.
    std::optional<bool> flag(const QString& key) const;
};

// Preferences over QSettings; each change is synced to disk before it returns.
class SettingsPreferences final : public Preferences {
public:
    // The user's native settings of the application.
    SettingsPreferences();
    // An INI file at `path` (tests and portable setups).
    explicit SettingsPreferences(const QString& path);
    ~SettingsPreferences() override;

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

private:
    void commit();
    std::unique_ptr<QSettings> settings_;
};

// Preferences held in memory, for tests; can be told to fail reads or writes.
class MemoryPreferences final : public Preferences {
public:
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

    QHash<QString, QVariant> values;
    bool failReads = false;
    bool failWrites = false;
};

} // namespace foundation
