/*
 * Lines up a year, a month and a day selector and fills them from one params object. The
 * constructor and setParams() both store the params and run sync(), which rebuilds labels, items,
 * handlers and looks for the three. A pick goes out through the owner's callback and is not
 * written to params_ here, so the owner passes the new state back through setParams().
 */
#include "foundation/ui/picker/date_selector.h"

#include <QHBoxLayout>

#include <algorithm>

namespace foundation {

namespace {

// Distinct values, largest first.
QList<int> descending(QList<int> values)
{
    std::sort(values.begin(), values.end(), std::greater<>());
    // unique() removes equal neighbours, so the sort has to come first: 2023, 2025, 2023 becomes
    // 2025, 2023.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

MenuSelectorLook panelLook(int minWidth, int maxVisibleItems, const DateSelectorParams& params)
{
    MenuSelectorLook look;
    // Compact drops the minimum width and asks for a fitted look instead.
    look.minWidth = params.compact ? 0 : minWidth;
    look.maxVisibleItems = maxVisibleItems;
    look.pinSelected = true;
    look.raised = true;
    look.tableStyle = false;
    look.fitted = params.compact;
    look.panel = PageMenuPanel{};
    look.menuKey = params.menuKey;
    return look;
}

} // namespace

QString DateSelector::label(int value, const QString& unit, bool compact)
{
    // 2025 becomes "2025 年", or "2025年" when compact.
    return QString::number(value) + (compact ? QString() : QStringLiteral(" ")) + unit;
}

DateSelector::DateSelector(DateSelectorParams params, QWidget* parent) : QWidget(parent), params_(std::move(params))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    year_ = new YearSelector(this);
    month_ = new PartSelector(this);
    day_ = new PartSelector(this);
    row->addWidget(year_, 0, Qt::AlignVCenter);
    row->addWidget(month_, 0, Qt::AlignVCenter);
    row->addWidget(day_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sync();
}

void DateSelector::setParams(DateSelectorParams params)
{
    params_ = std::move(params);
    sync();
}

void DateSelector::sync()
{
    const bool compact = params_.compact;
    const QString yearUnit = QStringLiteral("年");
    const QString monthUnit = QStringLiteral("月");
    const QString dayUnit = QStringLiteral("日");

    YearSelector::Params year;
    // Made from the value itself, so the year is shown even when it is not among the years on
    // offer.
    year.label = label(params_.year, yearUnit, compact);
    for (const int value : descending(params_.years)) {
        year.items.append({value, label(value, yearUnit, compact)});
    }
    year.selected = params_.year;
    // Without years to offer there is nothing to pick.
    if (!params_.years.isEmpty() && params_.onYearChanged) {
        // The callback is copied into the handler, which therefore does not read params_ when it
        // runs.
        year.onSelected = [onYear = params_.onYearChanged](const int& value) { onYear(value); };
    }
    year.look = panelLook(118, 10, params_);
    year_->setObjectName(params_.yearKey);
    year_->setParams(year);

    const auto partParams = [compact](std::optional<int> selected, const QList<int>& values, const QString& unit,
                                      const QString& whole, const std::function<void(std::optional<int>)>& onChanged,
                                      MenuSelectorLook look) {
        PartSelector::Params part;
        // No value means the whole period, shown by its own word.
        part.label = selected ? label(*selected, unit, compact) : whole;
        for (const int value : descending(values)) {
            part.items.append({std::optional<int>(value), label(value, unit, compact)});
        }
        // The whole-period entry comes last and carries nullopt. Months 3, 1, 3 give "3 月", "1 月",
        // "全年".
        part.items.append({std::nullopt, whole});
        part.selected = selected;
        // Unlike the year, an empty value list does not remove the handler, because the
        // whole-period entry can still be picked.
        if (onChanged) {
            part.onSelected = [onChanged](const std::optional<int>& value) { onChanged(value); };
        }
        part.look = std::move(look);
        return part;
    };

    month_->setObjectName(params_.monthKey);
    month_->setParams(partParams(params_.month, params_.months, monthUnit, QStringLiteral("全年"),
                                 params_.onMonthChanged, panelLook(100, 14, params_)));

    // A day has no meaning without a month, so choosing the whole year hides the day selector.
    const bool showDay = params_.showDay && params_.month.has_value();
    day_->setObjectName(params_.dayKey);
    // Filled even while hidden, so its content is current when it appears.
    day_->setParams(partParams(params_.day, params_.days, dayUnit, QStringLiteral("全月"), params_.onDayChanged,
                               panelLook(94, 10, params_)));
    day_->setVisible(showDay);
    // Runs last, once the labels and the visibility that decide the width are set.
    adjustSize();
}

} // namespace foundation

#include "moc_date_selector.cpp"
