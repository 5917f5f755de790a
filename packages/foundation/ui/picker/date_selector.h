#pragma once

// The year / month / day filter row of the period screens: up to three menu
// selectors in the panel look, side by side. The month may be "全年" (the
// whole year) and, when asked for and a month is chosen, the day may be "全月"
// (the whole month). It holds no state: the screen's view model passes the
// period and the values to offer, hears the picks, and re-syncs the row.

#include "foundation/ui/picker/menu_selector.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace foundation {

struct DateSelectorParams {
    int year = 0;
    std::optional<int> month;  // none: the whole year
    std::optional<int> day;    // none: the whole month
    bool showDay = false;      // the day selector shows only while a month is chosen
    QList<int> years;
    QList<int> months;
    QList<int> days;
    std::function<void(int)> onYearChanged;
    std::function<void(std::optional<int>)> onMonthChanged;  // none: "全年"
    std::function<void(std::optional<int>)> onDayChanged;    // none: "全月"
    QString yearKey;
    QString monthKey;
    QString dayKey = QStringLiteral("date-selector-day");
    QString menuKey;
    bool compact = false;  // fitted look, no space before the units
};

class DateSelector : public QWidget {
    Q_OBJECT
public:
    using YearSelector = MenuSelector<int>;
    using PartSelector = MenuSelector<std::optional<int>>;

    explicit DateSelector(DateSelectorParams params, QWidget* parent = nullptr);

    // Re-syncs the three selectors in place.
    void setParams(DateSelectorParams params);
    const DateSelectorParams& params() const { return params_; }

    YearSelector* yearSelector() const { return year_; }
    PartSelector* monthSelector() const { return month_; }
    PartSelector* daySelector() const { return day_; }

    // "2025 年", or "2025年" when compact.
    static QString label(int value, const QString& unit, bool compact);

private:
    void sync();

    DateSelectorParams params_;
    YearSelector* year_;
    PartSelector* month_;
    PartSelector* day_;
};

} // namespace foundation
