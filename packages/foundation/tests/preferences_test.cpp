/*
 * Checks the two preference stores: one kept in an INI file, whose changes a second reader sees
 * while the writer still lives, and one in memory whose reads and writes can be made to fail. Both
 * report a failed access by throwing PreferencesFailure, while a missing or mistyped value comes
 * back as an empty optional.
 */
#include "foundation/core/preferences.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace foundation;

TEST(SettingsPreferences, WritesThroughOnEveryChange)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    SettingsPreferences preferences(path);
    EXPECT_FALSE(preferences.contains(QStringLiteral("a.flag")));

    preferences.setValue(QStringLiteral("a.flag"), true);
    preferences.setValue(QStringLiteral("a.text"), QStringLiteral("值"));
    {
        // Another reader sees the values while the writer still lives.
        QSettings other(path, QSettings::IniFormat);
        EXPECT_EQ(other.value(QStringLiteral("a.text")).toString(), QStringLiteral("值"));
    }
    SettingsPreferences reopened(path);
    EXPECT_EQ(reopened.flag(QStringLiteral("a.flag")), true);
    EXPECT_EQ(reopened.text(QStringLiteral("a.text")), QStringLiteral("值"));

    preferences.remove(QStringLiteral("a.flag"));
    SettingsPreferences afterRemove(path);
    // A removed flag reads as no value, not as false, so a caller can tell "not set" from
    // "switched off".
    EXPECT_FALSE(afterRemove.flag(QStringLiteral("a.flag")).has_value());
}

TEST(SettingsPreferences, UnwritableFileFails)
{
    QTemporaryDir dir;
    // A directory in place of the file cannot be written.
    SettingsPreferences preferences(dir.path());
    // The failure comes out of setValue itself, so the caller learns of it at the change and not
    // at some later flush.
    EXPECT_THROW(preferences.setValue(QStringLiteral("k"), 1), PreferencesFailure);
}

TEST(MemoryPreferences, TypedReadsAndInjectedFailures)
{
    MemoryPreferences preferences;
    preferences.setValue(QStringLiteral("n"), 3);
    preferences.setValue(QStringLiteral("t"), QStringLiteral("true"));
    // A typed read does not convert a number: 3 is neither a flag nor a text, and both reads give
    // an empty optional without throwing. The text "true" does count as a flag, which is the form
    // an INI file keeps a bool in.
    EXPECT_FALSE(preferences.flag(QStringLiteral("n")).has_value());
    EXPECT_FALSE(preferences.text(QStringLiteral("n")).has_value());
    EXPECT_EQ(preferences.flag(QStringLiteral("t")), true);

    preferences.failReads = true;
    EXPECT_THROW(preferences.value(QStringLiteral("n")), PreferencesFailure);
    preferences.failReads = false;
    preferences.failWrites = true;
    EXPECT_THROW(preferences.setValue(QStringLiteral("n"), 4), PreferencesFailure);
    EXPECT_THROW(preferences.remove(QStringLiteral("n")), PreferencesFailure);
    // This looks into the stored map directly, past the failure switches. The value is still 3, so
    // neither the refused write of 4 nor the refused removal changed anything.
    EXPECT_EQ(preferences.values.value(QStringLiteral("n")).toInt(), 3);
}
