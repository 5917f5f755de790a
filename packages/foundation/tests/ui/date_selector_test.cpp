/*
 * Checks a row of year, month and day menus against a small stand-alone model of the period. A
 * pick runs a callback that records it, stores the new value and hands a full set of parameters
 * back to the selector, so each test sees the row after a complete round trip. Tests that change
 * the model's fields directly must call sync() before they look at the row. The last test opens
 * the month menu and saves pictures of it for both looks and both label styles.
 */
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/picker/date_selector.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/event_loop.h"
#include "support/menu_choice.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace foundation;

namespace {

// A period the way a screen's view model holds it: every pick re-syncs the row.
struct Period {
    int year = 2025;
    std::optional<int> month = 3;
    std::optional<int> day = 7;
    bool compact = false;
    bool showDay = true;
    // Unsorted and with 2025 twice, as is 7 among the days, so that sorting and removal of
    // duplicates both show in the menus.
    QList<int> years{2024, 2025, 2025, 2023};
    QList<int> months{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    QList<int> days{5, 7, 6, 7};
    // Picks in the order they arrived, as "year 2023" or "day none".
    QStringList picks;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    DateSelector* selector = nullptr;

    // The callbacks built by params() capture this, so a Period has to stay where it was created;
    // copying or moving it would leave them pointing at the old object.
    Period()
    {
        selector = new DateSelector(params(), window.get());
        window->resize(600, 400);
        window->show();
        QApplication::setActiveWindow(window.get());
    }

    DateSelectorParams params()
    {
        DateSelectorParams p;
        p.year = year;
        p.month = month;
        p.day = day;
        p.showDay = showDay;
        p.years = years;
        p.months = months;
        p.days = days;
        // The new value is stored before sync(), because sync() rebuilds the parameters from the
        // fields; the other way round the row would go back to the old year.
        p.onYearChanged = [this](int value) {
            picks.append(QStringLiteral("year %1").arg(value));
            year = value;
            sync();
        };
        // An empty optional means the whole year. It is recorded as "month none", which keeps it
        // apart from a pick that did not arrive.
        p.onMonthChanged = [this](std::optional<int> value) {
            picks.append(value ? QStringLiteral("month %1").arg(*value) : QStringLiteral("month none"));
            month = value;
            sync();
        };
        p.onDayChanged = [this](std::optional<int> value) {
            picks.append(value ? QStringLiteral("day %1").arg(*value) : QStringLiteral("day none"));
            day = value;
            sync();
        };
        p.yearKey = QStringLiteral("dashboard-year");
        p.monthKey = QStringLiteral("dashboard-month");
        p.dayKey = QStringLiteral("dashboard-day");
        p.menuKey = QStringLiteral("dashboard-filter-menu");
        p.compact = compact;
        return p;
    }
    void sync() { selector->setParams(params()); }

    // Reads the label on the closed selector, which shows the current value whether or not that
    // value is among the menu's entries.
    static QString triggerText(const MenuSelectorBase* s)
    {
        return s->findChild<QLabel*>(QStringLiteral("menu-selector-label"))->text();
    }
    template <class S>
    static QStringList labels(const S* s)
    {
        return testsupport::menuLabels(s);
    }
    // Chooses by the visible label, then lets pending events run, so that the callback and the
    // re-sync are done before the caller checks anything.
    template <class S>
    static void pick(S* s, const QString& label)
    {
        testsupport::chooseFrom(s, [&](const auto& item) { return item.label == label; },
                                QStringLiteral("dashboard-filter-menu"));
        testsupport::drainEvents();
    }
};

TEST(DateSelector, OffersDistinctValuesNewestFirstWithTheWholePeriodLast)
{
    Period period;
    DateSelector* s = period.selector;
    EXPECT_EQ(s->yearSelector()->objectName(), QStringLiteral("dashboard-year"));
    EXPECT_EQ(s->monthSelector()->objectName(), QStringLiteral("dashboard-month"));
    EXPECT_EQ(s->daySelector()->objectName(), QStringLiteral("dashboard-day"));
    // 2024, 2025, 2025, 2023 become 2025, 2024, 2023. Years have no entry for a whole period,
    // unlike months and days.
    EXPECT_EQ(Period::labels(s->yearSelector()), (QStringList{"2025 年", "2024 年", "2023 年"}));
    EXPECT_EQ(Period::labels(s->daySelector()), (QStringList{"7 日", "6 日", "5 日", "全月"}));
    const QStringList months = Period::labels(s->monthSelector());
    EXPECT_EQ(months.first(), QStringLiteral("12 月"));
    EXPECT_EQ(months.last(), QStringLiteral("全年"));
    // Twelve months and the whole-year entry.
    EXPECT_EQ(months.size(), 13);
    EXPECT_EQ(Period::triggerText(s->yearSelector()), QStringLiteral("2025 年"));
    EXPECT_EQ(Period::triggerText(s->monthSelector()), QStringLiteral("3 月"));
    EXPECT_EQ(Period::triggerText(s->daySelector()), QStringLiteral("7 日"));
    EXPECT_TRUE(s->daySelector()->isVisible());

    // Panel look: the current value is the header; the widths of the normal look.
    for (const MenuSelectorBase* selector :
         {static_cast<const MenuSelectorBase*>(s->yearSelector()), static_cast<const MenuSelectorBase*>(s->monthSelector()),
          static_cast<const MenuSelectorBase*>(s->daySelector())}) {
        EXPECT_TRUE(selector->look().panel.has_value());
        EXPECT_TRUE(selector->look().pinSelected);
        EXPECT_TRUE(selector->look().raised);
        EXPECT_FALSE(selector->look().fitted);
        // An index of 0 or more means that the current value was found among the entries and can
        // be pinned as the header.
        EXPECT_GE(selector->headerItem(), 0);
    }
    EXPECT_EQ(s->yearSelector()->width(), 118);
    EXPECT_EQ(s->monthSelector()->width(), 100);
    EXPECT_EQ(s->daySelector()->width(), 94);
    EXPECT_EQ(s->yearSelector()->look().maxVisibleItems, 10);
    EXPECT_EQ(s->monthSelector()->look().maxVisibleItems, 14);
    EXPECT_EQ(s->daySelector()->look().maxVisibleItems, 10);
    // Twelve months, "全年" and the header fit in 14 rows.
    EXPECT_EQ(s->monthSelector()->geometry().rows, 14);

    // Year first, 20 px apart.
    EXPECT_EQ(s->monthSelector()->x(), s->yearSelector()->x() + s->yearSelector()->width() + 20);
    // With widths of 118 and 100 the month starts 138 px and the day 258 px to the right of the
    // year.
    EXPECT_EQ(s->daySelector()->x(), s->monthSelector()->x() + s->monthSelector()->width() + 20);
}

TEST(DateSelector, PicksReachTheViewModelAndTheWholePeriodIsNone)
{
    Period period;
    DateSelector* s = period.selector;
    Period::pick(s->yearSelector(), QStringLiteral("2023 年"));
    // The month is still 3 at this point, so the day selector stays on screen and shows the
    // whole-month entry. Picking the whole year next is what hides it.
    Period::pick(s->daySelector(), QStringLiteral("全月"));
    EXPECT_EQ(Period::triggerText(s->daySelector()), QStringLiteral("全月"));
    Period::pick(s->monthSelector(), QStringLiteral("全年"));
    EXPECT_EQ(period.picks, (QStringList{"year 2023", "day none", "month none"}));
    EXPECT_EQ(Period::triggerText(s->yearSelector()), QStringLiteral("2023 年"));
    EXPECT_EQ(Period::triggerText(s->monthSelector()), QStringLiteral("全年"));
    // A whole year hides the day even though the screen asks for days; the
    // month panel's header is then the "全年" entry.
    EXPECT_FALSE(s->daySelector()->isVisible());
    // The months take indexes 0 to 11, so the whole-year entry that follows them is 12.
    EXPECT_EQ(s->monthSelector()->headerItem(), 12);

    // showDay has stayed true throughout, so choosing a month again is enough to bring the day
    // selector back.
    Period::pick(s->monthSelector(), QStringLiteral("12 月"));
    EXPECT_TRUE(s->daySelector()->isVisible());
    EXPECT_EQ(period.picks.last(), QStringLiteral("month 12"));
}

TEST(DateSelector, CompactLabelsAndFittedLook)
{
    Period period;
    period.compact = true;
    period.showDay = false;
    period.sync();
    DateSelector* s = period.selector;
    // Compact labels drop the space between number and unit.
    EXPECT_EQ(Period::triggerText(s->yearSelector()), QStringLiteral("2025年"));
    EXPECT_EQ(Period::triggerText(s->monthSelector()), QStringLiteral("3月"));
    // The entries are still built for a hidden day selector, so its labels can be checked without
    // showing it.
    EXPECT_EQ(Period::labels(s->daySelector()).first(), QStringLiteral("7日"));
    EXPECT_FALSE(s->daySelector()->isVisible());
    EXPECT_TRUE(s->yearSelector()->look().fitted);
    EXPECT_EQ(s->yearSelector()->look().minWidth, 0);
    EXPECT_EQ(s->monthSelector()->look().minWidth, 0);
    // Fitted selectors take their width from the text; with the minimum at 0 the year falls below
    // its normal 118 px.
    EXPECT_LT(s->yearSelector()->width(), 118);
}

TEST(DateSelector, OneYearCannotOpenAndNoYearsGiveNoCallback)
{
    Period period;
    period.years = {2025};
    period.sync();
    EXPECT_FALSE(period.selector->yearSelector()->canOpen());
    EXPECT_FALSE(period.selector->yearSelector()->trigger()->isEnabled());
    // With one year the menu is blocked by having nothing else to choose, not by a lack of a
    // callback.
    EXPECT_TRUE(static_cast<bool>(period.selector->yearSelector()->params().onSelected));

    period.years = {};
    period.sync();
    EXPECT_FALSE(static_cast<bool>(period.selector->yearSelector()->params().onSelected));
    // The label comes from the year value, not from the list, so it survives an empty list. The
    // month selector is unaffected.
    EXPECT_EQ(Period::triggerText(period.selector->yearSelector()), QStringLiteral("2025 年"));
    EXPECT_TRUE(period.selector->monthSelector()->canOpen());
}

TEST(DateSelector, LooksInLightAndDark)
{
    for (const bool light : {true, false}) {
        for (const bool compact : {false, true}) {
            // A new Period for each combination keeps an open menu or an earlier look from
            // carrying over into the next picture.
            Period period;
            WorkspaceAppearance(light).applyTo(period.window.get());
            period.compact = compact;
            period.sync();
            period.selector->move(20, 20);
            period.selector->monthSelector()->openMenu();
            testsupport::drainEvents();
            // The path still holds %1 and %2 when picturePath() returns it; arg() fills them in,
            // giving for example date_selector_dark_compact.
            const QString name = testsupport::picturePath(QStringLiteral("date_selector_%1_%2"))
                                     .arg(light ? QStringLiteral("light") : QStringLiteral("dark"),
                                          compact ? QStringLiteral("compact") : QStringLiteral("normal"));
            EXPECT_TRUE(period.window->grab().save(name + QStringLiteral(".png")));
            // The menu is grabbed through its own widget and saved beside the picture of the
            // window.
            EXPECT_TRUE(period.selector->monthSelector()->menu()->grab().save(name + QStringLiteral("_menu.png")));
        }
    }
}

} // namespace
