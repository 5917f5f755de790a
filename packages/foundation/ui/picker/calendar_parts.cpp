/*
 * Builds the working pieces of a calendar and time picker: a scrolling list that recycles its row
 * buttons, a drop-down with a popup menu, a month grid and a column of time values. The list
 * decides which indices are in view and calls a bind function when a button takes on an index; the
 * drop-down and the time column supply that function and set text, style and press handler there.
 * Picks leave through callbacks held in the params, and the owner sends new state back through
 * setParams or setMonth. Styles hold copies of their colours, so a palette change has to bind the
 * rows again.
 */
#include "foundation/ui/picker/calendar_parts.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/picker/app_calendar.h"
#include "foundation/ui/menu/app_menu_style.h"
#include "foundation/ui/theme/app_theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace foundation {

// ----- LazyButtonList --------------------------------------------------------

LazyButtonList::LazyButtonList(int count, int extent, Bind bind, QWidget* parent)
    : QAbstractScrollArea(parent), count_(std::max(0, count)), extent_(extent), bind_(std::move(bind))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows fill the width; the wheel and the keys scroll the list.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The scroll bar counts in pixels, so a single step is set to the height of one row.
    verticalScrollBar()->setSingleStep(extent_);
}

int LazyButtonList::offset() const { return verticalScrollBar()->value(); }

void LazyButtonList::setOffset(int offset)
{
    // The raw request is stored, not the clamped one. With an early viewport height the range can
    // cut it short, and resizeEvent() or the Show branch then tries the same number again.
    wanted_ = offset;
    applyOffset(offset);
}

void LazyButtonList::applyOffset(int offset)
{
    // The range has to match the present height first, or the clamp below would work with old
    // limits.
    syncRange();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(std::clamp(offset, bar->minimum(), bar->maximum()));
    // setValue() leads to scrollContentsBy() only when the value changes, so the rows are laid out
    // here for the case where it stays the same.
    relayout();
}

void LazyButtonList::ensureVisible(int index)
{
    // With an extent of 32, a height of 100 and offset 0, index 3 spans 96 to 128 and moves the
    // offset to 28, which puts its bottom edge on the viewport's. Index 1 is already whole and
    // leaves the offset alone.
    const int top = index * extent_;
    const int height = viewport()->height();
    if (top < offset()) {
        setOffset(top);
    } else if (top + extent_ > offset() + height) {
        setOffset(top + extent_ - height);
    }
}

void LazyButtonList::rebind()
{
    // Spare buttons are left out: relayout() binds them when they take on a new index.
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        bind_(it.value(), it.key());
    }
}

void LazyButtonList::syncRange()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, viewport()->height()));
    // The maximum is the offset that puts the last row at the bottom: 24 rows of 32 in a height of
    // 200 give 768 - 200 = 568. A list shorter than the viewport gets 0 and cannot scroll.
    bar->setRange(0, std::max(0, count_ * extent_ - viewport()->height()));
}

void LazyButtonList::relayout()
{
    const int top = offset();
    const int height = viewport()->height();
    // Partly visible rows count as in view. With extent 32, offset 40 and height 100, first is 40
    // / 32 = 1 and last is 139 / 32 = 4. An empty list gets the range 0 to -1, so the second loop
    // does not run. The extent must be above zero because of the division.
    const int first = count_ == 0 ? 0 : std::clamp(top / extent_, 0, count_ - 1);
    const int last = count_ == 0 ? -1 : std::clamp((top + std::max(height, 1) - 1) / extent_, 0, count_ - 1);
    // Rows that left the view are retired before new ones are built, so that their buttons can
    // serve the incoming indices in the same pass.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (it.key() < first || it.key() > last) {
            it.value()->hide();
            spare_.append(it.value());
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = first; i <= last; ++i) {
        AppButton* row = rows_.value(i);
        if (row == nullptr) {
            if (spare_.isEmpty()) {
                row = AppButton::textButton(QString(), viewport());
                // The filter is installed once per button and stays on through recycling; it is
                // how the list sees arrow keys while a row has the focus.
                row->installEventFilter(this);
            } else {
                row = spare_.takeLast();
            }
            rows_.insert(i, row);
            // Binding happens when a button takes on an index. A row that stays in view keeps its
            // old content, so a change of the data behind it needs rebind().
            bind_(row, i);
            row->show();
        }
        // Rows that were kept are moved as well, since positions are relative to the offset: row 2
        // at offset 40 with extent 32 sits at y = 24, before the inset is taken off.
        row->setGeometry(QRect(0, i * extent_ - top, viewport()->width(), extent_).marginsRemoved(inset_));
    }
}

bool LazyButtonList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) {
        return QAbstractScrollArea::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int step = key == Qt::Key_Down ? 1 : key == Qt::Key_Up ? -1 : 0;
    int from = -1;
    // The hash is keyed by index, so finding the index of a button takes a search, but just over
    // the few built rows. A button that is not a built row leaves from at -1.
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        if (it.value() == watched) {
            from = it.key();
        }
    }
    if (step == 0 || from < 0) {
        return QAbstractScrollArea::eventFilter(watched, event);
    }
    // The focus walks the rows; the list follows it.
    wanted_.reset();
    // At either end the target equals the row itself, so the focus stays put and the key is still
    // consumed.
    const int target = std::clamp(from + step, 0, count_ - 1);
    // If this scrolls, setOffset() records a new wanted offset. If the row is already whole in
    // view, the request stays cleared and a later resize cannot pull the list back to an old
    // position.
    ensureVisible(target);
    if (AppButton* next = row(target)) {
        next->setFocus(Qt::TabFocusReason);
    }
    return true;
}

void LazyButtonList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (wanted_) {
        applyOffset(*wanted_);
    } else {
        syncRange();
        relayout();
    }
}

// The deltas are ignored because relayout() works out the positions from the scroll bar's absolute
// value.
void LazyButtonList::scrollContentsBy(int, int) { relayout(); }

bool LazyButtonList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        wanted_.reset();  // the user scrolls now
    }
    // The range and the rows depend on the viewport's height, so they are brought up to date when
    // it is shown.
    if (event->type() == QEvent::Show) {
        if (wanted_) {
            applyOffset(*wanted_);
        } else {
            syncRange();
            relayout();
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ----- CalendarDropdown ------------------------------------------------------

namespace {

QFont dropdownItemFont(const QWidget* context)
{
    QFont font = AppMenuStyle::of(context).naturalTextStyle();
    font.setWeight(QFont::Normal);
    // The scale is applied to the pixel size, so the base style must carry one: 14 px at a text
    // scale of 1.25 is 17.5 and rounds to 18. itemSize() and bindRow() both use this font, which
    // keeps measured and drawn text equal.
    font.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * kitTextScale(context))));
    return font;
}

// The open menu of a drop-down: a popup that closes on a press outside it
// and does not replay a press on its own trigger, so the trigger toggles.
class DropdownMenu : public QWidget {
public:
    DropdownMenu(QWidget* trigger, QColor background, qreal radius)
        : QWidget(trigger, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
          trigger_(trigger), background_(background), radius_(radius)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        // Closing destroys the menu together with its list, which is why CalendarDropdown holds it
        // in a QPointer.
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(background_);
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Rows are clipped to the rounded outline.
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // A popup also receives presses made outside its own area, so the position has to be
        // tested.
        if (!rect().contains(event->position().toPoint())) {
            const QPoint global = event->globalPosition().toPoint();
            if (trigger_ && QRect(trigger_->mapToGlobal(QPoint(0, 0)), trigger_->size()).contains(global)) {
                setAttribute(Qt::WA_NoMouseReplay);
            }
            // This does not pass through CalendarDropdown::close(), so the drop-down's menu_ stays
            // set until the deferred deletion takes place.
            close();
            return;
        }
        QWidget::mousePressEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    QPointer<QWidget> trigger_;
    QColor background_;
    qreal radius_;
};

} // namespace

CalendarDropdown::CalendarDropdown(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    trigger_ = AppButton::textButton(QString(), this);
    layout->addWidget(trigger_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

CalendarDropdown::~CalendarDropdown() { close(); }

QString CalendarDropdown::fieldWord() const { return params_.year ? QStringLiteral("year") : QStringLiteral("month"); }

QString CalendarDropdown::textOf(int value) const
{
    // Months are padded to two digits, so 7 reads "07"; years are written as they are.
    return params_.year ? QString::number(value) : QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

void CalendarDropdown::setParams(Params params)
{
    // Must run before the move below overwrites the old values. The callback is left out of the
    // comparison, as std::function objects cannot be compared; a new callback alone keeps the menu
    // open, and its rows read params_.onChosen at the time of the press.
    const bool changed = params.year != params_.year || params.smallest != params_.smallest ||
                         params.largest != params_.largest || params.current != params_.current;
    params_ = std::move(params);
    if (changed) {
        close();
    }
    syncTrigger();
}

void CalendarDropdown::syncTrigger()
{
    trigger_->setObjectName(QStringLiteral("app-date-") + fieldWord());
    trigger_->setToolTip(params_.year ? QStringLiteral("选择年份") : QStringLiteral("选择月份"));
    trigger_->setText(textOf(params_.current));
    ButtonStyle style;
    // The text stops shrinking at 8 px: a scale of 0.75 gives 12, while 0.4 would give 6 and is
    // held at 8.
    const QFont title = AppTheme::font(std::max(8, qRound(16 * scale_)), 500);
    style.textStyle = [title](InteractionStates) { return title; };
    style.minimumSize = QSize(qRound(28 * scale_), qRound(32 * scale_));
    const int pad = qRound(4 * scale_);
    style.padding = QMargins(pad, 0, pad, 0);
    trigger_->setStyleOverride(style);
    // Without a callback or with an empty range the trigger gets no press handler, so it cannot
    // open a menu.
    const bool usable = params_.onChosen && params_.smallest <= params_.largest;
    trigger_->setOnPressed(usable ? std::function<void()>([this] { isOpen() ? close() : open(); }) : nullptr);
    // Taken last because the hint follows from the text and the style set above.
    setFixedSize(trigger_->sizeHint());
}

void CalendarDropdown::setScale(qreal scale)
{
    if (qFuzzyCompare(scale, scale_)) {
        return;
    }
    scale_ = scale;
    syncTrigger();
}

// The pointer alone is not enough: a menu that closed itself is hidden at once but deleted later.
bool CalendarDropdown::isOpen() const { return menu_ && menu_->isVisible(); }

QWidget* CalendarDropdown::menu() const { return menu_; }

QSize CalendarDropdown::itemSize() const
{
    const QFontMetricsF metrics(dropdownItemFont(this));
    qreal widest = 0;
    for (int digit = 0; digit <= 9; ++digit) {
        // The widest digit, repeated, stands for the widest text, so the menu keeps one width
        // whatever values it lists. Years are measured as four digits.
        widest = std::max(widest, metrics.horizontalAdvance(QString(params_.year ? 4 : 2, QChar(u'0' + digit))));
    }
    // 24 and 8 are the horizontal and vertical padding of bindRow(), 12 + 12 and 4 + 4, and have
    // to change with it. A widest text of 30.2 gives 31 + 24 = 55.
    const int width = static_cast<int>(std::ceil(widest)) + 24;
    const int height = std::max(32, static_cast<int>(std::ceil(metrics.height())) + 8);
    return QSize(width, height);
}

int CalendarDropdown::visibleRows() const
{
    // Twelve months show 7 rows and scroll; a range of two values shows 2.
    return std::clamp(params_.largest - params_.smallest + 1, 1, 7);
}

void CalendarDropdown::bindRow(AppButton* row, int index)
{
    // Indices start at zero from the smallest value: with smallest 1990, index 35 is 2025.
    const int value = params_.smallest + index;
    const AppMenuStyle menuStyle = AppMenuStyle::of(this);
    row->setObjectName(QStringLiteral("app-date-%1-%2").arg(fieldWord()).arg(value));
    row->setText(textOf(value));
    row->setAccessibleName(textOf(value));
    ButtonStyle style;
    const QFont font = dropdownItemFont(this);
    const QColor hover = menuStyle.hoverBackground();
    const QColor ink = menuStyle.menuText();
    style.textStyle = [font](InteractionStates) { return font; };
    style.background = [hover](InteractionStates s) {
        // Focus looks the same as hover, so walking the rows with the arrow keys shows where the
        // focus is.
        return s.testFlag(InteractionState::Hovered) || s.testFlag(InteractionState::Focused) ? hover : QColor(0, 0, 0, 0);
    };
    style.foreground = ButtonStyle::all(ink);
    style.overlay = ButtonStyle::all(QColor(0, 0, 0, 0));
    style.side = [](InteractionStates) { return std::optional<BorderSide>(); };
    style.shape = ButtonShape{ButtonShape::Rounded, 0};
    style.padding = QMargins(12, 4, 12, 4);
    style.minimumSize = QSize(0, 0);
    style.alignment = Qt::AlignCenter;
    row->setStyleOverride(style);
    row->setOnPressed([this, value] {
        // The callback is copied because it may lead back to setParams(), which overwrites params_
        // while the call is still running. The menu is closed before the owner hears of the
        // choice.
        const auto chosen = params_.onChosen;
        close();
        if (chosen) {
            chosen(value);
        }
    });
}

void CalendarDropdown::open()
{
    // Also drops a menu that closed itself and still awaits deletion. Disconnecting it here keeps
    // its late destroyed signal from clearing the list_ of the new menu.
    close();
    const int count = params_.largest - params_.smallest + 1;
    if (count <= 0) {
        return;
    }
    const AppMenuStyle menuStyle = AppMenuStyle::of(this);
    const MenuStyle look = menuStyle.menuStyle();
    auto* menu = new DropdownMenu(trigger_, look.background, look.shape.radius);
    menu->setObjectName(QStringLiteral("app-date-%1-menu").arg(fieldWord()));
    const QSize item = itemSize();
    const int rows = visibleRows();
    auto* layout = new QVBoxLayout(menu);
    layout->setContentsMargins(0, 0, 0, 0);
    // A fresh scroll position each time the menu opens.
    list_ = new LazyButtonList(count, item.height(), [this](AppButton* row, int index) { bindRow(row, index); }, menu);
    list_->setObjectName(QStringLiteral("app-date-%1-options").arg(fieldWord()));
    layout->addWidget(list_);
    menu->setFixedSize(item.width(), rows * item.height());
    menu_ = menu;
    // Covers the menu closing by itself, where close() has not cleared list_.
    connect(menu, &QObject::destroyed, this, [this] { list_ = nullptr; });

    // Puts the current value in the middle where the range allows. For months 1 to 12 with 7 rows,
    // current 6 gives 6 - 1 - 3 = 2 and shows 3 to 9; current 12 gives 8, is clamped to 5 and
    // shows 6 to 12. The upper limit cannot be negative, as rows is at most count.
    const int first = std::clamp(params_.current - params_.smallest - rows / 2, 0, count - rows);
    const QPoint below = trigger_->mapToGlobal(QPoint(trigger_->width() / 2, trigger_->height() + 4));
    menu->move(below.x() - item.width() / 2, below.y());
    menu->show();
    // Scrolling comes before the focus, because row() finds a button just for indices already laid
    // out.
    list_->setOffset(first * item.height());
    // Null when the current value lies outside the range; no row is focused then.
    if (AppButton* current = list_->row(params_.current - params_.smallest)) {
        current->setFocus(Qt::PopupFocusReason);
    }
}

void CalendarDropdown::close()
{
    if (menu_) {
        QWidget* menu = menu_;
        // Both pointers are cleared before the menu closes, so a nested call to close() finds
        // nothing left to do.
        menu_ = nullptr;
        list_ = nullptr;
        // The menu may be deleted only with its trigger, after this object is
        // gone: its destroyed signal must not reach it then.
        menu->disconnect(this);
        menu->close();  // deletes itself
    }
}

void CalendarDropdown::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        syncTrigger();
        // Row styles captured their colours when they were bound, so an open menu needs a new
        // binding to pick up the new ones.
        if (list_) {
            list_->rebind();
        }
    }
    QWidget::changeEvent(event);
}

// ----- CalendarDayGrid -------------------------------------------------------

ButtonStyle calendarCellStyle(const QWidget* context, bool selected, bool today, std::optional<QSize> size)
{
    const ColorScheme& colors = AppTheme::forWidget(context).colors();
    // The colours are copied out so that the lambdas below do not depend on the scheme object. A
    // style therefore keeps the colours of the moment it was made.
    const QColor primary = colors.primary;
    const QColor onPrimary = colors.onPrimary;
    const QColor onSurface = colors.onSurface;
    const QFont body = AppTheme::font(14, 400);
    ButtonStyle style;
    style.textStyle = [body](InteractionStates) { return body; };
    style.background = [=](InteractionStates) { return selected ? primary : QColor(0, 0, 0, 0); };
    style.foreground = [=](InteractionStates s) {
        // Disabled is tested first, so a disabled cell has faint text even when it is selected or
        // today.
        if (s.testFlag(InteractionState::Disabled)) {
            return withAlpha(onSurface, 0.3);
        }
        return selected ? onPrimary : today ? primary : onSurface;
    };
    style.side = [=](InteractionStates) -> std::optional<BorderSide> {
        // Today's outline gives way to the fill when the same day is selected.
        if (today && !selected) {
            return BorderSide{withAlpha(primary, 0.6), 1};
        }
        return std::nullopt;
    };
    style.shape = ButtonShape{ButtonShape::Rounded, 6};
    style.padding = QMargins();
    style.minimumSize = QSize(0, 0);
    style.fixedSize = size;
    style.alignment = Qt::AlignCenter;
    return style;
}

CalendarDayGrid::CalendarDayGrid(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("app-date-grid")); }

void CalendarDayGrid::setMonth(int year, int month, qreal scale, const std::function<Cell(QDate)>& cellOf,
                               const std::function<void(QDate)>& onPressed)
{
    scale_ = scale;
    const QDate first(year, month, 1);
    // Weeks start on Monday, which dayOfWeek() numbers 1. 1 February 2024 is a Thursday, so three
    // cells stay blank. The year and month must form a valid date, since an invalid one yields 0
    // there.
    blanks_ = first.dayOfWeek() - 1;
    const int days = daysInCalendarMonth(year, month);
    // Just the difference between the months is removed or added: going from 31 days to 28 deletes
    // the last three buttons.
    while (buttons_.size() > days) {
        delete buttons_.takeLast();
    }
    while (buttons_.size() < days) {
        auto* button = AppButton::textButton(QString(), this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        button->show();
        buttons_.append(button);
    }
    for (int day = 1; day <= days; ++day) {
        AppButton* button = buttons_[day - 1];
        const QDate date(year, month, day);
        const Cell cell = cellOf(date);
        button->setObjectName(QStringLiteral("app-date-day-%1").arg(day));
        button->setText(QString::number(day));
        button->setAccessibleName(QStringLiteral("%1年%2月%3日").arg(year).arg(month).arg(day));
        button->setProperty("selected", cell.selected);
        button->setProperty("today", cell.today);
        button->setStyleOverride(calendarCellStyle(this, cell.selected, cell.today, QSize(32, 32) * scale));
        if (cell.enabled && onPressed) {
            button->setOnPressed([onPressed, date] { onPressed(date); });
        } else {
            button->setOnPressed(nullptr);
        }
    }
    // 248 is the weekday row of 32 plus six weeks of 36. Six are enough for the longest case, 6
    // blanks and 31 days, and the height stays the same from month to month.
    setFixedHeight(static_cast<int>(std::lround(248 * scale)));
    // Called directly because a month of the same height brings no resize event, yet blanks_ may
    // have changed.
    place();
    update();
}

AppButton* CalendarDayGrid::dayButton(int day) const
{
    return day >= 1 && day <= buttons_.size() ? buttons_[day - 1] : nullptr;
}

QSize CalendarDayGrid::sizeHint() const { return QSize(280, static_cast<int>(std::lround(248 * scale_))); }

void CalendarDayGrid::place()
{
    const qreal cellWidth = width() / 7.0;
    const qreal cellHeight = 36 * scale_;
    const qreal top = 32 * scale_;
    // At width 280 and scale 1 a cell is 40 by 36 and the button 32. With three blanks, day 1 has
    // index 3 and lands at x = 120 + 4 and y = 32 + 2.
    const qreal side = std::min({32 * scale_, cellWidth, cellHeight});
    for (int i = 0; i < buttons_.size(); ++i) {
        const int index = blanks_ + i;
        const qreal x = (index % 7) * cellWidth + (cellWidth - side) / 2;
        const qreal y = top + (index / 7) * cellHeight + (cellHeight - side) / 2;
        buttons_[i]->setGeometry(QRectF(x, y, side, side).toRect());
    }
}

void CalendarDayGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void CalendarDayGrid::paintEvent(QPaintEvent*)
{
    // Monday comes first, matching the way setMonth() counts the blanks.
    static const QStringList weekdays{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                      QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                      QStringLiteral("日")};
    const ColorScheme& colors = AppTheme::forWidget(this).colors();
    QPainter p(this);
    p.setFont(AppTheme::font(13));
    p.setPen(colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : colors.onSurface);
    // The same division as in place(), which keeps the names above their columns.
    const qreal cellWidth = width() / 7.0;
    for (int i = 0; i < 7; ++i) {
        p.drawText(QRectF(i * cellWidth, 0, cellWidth, 32 * scale_), Qt::AlignCenter, weekdays[i]);
    }
}

} // namespace foundation

namespace foundation {

// ----- TimeColumn ------------------------------------------------------------

TimeColumn::TimeColumn(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params))
{
    // This is the class constant, which hides QWidget::width() here.
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    header_ = new QLabel(params_.unit, this);
    header_->setAlignment(Qt::AlignCenter);
    header_->setFixedHeight(32);
    header_->setFont(AppTheme::font(13));
    column->addWidget(header_);
    list_ = new LazyButtonList(params_.count, extent, [this](AppButton* row, int value) { bindRow(row, value); }, this);
    list_->setRowInset(QMargins(4, 2, 4, 2));
    column->addWidget(list_, 1);
    // The selection is compared with itself in this call, so it does not scroll; the next line
    // sets the starting offset.
    setParams(params_);
    // Leaves two rows above the selected one: value 10 starts at 8 * 32 = 256. The list remembers
    // the request until it has its real height.
    list_->setOffset(std::max(0, params_.selected - 2) * extent);
}

void TimeColumn::setParams(Params params)
{
    // Read before the move replaces it, since the scroll below depends on a changed selection.
    const int before = params_.selected;
    params_ = std::move(params);
    header_->setText(params_.unit);
    list_->setObjectName(QStringLiteral("app-date-time-%1-list").arg(params_.field));
    const ColorScheme& colors = AppTheme::forWidget(this).colors();
    QPalette palette = header_->palette();
    palette.setColor(QPalette::WindowText, colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : colors.onSurface);
    header_->setPalette(palette);
    list_->rebind();
    if (params_.selected != before) {
        const int top = params_.selected * extent;
        const int shown = list_->offset();
        // With offset 256 and height 200, value 20 spans 640 to 672, beyond 456, so the list moves
        // to 18 * 32 = 576.
        if (top < shown || top + extent > shown + list_->viewport()->height()) {
            list_->setOffset((params_.selected - 2) * extent);  // clamped by the list
        }
    }
}

void TimeColumn::bindRow(AppButton* row, int value)
{
    const bool selected = value == params_.selected;
    row->setObjectName(QStringLiteral("app-date-time-%1-%2").arg(params_.field).arg(value));
    row->setText(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')));
    row->setAccessibleName(QString::number(value) + params_.unit);
    row->setProperty("selected", selected);
    row->setStyleOverride(calendarCellStyle(this, selected, false, std::nullopt));
    // A missing predicate allows every value, while a missing callback disables them all.
    const bool enabled = params_.onPressed && (!params_.enabled || params_.enabled(value));
    if (enabled) {
        row->setOnPressed([this, value] {
            const auto onPressed = params_.onPressed;  // the owner re-syncs this column from inside
            onPressed(value);
        });
    } else {
        row->setOnPressed(nullptr);
    }
}

void TimeColumn::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        // The parameter is taken by value, so params_ is copied before it is moved back into
        // itself. The call renews the header's colour and the styles of the built rows.
        setParams(params_);
    }
    QWidget::changeEvent(event);
}

} // namespace foundation

#include "moc_calendar_parts.cpp"
