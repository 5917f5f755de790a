#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>

namespace foundation {

// A point in time, in UTC, with microsecond resolution.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// Calendar fields as a wall clock reads them, down to the microsecond.
struct WallTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int microsecond = 0;

    friend bool operator==(const WallTime&, const WallTime&) = default;
};

// An instant together with the zone its calendar fields are read in.
struct ZonedDateTime {
    Instant instant;
    QString timeZone;
    int offsetSeconds = 0;  // zone offset at that instant, daylight saving included
    WallTime wall;

    QDate date() const { return QDate(wall.year, wall.month, wall.day); }
    QTime time() const { return QTime(wall.hour, wall.minute, wall.second, wall.millisecond); }
    friend bool operator==(const ZonedDateTime&, const ZonedDateTime&) = default;
};

// The business speaks Asia/Shanghai wall time whatever the machine's zone;
// the server speaks instants with explicit offsets. Zone data comes from ICU,
// which carries the zone's whole history (daylight saving 1986-1991).
class AppTime {
public:
    AppTime() = delete;

    static inline const QString businessZone = QStringLiteral("Asia/Shanghai");

    // Reads a server instant strictly; failures are FormatFailures with the text as source.
    static Instant parseInstant(const QString& text);
    // YYYY-MM-DDTHH:MM:SS.mmmZ, truncated to the millisecond.
    static QString toApi(Instant instant);
    static ZonedDateTime toDisplay(Instant instant, const QString& timeZone = businessZone);
    // The one instant whose wall clock in the zone reads `wall`; a gap or an
    // overlap is the FormatFailure "当地时间不存在或有歧义，请选择明确的时间点".
    static Instant fromWallTime(const WallTime& wall, const QString& timeZone = businessZone);

    // Calendar fields of an instant in UTC, and back.
    static WallTime utcFields(Instant instant);
    static Instant fromUtcFields(const WallTime& wall);
    // Millisecond bridges to Qt's date-time type.
    static QDateTime toQDateTime(Instant instant);
    static Instant fromQDateTime(const QDateTime& dateTime);
    static WallTime wallOf(const QDateTime& dateTime);  // fields as they read
};

} // namespace foundation
