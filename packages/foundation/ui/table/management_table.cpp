#include "foundation/ui/table/management_table.h"
#include "foundation/ui/dialog/keyboard_focus.h"

#include "foundation/ui/theme/kit_colors.h"
#include "foundation/ui/table/management_table_accessibility.h"
#include "foundation/ui/table/management_table_parts.h"
#include "foundation/ui/table/table_value.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace foundation {

using table_detail::SortHeader;
using table_detail::TableCanvas;
using table_detail::TableRow;

namespace {

constexpr int kOverscanRows = 4;
// What one turn of sliced building may spend, leaving room for the frame's
// painting and for polishing the widgets the slice made, which Qt does after it.
constexpr int kSliceMs = 5;

QMargins bodyPadding(const ManagementTableParams& p, int business)
{
    if (business < 0) {
        return p.cellPadding;
    }
    return p.columnPadding.value(business, p.cellPadding);
}

int preferredHeight(const QWidget* cell)
{
    return std::max(0, cell->sizeHint().expandedTo(cell->minimumSize()).boundedTo(cell->maximumSize()).height());
}


// Under the header row, in the header's colour of the look shown now.
class HeaderClip : public QWidget {
public:
    explicit HeaderClip(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kitColors(this).surfaceHighest); }
};

// The frame is drawn over the content, so the clipped corners get a clean edge.
class TableBorder : public QWidget {
public:
    explicit TableBorder(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A cosmetic pen: one device pixel at any scale, like the grid lines.
        QPen pen(kitColors(this).outline, 1);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const qreal half = 0.5 / devicePixelRatioF();
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 5, 5);
    }
};

// Behind a row's pinned cells: the row's fill, so the columns scrolling under
// them do not show through, and its lines. It takes the pointer, so a click
// there never reaches a cell hidden under it, and passes it on to the row.
class PinBacking : public QWidget {
public:
    PinBacking(TableRow* row, bool header) : QWidget(row), row_(row), header_(header)
    {
        setObjectName(QStringLiteral("management-table-pinned"));
    }
    std::vector<int> lines;  // x of the lines between the pinned columns

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const KitColors colors = kitColors(this);
        p.fillRect(rect(), header_ ? colors.surfaceHighest : colors.surface);
        if (!header_ && row_->background().has_value()) {
            p.fillRect(rect(), *row_->background());
        }
        if (!header_ && row_->disabledLook()) {
            p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.12));
        }
        p.fillRect(QRect(0, height() - 1, width(), 1), colors.outline);
        p.fillRect(QRect(0, 0, 1, height()), colors.outline);
        for (const int x : lines) {
            p.fillRect(QRect(x, 0, 1, height()), colors.outline);
        }
    }

private:
    TableRow* row_;
    bool header_;
};

bool stateOrActions(const QString& header)
{
    return header == QStringLiteral("操作") || header.endsWith(QStringLiteral("状态"));
}

} // namespace

ManagementTable::ManagementTable(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("management-table"));
    setFocusHome(this);  // a row's action that goes with its row leaves the focus here
    table_detail::installTableAccessibility();
    drag_ = std::make_unique<table_detail::TableDrag>(this);
    headerClip_ = new HeaderClip(this);
    header_ = new TableRow(this, true, headerClip_);
    body_ = new QScrollArea(this);
    body_->setFrameShape(QFrame::NoFrame);
    body_->setFocusPolicy(Qt::NoFocus);  // Tab goes from row action to row action, not to an unseen stop
    body_->setWidgetResizable(false);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    canvas_ = new TableCanvas(this);
    body_->setWidget(canvas_);
    frame_ = new TableBorder(this);
    connect(body_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int x) {
                header_->move(-x, 0);
                shiftPinned();
            });
    connect(body_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (fixedMode()) {
            // Scrolling moves the canvas, not its rows: only new ones need placing.
            realizeRows(false);
            releaseDiscarded();
        } else if (slicing() && pendingRows_ > 0 && !laying_) {
            // Rows scrolled to may not be built yet.
            if (!buildInPlace(false, -1, 0)) {
                keepHeights_ = true;
                relayout();
                keepHeights_ = false;
            }
        } else if (lazilyShown()) {
            revealRows();
        }
    });
    sliceTimer_.setSingleShot(true);
    sliceTimer_.setInterval(0);
    connect(&sliceTimer_, &QTimer::timeout, this, &ManagementTable::buildSlice);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    applyColors();
}

ManagementTable::ManagementTable(ManagementTableParams params, QWidget* parent) : ManagementTable(parent)
{
    sync(std::move(params));
}

ManagementTable::~ManagementTable()
{
    drag_->stop();
    if (discarded_ != nullptr && discarded_->parent() != this) {
        discarded_->deleteLater();
    }
}

QWidget* ManagementTable::header() const noexcept
{
    return header_;
}

QWidget* ManagementTable::headerCell(int column) const
{
    const auto& cells = header_->cells;
    return column >= 0 && static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)].data() : nullptr;
}

int ManagementTable::pinnedCount() const
{
    const int count = static_cast<int>(params_.columns.size());
    // At least one column scrolls.
    if (params_.pinnedColumns.has_value()) {
        return std::clamp(*params_.pinnedColumns, 0, std::max(0, count - 1));
    }
    int pinned = 0;
    while (pinned < count - 1 && stateOrActions(params_.headers.value(count - 1 - pinned))) {
        ++pinned;
    }
    return pinned;
}

void ManagementTable::shiftPinned()
{
    const int visible = static_cast<int>(header_->cells.size());
    if (firstPinned_ >= visible || laying_) {
        return;
    }
    // The excess the columns were laid out for; the bar's range follows it a step later.
    const int shift = std::clamp(body_->horizontalScrollBar()->value(), 0, pinExcess_) - pinExcess_;
    if (shift != pinShift_) {
        movePinned(shift - pinShift_);
        pinShift_ = shift;
    }
}

void ManagementTable::movePinned(int delta)
{
    // Only the pinned cells move; the rest scroll with the content.
    auto move = [this, delta](TableRow* row) {
        for (size_t v = static_cast<size_t>(firstPinned_); v < row->cells.size(); ++v) {
            if (QWidget* cell = row->cells[v]) {
                cell->move(cell->pos() + QPoint(delta, 0));
            }
        }
        if (row->pinBack != nullptr) {
            row->pinBack->move(row->pinBack->pos() + QPoint(delta, 0));
        }
    };
    move(header_);
    for (TableRow* row : std::as_const(rows_)) {
        move(row);
    }
}

double ManagementTable::textWidth(const QFont& base, const QString& text)
{
    QFont f = base;
    f.setPixelSize(12);
    return cachedTextAdvance(f, text);
}

std::vector<TableColumn> ManagementTable::visibleColumns() const
{
    std::vector<TableColumn> out;
    out.reserve(params_.columns.size() + 1);
    if (params_.showIndex) {
        out.push_back(TableColumn::fixed(params_.indexWidth));
    }
    const QFont f = cellFont();
    for (int b = 0; b < static_cast<int>(params_.columns.size()); ++b) {
        const TableColumn& c = params_.columns[static_cast<size_t>(b)];
        double minWidth = c.minWidth;
        if (c.flex != 0) {
            // A column that gives way to a narrow table keeps its header whole.
            minWidth = std::min(std::max(minWidth, headerWidth(f, b)), c.maxWidth);
        }
        out.push_back(TableColumn{c.flex, minWidth, c.maxWidth, {}});
    }
    return out;
}

double ManagementTable::headerWidth(const QFont& font, int business) const
{
    // Whole pixels, as a cell lays its text out: a fraction lost to rounding would cut the text.
    return std::ceil(cachedTextAdvance(font, params_.headers.value(business))) +
           (params_.sortableColumns.contains(business) ? 20 : 0) +
           params_.cellPadding.left() + params_.cellPadding.right() + 1;
}

QFont ManagementTable::cellFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    return f;
}

void ManagementTable::adoptFont(QWidget* cell) const
{
    // A style sheet keeps a widget's font from reaching the widgets inside it,
    // so the cells would draw in the application's larger font while the
    // columns are measured in this one: each cell the table takes in gets it,
    // down to its own widgets that have no font of their own.
    const QFont f = cellFont();
    auto give = [&f](QWidget* w) {
        if ((!w->testAttribute(Qt::WA_SetFont) || w->property("tableFont").toBool()) && w->font() != f) {
            w->setFont(f);
            w->setProperty("tableFont", true);
        }
    };
    give(cell);
    for (QWidget* child : cell->findChildren<QWidget*>()) {
        give(child);
    }
}

std::vector<double> ManagementTable::cappedNatural(const std::vector<TableColumn>& columns, int available) const
{
    // A long text never widens its column past the table: the column takes
    // what the others leave, and its cells cut the text with an ellipsis.
    std::vector<double> natural = natural_;
    if (available <= 0 || natural.size() != columns.size()) {
        return natural;
    }
    std::vector<double> base(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        const TableColumn& c = columns[i];
        base[i] = c.flex == 0 ? c.minWidth : std::clamp(std::min(natural[i], double(available)), c.minWidth, c.maxWidth);
    }
    double total = 0;
    for (const double w : base) {
        total += w;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].flex == 0) {
            continue;
        }
        const double room = std::max(columns[i].minWidth, available - (total - base[i]));
        natural[i] = std::min(natural[i], room);
    }
    return natural;
}

std::vector<double> ManagementTable::measure() const
{
    const QFont f = cellFont();
    std::vector<double> natural;
    natural.reserve(params_.columns.size() + 1);
    if (params_.showIndex) {
        natural.push_back(0);
    }
    const int rows = std::min(params_.rowCount, 200);
    for (int b = 0; b < static_cast<int>(params_.columns.size()); ++b) {
        const TableColumn& column = params_.columns[static_cast<size_t>(b)];
        if (column.flex == 0) {
            natural.push_back(0);
            continue;
        }
        double width = headerWidth(f, b) - 1;
        if (column.cellText) {
            const QMargins pad = bodyPadding(params_, b);
            for (int row = 0; row < rows; ++row) {
                const std::optional<QString> text = column.cellText(row);
                if (!text.has_value() || text->isEmpty()) {
                    continue;
                }
                for (const QStringView line : QStringView(*text).split(QLatin1Char('\n'))) {
                    width = std::max(width, std::ceil(cachedTextAdvance(f, line.toString())) + pad.left() + pad.right());
                }
            }
        }
        natural.push_back(width + 1);
    }
    return natural;
}

void ManagementTable::sync(ManagementTableParams params)
{
    const ManagementTableParams old = std::move(params_);
    params_ = std::move(params);
    keys_.clear();
    drag_->parametersChanged(old);
    natural_ = measure();
    setSizePolicy(QSizePolicy::Expanding, params_.shrinkWrap ? QSizePolicy::Fixed
                                          : fixedMode()      ? QSizePolicy::Maximum
                                                             : QSizePolicy::Expanding);
    syncHeader();
    ++generation_;
    relayout();
    if (!slicing()) {
        releaseDiscarded();
    }
    // Sliced building lets the discarded rows go after the frame (see buildSlice).
    updateGeometry();
}

QString ManagementTable::keyOf(int row) const
{
    if (row < 0 || row >= params_.rowCount) {
        return params_.rowKey ? params_.rowKey(row) : QString::number(row);
    }
    // Asked for every row on every slice: each key is made once per sync.
    if (keys_.size() != static_cast<size_t>(params_.rowCount)) {
        keys_.assign(static_cast<size_t>(params_.rowCount), QString());
    }
    QString& key = keys_[static_cast<size_t>(row)];
    if (key.isNull()) {
        key = params_.rowKey ? params_.rowKey(row) : QString::number(row);
    }
    return key;
}

void ManagementTable::applyColors()
{
    colorsLight_ = kitIsLight(this);
    const KitColors colors = kitColors(this);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colors.text);
    p.setColor(QPalette::Text, colors.text);
    p.setColor(QPalette::PlaceholderText, colors.mutedText);
    p.setColor(QPalette::Window, colors.surface);
    p.setColor(QPalette::Base, colors.surface);
    setPalette(p);
}

bool ManagementTable::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::DynamicPropertyChange:
        applyColors();
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // A theme switch restyles the tables on screen too; the check keeps
        // the table's own palette change from coming back here.
        if (colorsLight_ != kitIsLight(this)) {
            applyColors();
        }
        break;
    case QEvent::FontChange:
        natural_ = measure();
        relayout();
        break;
    default:
        break;
    }
    return handled;
}

void ManagementTable::syncHeader()
{
    const int visible = static_cast<int>(params_.columns.size()) + (params_.showIndex ? 1 : 0);
    std::vector<QPointer<QWidget>>& cells = header_->cells;
    for (size_t i = static_cast<size_t>(visible); i < cells.size(); ++i) {
        discard(cells[i]);
    }
    cells.resize(static_cast<size_t>(visible));
    for (int v = 0; v < visible; ++v) {
        const int b = businessColumn(v);
        QWidget* previous = cells[static_cast<size_t>(v)];
        QWidget* next = nullptr;
        if (b < 0) {
            auto* label = qobject_cast<QLabel*>(previous);
            if (label == nullptr || label->property("tableCell").toString() != QLatin1String("header-text")) {
                label = new QLabel;
                label->setProperty("tableCell", QStringLiteral("header-text"));
            }
            label->setText(QStringLiteral("序号"));
            next = label;
        } else {
            if (params_.headerBuilder) {
                const bool custom = previous != nullptr && previous->property("tableCell").isNull();
                next = params_.headerBuilder(b, custom ? previous : nullptr);
            }
            if (next == nullptr && params_.sortableColumns.contains(b)) {
                auto* sort = qobject_cast<SortHeader*>(previous);
                if (sort == nullptr) {
                    sort = new SortHeader;
                    sort->setProperty("tableCell", QStringLiteral("sort"));
                }
                sort->set(b, params_.headers.value(b), params_.sortColumnIndex == b, params_.sortAscending);
                sort->onSort = params_.onSort;
                sort->setCursor(params_.onSort ? Qt::PointingHandCursor : Qt::ArrowCursor);
                next = sort;
            } else if (next == nullptr) {
                auto* label = qobject_cast<QLabel*>(previous);
                if (label == nullptr || label->property("tableCell").toString() != QLatin1String("header-text")) {
                    label = new QLabel;
                    label->setProperty("tableCell", QStringLiteral("header-text"));
                }
                label->setText(params_.headers.value(b));
                next = label;
            }
        }
        if (next != previous) {
            discard(previous);
            adoptFont(next);
            next->setParent(header_);
            next->show();
            table_detail::adoptCell(next);
        }
        cells[static_cast<size_t>(v)] = next;
    }
}

double ManagementTable::bodyContentHeight() const
{
    if (fixedMode()) {
        return params_.rowHeight * params_.rowCount;
    }
    return rowTops_.empty() ? 0 : rowTops_.back();
}

int ManagementTable::rowAt(int y) const
{
    if (y < 0 || params_.rowCount <= 0) {
        return -1;
    }
    if (fixedMode()) {
        const int row = static_cast<int>(y / params_.rowHeight);
        return row < params_.rowCount ? row : -1;
    }
    if (rowTops_.size() < 2 || y >= rowTops_.back()) {
        return -1;
    }
    const auto it = std::upper_bound(rowTops_.begin(), rowTops_.end(), y);
    return static_cast<int>(it - rowTops_.begin()) - 1;
}

QRect ManagementTable::rowRect(int row) const
{
    const int w = edges_.empty() ? 0 : edges_.back();
    if (fixedMode()) {
        const int top = static_cast<int>(std::lround(row * params_.rowHeight));
        const int bottom = static_cast<int>(std::lround((row + 1) * params_.rowHeight));
        return {0, top, w, bottom - top};
    }
    if (row < 0 || static_cast<size_t>(row) + 1 >= rowTops_.size()) {
        return {};
    }
    return {0, rowTops_[static_cast<size_t>(row)], w,
            rowTops_[static_cast<size_t>(row) + 1] - rowTops_[static_cast<size_t>(row)]};
}

QWidget* ManagementTable::rowWidget(int row) const
{
    if (row < 0 || row >= params_.rowCount) {
        return nullptr;
    }
    TableRow* r = rows_.value(keyOf(row));
    return r != nullptr && r->index == row ? r : nullptr;
}

QWidget* ManagementTable::cellWidget(int row, int column) const
{
    auto* r = static_cast<TableRow*>(rowWidget(row));
    const int v = params_.showIndex ? column + 1 : column;
    if (r == nullptr || v < 0 || static_cast<size_t>(v) >= r->cells.size()) {
        return nullptr;
    }
    return r->cells[static_cast<size_t>(v)];
}

void ManagementTable::updateRow(TableRow* row, int index)
{
    row->index = index;
    row->generation = generation_;
    row->measuredHeight = -1;
    row->placedStamp = ~quint64(0);
    // A screen's own row keys double as the rows' test keys.
    if (params_.rowKey) {
        row->setObjectName(keyOf(index));
    }
    const int visible = static_cast<int>(params_.columns.size()) + (params_.showIndex ? 1 : 0);
    for (size_t i = static_cast<size_t>(visible); i < row->cells.size(); ++i) {
        discard(row->cells[i]);
    }
    row->cells.resize(static_cast<size_t>(visible));
    const bool handleMode = reorderActive() && params_.dragHandleColumn.has_value();
    for (int v = 0; v < visible; ++v) {
        const int b = businessColumn(v);
        QWidget* previous = row->cells[static_cast<size_t>(v)];
        QWidget* next = nullptr;
        if (b < 0) {
            auto* label = qobject_cast<QLabel*>(previous);
            if (label == nullptr) {
                label = new QLabel;
                label->setAlignment(Qt::AlignCenter);
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
            label->setText(QString::number(params_.indexStart + index));
            next = label;
        } else {
            next = params_.cellBuilder ? params_.cellBuilder(index, b, previous) : nullptr;
            if (next == nullptr) {
                next = previous != nullptr && previous->property("tableCell").toString() == QLatin1String("empty")
                           ? previous
                           : new QWidget;
                next->setProperty("tableCell", QStringLiteral("empty"));
            }
        }
        if (next != previous) {
            discard(previous);
            adoptFont(next);
            next->setParent(row);
            // A row not shown yet shows its cells with it, after they are placed;
            // showing an unplaced cell now would size it to its hint for nothing.
            // A cell its builder hid stays hidden.
            const bool hiddenByBuilder = next->isHidden() && next->testAttribute(Qt::WA_WState_ExplicitShowHide);
            if (!hiddenByBuilder && (row->isVisible() || next->isHidden())) {
                next->show();
            }
            table_detail::adoptCell(next);
        }
        if (handleMode && params_.dragHandleColumn == v) {
            next->setCursor(Qt::OpenHandCursor);
        } else if (next->testAttribute(Qt::WA_SetCursor) && next->cursor().shape() == Qt::OpenHandCursor) {
            next->unsetCursor();
        }
        row->cells[static_cast<size_t>(v)] = next;
    }
    if (reorderActive() && !params_.dragHandleColumn.has_value()) {
        row->setCursor(Qt::OpenHandCursor);
    } else if (row->testAttribute(Qt::WA_SetCursor)) {
        row->unsetCursor(); // sends an event, for every row of every sync
    }
    row->setBackground(params_.rowColor ? params_.rowColor(index) : std::nullopt);
    row->setDisabledLook(params_.rowDisabled && params_.rowDisabled(index));
    row->widthDependent = std::any_of(row->cells.begin(), row->cells.end(), [](const QPointer<QWidget>& cell) {
        return cell != nullptr && cell->hasHeightForWidth();
    });
}

void ManagementTable::layoutRowCells(TableRow* row, int height)
{
    const bool header = row == header_;
    for (size_t v = 0; v < row->cells.size() && v + 1 < edges_.size(); ++v) {
        QWidget* cell = row->cells[v];
        if (cell == nullptr) {
            continue;
        }
        const int b = businessColumn(static_cast<int>(v));
        const bool last = v + 2 == edges_.size();
        QRect area(edges_[v], 0, edges_[v + 1] - edges_[v] - (last ? 0 : 1), height - 1);
        if (static_cast<int>(v) >= firstPinned_) {
            area.translate(pinShift_, 0);
        }
        QMargins pad = header ? QMargins(params_.cellPadding.left(), 0, params_.cellPadding.left(), 0)
                              : bodyPadding(params_, b);
        const QRect inner = area.marginsRemoved(pad);
        Qt::Alignment align = b < 0 ? Qt::AlignCenter : (header ? Qt::AlignLeft | Qt::AlignVCenter : params_.alignment);
        if (header && b >= 0) {
            // A built header label takes its place in the column from its own alignment.
            if (const auto* label = qobject_cast<const QLabel*>(cell)) {
                if (const Qt::Alignment horizontal = label->alignment() & Qt::AlignHorizontal_Mask; horizontal != 0) {
                    align = horizontal | Qt::AlignVCenter;
                }
            }
        }
        const QSize hint = cell->sizeHint();
        int w = inner.width();
        if (!(cell->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)) {
            w = std::min(w, std::max(hint.width(), cell->minimumSizeHint().width()));
        }
        w = std::max(0, w);
        const int h0 = cell->hasHeightForWidth() ? cell->heightForWidth(w) : -1;
        int h = h0 >= 0 ? h0 : preferredHeight(cell);
        h = std::clamp(h, 0, std::max(0, inner.height()));
        cell->setGeometry(QStyle::alignedRect(Qt::LeftToRight, align, QSize(w, h), inner));
    }
    const size_t pinned = static_cast<size_t>(firstPinned_);
    if (pinned < row->cells.size() && pinned + 1 < edges_.size()) {
        // Drawn over the columns that scroll under it, and under its own cells.
        if (row->pinBack == nullptr) {
            row->pinBack = new PinBacking(row, header);
        }
        auto* back = static_cast<PinBacking*>(row->pinBack.data());
        const int left = edges_[pinned] - 1;
        back->setGeometry(left + pinShift_, 0, edges_.back() - left, height);
        back->lines.clear();
        for (size_t v = pinned + 1; v + 1 < edges_.size(); ++v) {
            back->lines.push_back(edges_[v] - 1 - left);
        }
        back->show();
        back->raise();
        for (size_t v = pinned; v < row->cells.size(); ++v) {
            if (QWidget* cell = row->cells[v]) {
                cell->raise();
            }
        }
        back->update();
    } else if (row->pinBack != nullptr && !row->pinBack->isHidden()) {
        row->pinBack->hide();
    }
}

int ManagementTable::autoHeightOf(TableRow* row) const
{
    // Measured once per layout pass: a pass asks for each row's height several times.
    if (row->measuredStamp == heightStamp_ && row->measuredHeight >= 0) {
        return row->measuredHeight;
    }
    row->measuredStamp = heightStamp_;
    row->measuredHeight = measureRowHeight(row);
    return row->measuredHeight;
}

int ManagementTable::measureRowHeight(TableRow* row) const
{
    int height = static_cast<int>(std::ceil(params_.rowHeight));
    for (size_t v = 0; v < row->cells.size() && v + 1 < edges_.size(); ++v) {
        QWidget* cell = row->cells[v];
        if (cell == nullptr) {
            continue;
        }
        const QMargins pad = bodyPadding(params_, businessColumn(static_cast<int>(v)));
        const int inner = edges_[v + 1] - edges_[v] - 1 - pad.left() - pad.right();
        int w = std::max(0, inner);
        if (!(cell->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)) {
            w = std::min(w, std::max(cell->sizeHint().width(), cell->minimumSizeHint().width()));
        }
        int h = cell->hasHeightForWidth() ? cell->heightForWidth(w) : -1;
        if (h < 0) {
            h = preferredHeight(cell);
        }
        height = std::max(height, h + pad.top() + pad.bottom() + 1);
    }
    return height;
}

void ManagementTable::placeRow(TableRow* row, int index, bool show)
{
    const QRect area = rowRect(index);
    row->base = area.topLeft();
    // Building further slices keeps the heights: a row whose content and
    // size stay keeps its cells where they are, so a slice costs the rows it builds.
    const bool resized = row->size() != area.size();
    if (resized) {
        row->resize(area.size());
    }
    if (resized || row->placedStamp != heightStamp_) {
        if (show || row->isVisible()) {
            layoutRowCells(row, area.height());
            row->placedStamp = heightStamp_;
        } else {
            // Most growing rows are out of sight: their cells take their
            // places when the row is shown.
            row->placedStamp = ~quint64(0);
        }
    }
    row->move(area.topLeft() + QPoint(0, drag_->offsetOf(index)));
    if (show) {
        row->show();
    } else if (!row->isVisible()) {
        // Held back explicitly, or showing the table would show it too.
        row->hide();
    }
}

bool ManagementTable::lazilyShown() const
{
    return !fixedMode() && !params_.shrinkWrap;
}

int ManagementTable::aheadMargin() const
{
    // Rows are shown as scrolling brings them this near, before they are painted.
    return static_cast<int>(std::ceil(2 * params_.rowHeight));
}

bool ManagementTable::nearView(int index) const
{
    const int top = body_->verticalScrollBar()->value();
    const int span = std::max(body_->viewport()->height(), viewportSpan_);
    const int margin = aheadMargin();
    const QRect area = rowRect(index);
    return area.bottom() >= top - margin && area.top() <= top + span + margin;
}

void ManagementTable::revealRows()
{
    // Growing rows all exist, as their heights come from their cells, but
    // showing a widget is what costs: rows far from the view wait until
    // scrolling brings them near.
    if (rowTops_.size() < 2) {
        return;
    }
    const int top = body_->verticalScrollBar()->value();
    const int span = std::max(body_->viewport()->height(), viewportSpan_);
    const int margin = aheadMargin();
    const int first = std::max(0, rowAt(std::max(0, top - margin)));
    int last = rowAt(top + span + margin);
    if (last < 0) {
        last = params_.rowCount - 1;
    }
    for (int index = first; index <= last; ++index) {
        TableRow* row = rows_.value(keyOf(index));
        if (row != nullptr && row->index == index && row->isHidden()) {
            placeRow(row, index);
        }
    }
}

void ManagementTable::discard(QWidget* w)
{
    if (w == nullptr) {
        return;
    }
    // Taking a widget out of its window walks the window's whole focus chain,
    // so a page change doing it row by row cost more than building the page.
    // Discarded widgets gather under one hidden holder in this window and
    // leave it together; the holder is deleted later, as cells may be the
    // sender of the signal that led to this sync.
    if (discarded_ == nullptr) {
        // In the table, so the widgets inherit what they had (palette, font)
        // and moving them costs no restyle.
        discarded_ = new QWidget(this);
        discarded_->setObjectName(QStringLiteral("management-table-discarded"));
        discarded_->hide();
    }
    w->setParent(discarded_);  // hides it
}

void ManagementTable::releaseDiscarded()
{
    if (discarded_ != nullptr) {
        discarded_->setParent(nullptr);
        discarded_->deleteLater();
        discarded_ = nullptr;
    }
}

void ManagementTable::realizeRows(bool placeAll)
{
    if (laying_ && fixedMode()) {
        // relayout() calls back once the geometry is settled.
    }
    QHash<QString, TableRow*> kept;
    int first = 0;
    int last = params_.rowCount - 1;
    if (fixedMode() && params_.rowHeight > 0) {
        const int top = body_->verticalScrollBar()->value();
        // The viewport may not have taken its new size yet when hidden.
        const int span = std::max(body_->viewport()->height(), viewportSpan_);
        first = std::max(0, static_cast<int>(top / params_.rowHeight) - kOverscanRows);
        last = std::min(params_.rowCount - 1, static_cast<int>((top + span) / params_.rowHeight) + kOverscanRows);
    }
    const QString dragged = drag_->draggedKey();
    // Sliced building: only rows near the view are built or updated now; the
    // others follow in later turns (see buildSlice), and until then a row
    // not built takes the estimated height and an existing one keeps its content.
    const bool sliced = slicing();
    const int top = body_->verticalScrollBar()->value();
    // The frame a change asks for builds only what it shows; the rows just
    // beyond it come with the next slice, or at once when scrolling nears them.
    const int ahead = slicing_ || keepHeights_ ? aheadMargin() : 0;
    const int reach = top + std::max(body_->viewport()->height(), viewportSpan_) + ahead;
    int y = 0;
    QSet<QString> seen;
    pendingRows_ = 0;
    const bool slotted = !fixedMode();
    slots_.assign(slotted ? static_cast<size_t>(params_.rowCount) : 0, nullptr);
    duplicateSlots_.clear();
    cursor_ = params_.rowCount;
    for (int index = first; index <= last; ++index) {
        QString key = keyOf(index);
        if (sliced ? seen.contains(key) : kept.contains(key)) {
            key += QStringLiteral("#%1").arg(index);  // a duplicate key must not share widgets
            duplicateSlots_.insert(index);
        }
        TableRow* row = rows_.take(key);
        if (sliced) {
            seen.insert(key);
            const bool current = row != nullptr && row->generation == generation_ && row->index == index;
            const int height = row != nullptr ? autoHeightOf(row) : estimatedHeight();
            const bool near = y <= reach && y + height >= top - ahead;
            // A slice builds at least one row, however slow the machine.
            const bool inSlice = slicing_ && (builtInSlice_ == 0 || !sliceDeadline_.hasExpired());
            if (!current && !near && !inSlice) {
                ++pendingRows_;
                cursor_ = std::min(cursor_, index);
                if (row != nullptr) {
                    row->index = index;  // placed where it now belongs, its content updated later
                    kept.insert(key, row);
                    slots_[static_cast<size_t>(index)] = row;
                }
                y += height;
                continue;
            }
        }
        bool fresh = false;
        if (slicing_ && (row == nullptr || row->generation != generation_ || row->index != index)) {
            ++builtInSlice_;
        }
        if (row == nullptr) {
            row = new TableRow(this, false, canvas_);
            row->key = key;
            updateRow(row, index);
            fresh = true;
        } else if (row->generation != generation_ || row->index != index) {
            updateRow(row, index);
            fresh = true;
        }
        kept.insert(key, row);
        if (slotted) {
            slots_[static_cast<size_t>(index)] = row;
        }
        if (fixedMode() && (placeAll || fresh)) {
            placeRow(row, index);
        }
        if (sliced) {
            y += autoHeightOf(row);
        }
    }
    // The dragged row holds the pointer grab, so it outlives scrolling away.
    if (!dragged.isEmpty() && rows_.contains(dragged)) {
        TableRow* row = rows_.take(dragged);
        kept.insert(dragged, row);
        const bool fresh = row->index < params_.rowCount && row->generation != generation_;
        if (fresh) {
            updateRow(row, row->index);
        }
        if (fixedMode() && row->index < params_.rowCount && (placeAll || fresh)) {
            placeRow(row, row->index);
        }
    }
    for (TableRow* stale : std::as_const(rows_)) {
        discard(stale);
    }
    rows_ = std::move(kept);
}

void ManagementTable::relayout()
{
    if (laying_) {
        return;
    }
    laying_ = true;
    const std::vector<TableColumn> columns = visibleColumns();
    const int offered = std::max(0, width() - 2);
    const int headerH = static_cast<int>(std::lround(params_.headerHeight));
    const int bodyH = std::max(0, height() - 2 - headerH);
    const int barW = body_->verticalScrollBar()->sizeHint().width();
    const int barH = body_->horizontalScrollBar()->sizeHint().height();
    // Growing rows are built for the view before the body takes its new size.
    viewportSpan_ = bodyH;

    auto computeEdges = [&](int available) {
        std::vector<double> widths = resolveTableColumnWidths(columns, cappedNatural(columns, available), available);
        // Heights follow the columns' widths; building more rows keeps those it has.
        if (!keepHeights_ || widths != widths_) {
            ++heightStamp_;
        }
        widths_ = std::move(widths);
        edges_.assign(1, 0);
        double x = 0;
        for (double w : widths_) {
            x += w;
            edges_.push_back(static_cast<int>(std::lround(x)));
        }
    };
    bool widthDependent = false;  // some cell's height follows its width
    auto computeAutoHeights = [&] {
        rowTops_.assign(1, 0);
        rowTops_.reserve(static_cast<size_t>(params_.rowCount) + 1);
        slotHeights_.assign(slots_.size(), -1);
        long long builtTotal = 0;
        int built = 0;
        const int estimate = estimatedHeight();
        for (size_t index = 0; index < slots_.size(); ++index) {
            TableRow* row = slots_[index];
            int h = estimate;
            if (row != nullptr) {
                h = autoHeightOf(row);
                slotHeights_[index] = h;
                widthDependent = widthDependent || row->widthDependent;
                builtTotal += h;
                ++built;
            }
            rowTops_.push_back(rowTops_.back() + h);
        }
        measuredTotal_ = builtTotal;
        measuredRows_ = built;
        if (slicing() && built > 0) {
            // Rows still to be built are taken to be as high as the built ones are on average.
            estimatedRowHeight_ = static_cast<int>(std::lround(static_cast<double>(builtTotal) / built));
        }
    };

    // Building more rows only makes the body taller: with the scroll bar
    // shown already, the columns start at their width beside it, so the
    // heights measured at that width stay valid from slice to slice.
    const bool assumeBar = keepHeights_ && !params_.shrinkWrap &&
                           body_->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn && offered > barW;
    computeEdges(assumeBar ? offered - barW : offered);
    if (!fixedMode()) {
        realizeRows();
        computeAutoHeights();
    }
    bool vertical = false;
    if (!params_.shrinkWrap && offered > 0) {
        const bool horizontal = edges_.back() > offered + 0.5;
        const int viewportH = bodyH - (horizontal ? barH : 0);
        vertical = bodyContentHeight() > viewportH + 0.5;
        if (vertical != assumeBar) {
            computeEdges(vertical ? std::max(0, offered - barW) : offered);
            if (!fixedMode() && widthDependent) {
                computeAutoHeights();
            }
        }
    }
    const int tableW = edges_.back();
    const int available = vertical ? offered - barW : offered;
    const bool horizontal = tableW > available + 0.5;
    // A row's state and actions stay in view at the right edge while the
    // columns before them scroll, as long as those keep some room.
    const int visibleCount = static_cast<int>(columns.size());
    int firstPinned = visibleCount;
    if (horizontal) {
        constexpr int kScrollingRoom = 160;
        for (int first = visibleCount - pinnedCount(); first < visibleCount; ++first) {
            if (tableW - edges_[static_cast<size_t>(first)] <= available - kScrollingRoom) {
                firstPinned = first;
                break;
            }
        }
    }
    const int excess = std::max(0, tableW - available);
    pinExcess_ = excess;
    const int shift =
        firstPinned < visibleCount ? std::clamp(body_->horizontalScrollBar()->value(), 0, excess) - excess : 0;
    if (firstPinned != firstPinned_) {
        // Other cells are pinned now: every row lays its cells out again.
        firstPinned_ = firstPinned;
        pinShift_ = shift;
        ++heightStamp_;
    } else if (shift != pinShift_) {
        movePinned(shift - pinShift_);
        pinShift_ = shift;
    }
    const Qt::ScrollBarPolicy sideways = horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (body_->horizontalScrollBarPolicy() != sideways) {
        body_->setHorizontalScrollBarPolicy(sideways);
        // The bar's height is part of the table's own: the layout above asks again.
        updateGeometry();
    }
    // Decided here rather than by the scroll area, which would decide a turn later.
    body_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);

    headerClip_->setGeometry(1, 1, std::max(0, width() - 2), headerH);
    header_->setGeometry(-body_->horizontalScrollBar()->value(), 0, tableW, headerH);
    layoutRowCells(header_, headerH);
    body_->setGeometry(1, 1 + headerH, std::max(0, width() - 2), bodyH);
    canvas_->resize(tableW, static_cast<int>(std::ceil(bodyContentHeight())));
    frame_->setGeometry(rect());
    frame_->raise();

    if (fixedMode()) {
        realizeRows();
    } else {
        const bool lazy = lazilyShown();
        for (TableRow* row : std::as_const(rows_)) {
            if (row->index < params_.rowCount) {
                placeRow(row, row->index, !lazy || row->isVisible() || nearView(row->index));
            }
        }
    }
    if (!isWindow()) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 5, 5);
        setMask(QRegion(clip.toFillPolygon().toPolygon()));
    }
    if (!fixedMode()) {
        slotsGeneration_ = generation_;
        slotsSize_ = size();
        slotsBarWidth_ = barW;
    }
    laying_ = false;
    if (!slicing()) {
        releaseDiscarded();
    }
    // Rows and cells repaint what they change, and moving, hiding or showing
    // a row repaints what it uncovers: the whole canvas is painted again only
    // when the next slice waits for it.
    if (slicing() && (pendingRows_ > 0 || discarded_ != nullptr)) {
        canvas_->update();
    } else {
        sliceTimer_.stop();
    }
    // Otherwise the next slice starts once this state has been painted.
}

int ManagementTable::estimatedHeight() const
{
    const int fallback = static_cast<int>(std::ceil(params_.rowHeight));
    return slicing() && estimatedRowHeight_ > 0 ? estimatedRowHeight_ : fallback;
}

bool ManagementTable::slicing() const
{
    return params_.buildInSlices && lazilyShown();
}

void ManagementTable::buildSlice()
{
    // Rows a page change left behind leave the window first: that walks the
    // window's focus chain once, which the frame that showed the page could not afford.
    releaseDiscarded();
    if (!slicing() || pendingRows_ == 0) {
        return;
    }
    // What is in view stays where it is while the rows above it take their
    // real heights.
    QScrollBar* bar = body_->verticalScrollBar();
    const int anchor = rowAt(bar->value());
    const QString anchorKey = anchor >= 0 ? keyOf(anchor) : QString();
    const int offset = anchor >= 0 ? bar->value() - rowRect(anchor).top() : 0;
    builtInSlice_ = 0;
    sliceDeadline_.setRemainingTime(kSliceMs);
    if (buildInPlace(true, anchor, offset)) {
        return;
    }
    slicing_ = true;
    keepHeights_ = true;
    relayout();
    slicing_ = false;
    keepHeights_ = false;
    if (anchor >= 0 && anchor < params_.rowCount && keyOf(anchor) == anchorKey) {
        bar->setValue(rowRect(anchor).top() + offset);
    }
}

bool ManagementTable::slotCurrent(int index) const
{
    const TableRow* row = slots_[static_cast<size_t>(index)];
    return row != nullptr && row->generation == generation_;
}

QString ManagementTable::slotKey(int index) const
{
    return duplicateSlots_.contains(index) ? keyOf(index) + QStringLiteral("#%1").arg(index) : keyOf(index);
}

void ManagementTable::setSlotHeight(int index, int height)
{
    int& known = slotHeights_[static_cast<size_t>(index)];
    if (known < 0) {
        ++measuredRows_;
    } else {
        measuredTotal_ -= known;
    }
    measuredTotal_ += height;
    known = height;
}

int ManagementTable::retopRows()
{
    if (measuredRows_ > 0) {
        estimatedRowHeight_ = static_cast<int>(std::lround(static_cast<double>(measuredTotal_) / measuredRows_));
    }
    const int estimate = estimatedHeight();
    const int count = static_cast<int>(slotHeights_.size());
    int moved = count;
    int top = 0;
    for (int index = 0; index < count; ++index) {
        const int h = slotHeights_[static_cast<size_t>(index)];
        top += h >= 0 ? h : estimate;
        int& next = rowTops_[static_cast<size_t>(index) + 1];
        if (next != top) {
            moved = std::min(moved, index + 1);
            next = top;
        }
    }
    return moved; // the first row whose top moved
}

bool ManagementTable::buildInPlace(bool slice, int anchor, int offset)
{
    // Building more growing rows keeps the columns, the scroll bar already
    // shown and every other row as they are, so only the rows built and those
    // below them that move are touched: a slice costs the rows it builds.
    // Anything that may change the columns is laid out in full.
    const int count = params_.rowCount;
    const int offered = std::max(0, width() - 2);
    const int barW = body_->verticalScrollBar()->sizeHint().width();
    if (laying_ || !slicing() || drag_->dragging() || slotsGeneration_ != generation_ ||
        slots_.size() != static_cast<size_t>(count) || rowTops_.size() != slots_.size() + 1 ||
        body_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn || offered <= barW || slotsSize_ != size() ||
        slotsBarWidth_ != barW) {
        return false;
    }
    laying_ = true;
    std::vector<int> built;
    auto build = [&](int index) {
        TableRow*& row = slots_[static_cast<size_t>(index)];
        if (row == nullptr) {
            row = new TableRow(this, false, canvas_);
            row->key = slotKey(index);
            rows_.insert(row->key, row);
        }
        updateRow(row, index);
        setSlotHeight(index, autoHeightOf(row));
        --pendingRows_;
        ++builtInSlice_;
        built.push_back(index);
    };
    if (slice) {
        // A slice builds at least one row, however slow the machine.
        while (cursor_ < count && (builtInSlice_ == 0 || !sliceDeadline_.hasExpired())) {
            if (!slotCurrent(cursor_)) {
                build(cursor_);
            }
            ++cursor_;
        }
    }
    while (cursor_ < count && slotCurrent(cursor_)) {
        ++cursor_;
    }
    int moved = retopRows();

    // Then the rows in and near the view where it ends up; rows built above
    // the view move it once more.
    QScrollBar* bar = body_->verticalScrollBar();
    const bool anchored = anchor >= 0 && anchor < count;
    int top = anchored ? rowTops_[static_cast<size_t>(anchor)] + offset : bar->value();
    const int span = std::max(body_->viewport()->height(), viewportSpan_);
    const int ahead = aheadMargin();
    for (int pass = 0; pass < 2; ++pass) {
        const size_t before = built.size();
        const int first = rowAt(std::max(0, top - ahead));
        int last = rowAt(top + span + ahead);
        if (last < 0) {
            last = count - 1;
        }
        for (int index = std::max(0, first); first >= 0 && index <= last; ++index) {
            if (!slotCurrent(index)) {
                build(index);
            }
        }
        if (built.size() == before) {
            break;
        }
        moved = std::min(moved, retopRows());
        if (anchored) {
            top = rowTops_[static_cast<size_t>(anchor)] + offset;
        }
    }

    const int contentH = static_cast<int>(std::ceil(bodyContentHeight()));
    if (canvas_->height() != contentH) {
        canvas_->resize(canvas_->width(), contentH);
    }
    if (anchored && bar->value() != top) {
        bar->setValue(top);
    }
    for (int index : built) {
        if (index < moved) {
            TableRow* row = slots_[static_cast<size_t>(index)];
            placeRow(row, index, row->isVisible() || nearView(index));
        }
    }
    for (int index = moved; index < count; ++index) {
        TableRow* row = slots_[static_cast<size_t>(index)];
        // A row kept from before and not shown is placed once it is built.
        if (row != nullptr && (!row->isHidden() || slotCurrent(index))) {
            placeRow(row, index, row->isVisible() || nearView(index));
        }
    }
    revealRows();
    laying_ = false;
    if (slice) {
        // Nothing in view changed, so no frame is painted to start the next slice.
        if (pendingRows_ > 0 || discarded_ != nullptr) {
            sliceTimer_.start();
        } else {
            sliceTimer_.stop();
        }
    }
    return true;
}

QSize ManagementTable::sizeHint() const
{
    const int headerH = static_cast<int>(std::lround(params_.headerHeight));
    const int w = (edges_.empty() ? 0 : edges_.back()) + 2;
    int bodyH = 0;
    if (fixedMode()) {
        bodyH = static_cast<int>(std::ceil(params_.rowHeight * params_.visibleRows.value_or(params_.rowCount)));
    } else {
        bodyH = static_cast<int>(std::ceil(bodyContentHeight()));
    }
    if (body_->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) {
        bodyH += body_->horizontalScrollBar()->sizeHint().height();
    }
    return {w, headerH + bodyH + 2};
}

QSize ManagementTable::minimumSizeHint() const
{
    const int headerH = static_cast<int>(std::lround(params_.headerHeight));
    if (params_.shrinkWrap) {
        return {60, sizeHint().height()};
    }
    return {60, headerH + 2};
}

void ManagementTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

} // namespace foundation

#include "moc_management_table.cpp"
