#pragma once

// The kit's month grid for choosing one day between a first and a last day.
// It holds no selection of its own: the owner draws the month of its selected
// date, hears about pressed days and month or year moves through the two
// callbacks, and re-syncs the calendar with setParams. Every date is a
// calendar day.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace foundation {

class AppButton;
class CalendarDropdown;
class CalendarDayGrid;

// The text scale of the screen for a 14-px font, clamped to 1 .. 2. Qt keeps
// font scaling in the logical pixel size, so this is the widget font's size
// in pixels over 14.
qreal kitTextScale(const QWidget* context);

// Height the calendar takes at scale `scale`: navigation row 32, gap 4,
// weekday row 32 × scale and six week rows of 36 × scale.
constexpr qreal calendarHeight(qreal scale) { return 248 * scale + 36; }

// A date before `first` gives `first`, after `last` gives `last` (both as
// bare days, at midnight); any other date keeps its time of day.
QDateTime clampCalendarDate(const QDateTime& date, QDate first, QDate last);
QDate clampCalendarDate(QDate date, QDate first, QDate last);

// Days of a month in the Gregorian calendar.
int daysInCalendarMonth(int year, int month);

class AppCalendar : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QDate first;
        QDate last;
        QDate selected;  // its month is the month shown
        QDate today;
        bool showSelection = true;  // false: neither the selected day nor today is marked
        std::function<void(QDate)> onSelected;
        std::function<void(QDate)> onNavigate;
    };

    explicit AppCalendar(Params params, QWidget* parent = nullptr);
    ~AppCalendar() override;

    // Re-syncs in place: day cells are kept while the month stays the same.
    void setParams(Params params);

    QDate first() const { return params_.first; }
    QDate last() const { return params_.last; }
    QDate selected() const { return params_.selected; }

    // The common end of every month or year move: the selected day, clamped
    // to the target month and then to the range, goes to onNavigate.
    void navigate(int year, int month);

    qreal scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    // The year and month drop-downs with their dash shrink as a whole when
    // the navigation row is too narrow for them.
    void fitNavigationCentre();
    bool stepEnabled(int months) const;
    void step(int months);

    Params params_;
    AppButton* previousYear_;
    AppButton* previousMonth_;
    AppButton* nextMonth_;
    AppButton* nextYear_;
    CalendarDropdown* yearDropdown_;
    CalendarDropdown* monthDropdown_;
    QLabel* dash_ = nullptr;
    QWidget* navigation_ = nullptr;
    CalendarDayGrid* grid_;
};

} // namespace foundation
