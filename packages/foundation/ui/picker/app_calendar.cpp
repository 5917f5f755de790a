/*
 * Shows one month of days under a row of year and month controls and offers date helpers that
 * handle ranges and month lengths. The calendar never changes its own date: buttons, drop-downs
 * and day cells call back to the owner, which passes the new date in through setParams(). sync()
 * then derives everything visible from params_ — the height, the active buttons, the drop-down
 * ranges and the day cells. Moves made with the buttons or drop-downs meet in navigate(), which
 * turns a year and month into a date inside the range. Heights follow the text scale of the
 * widget's font, and the centre of the top row is shrunk on resize to fit.
 */
#include "foundation/ui/picker/app_calendar.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/picker/calendar_parts.h"

#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace foundation {

qreal kitTextScale(const QWidget* context)
{
    const QFont font = context != nullptr ? context->font() : QFont();
    // QFontInfo gives the pixel size of the resolved font, even when the font was set in points.
    // 14 pixels is scale 1: 21 gives 1.5, while 12 stays at 1 and anything from 28 up stays at 2.
    const int pixels = QFontInfo(font).pixelSize();
    return std::clamp(pixels / 14.0, 1.0, 2.0);
}

QDate clampCalendarDate(QDate date, QDate first, QDate last)
{
    if (date < first) {
        return first;
    }
    if (date > last) {
        return last;
    }
    return date;
}

// Compares by day only. A value inside the range keeps its time; one outside moves to midnight at
// the start of the nearest allowed day.
QDateTime clampCalendarDate(const QDateTime& date, QDate first, QDate last)
{
    if (date.date() < first) {
        return QDateTime(first, QTime(0, 0), date.timeSpec());
    }
    if (date.date() > last) {
        return QDateTime(last, QTime(0, 0), date.timeSpec());
    }
    return date;
}

int daysInCalendarMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        // Gregorian leap rule: 2024 and 2000 have 29 days in February, 1900 has 28.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    // A month outside 1 to 12 is pulled to the nearest valid one, so the table is never read out
    // of bounds.
    return days[std::clamp(month, 1, 12) - 1];
}

namespace {

// Line chevrons drawn as masks; the button tints them in its foreground.
QIcon chevronIcon(bool left, bool twice)
{
    const int side = 40;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // The direction mirrors the x offsets, so one path serves both sides: the tip lies 4.5 right
    // of the centre for 1 and 4.5 left of it for -1.
    const qreal dir = left ? -1 : 1;
    const QList<qreal> centres = twice ? QList<qreal>{side / 2.0 - 5 * dir, side / 2.0 + 5 * dir}
                                       : QList<qreal>{side / 2.0};
    for (const qreal cx : centres) {
        QPainterPath path;
        path.moveTo(cx - 4.5 * dir, side / 2.0 - 9);
        path.lineTo(cx + 4.5 * dir, side / 2.0);
        path.lineTo(cx - 4.5 * dir, side / 2.0 + 9);
        p.drawPath(path);
    }
    // Painting must end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

struct Target {
    int year;
    int month;
};

// Counts months from year 0 so that steps cross year ends without special cases. March 2024 minus
// 3 gives 2024 * 12 + 2 - 3 = 24287, which is year 2023 with 11 left over, so December 2023.
Target monthsAfter(QDate date, int months)
{
    const int index = date.year() * 12 + (date.month() - 1) + months;
    // Integer division rounds towards zero, so a negative index is shifted first to round down: -1
    // becomes -12 / 12 = -1, which is December of year -1.
    const int year = index >= 0 ? index / 12 : (index - 11) / 12;
    return {year, index - year * 12 + 1};
}

} // namespace

AppCalendar::AppCalendar(Params params, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app-calendar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* navigation = new QWidget(this);
    navigation_ = navigation;
    navigation->setFixedHeight(32);
    auto* row = new QHBoxLayout(navigation);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto stepButton = [&](bool left, bool twice, const QString& tip, const QString& key) {
        AppButton* button = AppButton::iconButton(chevronIcon(left, twice), tip, navigation);
        button->setObjectName(key);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setConstraints(QSize(32, 32), QSize(32, 32));
        button->setPadding(QMargins());
        button->setButtonIconSize(20);
        button->setFixedSize(32, 32);
        return button;
    };
    previousYear_ = stepButton(true, true, QStringLiteral("上一年"), QStringLiteral("app-date-previous-year"));
    previousMonth_ = stepButton(true, false, QStringLiteral("上个月"), QStringLiteral("app-date-previous-month"));
    nextMonth_ = stepButton(false, false, QStringLiteral("下个月"), QStringLiteral("app-date-next-month"));
    nextYear_ = stepButton(false, true, QStringLiteral("下一年"), QStringLiteral("app-date-next-year"));

    auto* centre = new QWidget(navigation);
    auto* centreRow = new QHBoxLayout(centre);
    centreRow->setContentsMargins(0, 0, 0, 0);
    centreRow->setSpacing(0);
    yearDropdown_ = new CalendarDropdown(centre);
    auto* dash = new QLabel(QStringLiteral(" - "), centre);
    dash_ = dash;
    dash->setObjectName(QStringLiteral("app-date-separator"));
    dash->setFont(AppTheme::font(16, 500));
    monthDropdown_ = new CalendarDropdown(centre);
    centreRow->addWidget(yearDropdown_);
    centreRow->addWidget(dash);
    centreRow->addWidget(monthDropdown_);

    row->addWidget(previousYear_);
    row->addWidget(previousMonth_);
    // Equal stretches on both sides keep the centre in the middle between the two pairs of
    // buttons.
    row->addStretch(1);
    row->addWidget(centre);
    row->addStretch(1);
    row->addWidget(nextMonth_);
    row->addWidget(nextYear_);
    column->addWidget(navigation);

    grid_ = new CalendarDayGrid(this);
    column->addWidget(grid_);
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Set only after all children exist, because sync() writes to each of the controls.
    params_ = std::move(params);
    sync();
}

AppCalendar::~AppCalendar() = default;

void AppCalendar::setParams(Params params)
{
    params_ = std::move(params);
    sync();
}

qreal AppCalendar::scale() const { return kitTextScale(this); }

QSize AppCalendar::sizeHint() const { return QSize(280, static_cast<int>(std::ceil(calendarHeight(scale())))); }

QSize AppCalendar::minimumSizeHint() const
{
    // The height is the same as in sizeHint(), but the width may shrink to what the layout needs,
    // below the preferred 280.
    return QSize(layout()->minimumSize().width(), static_cast<int>(std::ceil(calendarHeight(scale()))));
}

bool AppCalendar::stepEnabled(int months) const
{
    const Target target = monthsAfter(params_.selected, months);
    // A year step is allowed as long as the target year touches the range, even if the target
    // month does not. With a range ending on 10 March 2025, a step from 20 June 2024 is allowed
    // and navigate() brings it back to 10 March 2025.
    if (std::abs(months) == 12) {
        return target.year >= params_.first.year() && target.year <= params_.last.year();
    }
    const QDate start(target.year, target.month, 1);
    const QDate end(target.year, target.month, daysInCalendarMonth(target.year, target.month));
    // A month step needs at least one day of the target month inside the range, so a month cut by
    // a limit can still be reached.
    return !(end < params_.first) && !(start > params_.last);
}

void AppCalendar::step(int months)
{
    const Target target = monthsAfter(params_.selected, months);
    navigate(target.year, target.month);
}

void AppCalendar::navigate(int year, int month)
{
    // The day is shortened to the length of the new month before a date is built, as 31 February
    // would be an invalid QDate. From 31 January one step forward gives 28 or 29 February; the
    // range is applied after that.
    const int day = std::clamp(params_.selected.day(), 1, daysInCalendarMonth(year, month));
    const QDate next = clampCalendarDate(QDate(year, month, day), params_.first, params_.last);
    if (params_.onNavigate) {
        // Re-syncing replaces params_, and with it the stored function, so the call runs on a
        // copy.
        const auto onNavigate = params_.onNavigate;  // the owner may re-sync this calendar from inside
        onNavigate(next);
    }
}

void AppCalendar::sync()
{
    const QDate selected = params_.selected;
    const qreal s = scale();
    setFixedHeight(static_cast<int>(std::ceil(calendarHeight(s))));

    const auto bindStep = [this](AppButton* button, int months) {
        // No handler is set when the owner does not listen or the step would leave the range. The
        // handler reads params_ when pressed, so it starts from the date current at that moment.
        button->setOnPressed(params_.onNavigate && stepEnabled(months) ? std::function<void()>([this, months] { step(months); }) : nullptr);
    };
    bindStep(previousYear_, -12);
    bindStep(previousMonth_, -1);
    bindStep(nextMonth_, 1);
    bindStep(nextYear_, 12);

    const bool moves = static_cast<bool>(params_.onNavigate);
    yearDropdown_->setParams({true, params_.first.year(), params_.last.year(), selected.year(),
                              moves ? std::function<void(int)>([this](int year) { navigate(year, params_.selected.month()); })
                                    : nullptr});
    // The month list is cut only in the first and last year of the range: a range starting in
    // March 2020 offers months 3 to 12 in 2020 and all of them in the years between.
    const int smallestMonth = selected.year() == params_.first.year() ? params_.first.month() : 1;
    const int largestMonth = selected.year() == params_.last.year() ? params_.last.month() : 12;
    monthDropdown_->setParams({false, smallestMonth, largestMonth, selected.month(),
                               moves ? std::function<void(int)>([this](int month) { navigate(params_.selected.year(), month); })
                                     : nullptr});

    const bool marks = params_.showSelection;
    const QDate first = params_.first;
    const QDate last = params_.last;
    const QDate today = params_.today;
    // Captures copies, so the function stays consistent with this sync() even if params_ is
    // replaced before it is called.
    const auto cellOf = [=](QDate day) {
        CalendarDayGrid::Cell cell;
        cell.enabled = !(day < first) && !(day > last);
        cell.selected = marks && day.day() == selected.day();
        cell.today = marks && day == today;
        return cell;
    };
    std::function<void(QDate)> pressed;
    if (params_.onSelected) {
        pressed = [this](QDate day) {
            const auto onSelected = params_.onSelected;  // the owner may re-sync this calendar from inside
            onSelected(day);
        };
    }
    grid_->setMonth(selected.year(), selected.month(), s, cellOf, pressed);
}

void AppCalendar::changeEvent(QEvent* event)
{
    // The text scale comes from the font, so a font change alters the height and the grid and
    // needs a full sync().
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        sync();
    }
    QWidget::changeEvent(event);
}

void AppCalendar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitNavigationCentre();
}

void AppCalendar::fitNavigationCentre()
{
    // The width the centre needs at full size, measured at full size.
    const qreal before = yearDropdown_->triggerScale();
    // Measuring must start from full size. Otherwise a centre shrunk by an earlier resize would be
    // measured small and scaled from there, and could not grow back correctly.
    yearDropdown_->setScale(1);
    monthDropdown_->setScale(1);
    dash_->setFont(AppTheme::font(16, 500));
    const int natural = yearDropdown_->sizeHint().width() + dash_->sizeHint().width() + monthDropdown_->sizeHint().width();
    const int steps = previousYear_->sizeHint().width() + previousMonth_->sizeHint().width() +
                      nextMonth_->sizeHint().width() + nextYear_->sizeHint().width();
    const int room = width() - steps - 4;
    // Shrinks just enough to fit but not below 0.4, and never enlarges. With 150 of room for a
    // natural width of 200 the scale is 0.75, and the separator font goes from 16 to 12.
    const qreal scale = natural > 0 && room < natural ? std::max<qreal>(0.4, qreal(room) / natural) : 1.0;
    yearDropdown_->setScale(scale);
    monthDropdown_->setScale(scale);
    // The separator stops at size 8: at the lowest scale, 16 * 0.4 would round to 6.
    dash_->setFont(AppTheme::font(std::max(8, qRound(16 * scale)), 500));
    static_cast<void>(before);
}

} // namespace foundation

#include "moc_app_calendar.cpp"
