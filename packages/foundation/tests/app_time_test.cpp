/*
 * Checks AppTime's conversions between instants, API text and wall-clock times in one business
 * zone, using literal expected values. The helpers build instants from UTC fields and turn a
 * thrown FormatFailure into a comparable message. Table tests run each row down a success or
 * refusal path, depending on whether the row holds an instant. The zone cases rely on time zone
 * data that includes the 1986 to 1991 daylight saving changes for Asia/Shanghai.
 */
#include "foundation/core/app_time.h"
#include "foundation/core/format_failure.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace foundation;
using namespace std::chrono;

namespace {

// Builds expected values from numbers rather than through parseInstant, so a parsing mistake
// cannot cancel itself out in the comparison.
Instant utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int us = 0)
{
    return AppTime::fromUtcFields(WallTime{y, mo, d, h, mi, s, ms, us});
}

// Returns nullopt when nothing is thrown, which compares unequal to any message, so a missing
// refusal fails the test. Exceptions of other types pass through to the test framework.
template <typename F>
std::optional<QString> failureOf(F&& f)
{
    try {
        f();
    } catch (const FormatFailure& failure) {
        return failure.message();
    }
    return std::nullopt;
}

// These are compared in full, so a change of wording in the failures must be repeated here.
const QString kShape = QStringLiteral("时间点必须携带 Z 或明确偏移，最多三位毫秒");
const QString kInvalid = QStringLiteral("无效的日期时间");
const QString kOffset = QStringLiteral("无效的 UTC 偏移");
const QString kRange = QStringLiteral("时间点超出数据库范围");
const QString kWall = QStringLiteral("当地时间不存在或有歧义，请选择明确的时间点");

struct ParseCase {
    const char* text;
    // Selects the expectation: when set, parsing must yield this value; when empty, parsing must
    // fail with the message in failure.
    std::optional<Instant> instant;
    QString failure;
};

} // namespace

TEST(AppTimeParse, AcceptsAndRefusesAsTheServerContractSays)
{
    // Offsets are subtracted to reach UTC: 00:00:00.123-05:30 becomes 05:30:00.123, and a fraction
    // of .5 means 500 ms, not 5. Range is judged after that step: 1000-01-01T07:59:59+08:00 lands
    // one second before year 1000, and 9999-12-31T23:00:00-02:00 lands in year 10000.
    const std::vector<ParseCase> cases = {
        {"2024-02-29T12:00:00Z", utc(2024, 2, 29, 12), {}},
        {"2024-01-01T00:00:00+00:00", utc(2024, 1, 1), {}},
        {"2024-01-01T08:00:00.5+08:00", utc(2024, 1, 1, 0, 0, 0, 500), {}},
        {"2024-01-01T00:00:00.123-05:30", utc(2024, 1, 1, 5, 30, 0, 123), {}},
        {"2024-01-01T00:00:00+18:00", utc(2023, 12, 31, 6), {}},
        {"1000-01-01T00:00:00Z", utc(1000, 1, 1), {}},
        {"9999-12-31T23:59:59.999Z", utc(9999, 12, 31, 23, 59, 59, 999), {}},
        {"2023-02-29T12:00:00Z", {}, kInvalid},
        {"2024-13-01T00:00:00Z", {}, kInvalid},
        {"2024-04-31T00:00:00Z", {}, kInvalid},
        {"2024-01-01T24:00:00Z", {}, kInvalid},
        {"2024-01-01T23:60:00Z", {}, kInvalid},
        {"2024-01-01T23:59:60Z", {}, kInvalid},
        {"2024-01-01T00:00:00", {}, kShape},
        {"2024-01-01T00:00:00.1234Z", {}, kShape},
        {"2024-01-01 00:00:00Z", {}, kShape},
        {"2024-01-01T00:00:00-00:00", {}, kShape},
        {"2024-01-01t00:00:00Z", {}, kShape},
        {"２024-01-01T00:00:00Z", {}, kShape},  // full-width digit
        {"2024-01-01T00:00:00+0800", {}, kShape},
        {"2024-01-01T00:00:00Z\n", {}, kShape},
        {"2024-01-01T00:00:00+08:00\n", {}, kShape},
        {"2024-01-01T00:00:00+18:01", {}, kOffset},
        {"2024-01-01T00:00:00+19:00", {}, kOffset},
        {"2024-01-01T00:00:00-10:60", {}, kOffset},
        {"1000-01-01T07:59:59+08:00", {}, kRange},
        {"9999-12-31T23:00:00-02:00", {}, kRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        if (c.instant) {
            EXPECT_EQ(AppTime::parseInstant(text), *c.instant);
        } else {
            EXPECT_EQ(failureOf([&] { AppTime::parseInstant(text); }), c.failure);
        }
    }
}

TEST(AppTimeParse, FailureKeepsTheRefusedText)
{
    try {
        AppTime::parseInstant(QStringLiteral("yesterday"));
        // Without this, a parse that returned normally would let the test pass.
        FAIL();
    } catch (const FormatFailure& failure) {
        EXPECT_EQ(failure.source(), QStringLiteral("yesterday"));
    }
}

TEST(AppTimeApi, SendsMillisecondsInUtcAndRefusesYearsOutOfRange)
{
    // The 456 microseconds are cut off, not rounded.
    EXPECT_EQ(AppTime::toApi(utc(2024, 6, 1, 12, 0, 0, 123, 456)), QStringLiteral("2024-06-01T12:00:00.123Z"));
    EXPECT_EQ(AppTime::toApi(utc(2024, 6, 1)), QStringLiteral("2024-06-01T00:00:00.000Z"));
    // Before the epoch the truncation still goes toward the earlier millisecond.
    EXPECT_EQ(AppTime::toApi(utc(1969, 12, 31, 23, 59, 59, 999, 999)), QStringLiteral("1969-12-31T23:59:59.999Z"));
    // This instant is already in year 1000 on a Shanghai clock, so the refusal shows that the UTC
    // year counts.
    EXPECT_EQ(failureOf([] { AppTime::toApi(utc(999, 12, 31, 23)); }), kRange);
    // The round trip is exact only because this instant has no microseconds.
    const Instant back = AppTime::parseInstant(AppTime::toApi(utc(2030, 1, 2, 3, 4, 5, 6)));
    EXPECT_EQ(back, utc(2030, 1, 2, 3, 4, 5, 6));
}

TEST(AppTimeDisplay, ReadsTheBusinessZone)
{
    // 16:00 UTC plus eight hours is midnight, so day, month and year all roll over.
    const ZonedDateTime shown = AppTime::toDisplay(utc(2024, 12, 31, 16));
    EXPECT_EQ(shown.wall, (WallTime{2025, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(shown.offsetSeconds, 8 * 3600);
    EXPECT_EQ(shown.timeZone, QStringLiteral("Asia/Shanghai"));
    // Daylight saving time in summer 1988.
    EXPECT_EQ(AppTime::toDisplay(utc(1988, 7, 1)).offsetSeconds, 9 * 3600);
    EXPECT_EQ(AppTime::toDisplay(utc(2024, 6, 1, 0, 0, 0, 1, 2)).wall, (WallTime{2024, 6, 1, 8, 0, 0, 1, 2}));
}

TEST(AppTimeWall, ConvertsOnlyUniqueWallTimes)
{
    struct Case {
        const char* name;
        WallTime wall;
        std::optional<Instant> instant;
    };
    // The rows around the 1986 gap are adjacent instants: 01:59:59.999999 at +08:00 is
    // 17:59:59.999999 UTC, and 03:00 at +09:00 is 18:00 UTC. In the overlap, 01:30 could mean
    // 16:30 or 17:30 UTC, so it is refused.
    const std::vector<Case> cases = {
        {"summer 2024", {2024, 6, 1, 8}, utc(2024, 6, 1)},
        {"microseconds kept", {2024, 6, 1, 8, 0, 0, 7, 9}, utc(2024, 6, 1, 0, 0, 0, 7, 9)},
        {"inside DST 1988", {1988, 7, 1, 12}, utc(1988, 7, 1, 3)},
        // 1986-05-04 02:00 jumped to 03:00.
        {"gap 1986", {1986, 5, 4, 2, 30}, std::nullopt},
        {"just before gap 1986", {1986, 5, 4, 1, 59, 59, 999, 999}, utc(1986, 5, 3, 17, 59, 59, 999, 999)},
        {"end of gap 1986", {1986, 5, 4, 3, 0}, utc(1986, 5, 3, 18)},
        // 1986-09-14 02:00 fell back to 01:00.
        {"overlap 1986", {1986, 9, 14, 1, 30}, std::nullopt},
        {"after overlap 1986", {1986, 9, 14, 2, 0}, utc(1986, 9, 13, 18)},
        {"gap 1991", {1991, 4, 14, 2, 15}, std::nullopt},
        {"overlap 1991", {1991, 9, 15, 1, 45}, std::nullopt},
        {"not a date", {2023, 2, 29, 12}, std::nullopt},
        {"hour 24", {2024, 6, 1, 24}, std::nullopt},
        {"minute 60", {2024, 6, 1, 8, 60}, std::nullopt},
        {"second 60", {2024, 6, 1, 8, 0, 60}, std::nullopt},
        {"millisecond 1000", {2024, 6, 1, 8, 0, 0, 1000}, std::nullopt},
        {"negative microsecond", {2024, 6, 1, 8, 0, 0, 0, -1}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.instant) {
            EXPECT_EQ(AppTime::fromWallTime(c.wall), *c.instant);
        } else {
            // Out-of-range fields are expected to give the same message as gaps and overlaps.
            EXPECT_EQ(failureOf([&] { AppTime::fromWallTime(c.wall); }), kWall);
        }
    }
}

TEST(AppTimeWall, RoundTripsThroughDisplay)
{
    // The 1991 instant reads 00:59 at +09:00, the last minute before the repeated hour; one minute
    // later the wall time would be ambiguous and could not convert back.
    for (const Instant i : {utc(1987, 4, 12, 2), utc(1991, 9, 14, 15, 59), utc(2024, 2, 29, 23, 30)}) {
        EXPECT_EQ(AppTime::fromWallTime(AppTime::toDisplay(i).wall), i);
    }
    // An unknown zone name is reported as std::invalid_argument, which failureOf would not catch.
    EXPECT_THROW(AppTime::toDisplay(utc(2024, 1, 1), QStringLiteral("Mars/Olympus")), std::invalid_argument);
}
