/*
 * Converts between microsecond instants, server text, zone wall times and QDateTime. parseInstant
 * holds the rules for server text, and toApi runs its own output through it, so sending and
 * receiving share them. Zone work rests on zoneFor, whose process-wide cache pairs an ICU zone
 * with the offsets it has used: toDisplay asks the zone for one offset, while fromWallTime tries
 * the listed ones and keeps those the zone confirms.
 */
#include "foundation/core/app_time.h"

#include "foundation/core/format_failure.h"

#include <QRegularExpression>

#include <cstdio>

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace foundation {

namespace {

using namespace std::chrono;

// A zone loaded once, with every offset its history has used.
struct Zone {
    std::unique_ptr<icu::TimeZone> zone;
    std::vector<int> offsetsMs;

    int offsetAtMs(double utcMs) const
    {
        int32_t raw = 0;
        int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        zone->getOffset(utcMs, false, raw, dst, status);
        if (U_FAILURE(status)) {
            throw std::runtime_error("time zone offset unavailable");
        }
        return raw + dst;
    }
};

// Collects the distinct offsets by walking the transitions forward. fromWallTime finds an instant
// only if its offset is listed here; a missing one would make valid wall times look nonexistent.
std::vector<int> historicOffsets(const icu::TimeZone& zone)
{
    std::vector<int> offsets;
    auto add = [&offsets](int offset) {
        if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end()) {
            offsets.push_back(offset);
        }
    };
    add(zone.getRawOffset());
    const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(&zone);
    if (basic == nullptr) {
        return offsets;
    }
    icu::TimeZoneTransition transition;
    UDate base = -1.0e15;  // far before any zone history
    bool first = true;
    while (basic->getNextTransition(base, false, transition)) {
        if (first) {
            // The loop otherwise reads the side a transition leads to, so the offset in force
            // before the first one must come from its `from` rule.
            add(transition.getFrom()->getRawOffset() + transition.getFrom()->getDSTSavings());
            first = false;
        }
        const icu::TimeZoneRule* to = transition.getTo();
        add(to->getRawOffset() + to->getDSTSavings());
        if (transition.getTime() <= base) {
            break;
        }
        base = transition.getTime();
        // Zones with a rule that still repeats would go on forever.
        if (base > 4.0e14) {
            break;
        }
    }
    return offsets;
}

// The returned reference stays valid when more zones are loaded, since std::map does not move its
// nodes.
const Zone& zoneFor(const QString& id)
{
    // Loaded lazily, once per process; after that a map look-up.
    static std::map<QString, Zone> zones;
    const auto found = zones.find(id);
    if (found != zones.end()) {
        return found->second;
    }
    const std::u16string id16 = id.toStdU16String();
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString(id16.data(), static_cast<int32_t>(id16.size()))));
    // ICU answers an id it does not know with its unknown zone, not with null; throwing here keeps
    // that zone out of the cache.
    if (*zone == icu::TimeZone::getUnknown()) {
        throw std::invalid_argument("unknown time zone: " + id.toStdString());
    }
    Zone entry;
    entry.offsetsMs = historicOffsets(*zone);
    entry.zone = std::move(zone);
    return zones.emplace(id, std::move(entry)).first->second;
}

// Floors instead of truncating toward zero: one microsecond before 1970 becomes -1 ms, not 0, and
// is not pushed past a transition at that boundary.
double toUDate(Instant instant)
{
    return static_cast<double>(floor<milliseconds>(instant).time_since_epoch().count());
}

// Does no checking: the range must lie inside text and hold ASCII digits, which parseInstant's
// pattern has ensured.
int digits(const QString& text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
    }
    return value;
}

const QString kFormatMessage = QStringLiteral("时间点必须携带 Z 或明确偏移，最多三位毫秒");

} // namespace

WallTime AppTime::utcFields(Instant instant)
{
    // floor keeps the time of day non-negative before 1970: -1 µs splits into 1969-12-31 and
    // 23:59:59 with 999 ms and 999 µs.
    const auto day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss<microseconds> clock{instant - day};
    const auto micros = clock.subseconds().count();
    return WallTime{static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                    static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(clock.hours().count()),
                    static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()),
                    static_cast<int>(micros / 1000), static_cast<int>(micros % 1000)};
}

// Checks the date only. Clock fields are added as durations, so hour 24 would roll into the next
// day; parseInstant and fromWallTime check those ranges first.
Instant AppTime::fromUtcFields(const WallTime& wall)
{
    const year_month_day date{year{wall.year}, month{static_cast<unsigned>(wall.month)},
                              day{static_cast<unsigned>(wall.day)}};
    if (!date.ok()) {
        throw std::invalid_argument("not a calendar date");
    }
    return sys_days{date} + hours{wall.hour} + minutes{wall.minute} + seconds{wall.second} +
           milliseconds{wall.millisecond} + microseconds{wall.microsecond};
}

// For example, 2024-05-06T07:08:09.5+08:00 gives wall 07:08:09.500 and 480 offset minutes, which
// are subtracted to reach 2024-05-05T23:08:09.500Z.
Instant AppTime::parseInstant(const QString& text)
{
    // Anchored at the very end: a plain "$" would also let a trailing newline through.
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral(
        "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(?:\\.[0-9]{1,3})?(?:Z|[+-][0-9]{2}:[0-9]{2})")));
    if (!shape.match(text).hasMatch() || text.endsWith(QLatin1String("-00:00"))) {
        throw FormatFailure(kFormatMessage, text);
    }
    WallTime wall{digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2),
                  digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2)};
    const year_month_day date{year{wall.year}, month{static_cast<unsigned>(wall.month)},
                              day{static_cast<unsigned>(wall.day)}};
    // Tested before fromUtcFields so that a date such as 02-30 surfaces as FormatFailure, not
    // invalid_argument. A leap second written as 60 is refused too.
    if (!date.ok() || wall.hour > 23 || wall.minute > 59 || wall.second > 59) {
        throw FormatFailure(QStringLiteral("无效的日期时间"), text);
    }
    int offsetMinutes = 0;
    if (!text.endsWith(u'Z')) {
        const int at = static_cast<int>(text.size()) - 5;
        const int h = digits(text, at, 2);
        const int m = digits(text, at + 3, 2);
        if (h > 18 || m > 59 || (h == 18 && m != 0)) {
            throw FormatFailure(QStringLiteral("无效的 UTC 偏移"), text);
        }
        offsetMinutes = (h * 60 + m) * (text.at(at - 1) == u'-' ? -1 : 1);
    }
    if (text.size() > 19 && text.at(19) == u'.') {
        // Compiled once: every sent and received time passes here.
        static const QRegularExpression zone(QStringLiteral("[Z+-]"));
        const int end = static_cast<int>(text.indexOf(zone, 20));
        const int count = end - 20;
        int ms = digits(text, 20, count);
        // Pads to milliseconds: `.5` is read as 5 and becomes 500, `.05` becomes 50.
        for (int i = count; i < 3; ++i) {
            ms *= 10;
        }
        wall.millisecond = ms;
    }
    const Instant instant = fromUtcFields(wall) - minutes{offsetMinutes};
    // The range applies to the UTC year, after the offset: 1000-01-01T00:00:00+08:00 falls in year
    // 999 and is refused.
    const int utcYear = static_cast<int>(year_month_day{floor<days>(instant)}.year());
    if (utcYear < 1000 || utcYear > 9999) {
        throw FormatFailure(QStringLiteral("时间点超出数据库范围"), text);
    }
    return instant;
}

QString AppTime::toApi(Instant instant)
{
    const WallTime w = utcFields(floor<milliseconds>(instant));
    // A fixed buffer rather than a chain of arg(): a statement import sends ten thousand of these.
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", w.year, w.month, w.day,
                                     w.hour, w.minute, w.second, w.millisecond);
    const QString text = QString::fromLatin1(buffer, length);
    // Year 10000 fails the pattern with its fifth digit; year 999 is printed as 0999 and fails the
    // year range.
    parseInstant(text);  // refuses years the server cannot hold
    return text;
}

ZonedDateTime AppTime::toDisplay(Instant instant, const QString& timeZone)
{
    const Zone& zone = zoneFor(timeZone);
    const int offsetMs = zone.offsetAtMs(toUDate(instant));
    // Reads the shifted instant as if it were UTC: midnight UTC with 28800000 ms yields wall
    // 08:00.
    return ZonedDateTime{instant, timeZone, offsetMs / 1000, utcFields(instant + milliseconds{offsetMs})};
}

Instant AppTime::fromWallTime(const WallTime& wall, const QString& timeZone)
{
    // Stays outside the try below, so an unknown zone remains invalid_argument and is not reported
    // as a bad wall time.
    const Zone& zone = zoneFor(timeZone);
    // Fields out of their ranges (hour 24, minute 60, ...) are read by no wall clock.
    const bool inRange = wall.hour >= 0 && wall.hour <= 23 && wall.minute >= 0 && wall.minute <= 59 &&
                         wall.second >= 0 && wall.second <= 59 && wall.millisecond >= 0 && wall.millisecond <= 999 &&
                         wall.microsecond >= 0 && wall.microsecond <= 999;
    Instant naive;
    try {
        if (!inRange) {
            throw std::invalid_argument("wall time fields out of range");
        }
        naive = fromUtcFields(wall);
    } catch (const std::invalid_argument&) {
        throw FormatFailure(QStringLiteral("当地时间不存在或有歧义，请选择明确的时间点"));
    }
    std::vector<Instant> kept;
    // With 8 h and 9 h listed, 2024-01-01 08:00 in Shanghai gives 00:00Z, where the zone uses 8 h,
    // and 23:00Z the day before, where it also uses 8 h, so the second is dropped.
    for (const int offsetMs : zone.offsetsMs) {
        const Instant candidate = naive - milliseconds{offsetMs};
        // The candidate reads as `wall` exactly when the zone used this offset then.
        if (zone.offsetAtMs(toUDate(candidate)) == offsetMs &&
            std::find(kept.begin(), kept.end(), candidate) == kept.end()) {
            kept.push_back(candidate);
        }
    }
    // None is left for a time skipped when clocks go forward, two for one repeated when they go
    // back; neither is guessed.
    if (kept.size() != 1) {
        throw FormatFailure(QStringLiteral("当地时间不存在或有歧义，请选择明确的时间点"));
    }
    return kept.front();
}

QDateTime AppTime::toQDateTime(Instant instant)
{
    return QDateTime::fromMSecsSinceEpoch(floor<milliseconds>(instant).time_since_epoch().count(), Qt::UTC);
}

Instant AppTime::fromQDateTime(const QDateTime& dateTime)
{
    // Counts from the epoch, so the zone dateTime carries does not change the result.
    return Instant{milliseconds{dateTime.toMSecsSinceEpoch()}};
}

WallTime AppTime::wallOf(const QDateTime& dateTime)
{
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    return WallTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), 0};
}

} // namespace foundation
