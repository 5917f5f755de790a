/*
 * Tests the date and time picker at two levels. The first half builds the picker's state from a
 * config and a fixed "now", with no widget, and checks bounds, starting value, shortcuts, clamping
 * and summary text. The second half opens the real dialog in a window, drives it with clicks and
 * keys found by object name, and then runs the pending task to read the result. Instants go in as
 * UTC text and come out as Shanghai wall time, so many expected values lie eight hours later, or
 * nine under daylight saving time.
 */
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/picker/app_calendar.h"
#include "foundation/ui/picker/app_date_time_picker_dialog.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/picker/calendar_parts.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/event_loop.h"
#include "support/run_task.h"
#include "support/test_pictures.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace foundation;
using testsupport::runTask;

namespace {

using Mode = AppDateTimePickerMode;
using Range = AppDateRange;

// Takes UTC text ending in Z. The expected values are built with wall() in Shanghai time, so the
// two often differ in day as well as hour: 21:06:07Z on 4 March is 05:06:07 on 5 March.
Instant at(const char* text) { return AppTime::parseInstant(QString::fromLatin1(text)); }

// The time defaults to midnight, which is also what date mode yields, so wall(2025, 6, 1) serves
// as a plain day.
WallTime wall(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    WallTime w;
    w.year = y;
    w.month = mo;
    w.day = d;
    w.hour = h;
    w.minute = mi;
    w.second = s;
    return w;
}

// A shortcut without a date stands for the choice of no date at all; confirming it gives nullopt.
const AppDateShortcut kForever{QStringLiteral("永久"), std::nullopt};

// ----- bounds ----------------------------------------------------------------

struct BoundsCase {
    // Becomes the suffix of the test's name through the lambda at the end of the suite, so it must
    // be unique there and made of characters that GoogleTest accepts.
    const char* name;
    Mode mode;
    Range range;
    std::optional<QDate> firstDay;
    const char* now;
    std::optional<WallTime> maximum;
    // Today follows from now alone. A maximum can end the days earlier without moving it: with now
    // on 1 June and a maximum on 10 May, today stays 1 June and last is 10 May.
    QDate today;
    QDate first;
    // Both bounds are inclusive. When last falls before first, no day can be chosen.
    QDate last;
};

class PickerBoundsTest : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(PickerBoundsTest, ResolvesTodayAndTheBoundsInBusinessTime)
{
    const BoundsCase& c = GetParam();
    AppDateTimePickerConfig config;
    config.mode = c.mode;
    config.range = c.range;
    config.firstDay = c.firstDay;
    config.now = at(c.now);
    config.maximum = c.maximum;
    const AppDateTimePickerDialogState state(config);
    EXPECT_EQ(state.today, c.today);
    EXPECT_EQ(state.first, c.first);
    EXPECT_EQ(state.last, c.last);
    // Equal bounds still leave one day, so the test is for last before first and not for last at
    // or before first.
    EXPECT_EQ(state.hasDates(), !(c.last < c.first));
}

// With no limit the days run from 1000-01-01 to 9999-12-31. A range that starts today still yields
// to a later firstDay, as with 1 June against 10 March. The maximum is a wall time, but its day
// alone sets the last day.
INSTANTIATE_TEST_SUITE_P(
    Bounds, PickerBoundsTest,
    ::testing::Values(
        BoundsCase{"AnyWithoutFirstDay", Mode::date, Range::any, std::nullopt, "2025-03-10T04:00:00Z", std::nullopt,
                   QDate(2025, 3, 10), QDate(1000, 1, 1), QDate(9999, 12, 31)},
        // 16:30 UTC on New Year's Eve is already 1 January in Shanghai.
        BoundsCase{"OnOrAfterTodayAcrossTheYearEnd", Mode::date, Range::onOrAfterToday, std::nullopt,
                   "2024-12-31T16:30:00Z", std::nullopt, QDate(2025, 1, 1), QDate(2025, 1, 1), QDate(9999, 12, 31)},
        BoundsCase{"OnOrAfterTodayKeepsALaterFirstDay", Mode::date, Range::onOrAfterToday, QDate(2025, 6, 1),
                   "2025-03-10T04:00:00Z", std::nullopt, QDate(2025, 3, 10), QDate(2025, 6, 1), QDate(9999, 12, 31)},
        BoundsCase{"PaymentTimeAcrossTheMonthEnd", Mode::dateTime, Range::onOrBeforeToday, QDate(2000, 1, 1),
                   "2025-03-31T16:00:00Z", wall(2025, 4, 1, 0, 0, 0), QDate(2025, 4, 1), QDate(2000, 1, 1),
                   QDate(2025, 4, 1)},
        BoundsCase{"MaximumCutsTheLastDay", Mode::dateTime, Range::any, std::nullopt, "2025-06-01T00:00:00Z",
                   wall(2025, 5, 10, 14, 30, 20), QDate(2025, 6, 1), QDate(1000, 1, 1), QDate(2025, 5, 10)},
        BoundsCase{"OnOrAfterTodayWithAnEarlierMaximumLeavesNothing", Mode::date, Range::onOrAfterToday, std::nullopt,
                   "2025-06-01T00:00:00Z", wall(2025, 5, 10, 14, 30, 20), QDate(2025, 6, 1), QDate(2025, 6, 1),
                   QDate(2025, 5, 10)},
        // In July 1988 Shanghai kept daylight saving time (+09:00): 15:30 UTC is past midnight there.
        BoundsCase{"DaylightSavingToday", Mode::date, Range::onOrBeforeToday, std::nullopt, "1988-06-30T15:30:00Z",
                   std::nullopt, QDate(1988, 7, 1), QDate(1000, 1, 1), QDate(1988, 7, 1)},
        BoundsCase{"StandardTimeSameHour", Mode::date, Range::onOrBeforeToday, std::nullopt, "1988-12-30T15:30:00Z",
                   std::nullopt, QDate(1988, 12, 30), QDate(1000, 1, 1), QDate(1988, 12, 30)}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- start -----------------------------------------------------------------

struct StartCase {
    const char* name;
    Mode mode;
    // An empty value leaves initialValue unset, which is a case of its own: the picker then starts
    // on today at midnight.
    std::optional<const char*> initial;
    std::optional<WallTime> maximum;
    WallTime value;
};

class PickerStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(PickerStartTest, StartsFromTheInitialValueInBusinessTime)
{
    const StartCase& c = GetParam();
    AppDateTimePickerConfig config;
    config.mode = c.mode;
    config.now = at("2025-06-01T04:00:00Z");
    if (c.initial) {
        config.initialValue = at(*c.initial);
    }
    config.maximum = c.maximum;
    const AppDateTimePickerDialogState state(config);
    EXPECT_EQ(state.value(), c.value);
}

// A start past the maximum takes the maximum whole, day and time. 01:00Z on 12 May is 09:00 in
// Shanghai, an earlier clock time than 14:30:20, yet the result is 10 May 14:30:20 and not 10 May
// 09:00. Date mode moves the day too but keeps midnight.
INSTANTIATE_TEST_SUITE_P(
    Starts, PickerStartTest,
    ::testing::Values(
        StartCase{"NoInitialIsTodayAtMidnight", Mode::dateTime, std::nullopt, std::nullopt, wall(2025, 6, 1)},
        StartCase{"DateModeDropsTheTime", Mode::date, "2025-03-04T05:06:07Z", std::nullopt, wall(2025, 3, 4)},
        StartCase{"DateTimeReadsShanghaiFields", Mode::dateTime, "2025-03-04T21:06:07Z", std::nullopt,
                  wall(2025, 3, 5, 5, 6, 7)},
        StartCase{"TimeModeKeepsTheInitialDay", Mode::time, "2025-03-04T05:06:07Z", std::nullopt,
                  wall(2025, 3, 4, 13, 6, 7)},
        // Daylight saving time: +09:00, not +08:00.
        StartCase{"DaylightSavingInitialValue", Mode::dateTime, "1988-07-01T01:15:30Z", std::nullopt,
                  wall(1988, 7, 1, 10, 15, 30)},
        StartCase{"AfterTheMaximumStartsOnItsDayAndTime", Mode::dateTime, "2025-05-12T08:00:00Z",
                  wall(2025, 5, 10, 14, 30, 20), wall(2025, 5, 10, 14, 30, 20)},
        StartCase{"LaterDayEarlierTimeStartsAtTheMaximum", Mode::dateTime, "2025-05-12T01:00:00Z",
                  wall(2025, 5, 10, 14, 30, 20), wall(2025, 5, 10, 14, 30, 20)},
        StartCase{"LaterDayInDateModeStaysAtMidnight", Mode::date, "2025-05-12T01:00:00Z",
                  wall(2025, 5, 10, 14, 30, 20), wall(2025, 5, 10)},
        StartCase{"BeforeTheMaximumKeepsItsTime", Mode::dateTime, "2025-05-10T01:00:00Z",
                  wall(2025, 5, 10, 14, 30, 20), wall(2025, 5, 10, 9, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- shortcuts ---------------------------------------------------------------

struct ShortcutCase {
    const char* name;
    Mode mode;
    Range range;
    std::optional<WallTime> maximum;
    // Visible and enabled are separate questions: a dated shortcut outside the bounds is still
    // shown, but cannot be pressed.
    QStringList visible;
    QStringList enabled;
};

class PickerShortcutTest : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(PickerShortcutTest, OffersTheShortcutsThatTheBoundsAllow)
{
    const ShortcutCase& c = GetParam();
    AppDateTimePickerConfig config;
    config.mode = c.mode;
    config.range = c.range;
    config.maximum = c.maximum;
    config.now = at("2025-06-01T04:00:00Z");  // today is 2025-06-01
    // One entry without a date, one on today, one after it and one before it, so a single list
    // meets the bounds from both sides. The expected lists keep this order.
    config.shortcuts = {kForever,
                        {QStringLiteral("今天"), QDate(2025, 6, 1)},
                        {QStringLiteral("一年后"), QDate(2026, 6, 1)},
                        {QStringLiteral("去年"), QDate(2024, 6, 1)}};
    const AppDateTimePickerDialogState state(config);
    QStringList visible;
    QStringList enabled;
    for (const AppDateShortcut& shortcut : state.visibleShortcuts()) {
        visible.append(shortcut.label);
        if (state.shortcutEnabled(shortcut)) {
            enabled.append(shortcut.label);
        }
    }
    EXPECT_EQ(visible, c.visible);
    EXPECT_EQ(enabled, c.enabled);
}

// The choice without a date needs a last day later than today: a maximum on 1 June hides it, one
// on 2 June shows it. Dated entries are disabled instead, as 2026-06-01 is in both of those cases.
// Outside date mode, or when no day is left, the whole list is empty.
INSTANTIATE_TEST_SUITE_P(
    Shortcuts, PickerShortcutTest,
    ::testing::Values(
        ShortcutCase{"OnOrAfterToday", Mode::date, Range::onOrAfterToday, std::nullopt,
                     {"永久", "今天", "一年后", "去年"}, {"永久", "今天", "一年后"}},
        ShortcutCase{"OnOrBeforeTodayHidesTheNoDateChoice", Mode::date, Range::onOrBeforeToday, std::nullopt,
                     {"今天", "一年后", "去年"}, {"今天", "去年"}},
        ShortcutCase{"MaximumOnTodayHidesTheNoDateChoice", Mode::date, Range::any, wall(2025, 6, 1, 23, 0, 0),
                     {"今天", "一年后", "去年"}, {"今天", "去年"}},
        ShortcutCase{"MaximumTomorrowShowsIt", Mode::date, Range::any, wall(2025, 6, 2),
                     {"永久", "今天", "一年后", "去年"}, {"永久", "今天", "去年"}},
        ShortcutCase{"OnlyInDateMode", Mode::dateTime, Range::any, std::nullopt, {}, {}},
        ShortcutCase{"NoneWithoutDates", Mode::date, Range::onOrAfterToday, wall(2025, 5, 10), {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PickerState, NoDateChoiceComesAndGoesWithTheDays)
{
    AppDateTimePickerConfig config;
    config.mode = Mode::date;
    config.range = Range::onOrAfterToday;
    config.now = at("2025-06-01T04:00:00Z");
    config.shortcuts = {kForever, {QStringLiteral("今天"), QDate(2025, 6, 1)}};
    AppDateTimePickerDialogState state(config);
    // Nothing was chosen yet, but the state starts on today and this shortcut names the same day,
    // so it counts as selected.
    EXPECT_TRUE(state.shortcutSelected(config.shortcuts[1]));
    state.pressShortcut(kForever);
    EXPECT_TRUE(state.noDateSelected());
    EXPECT_FALSE(state.shortcutSelected(config.shortcuts[1]));
    EXPECT_FALSE(state.showsSummary());
    EXPECT_EQ(state.confirmed(), std::nullopt);
    // Turning to another month is not a choice of day, so the choice without a date must survive
    // it. Pressing a day is what ends it.
    state.navigate(QDate(2025, 7, 1));
    EXPECT_TRUE(state.noDateSelected());
    state.pressDay(QDate(2025, 7, 3));
    EXPECT_FALSE(state.noDateSelected());
    EXPECT_EQ(state.confirmed(), wall(2025, 7, 3));

    // A rebuild that no longer offers it drops the choice.
    state.pressShortcut(kForever);
    config.range = Range::onOrBeforeToday;
    // The new range ends today, which withdraws the choice without a date. The last day pressed, 3
    // July, is now out of bounds as well, so the state lands on 1 June.
    state.reconfigure(config);
    EXPECT_FALSE(state.noDateLabel.has_value());
    EXPECT_EQ(state.date, QDate(2025, 6, 1));
}

TEST(PickerState, MaximumLimitsTheTimeOnItsDay)
{
    AppDateTimePickerConfig config;
    config.mode = Mode::dateTime;
    config.now = at("2025-05-10T08:00:00Z");
    config.initialValue = at("2025-05-10T05:45:50Z");  // 13:45:50 in Shanghai
    config.maximum = wall(2025, 5, 10, 14, 30, 20);
    AppDateTimePickerDialogState state(config);
    ASSERT_EQ(state.value(), wall(2025, 5, 10, 13, 45, 50));
    for (int h = 0; h < 24; ++h) {
        // Hour 14 stays enabled although most of its minutes are past the maximum, because
        // 14:00:00 to 14:30:20 can still be chosen.
        EXPECT_EQ(state.hourEnabled(h), h <= 14) << h;
    }
    EXPECT_TRUE(state.minuteEnabled(59));  // hour 13 < 14
    // Keeping the old minute and second would give 14:45:50, past the maximum, so both are pulled
    // back to 14:30:20.
    state.pressHour(14);
    EXPECT_EQ(state.value(), wall(2025, 5, 10, 14, 30, 20));
    for (int m = 0; m < 60; ++m) {
        EXPECT_EQ(state.minuteEnabled(m), m <= 30) << m;
        // Seconds stop at 20 because the minute is now 30, the maximum's own. The loop uses m for
        // both columns, as they share the range 0 to 59.
        EXPECT_EQ(state.secondEnabled(m), m <= 20) << m;
    }
    // One minute below the limit frees the seconds: even 14:29:59 is before 14:30:20.
    state.pressMinute(29);
    EXPECT_TRUE(state.secondEnabled(59));
    state.pressDay(QDate(2025, 5, 9));
    // A new day keeps the time already chosen, and an earlier day lifts the limits on all three
    // columns.
    EXPECT_EQ(state.value(), wall(2025, 5, 9, 14, 29, 20));
    for (int v = 0; v < 60; ++v) {
        // v % 24 folds the sixty values onto valid hours, so one loop covers the three columns.
        EXPECT_TRUE(state.hourEnabled(v % 24) && state.minuteEnabled(v) && state.secondEnabled(v));
    }
}

TEST(PickerState, SummaryPadsItsFields)
{
    EXPECT_EQ(AppDateTimePickerDialogState::two(7), QStringLiteral("07"));
    EXPECT_EQ(AppDateTimePickerDialogState::two(12), QStringLiteral("12"));
    AppDateTimePickerConfig config;
    config.now = at("2025-06-01T04:00:00Z");
    config.initialValue = at("2025-03-03T21:06:07Z");  // 2025-03-04 05:06:07 in Shanghai
    config.mode = Mode::dateTime;
    // A new state is built for each text, since the config is changed between the checks.
    EXPECT_EQ(AppDateTimePickerDialogState(config).summary(), QStringLiteral("2025-03-04 05:06:07"));
    config.mode = Mode::date;
    EXPECT_EQ(AppDateTimePickerDialogState(config).summary(), QStringLiteral("2025-03-04"));
    config.mode = Mode::time;
    EXPECT_EQ(AppDateTimePickerDialogState(config).summary(), QStringLiteral("05:06:07"));
    config.mode = Mode::dateTime;
    config.initialValue.reset();
    // Without this the first day would be 1000-01-01, which is after the maximum, and no day would
    // be left.
    config.firstDay = QDate(500, 1, 1);
    config.maximum = wall(999, 3, 4, 5, 6, 7);
    // The year is padded to four digits. The start was today at midnight, so moving it back to the
    // maximum's day leaves 00:00:00; an initial value past the maximum would take its time
    // instead.
    EXPECT_EQ(AppDateTimePickerDialogState(config).summary(), QStringLiteral("0999-03-04 00:00:00"));
}

// ----- the dialog, driven as a user --------------------------------------------

class PickerDialogTest : public ::testing::Test {
public:
    PickerDialogTest()
    {
        window_ = std::make_unique<QWidget>();
        // Wide enough for the calendar and the time columns to stand side by side; tests that need
        // another layout resize the window before opening the dialog.
        window_->resize(900, 760);
        window_->show();
        window_->activateWindow();
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a window that fails to
        // become active is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Looks through the whole window by object name and gives null when nothing matches, which
    // some tests use to show that a widget is absent. The default type suits the days, times and
    // shortcuts, which are buttons.
    template <typename T = AppButton>
    T* find(const QString& name) const
    {
        return window_->findChild<T*>(name);
    }
    AppDateTimePickerDialog* picker() const { return find<AppDateTimePickerDialog>(QStringLiteral("app-date-time-picker")); }
    void click(const QString& name) const
    {
        AppButton* button = find(name);
        // ASSERT leaves this helper and not the test that called it, so after a missing button the
        // test goes on with the failure recorded.
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The dialog is already up when this returns, so a test can drive it first and pass the task
    // to runTask() after closing it. The builder holds its own copy of params, because the
    // argument is gone once this function ends.
    QCoro::Task<std::optional<WallTime>> open(AppDateTimePickerDialog::Params params)
    {
        return showAppDialog<WallTime>(window_.get(), [params] { return new AppDateTimePickerDialog(params); });
    }

    std::unique_ptr<QWidget> window_;
};

TEST_F(PickerDialogTest, PaymentTimeIsPickedAndReturnedAsBusinessWallTime)
{
    AppDateTimePickerDialog::Params params;
    params.config.mode = Mode::dateTime;
    params.config.range = Range::onOrBeforeToday;
    params.config.firstDay = QDate(2000, 1, 1);
    params.config.now = at("2025-05-10T06:30:20Z");  // 14:30:20 in Shanghai
    params.config.initialValue = params.config.now;
    // Taken from the same instant as now, so the picker opens exactly on its maximum, 14:30:20.
    params.config.maximum = AppTime::toDisplay(params.config.now).wall;
    params.config.showSummary = true;
    bool closed = false;
    params.header = new AppDialogHeader(AppDialogHeader::titleText(QStringLiteral("选择支付时间")), nullptr,
                                        [&closed] { closed = true; });
    auto task = open(params);
    ASSERT_NE(picker(), nullptr);
    auto* summary = find<QLabel>(QStringLiteral("app-date-time-summary"));
    EXPECT_EQ(summary->text(), QStringLiteral("2025-05-10 14:30:20"));
    EXPECT_TRUE(summary->isVisible());
    // The last day is 10 May, so the next month has nothing to offer and day 11 is off.
    EXPECT_FALSE(find(QStringLiteral("app-date-next-month"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("app-date-day-11"))->isEnabled());

    // Side by side: the time columns sit to the right of the calendar.
    auto* calendar = find<AppCalendar>(QStringLiteral("app-calendar"));
    auto* columns = find<QWidget>(QStringLiteral("app-date-time-columns"));
    EXPECT_EQ(calendar->width(), 280);
    // The point (280, 0) is the calendar's right edge, as its width was just checked.
    EXPECT_GT(columns->mapTo(window_.get(), QPoint()).x(), calendar->mapTo(window_.get(), QPoint(280, 0)).x());
    EXPECT_EQ(columns->height(), 284);
    EXPECT_FALSE(find(QStringLiteral("app-date-time-hour-15"))->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("app-date-time-hour-14"))->property("selected").toBool());

    // Hour 15 is past the maximum on 10 May but free on 9 May, so the day has to be changed before
    // the hour can be pressed.
    click(QStringLiteral("app-date-day-9"));
    EXPECT_TRUE(find(QStringLiteral("app-date-time-hour-15"))->isEnabled());
    click(QStringLiteral("app-date-time-hour-15"));
    EXPECT_EQ(summary->text(), QStringLiteral("2025-05-09 15:30:20"));
    click(QStringLiteral("app-date-time-confirm"));
    const std::optional<WallTime> picked = runTask(std::move(task));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, wall(2025, 5, 9, 15, 30, 20));
    // 15:30:20 in Shanghai is 07:30:20 in UTC, eight hours less.
    EXPECT_EQ(AppTime::toApi(AppTime::fromWallTime(*picked)), QStringLiteral("2025-05-09T07:30:20.000Z"));
    // Confirming must not run the header's own close callback as well.
    EXPECT_FALSE(closed);
}

TEST_F(PickerDialogTest, ChoosingAHourBeyondTheMaximumClampsAndScrollsTheColumns)
{
    AppDateTimePickerDialog::Params params;
    params.config.mode = Mode::dateTime;
    params.config.now = at("2025-05-10T08:00:00Z");
    params.config.initialValue = at("2025-05-10T05:45:50Z");  // 13:45:50
    params.config.maximum = wall(2025, 5, 10, 14, 30, 20);
    auto task = open(params);
    auto* minutes = find<LazyButtonList>(QStringLiteral("app-date-time-minute-list"));
    ASSERT_NE(minutes, nullptr);
    // The chosen row opens third from the top, so two rows stay above it: 45 - 2 = 43 rows of 32
    // px are scrolled away, and for hour 13 it is 11.
    EXPECT_EQ(minutes->offset(), 43 * 32);  // 45 is the third row
    auto* hours = find<LazyButtonList>(QStringLiteral("app-date-time-hour-list"));
    EXPECT_EQ(hours->offset(), 11 * 32);
    // 14:45:50 would pass the maximum, so this one press also moves the minute to 30 and the
    // second to 20. The checks below follow that through to the scroll offsets and the disabled
    // rows.
    click(QStringLiteral("app-date-time-hour-14"));
    EXPECT_EQ(hours->offset(), 11 * 32);  // 14 was in view: no scroll
    EXPECT_EQ(minutes->offset(), 28 * 32);  // 30 was not: it jumps to the third row
    EXPECT_FALSE(find(QStringLiteral("app-date-time-minute-31"))->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("app-date-time-minute-30"))->property("selected").toBool());
    EXPECT_FALSE(find(QStringLiteral("app-date-time-second-21"))->isEnabled());
    EXPECT_EQ(find(QStringLiteral("app-date-time-second-20"))->accessibleName(), QStringLiteral("20秒"));
    QTest::keyClick(picker(), Qt::Key_Escape);
    // Leaving with Escape gives no value, even though the columns held a valid time.
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
}

TEST_F(PickerDialogTest, ForeverShortcutClearsTheMarksAndConfirmsNone)
{
    AppDateTimePickerDialog::Params params;
    params.config.mode = Mode::date;
    params.config.range = Range::onOrAfterToday;
    params.config.now = at("2025-06-01T04:00:00Z");
    params.config.shortcuts = {kForever};
    params.config.showSummary = true;
    QList<std::optional<WallTime>> confirmed;
    // With this callback set, a confirm delivers the value here and leaves the dialog open.
    // Without it, as in the payment test, confirming ends the task with the value.
    params.onConfirm = [&confirmed](std::optional<WallTime> value) { confirmed.append(value); };
    auto task = open(params);
    auto* summary = find<QLabel>(QStringLiteral("app-date-time-summary"));
    EXPECT_TRUE(summary->isVisible());
    EXPECT_EQ(summary->font().pixelSize(), 14);
    EXPECT_TRUE(find(QStringLiteral("app-date-day-1"))->property("selected").toBool());
    // Today, 1 June, is the first allowed day, so no earlier month can be reached.
    EXPECT_FALSE(find(QStringLiteral("app-date-previous-month"))->isEnabled());

    click(QStringLiteral("app-date-shortcut-永久"));
    // This pointer is used again after later clicks, so a refresh has to restyle the button in
    // place; replacing it would leave the checks below reading a deleted widget.
    AppButton* permanent = find(QStringLiteral("app-date-shortcut-永久"));
    EXPECT_EQ(permanent->type(), QStringLiteral("primary"));
    EXPECT_TRUE(permanent->property("selected").toBool());
    EXPECT_FALSE(find(QStringLiteral("app-date-day-1"))->property("selected").toBool());
    // The mark for today goes too, not just the selection, so no day looks chosen.
    EXPECT_FALSE(find(QStringLiteral("app-date-day-1"))->property("today").toBool());
    EXPECT_FALSE(summary->isVisibleTo(picker()));

    // Moves the calendar to July, which is why day 15 below is 15 July.
    click(QStringLiteral("app-date-next-month"));
    EXPECT_EQ(permanent->type(), QStringLiteral("primary"));
    click(QStringLiteral("app-date-time-confirm"));
    ASSERT_EQ(confirmed.size(), 1);
    EXPECT_EQ(confirmed[0], std::nullopt);
    EXPECT_NE(picker(), nullptr);  // the callback decides; the dialog stays

    click(QStringLiteral("app-date-day-15"));
    EXPECT_EQ(permanent->type(), QStringLiteral("default"));
    EXPECT_TRUE(summary->isVisibleTo(picker()));
    EXPECT_EQ(summary->text(), QStringLiteral("2025-07-15"));
    click(QStringLiteral("app-date-time-confirm"));
    ASSERT_EQ(confirmed.size(), 2);
    EXPECT_EQ(confirmed[1], wall(2025, 7, 15));
    closeAppDialog(picker());
    // The values given to the callback do not become the task's result: closing the dialog from
    // outside yields nullopt.
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
}

TEST_F(PickerDialogTest, WithoutDatesNothingCanBeConfirmed)
{
    AppDateTimePickerDialog::Params params;
    params.config.mode = Mode::date;
    params.config.range = Range::onOrAfterToday;
    params.config.now = at("2025-06-01T04:00:00Z");
    // The maximum is before today, the first allowed day, so the bounds leave nothing to choose.
    params.config.maximum = wall(2025, 5, 10);
    params.config.shortcuts = {kForever};
    params.config.showSummary = true;
    auto task = open(params);
    auto* empty = find<QLabel>(QStringLiteral("app-date-time-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("没有可选日期"));
    // The calendar is still built and merely hidden, so find() must return it. The shortcut below
    // differs: its button is not created at all.
    EXPECT_FALSE(find<AppCalendar>(QStringLiteral("app-calendar"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("app-date-time-confirm"))->isEnabled());
    EXPECT_EQ(find(QStringLiteral("app-date-shortcut-永久")), nullptr);
    EXPECT_FALSE(find<QLabel>(QStringLiteral("app-date-time-summary"))->isVisible());
    QTest::keyClick(picker(), Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
}

struct WidthCase {
    const char* name;
    int offered;  // W: the window less 16 px on each side
    bool sideBySide;
    int calendarWidth;
};

// Adds the parameter through WithParamInterface, because TestWithParam is itself a Test and would
// clash with the fixture's base.
class PickerLayoutTest : public PickerDialogTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(PickerLayoutTest, LaysOutForTheOfferedWidth)
{
    const WidthCase& c = GetParam();
    // Adds back the two 16 px margins, so an offered width of 500 needs a window of 532.
    window_->resize(c.offered + 32, 900);
    AppDateTimePickerDialog::Params params;
    params.config.mode = Mode::dateTime;
    params.config.now = at("2025-06-01T04:00:00Z");
    auto task = open(params);
    testsupport::drainEvents();
    auto* calendar = find<AppCalendar>(QStringLiteral("app-calendar"));
    auto* columns = find<QWidget>(QStringLiteral("app-date-time-columns"));
    EXPECT_EQ(calendar->width(), c.calendarWidth);
    const QPoint calendarAt = calendar->mapTo(window_.get(), QPoint());
    const QPoint columnsAt = columns->mapTo(window_.get(), QPoint());
    if (c.sideBySide) {
        EXPECT_EQ(columnsAt.y(), calendarAt.y());
        EXPECT_EQ(columns->height(), 284);
    } else {
        // Stacked columns start below the calendar's bottom edge and are shorter, 200 px against
        // 284.
        EXPECT_GT(columnsAt.y(), calendarAt.y() + calendar->height());
        EXPECT_EQ(columns->height(), 200);
    }
    QTest::keyClick(picker(), Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
}

// 500 is the smallest width that holds both parts side by side. Once stacked, the calendar keeps
// 280 px while there is room and then shrinks, with 24 px left around it: 304 - 24 = 280, and 300
// - 24 = 276.
INSTANTIATE_TEST_SUITE_P(Widths, PickerLayoutTest,
                         ::testing::Values(WidthCase{"W500SideBySide", 500, true, 280},
                                           WidthCase{"W499Stacked", 499, false, 280},
                                           WidthCase{"W304FullCalendar", 304, false, 280},
                                           WidthCase{"W300NarrowCalendar", 300, false, 276}),
                         [](const auto& info) { return std::string(info.param.name); });

// In a window too small for it, the dialog keeps 16 px from the left and right
// edges and 24 px from the top and bottom, and scrolls.
TEST_F(PickerDialogTest, KeepsSixteenPixelsAtTheSidesAndTwentyFourAboveAndBelow)
{
    window_->resize(332, 420);
    AppDateTimePickerDialog::Params params;
    params.config.mode = Mode::dateTime;
    params.config.now = at("2025-06-01T04:00:00Z");
    auto task = open(params);
    testsupport::drainEvents(std::chrono::milliseconds(250)); // past the inset animation
    auto* layer = window_->findChild<OverlayLayer*>();
    ASSERT_NE(layer, nullptr);
    const QRect card(layer->card()->mapTo(window_.get(), QPoint()), layer->card()->size());
    // That leaves a card of 300 by 372 px at (16, 24). An exact match shows that the card fills
    // the space allowed and does not spill over the margins.
    EXPECT_EQ(card, QRect(16, 24, 332 - 32, 420 - 48));
    QTest::keyClick(picker(), Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
}

TEST_F(PickerDialogTest, LooksInLightAndDark)
{
    for (const bool light : {true, false}) {
        // The look is set before the dialog is opened, so the dialog is built under it.
        WorkspaceAppearance(light).applyTo(window_.get());
        for (const Mode mode : {Mode::dateTime, Mode::date}) {
            AppDateTimePickerDialog::Params params;
            params.config.mode = mode;
            // In date mode the initial day, 30 June, lies just before the first allowed day, 1
            // July; in the other mode it is within the range.
            params.config.range = mode == Mode::date ? Range::onOrAfterToday : Range::onOrBeforeToday;
            params.config.now = at("1988-06-30T15:30:00Z");  // 1 July 1988, daylight saving time
            params.config.initialValue = at("1988-06-30T03:04:05Z");
            params.config.showSummary = true;
            if (mode == Mode::date) {
                // 15:30Z is 00:30 on 1 July at +09:00, so the entry for today must name that day.
                // At +08:00 it would still be 30 June.
                params.config.shortcuts = {kForever, {QStringLiteral("今天"), QDate(1988, 7, 1)}};
            } else {
                params.header = new AppDialogHeader(AppDialogHeader::titleText(QStringLiteral("选择支付时间")), nullptr, [] {});
            }
            auto task = open(params);
            testsupport::drainEvents();
            auto* summary = find<QLabel>(QStringLiteral("app-date-time-summary"));
            EXPECT_GE(summary->width(), summary->sizeHint().width());  // never cut
            const QString path = testsupport::picturePath(QStringLiteral("app_picker_%1_%2.png"))
                                     .arg(mode == Mode::date ? QStringLiteral("date") : QStringLiteral("datetime"),
                                          light ? QStringLiteral("light") : QStringLiteral("dark"));
            // Saves four pictures, one for each pair of mode and look. The test checks that the
            // file was written but compares no pixels.
            EXPECT_TRUE(window_->grab().save(path));
            // The dialog is closed before the next round, so that find() cannot pick up widgets of
            // the earlier one.
            QTest::keyClick(picker(), Qt::Key_Escape);
            EXPECT_EQ(runTask(std::move(task)), std::nullopt);
        }
    }
}

} // namespace
