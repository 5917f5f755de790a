#pragma once

// The kit's dialog for choosing a day, a time of day, or both, inside bounds
// made of a fixed range, an optional first day, a rule relative to today and
// an optional latest moment. Days and times are business wall-clock fields:
// instants come in through AppTime (Asia/Shanghai, whatever the machine's
// zone) and the result goes out as a WallTime for AppTime::fromWallTime.
//
//   auto picked = co_await showAppDialog<WallTime>(page, [=] {
//       return new AppDateTimePickerDialog(params);
//   });

#include "foundation/core/app_time.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace foundation {

class AppButton;
class AppCalendar;
class TimeColumn;

enum class AppDateTimePickerMode { date, time, dateTime };

// Rule relative to today.
enum class AppDateRange { any, onOrAfterToday, onOrBeforeToday };

// A quick choice in date mode; without a date it is a no-date choice (the
// tenancy screens' "永久").
struct AppDateShortcut {
    QString label;
    std::optional<QDate> date;
    friend bool operator==(const AppDateShortcut&, const AppDateShortcut&) = default;
};

// What decides the bounds and the selection; the widget-free half of the
// dialog's parameters.
struct AppDateTimePickerConfig {
    AppDateTimePickerMode mode = AppDateTimePickerMode::dateTime;
    AppDateRange range = AppDateRange::any;
    std::optional<QDate> firstDay;         // none: 1000-01-01
    std::optional<Instant> initialValue;   // none: today at 00:00:00
    Instant now{};                         // its business day is today
    std::optional<WallTime> maximum;       // latest moment, year to second
    bool showSummary = false;
    QList<AppDateShortcut> shortcuts;      // in the order offered; labels are unique
};

// The selection of an open picker and everything derived from it.
class AppDateTimePickerDialogState {
public:
    explicit AppDateTimePickerDialogState(AppDateTimePickerConfig config);

    // The caller rebuilt the dialog: new bounds, the selection clamped into
    // them, the no-date choice kept only while it is still offered.
    void reconfigure(AppDateTimePickerConfig config);
    const AppDateTimePickerConfig& config() const { return config_; }

    QDate today;
    QDate first;
    QDate last;
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::optional<QString> noDateLabel;

    bool hasDates() const { return !(last < first); }
    bool showDate() const { return config_.mode != AppDateTimePickerMode::time; }
    bool showTime() const { return config_.mode != AppDateTimePickerMode::date; }
    WallTime value() const;
    std::optional<WallTime> maxOnSelectedDay() const;
    QList<AppDateShortcut> visibleShortcuts() const;
    bool noDateSelected() const;
    bool shortcutSelected(const AppDateShortcut& shortcut) const;
    bool shortcutEnabled(const AppDateShortcut& shortcut) const;
    bool hourEnabled(int h) const;
    bool minuteEnabled(int m) const;
    bool secondEnabled(int s) const;
    bool showsSummary() const { return hasDates() && config_.showSummary && !noDateSelected(); }
    QString summary() const;
    // What confirming gives: none for the no-date choice, else value().
    std::optional<WallTime> confirmed() const;

    // The user's changes; each ends by clamping the time to the maximum.
    void pressDay(QDate day);
    void navigate(QDate date);
    void pressHour(int h);
    void pressMinute(int m);
    void pressSecond(int s);
    void pressShortcut(const AppDateShortcut& shortcut);

    static QString two(int n);

private:
    void resolveBounds();
    void clampSelection();
    void clampTime();

    AppDateTimePickerConfig config_;
};

class AppDateTimePickerDialog : public QWidget {
    Q_OBJECT
public:
    struct Params {
        AppDateTimePickerConfig config;
        // Title bar above the body (an AppDialogHeader); the dialog takes it over.
        QPointer<QWidget> header;
        QString confirmLabel = QStringLiteral("确定");
        // Given: receives the result and the dialog stays open. Otherwise
        // confirming closes the dialog with value() as a WallTime.
        std::function<void(std::optional<WallTime>)> onConfirm;
    };

    explicit AppDateTimePickerDialog(Params params, QWidget* parent = nullptr);
    ~AppDateTimePickerDialog() override;

    // Re-syncs in place with new parameters.
    void setParams(Params params);
    const AppDateTimePickerDialogState& state() const { return state_; }

    // The width offered to the content: the window's width less 16 px on
    // each side.
    int availableWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Shape { none, empty, date, time, wide, narrow };
    void sync();
    void syncBody();
    void syncFooter();
    void change(const std::function<void()>& apply);
    void confirm();
    Shape shapeFor(int width) const;

    Params params_;
    AppDateTimePickerDialogState state_;
    QVBoxLayout* frame_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* headerBox_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* footer_ = nullptr;
    QWidget* group_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* summary_ = nullptr;
    AppButton* confirm_ = nullptr;
    AppCalendar* calendar_ = nullptr;
    QWidget* times_ = nullptr;
    TimeColumn* hours_ = nullptr;
    TimeColumn* minutes_ = nullptr;
    TimeColumn* seconds_ = nullptr;
    QList<AppButton*> shortcutButtons_;
    Shape shape_ = Shape::none;
    int calendarWidth_ = 0;
    QPointer<QWidget> watchedWindow_;
};

} // namespace foundation
