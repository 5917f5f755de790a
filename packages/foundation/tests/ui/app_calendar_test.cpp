/*
 * Exercises the calendar, its month and year dropdowns and its date helpers, mostly through the
 * controls a user would press. CalendarOwner plays the screen: a callback records the date, stores
 * it as the selection and hands new params back to the calendar, so a new selection shows only
 * after that round trip. Parameterised suites cover the month grid, the step buttons and the
 * dropdown menus, and single tests cover marks, limits, missing callbacks, clamping, both themes
 * and shrinking. Controls are looked up by object name, so those names are part of what the tests
 * hold fixed.
 */
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/picker/app_calendar.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/picker/calendar_parts.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/event_loop.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace foundation;

namespace {

// Holds the selection the way a screen does: every callback re-syncs the
// calendar with the date it gave.
struct CalendarOwner {
    QDate first;
    QDate last;
    QDate selected;
    QDate today;
    bool showSelection = true;
    // Dates from the day callback are kept here and dates from the navigation callback in moves,
    // so a test can tell which of the two fired.
    QList<QDate> pressed;
    QList<QDate> moves;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window as its child, so it is never deleted here.
    AppCalendar* calendar = nullptr;

    CalendarOwner(QDate first, QDate last, QDate selected, QDate today = {}, bool marks = true)
        : first(first), last(last), selected(selected), today(today), showSelection(marks)
    {
        // params() reads the members, so it can only be called once they are all set. Its
        // callbacks capture this, so the owner has to stay at the same address while the calendar
        // lives.
        calendar = new AppCalendar(params(), window.get());
        // The window has no layout, so the size is set by hand; 280 px gives seven columns of 40
        // px.
        calendar->setGeometry(0, 0, 280, calendar->sizeHint().height());
        window->resize(300, 300);
        window->show();
    }

    // Builds a fresh set from the current members on each call. The first callback answers a
    // pressed day, the second a move by the step buttons or dropdowns.
    AppCalendar::Params params()
    {
        return {first, last, selected, today, showSelection,
                [this](QDate day) {
                    pressed.append(day);
                    selected = day;
                    // Runs while the calendar is still handling the click, so the calendar must
                    // accept new params from inside its own callback.
                    calendar->setParams(params());
                },
                [this](QDate date) {
                    moves.append(date);
                    selected = date;
                    calendar->setParams(params());
                }};
    }

    AppButton* button(const QString& key) const { return calendar->findChild<AppButton*>(key); }
    // Null when the shown month has no such day.
    AppButton* day(int n) const { return button(QStringLiteral("app-date-day-%1").arg(n)); }
    QList<AppButton*> days() const
    {
        QList<AppButton*> found;
        for (AppButton* b : calendar->findChildren<AppButton*>()) {
            // The navigation buttons are AppButtons too, so the days are picked out by their name
            // prefix.
            if (b->objectName().startsWith(QStringLiteral("app-date-day-"))) {
                found.append(b);
            }
        }
        return found;
    }
    void click(const QString& key) const { QTest::mouseClick(button(key), Qt::LeftButton); }
};

// What one month should look like. The row count follows from the rest: 6 blanks and 31 days make
// 37 cells, which need 6 rows of seven.
struct GridCase {
    const char* name;
    QDate month;
    int blanks;
    int days;
    int rows;
};

class CalendarGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(CalendarGridTest, BuildsTheBlanksAndDaysOfTheMonth)
{
    const GridCase& c = GetParam();
    // The range is as wide as the tests go, so the grid depends on the month alone.
    CalendarOwner owner(QDate(1000, 1, 1), QDate(9999, 12, 31), c.month);
    EXPECT_EQ(owner.days().size(), c.days);
    EXPECT_EQ(daysInCalendarMonth(c.month.year(), c.month.month()), c.days);
    ASSERT_NE(owner.day(1), nullptr);
    const qreal cell = owner.calendar->width() / 7.0;
    // The 1st sits after the blank cells, Monday first; the last day closes the last row.
    EXPECT_EQ(static_cast<int>(owner.day(1)->geometry().center().x() / cell), c.blanks);
    // Subtracting 32 moves the top of the first row of days to 0, and rows are 36 px apart, so the
    // division gives the row index from 0.
    const int rowOfLast = static_cast<int>((owner.day(c.days)->geometry().center().y() - 32) / 36);
    EXPECT_EQ(rowOfLast + 1, c.rows);
    EXPECT_EQ(owner.day(1)->size(), QSize(32, 32));
}

// The year 2000 is a leap year because 400 divides it, while 1900 is not. The 1988 month falls in
// a year when Shanghai used summer time; counting days through local clock time could gain or lose
// one there.
INSTANTIATE_TEST_SUITE_P(
    Months, CalendarGridTest,
    ::testing::Values(GridCase{"FirstIsMonday", QDate(2025, 9, 10), 0, 30, 5},
                      GridCase{"FirstIsSundayLongMonth", QDate(2024, 12, 5), 6, 31, 6},
                      GridCase{"LeapCentury2000", QDate(2000, 2, 1), 1, 29, 5},
                      GridCase{"Leap2024", QDate(2024, 2, 29), 3, 29, 5},
                      GridCase{"Common1900", QDate(1900, 2, 1), 3, 28, 5},
                      GridCase{"Common2023", QDate(2023, 2, 1), 2, 28, 5},
                      GridCase{"ShanghaiDaylightSaving1988", QDate(1988, 4, 10), 4, 30, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// One press of a step button: the range, the starting date, the object name of the button and the
// date it should reach.
struct MoveCase {
    const char* name;
    QDate first;
    QDate last;
    QDate selected;
    const char* step;
    std::optional<QDate> lands;  // none: the step is disabled
};

class CalendarMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(CalendarMoveTest, StepsLandOnTheClampedDayOrAreDisabled)
{
    const MoveCase& c = GetParam();
    CalendarOwner owner(c.first, c.last, c.selected);
    AppButton* step = owner.button(QString::fromLatin1(c.step));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->isEnabled(), c.lands.has_value());
    // Clicked even when disabled, to show that a disabled step reports nothing.
    QTest::mouseClick(step, Qt::LeftButton);
    if (c.lands) {
        ASSERT_EQ(owner.moves.size(), 1);
        EXPECT_EQ(owner.moves[0], *c.lands);
        EXPECT_EQ(owner.calendar->selected(), *c.lands);
        // The grid must have been rebuilt for the month it landed in, not just the selection
        // changed.
        EXPECT_EQ(owner.days().size(), daysInCalendarMonth(c.lands->year(), c.lands->month()));
    } else {
        EXPECT_TRUE(owner.moves.isEmpty());
    }
}

// With kLast, the widest range used here; cases that do not test a limit take it so that no limit
// gets in the way.
const QDate kFirst(1000, 1, 1);
const QDate kLast(9999, 12, 31);

// The day is first cut to the length of the target month, so 31 March goes back to 28 February
// 2025. The result is then held inside the range: a year before 15 March 2026 is 15 March 2025,
// which is ahead of the first day and becomes 10 June 2025. A step is disabled only when the whole
// target month or year lies outside the range, as February does when the range starts on 1 March.
INSTANTIATE_TEST_SUITE_P(
    Steps, CalendarMoveTest,
    ::testing::Values(
        MoveCase{"PreviousMonthIntoShortFebruary", kFirst, kLast, QDate(2025, 3, 31), "app-date-previous-month", QDate(2025, 2, 28)},
        MoveCase{"NextMonthIntoLeapFebruary", kFirst, kLast, QDate(2024, 1, 31), "app-date-next-month", QDate(2024, 2, 29)},
        MoveCase{"NextMonthAcrossYearEnd", kFirst, kLast, QDate(2024, 12, 31), "app-date-next-month", QDate(2025, 1, 31)},
        MoveCase{"PreviousMonthAcrossYearEnd", kFirst, kLast, QDate(2025, 1, 15), "app-date-previous-month", QDate(2024, 12, 15)},
        MoveCase{"NextYearFromLeapDay", kFirst, kLast, QDate(2024, 2, 29), "app-date-next-year", QDate(2025, 2, 28)},
        MoveCase{"PreviousYearIntoPartlyOpenYear", QDate(2025, 6, 10), kLast, QDate(2026, 3, 15), "app-date-previous-year", QDate(2025, 6, 10)},
        MoveCase{"NextMonthOntoLastDay", kFirst, QDate(2025, 5, 10), QDate(2025, 4, 20), "app-date-next-month", QDate(2025, 5, 10)},
        MoveCase{"PreviousMonthEndsBeforeFirst", QDate(2025, 3, 1), kLast, QDate(2025, 3, 15), "app-date-previous-month", std::nullopt},
        MoveCase{"NextMonthStartsAfterLast", kFirst, QDate(2025, 3, 31), QDate(2025, 3, 15), "app-date-next-month", std::nullopt},
        MoveCase{"PreviousYearBeforeFirstYear", QDate(2025, 6, 10), kLast, QDate(2025, 12, 1), "app-date-previous-year", std::nullopt},
        MoveCase{"NextYearBeyondTheLastYear", kFirst, kLast, QDate(9999, 1, 1), "app-date-next-year", std::nullopt},
        MoveCase{"DaylightSavingYear", kFirst, kLast, QDate(1988, 4, 10), "app-date-previous-month", QDate(1988, 3, 10)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppCalendar, MarksSelectionAndTodayAndGatesDaysByTheRange)
{
    CalendarOwner owner(QDate(2025, 3, 5), QDate(2025, 3, 20), QDate(2025, 3, 7), QDate(2025, 3, 10));
    EXPECT_TRUE(owner.day(7)->property("selected").toBool());
    EXPECT_TRUE(owner.day(10)->property("today").toBool());
    EXPECT_FALSE(owner.day(10)->property("selected").toBool());
    EXPECT_EQ(owner.day(7)->accessibleName(), QStringLiteral("2025年3月7日"));
    // Both ends of the range are inclusive: 4 is off and 5 is on, 20 is on and 21 is off.
    EXPECT_FALSE(owner.day(4)->isEnabled());
    EXPECT_TRUE(owner.day(5)->isEnabled());
    EXPECT_TRUE(owner.day(20)->isEnabled());
    EXPECT_FALSE(owner.day(21)->isEnabled());

    // The selected day is filled with the primary colour, today is outlined.
    const ColorScheme& colors = AppTheme::forWidget(owner.calendar).colors();
    const ButtonStyle selected = owner.day(7)->effectiveStyle();
    EXPECT_EQ(selected.background({}).rgba(), colors.primary.rgba());
    EXPECT_EQ(selected.foreground({}).rgba(), colors.onPrimary.rgba());
    const ButtonStyle today = owner.day(10)->effectiveStyle();
    EXPECT_EQ(today.foreground({}).rgba(), colors.primary.rgba());
    ASSERT_TRUE(today.side({}).has_value());
    // Compared with a tolerance because QColor stores alpha as an integer, so 0.6 does not come
    // back exactly.
    EXPECT_NEAR(today.side({})->color.alphaF(), 0.6, 0.01);
    EXPECT_NEAR(owner.day(4)->effectiveStyle().foreground(InteractionState::Disabled).alphaF(), 0.3, 0.01);

    QTest::mouseClick(owner.day(4), Qt::LeftButton);
    EXPECT_TRUE(owner.pressed.isEmpty());
    QTest::mouseClick(owner.day(12), Qt::LeftButton);
    ASSERT_EQ(owner.pressed.size(), 1);
    EXPECT_EQ(owner.pressed[0], QDate(2025, 3, 12));
    // The mark moves only because the owner passed the pressed date back. The buttons are looked
    // up again by name, so the check holds whether the calendar reuses or replaces them.
    EXPECT_TRUE(owner.day(12)->property("selected").toBool());
    EXPECT_FALSE(owner.day(7)->property("selected").toBool());
}

TEST(AppCalendar, WithoutSelectionMarksNothingButEveryEnabledDayStillAnswers)
{
    // The 7th is both the selected day and today, so either mark would show if the flag were
    // ignored.
    CalendarOwner owner(kFirst, kLast, QDate(2025, 3, 7), QDate(2025, 3, 7), false);
    for (AppButton* day : owner.days()) {
        EXPECT_FALSE(day->property("selected").toBool()) << day->objectName().toStdString();
        EXPECT_FALSE(day->property("today").toBool()) << day->objectName().toStdString();
        EXPECT_TRUE(day->isEnabled());
    }
    QTest::mouseClick(owner.day(7), Qt::LeftButton);
    QTest::mouseClick(owner.day(31), Qt::LeftButton);
    // Pressing the date that is already selected still reports it. The parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(owner.pressed, (QList<QDate>{QDate(2025, 3, 7), QDate(2025, 3, 31)}));
}

TEST(AppCalendar, MissingCallbacksDisableTheControls)
{
    auto window = std::make_unique<QWidget>();
    // The dates are all within the range, so the missing callbacks are the only reason for the
    // controls to be disabled.
    auto* calendar = new AppCalendar({kFirst, kLast, QDate(2025, 3, 7), QDate(2025, 3, 7), true, nullptr, nullptr},
                                     window.get());
    window->show();
    EXPECT_FALSE(calendar->findChild<AppButton*>(QStringLiteral("app-date-day-7"))->isEnabled());
    EXPECT_FALSE(calendar->findChild<AppButton*>(QStringLiteral("app-date-next-month"))->isEnabled());
    EXPECT_FALSE(calendar->findChild<AppButton*>(QStringLiteral("app-date-year"))->isEnabled());
}

// One dropdown as it should open. At most seven rows are shown; a shorter range shows as many rows
// as it has values.
struct DropdownCase {
    const char* name;
    QDate first;
    QDate last;
    QDate selected;
    const char* field;
    int smallest;
    int largest;
    int rows;
    int firstVisible;  // value in the top row when the menu opens
};

class CalendarDropdownTest : public ::testing::TestWithParam<DropdownCase> {};

TEST_P(CalendarDropdownTest, OffersTheRangeAndOpensAroundTheCurrentValue)
{
    const DropdownCase& c = GetParam();
    CalendarOwner owner(c.first, c.last, c.selected);
    const QString field = QString::fromLatin1(c.field);
    // The named button is the trigger inside the dropdown, so the dropdown is its parent; the cast
    // gives null if that nesting changes.
    auto* dropdown = qobject_cast<CalendarDropdown*>(owner.button(QStringLiteral("app-date-") + field)->parentWidget());
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->params().smallest, c.smallest);
    EXPECT_EQ(dropdown->params().largest, c.largest);
    owner.click(QStringLiteral("app-date-") + field);
    ASSERT_TRUE(dropdown->isOpen());
    auto* list = dropdown->menu()->findChild<LazyButtonList*>(QStringLiteral("app-date-%1-options").arg(field));
    ASSERT_NE(list, nullptr);
    const QSize item = dropdown->itemSize();
    EXPECT_EQ(dropdown->menu()->size(), QSize(item.width(), c.rows * item.height()));
    // The offset is in pixels from the first value. For 2025 in a list from 1000, the top row is
    // 2022, so 1022 rows lie above it.
    EXPECT_EQ(list->offset(), (c.firstVisible - c.smallest) * item.height());
    // Seven rows fit in the menu and one more is allowed for; the bound holds even for a list of
    // 9000 years.
    EXPECT_LE(list->builtRows(), 8);
    const int current = field == QStringLiteral("year") ? c.selected.year() : c.selected.month();
    // Rows count from the smallest value offered and not from 1: with months 6 to 12, August is
    // row 2.
    AppButton* entry = list->row(current - c.smallest);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->objectName(), QStringLiteral("app-date-%1-%2").arg(field).arg(current));
    // The focus starts on the current value, so the arrow keys move from there.
    EXPECT_EQ(dropdown->menu()->focusWidget(), entry);
    // Under the trigger, centred on it, 4 px below.
    const QWidget* trigger = dropdown->trigger();
    const QPoint below = trigger->mapToGlobal(QPoint(trigger->width() / 2, trigger->height() + 4));
    EXPECT_EQ(dropdown->menu()->pos(), QPoint(below.x() - item.width() / 2, below.y()));
}

// The menu opens with three rows above the current value where the list allows: June opens at 3
// and 2025 at 2022. At the ends the offset is clamped, so January opens at 1 and December at 12 -
// 7 + 1 = 6. Lists of three rows fit completely and do not scroll, so 2026 still opens with 2024
// on top.
INSTANTIATE_TEST_SUITE_P(
    Dropdowns, CalendarDropdownTest,
    ::testing::Values(
        DropdownCase{"TwelveMonthsCurrentInTheMiddle", kFirst, kLast, QDate(2025, 6, 1), "month", 1, 12, 7, 3},
        DropdownCase{"JanuaryOpensAtTheTop", kFirst, kLast, QDate(2025, 1, 1), "month", 1, 12, 7, 1},
        DropdownCase{"DecemberOpensAtTheBottom", kFirst, kLast, QDate(2025, 12, 1), "month", 1, 12, 7, 6},
        DropdownCase{"FirstYearStartsAtTheFirstMonth", QDate(2025, 6, 10), kLast, QDate(2025, 8, 1), "month", 6, 12, 7, 6},
        DropdownCase{"OneYearRangeOffersItsMonths", QDate(2025, 3, 10), QDate(2025, 5, 2), QDate(2025, 4, 1), "month", 3, 5, 3, 3},
        DropdownCase{"NineThousandYears", kFirst, kLast, QDate(2025, 6, 1), "year", 1000, 9999, 7, 2022},
        DropdownCase{"ThreeYears", QDate(2024, 1, 1), QDate(2026, 12, 31), QDate(2026, 1, 1), "year", 2024, 2026, 3, 2024}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarDropdown, ChoosingMovesTheCalendarAndTheTriggerToggles)
{
    // A 31st is chosen so that picking February below also has to shorten the day.
    CalendarOwner owner(kFirst, kLast, QDate(2024, 3, 31));
    auto* month = qobject_cast<CalendarDropdown*>(owner.button(QStringLiteral("app-date-month"))->parentWidget());
    EXPECT_EQ(owner.button(QStringLiteral("app-date-month"))->text(), QStringLiteral("03"));
    owner.click(QStringLiteral("app-date-month"));
    ASSERT_TRUE(month->isOpen());
    owner.click(QStringLiteral("app-date-month"));
    // Lets the closing finish before the state is read.
    testsupport::drainEvents();
    EXPECT_FALSE(month->isOpen());

    owner.click(QStringLiteral("app-date-month"));
    auto* entry = month->menu()->findChild<AppButton*>(QStringLiteral("app-date-month-2"));
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    testsupport::drainEvents();
    EXPECT_FALSE(month->isOpen());
    ASSERT_EQ(owner.moves.size(), 1);
    // February 2024 has 29 days, so the 31st becomes the 29th.
    EXPECT_EQ(owner.moves[0], QDate(2024, 2, 29));
    EXPECT_EQ(owner.button(QStringLiteral("app-date-month"))->text(), QStringLiteral("02"));

    // Scrolling the year list builds only the rows in view, keyed by their year.
    auto* year = qobject_cast<CalendarDropdown*>(owner.button(QStringLiteral("app-date-year"))->parentWidget());
    owner.click(QStringLiteral("app-date-year"));
    auto* list = year->menu()->findChild<LazyButtonList*>(QStringLiteral("app-date-year-options"));
    // There are 9000 years and seven fit in view, so an offset of 8993 rows is the very bottom of
    // the list.
    list->setOffset(list->extent() * (9000 - 7));
    EXPECT_LE(list->builtRows(), 8);
    // Row 8999 is the year 1000 + 8999 = 9999.
    AppButton* last = list->row(8999);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->objectName(), QStringLiteral("app-date-year-9999"));
    QTest::keyClick(last, Qt::Key_Up);
    EXPECT_EQ(year->menu()->focusWidget(), list->row(8998));
    QTest::mouseClick(last, Qt::LeftButton);
    // The selection was 29 February 2024 by now, and 9999 is not a leap year, so the day drops to
    // the 28th.
    EXPECT_EQ(owner.moves.last(), QDate(9999, 2, 28));
}

TEST(CalendarHelpers, ClampKeepsTheTimeInsideAndGivesBareDaysOutside)
{
    const QDate first(2025, 3, 5);
    const QDate last(2025, 3, 20);
    const QDateTime inside(QDate(2025, 3, 10), QTime(13, 45, 50), Qt::UTC);
    // Inside the range the value comes back untouched, including its time of day.
    EXPECT_EQ(clampCalendarDate(inside, first, last), inside);
    // Outside the range the nearest end is returned at midnight; the 09:00 of the input is not
    // carried over.
    EXPECT_EQ(clampCalendarDate(QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC), first, last),
              QDateTime(first, QTime(0, 0), Qt::UTC));
    EXPECT_EQ(clampCalendarDate(QDateTime(QDate(2025, 4, 1), QTime(9, 0), Qt::UTC), first, last),
              QDateTime(last, QTime(0, 0), Qt::UTC));
    EXPECT_EQ(clampCalendarDate(QDate(2025, 3, 21), first, last), last);
    // The height is not proportional to the argument: going from 1 to 2 adds 248, which leaves 36
    // of the 284 that does not grow with it.
    EXPECT_DOUBLE_EQ(calendarHeight(1), 284);
    EXPECT_DOUBLE_EQ(calendarHeight(2), 532);
}

TEST(AppCalendar, LooksInLightAndDark)
{
    for (const bool light : {true, false}) {
        auto window = std::make_unique<QWidget>();
        WorkspaceAppearance(light).applyTo(window.get());
        // Fills the window with its palette colour, set below to the dialog background, so that
        // the saved picture shows the calendar on the surface it is drawn for.
        window->setAutoFillBackground(true);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, AppTheme::of(light).dialogBackground());
        window->setPalette(palette);
        // The callbacks do nothing but have to be there, since null ones would disable the
        // controls in the picture.
        auto* calendar = new AppCalendar({QDate(2025, 3, 5), QDate(2026, 3, 20), QDate(2025, 3, 7), QDate(2025, 3, 10),
                                          true, [](QDate) {}, [](QDate) {}},
                                         window.get());
        calendar->setGeometry(10, 10, 280, calendar->sizeHint().height());
        window->resize(300, calendar->height() + 20);
        window->show();
        const ColorScheme& colors = AppTheme::of(light).colors();
        EXPECT_EQ(calendar->findChild<AppButton*>(QStringLiteral("app-date-day-7"))->effectiveStyle().background({}).rgba(),
                  colors.primary.rgba());
        const QString path = testsupport::picturePath(QStringLiteral("app_calendar_%1.png")).arg(light ? QStringLiteral("light") : QStringLiteral("dark"));
        // Only the saving is checked; the picture itself is not compared with anything.
        EXPECT_TRUE(window->grab().save(path));
        auto* month = qobject_cast<CalendarDropdown*>(calendar->findChild<AppButton*>(QStringLiteral("app-date-month"))->parentWidget());
        month->open();
        ASSERT_TRUE(month->isOpen());
        // The menu is grabbed by itself into a file of its own, such as
        // app_calendar_light_months.png. The path is copied first because replace() changes the
        // string it is called on.
        EXPECT_TRUE(month->menu()->grab().save(QString(path).replace(QStringLiteral(".png"), QStringLiteral("_months.png"))));
        month->close();
    }
}

} // namespace

TEST(AppCalendar, TheNavigationCentreShrinksAsAWholeWhenItDoesNotFit)
{
    CalendarOwner owner(QDate(2025, 3, 5), QDate(2025, 3, 20), QDate(2025, 3, 7), QDate(2025, 3, 10));
    // Without a name, findChild returns the first dropdown it meets.
    auto* year = owner.calendar->findChild<CalendarDropdown*>();
    ASSERT_NE(year, nullptr);
    owner.calendar->resize(360, owner.calendar->height());
    // Gives pending layout work a chance to run at the new width before the scale is read.
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(year->triggerScale(), 1.0);
    const int fullWidth = year->width();

    // resize() never goes below a widget's minimum width, so the minimum has to go before 200 px
    // can be reached.
    owner.calendar->setMinimumWidth(0);
    owner.calendar->resize(200, owner.calendar->height());
    QCoreApplication::processEvents();
    EXPECT_LT(year->triggerScale(), 1.0);
    EXPECT_LT(year->width(), fullWidth) << "text, padding and height shrink together";
    auto* separator = owner.calendar->findChild<QLabel*>(QStringLiteral("app-date-separator"));
    ASSERT_NE(separator, nullptr);
    // The separator between the dropdowns must shrink with them; QFontInfo reports the size of the
    // font in real use, not the one requested.
    EXPECT_LT(QFontInfo(separator->font()).pixelSize(), 16);

    // Growing back must restore exactly 1.0, so the scale has to come from the available width
    // each time and not build on the previous scale.
    owner.calendar->resize(360, owner.calendar->height());
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(year->triggerScale(), 1.0) << "full size again when there is room";
}
