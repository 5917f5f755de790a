/*
 * Keeps a bounded day-and-time selection and shows it through a calendar, three time columns and
 * shortcut buttons. The state half resolves the bounds from its configuration, then clamps the
 * day, then the time. Presses in the widget half travel through change(), which alters the state
 * and then runs sync() to push the result back into the child widgets, so these are redrawn from
 * the state. The body layout depends on the window's width, which is why the dialog watches its
 * window for resizes. Confirming hands the result to the callback, or closes the dialog with it.
 */
#include "foundation/ui/layout/live_children.h"
#include "foundation/ui/picker/app_date_time_picker_dialog.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/picker/app_calendar.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/picker/calendar_parts.h"
#include "foundation/ui/layout/flow_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMargins>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>

namespace foundation {

namespace {

// Stands in as the first day when the configuration gives none.
const QDate kEarliest(1000, 1, 1);
const QDate kLatest(9999, 12, 31);

// Compares moments field by field from the year down to the second. The tuple holds references
// into `w`, so the WallTime has to outlive the comparison; a temporary made within the same
// expression does.
auto secondsKey(const WallTime& w) { return std::tie(w.year, w.month, w.day, w.hour, w.minute, w.second); }

QDate dayOf(const WallTime& w) { return QDate(w.year, w.month, w.day); }

} // namespace

// ----- state -----------------------------------------------------------------

AppDateTimePickerDialogState::AppDateTimePickerDialogState(AppDateTimePickerConfig config) : config_(std::move(config))
{
    // Has to come first: the fallback selection below is `today`, and the clamping needs `first`
    // and `last`.
    resolveBounds();
    if (config_.initialValue) {
        const WallTime wall = AppTime::toDisplay(*config_.initialValue).wall;
        date = dayOf(wall);
        // In date mode the time stays at 00:00:00, so an initial value of 09:15 yields midnight of
        // its day.
        if (config_.mode != AppDateTimePickerMode::date) {
            hour = wall.hour;
            minute = wall.minute;
            second = wall.second;
        }
    } else {
        date = today;
    }
    // Read before clamping, which would hide the answer. With a maximum of 10 May 15:30:00 and a
    // start of 12 May 09:00:00, clamping gives 10 May 09:00:00, which no longer looks too late;
    // this flag lets the block below raise it to 15:30:00.
    const bool afterMaximum =
        config_.initialValue && config_.maximum && secondsKey(value()) > secondsKey(*config_.maximum);
    clampSelection();
    // A start after the maximum moves to the maximum itself, not just to its
    // day: a later day at an earlier time would otherwise keep that time.
    if (afterMaximum && hasDates() && config_.mode != AppDateTimePickerMode::date
        && date == dayOf(*config_.maximum)) {
        hour = config_.maximum->hour;
        minute = config_.maximum->minute;
        second = config_.maximum->second;
    }
}

// Keeps the day and time the user has reached; the new `initialValue` is not read. The order
// matters, because whether a no-date choice is still offered depends on the new bounds.
void AppDateTimePickerDialogState::reconfigure(AppDateTimePickerConfig config)
{
    config_ = std::move(config);
    resolveBounds();
    clampSelection();
    if (!noDateSelected()) {
        // Forgets a label that is no longer offered, so that it does not come back as selected if
        // a later configuration offers it again.
        noDateLabel.reset();
    }
}

// Starts from the widest range and narrows it, so the tightest limit wins at either end. The
// limits may cross: a first day of 1 June with onOrBeforeToday on 20 May gives `first` 1 June and
// `last` 20 May, which hasDates() reports as an empty range.
void AppDateTimePickerDialogState::resolveBounds()
{
    today = AppTime::toDisplay(config_.now).date();
    first = config_.firstDay.value_or(kEarliest);
    last = kLatest;
    if (config_.range == AppDateRange::onOrAfterToday && first < today) {
        first = today;
    }
    if (config_.range == AppDateRange::onOrBeforeToday && last > today) {
        last = today;
    }
    if (config_.maximum && last > dayOf(*config_.maximum)) {
        last = dayOf(*config_.maximum);
    }
}

// The day goes first because the time limit depends on it. With an empty range there is no day to
// clamp to, so the selection is left as it was.
void AppDateTimePickerDialogState::clampSelection()
{
    if (!hasDates()) {
        return;
    }
    date = clampCalendarDate(date, first, last);
    clampTime();
}

// Compares the whole moment, then replaces all three time fields together. With a maximum of
// 15:30:00 on the selected day, changing 14:50:20 to hour 15 gives 15:50:20, which becomes
// 15:30:00. The date is not touched, so it must already lie within the range.
void AppDateTimePickerDialogState::clampTime()
{
    if (!config_.maximum) {
        return;
    }
    const WallTime v = value();
    if (secondsKey(v) > secondsKey(*config_.maximum)) {
        hour = config_.maximum->hour;
        minute = config_.maximum->minute;
        second = config_.maximum->second;
    }
}

WallTime AppDateTimePickerDialogState::value() const
{
    WallTime v;
    v.year = date.year();
    v.month = date.month();
    v.day = date.day();
    v.hour = hour;
    v.minute = minute;
    v.second = second;
    return v;
}

// Gives the maximum just when it falls on the selected day. On an earlier day the result is empty,
// and the three enabled checks below then allow every value.
std::optional<WallTime> AppDateTimePickerDialogState::maxOnSelectedDay() const
{
    if (config_.maximum && dayOf(*config_.maximum) == date) {
        return config_.maximum;
    }
    return std::nullopt;
}

QList<AppDateShortcut> AppDateTimePickerDialogState::visibleShortcuts() const
{
    QList<AppDateShortcut> visible;
    if (!hasDates() || config_.mode != AppDateTimePickerMode::date) {
        return visible;
    }
    for (const AppDateShortcut& shortcut : config_.shortcuts) {
        // Shortcuts with a date are listed even when they lie outside the range; shortcutEnabled()
        // handles those. A no-date choice needs selectable days after today, so onOrBeforeToday
        // hides it.
        if (shortcut.date || last > today) {
            visible.append(shortcut);
        }
    }
    return visible;
}

// A stored label counts only while a visible shortcut carries it, so a leftover label cannot turn
// the result into "no date".
bool AppDateTimePickerDialogState::noDateSelected() const
{
    if (!noDateLabel) {
        return false;
    }
    for (const AppDateShortcut& shortcut : visibleShortcuts()) {
        if (!shortcut.date && shortcut.label == *noDateLabel) {
            return true;
        }
    }
    return false;
}

// A dated shortcut is matched by its day, not by having been pressed: picking the same day in the
// calendar marks it too. While a no-date choice is active, no dated shortcut is marked.
bool AppDateTimePickerDialogState::shortcutSelected(const AppDateShortcut& shortcut) const
{
    if (!shortcut.date) {
        return noDateLabel && *noDateLabel == shortcut.label;
    }
    return !noDateSelected() && *shortcut.date == date;
}

// Both ends of the range are included, and a no-date choice has no day to check.
bool AppDateTimePickerDialogState::shortcutEnabled(const AppDateShortcut& shortcut) const
{
    return !shortcut.date || (!(*shortcut.date < first) && !(*shortcut.date > last));
}

bool AppDateTimePickerDialogState::hourEnabled(int h) const
{
    const auto max = maxOnSelectedDay();
    return !max || h <= max->hour;
}

// Minutes are limited just in the maximum's own hour. With a maximum of 15:30:00, hour 14 allows 0
// to 59 and hour 15 allows 0 to 30. This relies on clampTime() having kept the hour from passing
// the maximum.
bool AppDateTimePickerDialogState::minuteEnabled(int m) const
{
    const auto max = maxOnSelectedDay();
    return !max || hour < max->hour || m <= max->minute;
}

// The limit applies once hour and minute both equal the maximum's: at 15:30 with a maximum of
// 15:30:20, seconds 0 to 20 are allowed.
bool AppDateTimePickerDialogState::secondEnabled(int s) const
{
    const auto max = maxOnSelectedDay();
    return !max || hour < max->hour || minute < max->minute || s <= max->second;
}

QString AppDateTimePickerDialogState::two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Pads the year to four digits and the other fields to two, so 5 March 2024 at 07:04:09 reads
// "2024-03-05 07:04:09" in dateTime mode.
QString AppDateTimePickerDialogState::summary() const
{
    const QString day = QStringLiteral("%1-%2-%3").arg(date.year(), 4, 10, QLatin1Char('0')).arg(two(date.month()), two(date.day()));
    const QString time = QStringLiteral("%1:%2:%3").arg(two(hour), two(minute), two(second));
    switch (config_.mode) {
    case AppDateTimePickerMode::date:
        return day;
    case AppDateTimePickerMode::time:
        return time;
    case AppDateTimePickerMode::dateTime:
        break;
    }
    return day + QLatin1Char(' ') + time;
}

std::optional<WallTime> AppDateTimePickerDialogState::confirmed() const
{
    if (noDateSelected()) {
        return std::nullopt;
    }
    return value();
}

// Picking a day cancels a no-date choice, unlike navigate().
void AppDateTimePickerDialogState::pressDay(QDate day)
{
    noDateLabel.reset();
    date = day;
    clampTime();
}

// Leaves a no-date choice in place: moving between months shifts the underlying day, but the
// result stays "no date" until a day or a dated shortcut is pressed.
void AppDateTimePickerDialogState::navigate(QDate next)
{
    date = next;
    clampTime();
}

void AppDateTimePickerDialogState::pressHour(int h)
{
    hour = h;
    clampTime();
}

void AppDateTimePickerDialogState::pressMinute(int m)
{
    minute = m;
    clampTime();
}

void AppDateTimePickerDialogState::pressSecond(int s)
{
    second = s;
    clampTime();
}

void AppDateTimePickerDialogState::pressShortcut(const AppDateShortcut& shortcut)
{
    if (shortcut.date) {
        noDateLabel.reset();
        date = *shortcut.date;
    } else {
        // `date` keeps its value, so the calendar goes on showing the same month although no day
        // is marked.
        noDateLabel = shortcut.label;
    }
    clampTime();
}

// ----- dialog ----------------------------------------------------------------

namespace {

// The shared object name is how sync() finds the lines to recolour and how syncBody() finds those
// to remove. The colour itself comes from paintDivider().
QWidget* divider(QWidget* parent, bool vertical)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("app-date-time-divider"));
    line->setAutoFillBackground(true);
    if (vertical) {
        line->setFixedWidth(1);
    } else {
        line->setFixedHeight(1);
    }
    return line;
}

void paintDivider(QWidget* line)
{
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppTheme::forWidget(line).colors().outlineVariant);
    line->setPalette(palette);
}

// A scroll area as big as its content; it scrolls only when it is given less.
class FitScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        return widget() != nullptr ? widget()->sizeHint() : QScrollArea::sizeHint();
    }
    // A minimum height of 0 lets the dialog shrink below its content and scroll vertically. The
    // width keeps the content's minimum, since the horizontal scroll bar is switched off.
    QSize minimumSizeHint() const override { return QSize(widget() != nullptr ? widget()->minimumSizeHint().width() : 0, 0); }
};

} // namespace

// `state_` is built from `params_.config`, not from the argument, which has been moved from by
// then. This depends on `params_` being declared before `state_`.
AppDateTimePickerDialog::AppDateTimePickerDialog(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), state_(params_.config)
{
    setObjectName(QStringLiteral("app-date-time-picker"));
    // When the window changes size the dialog moves to its new place over 100 ms, decelerating.
    setProperty("appDialogInsetAnimationMs", 100);
    // 16 px from the window's left and right edges, 24 from its top and bottom.
    setProperty("appDialogInsets", QVariant::fromValue(QMargins(16, 24, 16, 24)));
    setAttribute(Qt::WA_StyledBackground, false);
    frame_ = new QVBoxLayout(this);
    frame_->setContentsMargins(0, 0, 0, 0);
    scroll_ = new FitScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    // An opaque viewport would cover the rounded surface drawn in paintEvent().
    scroll_->viewport()->setAutoFillBackground(false);
    frame_->addWidget(scroll_);

    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    headerBox_ = new QWidget(content_);
    auto* headerRow = new QVBoxLayout(headerBox_);
    headerRow->setContentsMargins(16, 8, 8, 0);
    column->addWidget(headerBox_);

    body_ = new QWidget(content_);
    body_->setObjectName(QStringLiteral("app-date-time-body"));
    column->addWidget(body_, 0, Qt::AlignHCenter);
    column->addWidget(divider(content_, false));

    footer_ = new QWidget(content_);
    auto* footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(16, 10, 12, 10);
    footerRow->setSpacing(10);
    group_ = new QWidget(footer_);
    auto* flow = new FlowLayout(group_, 9, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    footerRow->addWidget(group_, 1, Qt::AlignVCenter);
    confirm_ = new AppButton(QString(), footer_);
    confirm_->setObjectName(QStringLiteral("app-date-time-confirm"));
    confirm_->setRound(true);
    footerRow->addWidget(confirm_, 0, Qt::AlignVCenter);
    column->addWidget(footer_);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);  // setWidget turns it on; the dialog paints its own surface

    summary_ = new QLabel(group_);
    summary_->setObjectName(QStringLiteral("app-date-time-summary"));
    flow->addWidget(summary_);

    // Created without callbacks, as are the time columns; syncBody() supplies them for the parts
    // the current shape shows.
    calendar_ = new AppCalendar({state_.first, state_.last, state_.date, state_.today, true, nullptr, nullptr}, body_);
    times_ = new QWidget(body_);
    times_->setObjectName(QStringLiteral("app-date-time-columns"));
    auto* timeRow = new QHBoxLayout(times_);
    timeRow->setContentsMargins(0, 0, 0, 0);
    timeRow->setSpacing(0);
    hours_ = new TimeColumn({QStringLiteral("hour"), QStringLiteral("时"), 24, state_.hour, {}, {}}, times_);
    minutes_ = new TimeColumn({QStringLiteral("minute"), QStringLiteral("分"), 60, state_.minute, {}, {}}, times_);
    seconds_ = new TimeColumn({QStringLiteral("second"), QStringLiteral("秒"), 60, state_.second, {}, {}}, times_);
    timeRow->addWidget(hours_);
    timeRow->addWidget(divider(times_, true));
    timeRow->addWidget(minutes_);
    timeRow->addWidget(divider(times_, true));
    timeRow->addWidget(seconds_);
    empty_ = new QLabel(QStringLiteral("没有可选日期"), body_);
    empty_->setObjectName(QStringLiteral("app-date-time-empty"));
    empty_->setAlignment(Qt::AlignCenter);

    sync();
}

AppDateTimePickerDialog::~AppDateTimePickerDialog() = default;

void AppDateTimePickerDialog::setParams(Params params)
{
    // Held in a QPointer because the old header may already be gone. It is deleted only when a
    // different header, or none, replaces it; passing the same one again keeps it.
    const QPointer<QWidget> oldHeader = params_.header;
    params_ = std::move(params);
    if (oldHeader && oldHeader != params_.header) {
        delete oldHeader.data();
    }
    state_.reconfigure(params_.config);
    sync();
}

// Before the dialog sits inside another window, window() is the dialog itself, whose width says
// nothing about the room available, so the screen's width is used, or 1280 without a screen.
int AppDateTimePickerDialog::availableWidth() const
{
    const QWidget* window = this->window();
    if (window != nullptr && window != this) {
        return window->width() - 32;
    }
    const QScreen* screen = this->screen();
    return (screen != nullptr ? screen->availableGeometry().width() : 1280) - 32;
}

AppDateTimePickerDialog::Shape AppDateTimePickerDialog::shapeFor(int width) const
{
    if (!state_.hasDates()) {
        return Shape::empty;
    }
    switch (state_.config().mode) {
    case AppDateTimePickerMode::date:
        return Shape::date;
    case AppDateTimePickerMode::time:
        return Shape::time;
    case AppDateTimePickerMode::dateTime:
        break;
    }
    // Columns go beside the calendar from 500 px of available width: a 532 px window is wide, a
    // 531 px one narrow.
    return width >= 500 ? Shape::wide : Shape::narrow;
}

// The path for the user's changes. The full sync matters because one press can affect other parts:
// a new hour may change which minutes are allowed, and a new day may unmark a shortcut.
void AppDateTimePickerDialog::change(const std::function<void()>& apply)
{
    apply();
    sync();
}

void AppDateTimePickerDialog::sync()
{
    if (params_.header && params_.header->parentWidget() != headerBox_) {
        // Adding the header to the layout also makes it a child of `headerBox_`, so the parent
        // check keeps later syncs from adding it again.
        headerBox_->layout()->addWidget(params_.header);
    }
    headerBox_->setVisible(params_.header != nullptr);
    forEachLiveChild<QWidget>(this, paintDivider, QStringLiteral("app-date-time-divider"));
    syncBody();
    syncFooter();
    updateGeometry();
}

void AppDateTimePickerDialog::syncBody()
{
    const int width = availableWidth();
    const Shape shape = shapeFor(width);
    // Takes off the body's 12 px side margins and caps the result at 280. An available width of
    // 288 gives 264; from 304 up it stays 280.
    const int calendarWidth = std::clamp(width - 24, 0, 280);
    const qreal s = kitTextScale(this);
    // The layout is rebuilt only when the shape or calendar width changes; an ordinary press just
    // refreshes the parameters below. `shape_` starts as `none`, which shapeFor() does not return,
    // so the first call builds it.
    if (shape != shape_ || calendarWidth != calendarWidth_) {
        shape_ = shape;
        calendarWidth_ = calendarWidth;
        // A widget accepts a new layout only once the old one is gone. Deleting the layout leaves
        // the calendar, columns and empty label alive as children of `body_`.
        delete body_->layout();
        QBoxLayout* layout = shape == Shape::narrow ? static_cast<QBoxLayout*>(new QVBoxLayout)
                                                    : static_cast<QBoxLayout*>(new QHBoxLayout);
        layout->setContentsMargins(12, 12, 12, 8);
        layout->setSpacing(0);
        // Removes the line of the previous shape. The search stays at direct children because the
        // lines between the time columns carry the same name and must survive.
        for (QWidget* line : body_->findChildren<QWidget*>(QStringLiteral("app-date-time-divider"), Qt::FindDirectChildrenOnly)) {
            delete line;
        }
        calendar_->setVisible(shape == Shape::date || shape == Shape::wide || shape == Shape::narrow);
        times_->setVisible(shape == Shape::time || shape == Shape::wide || shape == Shape::narrow);
        empty_->setVisible(shape == Shape::empty);
        switch (shape) {
        case Shape::none:
        case Shape::empty:
            layout->addWidget(empty_);
            break;
        case Shape::date:
            layout->addWidget(calendar_);
            break;
        case Shape::time:
            layout->addWidget(times_);
            break;
        case Shape::wide: {
            layout->addWidget(calendar_, 0, Qt::AlignTop);
            layout->addSpacing(12);
            QWidget* line = divider(body_, true);
            // Coloured here because sync() recolours the dividers before this one exists, and a
            // window resize calls syncBody() alone.
            paintDivider(line);
            layout->addWidget(line);
            layout->addSpacing(4);
            layout->addWidget(times_, 0, Qt::AlignTop);
            break;
        }
        case Shape::narrow: {
            layout->addWidget(calendar_, 0, Qt::AlignHCenter);
            layout->addSpacing(8);
            QWidget* line = divider(body_, false);
            paintDivider(line);
            layout->addWidget(line);
            layout->addWidget(times_, 0, Qt::AlignHCenter);
            break;
        }
        }
        body_->setLayout(layout);
    }
    calendar_->setFixedWidth(calendarWidth);
    // Beside the calendar, or alone, the columns take the calendar's height: 284 at scale 1 and
    // 408 at 1.5. Stacked under it they take 200 and 300.
    times_->setFixedHeight(static_cast<int>(std::lround(shape == Shape::narrow ? 200 * s : calendarHeight(s))));
    // Three columns and the two 1 px lines between them.
    times_->setFixedWidth(3 * TimeColumn::width + 2);

    if (shape == Shape::date || shape == Shape::wide || shape == Shape::narrow) {
        // A no-date choice turns the selection marks off while `date` still decides the month
        // shown.
        calendar_->setParams({state_.first, state_.last, state_.date, state_.today, !state_.noDateSelected(),
                              [this](QDate day) { change([this, day] { state_.pressDay(day); }); },
                              [this](QDate next) { change([this, next] { state_.navigate(next); }); }});
    }
    if (shape == Shape::time || shape == Shape::wide || shape == Shape::narrow) {
        // The enabled check reads the state when it is called, so it follows the current day and
        // time.
        hours_->setParams({QStringLiteral("hour"), QStringLiteral("时"), 24, state_.hour,
                           [this](int h) { return state_.hourEnabled(h); },
                           [this](int h) { change([this, h] { state_.pressHour(h); }); }});
        minutes_->setParams({QStringLiteral("minute"), QStringLiteral("分"), 60, state_.minute,
                             [this](int m) { return state_.minuteEnabled(m); },
                             [this](int m) { change([this, m] { state_.pressMinute(m); }); }});
        seconds_->setParams({QStringLiteral("second"), QStringLiteral("秒"), 60, state_.second,
                             [this](int x) { return state_.secondEnabled(x); },
                             [this](int x) { change([this, x] { state_.pressSecond(x); }); }});
    }
}

void AppDateTimePickerDialog::syncFooter()
{
    const QList<AppDateShortcut> visible = state_.visibleShortcuts();
    auto* flow = static_cast<FlowLayout*>(group_->layout());
    // Rebuild the buttons only when the offered shortcuts change.
    bool same = shortcutButtons_.size() == visible.size();
    // Compares labels in order. A shortcut whose date alone changed keeps its button, and the loop
    // further down gives it the new date. Presses do not alter the offered list, so a button is
    // not deleted by its own press.
    for (int i = 0; same && i < visible.size(); ++i) {
        same = shortcutButtons_[i]->objectName() == QStringLiteral("app-date-shortcut-") + visible[i].label;
    }
    if (!same) {
        qDeleteAll(shortcutButtons_);
        shortcutButtons_.clear();
        // Taken out and added back last so that the summary follows the new buttons; it remains a
        // child of `group_` meanwhile.
        flow->removeWidget(summary_);
        for (const AppDateShortcut& shortcut : visible) {
            auto* button = new AppButton(shortcut.label, group_);
            button->setObjectName(QStringLiteral("app-date-shortcut-") + shortcut.label);
            button->setPlain(true);
            button->setRound(true);
            ButtonStyle style;
            style.minimumSize = QSize(48, 32);
            style.padding = QMargins(10, 0, 10, 0);
            button->setStyleOverride(style);
            flow->addWidget(button);
            shortcutButtons_.append(button);
        }
        flow->addWidget(summary_);
    }
    for (int i = 0; i < visible.size(); ++i) {
        AppButton* button = shortcutButtons_[i];
        const AppDateShortcut shortcut = visible[i];
        const bool selected = state_.shortcutSelected(shortcut);
        button->setType(selected ? QStringLiteral("primary") : QStringLiteral("default"));
        button->setProperty("selected", selected);
        if (state_.shortcutEnabled(shortcut)) {
            // Captures its own copy of the shortcut, since `visible` ends with this call.
            button->setOnPressed([this, shortcut] { change([this, shortcut] { state_.pressShortcut(shortcut); }); });
        } else {
            // An out-of-range shortcut stays on show without a handler, so pressing it cannot move
            // the date outside the bounds.
            button->setOnPressed(nullptr);
        }
    }

    summary_->setVisible(state_.showsSummary());
    summary_->setText(state_.summary());
    // Larger when the summary stands alone, smaller when it shares the row with shortcuts.
    summary_->setFont(AppTheme::font(visible.isEmpty() ? 16 : 14));
    QPalette palette = summary_->palette();
    palette.setColor(QPalette::WindowText, AppTheme::forWidget(this).colors().onSurface);
    summary_->setPalette(palette);

    confirm_->setText(params_.confirmLabel);
    confirm_->setOnPressed(state_.hasDates() ? std::function<void()>([this] { confirm(); }) : nullptr);
}

void AppDateTimePickerDialog::confirm()
{
    if (!state_.hasDates()) {
        return;
    }
    if (params_.onConfirm) {
        // The copy keeps the function alive while it runs, even if `params_` is destroyed with the
        // dialog. For the same reason nothing of this object is used after the call.
        const auto onConfirm = params_.onConfirm;  // it may close this dialog
        onConfirm(state_.confirmed());
        return;
    }
    closeAppDialog(this, state_.value());
}

// Reports the content's full size, so the dialog asks for enough room to show everything without
// scrolling.
QSize AppDateTimePickerDialog::sizeHint() const { return content_->sizeHint(); }

void AppDateTimePickerDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::forWidget(this).dialogBackground());
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

// The window may be a different one from the last time, so the resize filter moves along with it.
// The sync then lays the body out for the real window instead of the screen estimate made at
// construction.
void AppDateTimePickerDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWidget* window = this->window();
    if (window != watchedWindow_) {
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = window;
        if (window != nullptr && window != this) {
            window->installEventFilter(this);
        }
    }
    sync();
}

// The window already has its new width when the resize event arrives. Just the body depends on
// that width, so the footer is left alone, and the event goes on to its normal handling.
bool AppDateTimePickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) {
        syncBody();
    }
    return QWidget::eventFilter(watched, event);
}

// Theme colours are copied into the palettes of the dividers and the summary, so they must be set
// again. Those are palettes of child widgets, so setting them does not lead back here.
void AppDateTimePickerDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        sync();
    }
    QWidget::changeEvent(event);
}

} // namespace foundation

#include "moc_app_date_time_picker_dialog.cpp"
