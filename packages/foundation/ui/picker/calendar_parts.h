#pragma once

// Parts of the calendar and the date and time picker, private to the kit:
// a list that builds only the rows in view, the year or month drop-down of
// the calendar's navigation row, and the day grid.

#include "foundation/ui/button/button_style.h"

#include <QAbstractScrollArea>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace foundation {

class AppButton;

// A vertical list of `count` rows of one fixed height. Rows are AppButtons
// made only while they are in view and recycled when they leave it, so a
// list of thousands of rows lays out a handful.
class LazyButtonList : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Bind = std::function<void(AppButton* row, int index)>;
    LazyButtonList(int count, int extent, Bind bind, QWidget* parent = nullptr);

    int count() const { return count_; }
    int extent() const { return extent_; }
    int offset() const;
    void setOffset(int offset);
    // The row of `index` when it is in view, else null.
    AppButton* row(int index) const { return rows_.value(index); }
    int builtRows() const { return static_cast<int>(rows_.size()); }
    // Space kept around each row's button inside its row.
    void setRowInset(QMargins inset) { inset_ = inset; }
    // Scrolls as little as needed to show row `index` whole.
    void ensureVisible(int index);
    // Binds every built row again (after the look or the values changed).
    void rebind();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void syncRange();
    void relayout();
    void applyOffset(int offset);

    int count_;
    int extent_;
    QMargins inset_;
    // An offset asked for before the list had its final height; applied
    // again on resizes until the user scrolls.
    std::optional<int> wanted_;
    Bind bind_;
    QHash<int, AppButton*> rows_;
    QList<AppButton*> spare_;
};

// The year or month drop-down of the calendar's navigation row: a trigger
// showing the current value and, while open, a menu of the values.
class CalendarDropdown : public QWidget {
    Q_OBJECT
public:
    struct Params {
        bool year = true;
        int smallest = 1;
        int largest = 1;
        int current = 1;
        std::function<void(int)> onChosen;
    };

    explicit CalendarDropdown(QWidget* parent = nullptr);
    ~CalendarDropdown() override;

    void setParams(Params params);
    // Below 1 the trigger shrinks as a whole (text, padding and height).
    void setScale(qreal scale);
    qreal triggerScale() const { return scale_; }
    const Params& params() const { return params_; }
    AppButton* trigger() const { return trigger_; }
    bool isOpen() const;
    QWidget* menu() const;

    QString fieldWord() const;
    QString textOf(int value) const;
    // Width and height of one menu row.
    QSize itemSize() const;
    int visibleRows() const;

    void open();
    void close();

protected:
    void changeEvent(QEvent* event) override;

private:
    void syncTrigger();
    void bindRow(AppButton* row, int index);

    Params params_;
    qreal scale_ = 1;
    AppButton* trigger_;
    QPointer<QWidget> menu_;
    LazyButtonList* list_ = nullptr;
};

// Weekday row and the day cells of one month.
class CalendarDayGrid : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        bool enabled = false;
        bool selected = false;
        bool today = false;
    };

    explicit CalendarDayGrid(QWidget* parent = nullptr);

    // Builds only the cells of the month; the existing day buttons are kept.
    void setMonth(int year, int month, qreal scale, const std::function<Cell(QDate)>& cellOf,
                  const std::function<void(QDate)>& onPressed);
    AppButton* dayButton(int day) const;
    int blanks() const { return blanks_; }
    int days() const { return static_cast<int>(buttons_.size()); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QList<AppButton*> buttons_;
    int blanks_ = 0;
    qreal scale_ = 1;
};

// The look of a day cell or a time value: the selected one filled with the
// primary colour, today's outlined, disabled ones faint.
ButtonStyle calendarCellStyle(const QWidget* context, bool selected, bool today, std::optional<QSize> size);

// One scrolling column of the time picker: hours, minutes or seconds.
class TimeColumn : public QWidget {
    Q_OBJECT
public:
    struct Params {
        QString field;  // "hour", "minute" or "second"
        QString unit;   // "时", "分" or "秒"
        int count = 24;
        int selected = 0;
        std::function<bool(int)> enabled;
        std::function<void(int)> onPressed;
    };

    explicit TimeColumn(Params params, QWidget* parent = nullptr);
    // Re-syncs in place; a new selected value scrolls into view only when
    // its row is not wholly visible.
    void setParams(Params params);
    LazyButtonList* list() const { return list_; }

    static constexpr int width = 56;
    static constexpr int extent = 32;

protected:
    void changeEvent(QEvent* event) override;

private:
    void bindRow(AppButton* row, int value);

    Params params_;
    QLabel* header_;
    LazyButtonList* list_;
};

} // namespace foundation
