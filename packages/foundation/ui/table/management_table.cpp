#include "foundation/ui/table/management_table.h"

#include "foundation/ui/theme/kit_colors.h"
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

std::vector<double> resolveTableColumnWidths(const std::vector<TableColumn>& columns,
                                             const std::vector<double>& naturalWidths, double availableWidth)
{
    const size_t n = columns.size();
    std::vector<double> widths(n);
    double baseTotal = 0;
    for (size_t i = 0; i < n; ++i) {
        const TableColumn& c = columns[i];
        const double natural = i < naturalWidths.size() ? naturalWidths[i] : 0;
        widths[i] = c.flex == 0 ? c.minWidth : std::clamp(natural, c.minWidth, c.maxWidth);
        baseTotal += widths[i];
    }
    if (n == 0 || !(availableWidth > 0)) {
        return widths;
    }
    if (availableWidth < baseTotal) {
        // Narrower than the measured texts but not than the minimums: what the
        // texts ask beyond each flexible column's minimum gives way, by its
        // size, so that the whole row (its actions at the end) is in view.
        // Below the minimums the table scrolls sideways with its texts whole.
        double excess = 0;
        for (size_t i = 0; i < n; ++i) {
            excess += widths[i] - columns[i].minWidth;
        }
        const double cut = baseTotal - availableWidth;
        if (cut <= excess) {
            for (size_t i = 0; i < n; ++i) {
                widths[i] -= (widths[i] - columns[i].minWidth) * cut / excess;
            }
        }
        return widths;
    }
    if (!(availableWidth > baseTotal)) {
        return widths;
    }
    std::vector<double> weight(n, 0);
    std::vector<size_t> open;
    for (size_t i = 0; i < n; ++i) {
        if (columns[i].flex != 0) {
            weight[i] = widths[i] * columns[i].flex;
            if (widths[i] < columns[i].maxWidth) {
                open.push_back(i);
            }
        }
    }
    double rest = availableWidth - baseTotal;
    while (rest > 1e-9 && !open.empty()) {
        double s = 0;
        for (size_t i : open) {
            s += weight[i];
        }
        if (s <= 0) {
            break;
        }
        double collected = 0;
        std::vector<size_t> stillOpen;
        for (size_t i : open) {
            const double grown = widths[i] + weight[i] * rest / s;
            if (grown >= columns[i].maxWidth) {
                collected += grown - columns[i].maxWidth;
                widths[i] = columns[i].maxWidth;
            } else {
                widths[i] = grown;
                stillOpen.push_back(i);
            }
        }
        open = std::move(stillOpen);
        rest = collected;
    }
    if (rest > 1e-9) {
        double total = 0;
        for (double w : widths) {
            total += w;
        }
        if (total > 0) {
            for (double& w : widths) {
                w += rest * w / total;
            }
        }
    }
    double sum = 0;
    for (double w : widths) {
        sum += w;
    }
    widths.back() += availableWidth - sum;
    return widths;
}

namespace table_detail {

// ----- header cells ---------------------------------------------------------

SortHeader::SortHeader(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onSort) {
            onSort(column_, next_);
        }
    });
}

void SortHeader::set(int column, const QString& text, bool current, bool ascending)
{
    column_ = column;
    current_ = current;
    ascending_ = ascending;
    next_ = current ? (ascending ? std::nullopt : std::optional<bool>(true)) : std::optional<bool>(false);
    setText(text);
    setObjectName(QStringLiteral("table-sort-%1").arg(column));
    setToolTip(next_.has_value()
                   ? QStringLiteral("点击按") + text + (*next_ ? QStringLiteral("升序") : QStringLiteral("降序")) +
                         QStringLiteral("排列")
                   : QStringLiteral("点击恢复默认排序"));
    setAccessibleName(text);
    setAccessibleDescription(current ? (ascending ? QStringLiteral("升序") : QStringLiteral("降序"))
                                     : QStringLiteral("默认排序"));
    updateGeometry();
    update();
}

QSize SortHeader::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 4 + 16, std::max(16, metrics.height())};
}

QSize SortHeader::minimumSizeHint() const
{
    return {20, 16};
}

void SortHeader::paintEvent(QPaintEvent*)
{
    const KitColors colors = kitColors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int iconX = std::min(width() - 16, QFontMetrics(font()).horizontalAdvance(text()) + 4);
    const QRect textRect(0, 0, std::max(0, iconX - 4), height());
    p.setPen(colors.text);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
    const QColor iconColor = current_ ? colors.text : colors.mutedText;
    const QPointF c(iconX + 8, height() / 2.0);
    auto arrow = [&](bool up, double dy) {
        QPainterPath path;
        const double s = up ? -1 : 1;
        path.moveTo(c.x() - 4, c.y() + dy - 2 * s);
        path.lineTo(c.x() + 4, c.y() + dy - 2 * s);
        path.lineTo(c.x(), c.y() + dy + 3 * s);
        path.closeSubpath();
        p.fillPath(path, iconColor);
    };
    if (current_) {
        arrow(ascending_, 0);
    } else {
        arrow(true, -3);
        arrow(false, 3);
    }
    if (hasFocus()) {
        QColor focus = colors.text;
        focus.setAlphaF(0.12);
        p.fillRect(rect(), focus);
    }
}

// ----- rows -----------------------------------------------------------------

TableRow::TableRow(ManagementTable* table, bool header, QWidget* parent)
    : QWidget(parent), table_(table), header_(header)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(header ? QStringLiteral("management-table-header") : QString());
}

void TableRow::setBackground(std::optional<QColor> color)
{
    if (background_ != color) {
        background_ = color;
        update();
    }
}

void TableRow::setDisabledLook(bool disabled)
{
    if (disabled == disabledLook_) {
        return;
    }
    disabledLook_ = disabled;
    applyOpacity();
}

void TableRow::setHiddenForDrag(bool hidden)
{
    if (hidden == hiddenForDrag_) {
        return;
    }
    hiddenForDrag_ = hidden;
    applyOpacity();
}

void TableRow::applyOpacity()
{
    const double opacity = hiddenForDrag_ ? 0.0 : (disabledLook_ ? 0.68 : 1.0);
    if (opacity == 1.0) {
        setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (effect == nullptr) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    }
    if (parentWidget() != nullptr) {
        parentWidget()->update(geometry());
    }
}

void TableRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The header's fill is read from the look when painted, so a theme switch
    // repaints it in the new look with the new text colour.
    const KitColors colors = kitColors(this);
    if (header_) {
        p.fillRect(rect(), colors.surfaceHighest);
    } else if (background_.has_value()) {
        p.fillRect(rect(), *background_);
    }
    const QColor outline = colors.outline;
    p.fillRect(QRect(0, height() - 1, width(), 1), outline);
    const std::vector<int>& edges = table_->edges_;
    for (size_t i = 1; i + 1 < edges.size(); ++i) {
        p.fillRect(QRect(edges[i] - 1, 0, 1, height()), outline);
    }
}

void TableRow::mousePressEvent(QMouseEvent* event)
{
    if (!header_ && event->button() == Qt::LeftButton && table_->drag_->press(this, event->position().toPoint(),
                                                                              event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    event->ignore();
}

void TableRow::mouseMoveEvent(QMouseEvent* event)
{
    if (!header_ && table_->drag_->move(this, event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    event->ignore();
}

void TableRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!header_ && table_->drag_->release(this, event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    event->ignore();
}

TableCanvas::TableCanvas(ManagementTable* table, QWidget* parent) : QWidget(parent), table_(table)
{
    setObjectName(QStringLiteral("management-table-body"));
    setAutoFillBackground(false);
}

void TableCanvas::paintEvent(QPaintEvent* event)
{
    // Sliced building goes on after each painted frame, so the frame a
    // change asked for is never held up by rows out of view.
    if (table_->slicing() && (table_->pendingRows_ > 0 || table_->discarded_ != nullptr) && !table_->sliceTimer_.isActive()) {
        table_->sliceTimer_.start();
    }
    QPainter p(this);
    p.fillRect(event->rect(), kitColors(this).surface);
    const QColor tint = QColor::fromRgbF(0, 0, 0, 0.12);
    for (TableRow* row : std::as_const(table_->rows_)) {
        if (row->disabledLook() && row->isVisible()) {
            p.fillRect(row->geometry(), tint);
        }
    }
}

} // namespace table_detail

using table_detail::SortHeader;
using table_detail::TableCanvas;
using table_detail::TableRow;

namespace {

constexpr int kOverscanRows = 4;
// What one turn of sliced building may spend, leaving room for the frame's painting.
constexpr int kSliceMs = 6;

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
        p.setPen(QPen(kitColors(this).outline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
};

} // namespace

ManagementTable::ManagementTable(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("management-table"));
    drag_ = std::make_unique<table_detail::TableDrag>(this);
    headerClip_ = new HeaderClip(this);
    header_ = new TableRow(this, true, headerClip_);
    body_ = new QScrollArea(this);
    body_->setFrameShape(QFrame::NoFrame);
    body_->setWidgetResizable(false);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    canvas_ = new TableCanvas(this);
    body_->setWidget(canvas_);
    frame_ = new TableBorder(this);
    connect(body_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int x) { header_->move(-x, 0); });
    connect(body_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (fixedMode()) {
            // Scrolling moves the canvas, not its rows: only new ones need placing.
            realizeRows(false);
            releaseDiscarded();
        } else if (slicing() && pendingRows_ > 0 && !laying_) {
            keepHeights_ = true;
            relayout();  // rows scrolled to may not be built yet
            keepHeights_ = false;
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
    return params_.rowKey ? params_.rowKey(row) : QString::number(row);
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
            if (row->isVisible() || next->isHidden()) {
                next->show();
            }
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
    } else {
        row->unsetCursor();
    }
    row->setBackground(params_.rowColor ? params_.rowColor(index) : std::nullopt);
    row->setDisabledLook(params_.rowDisabled && params_.rowDisabled(index));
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
    if (row->size() != area.size()) {
        row->resize(area.size());
    }
    layoutRowCells(row, area.height());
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
            row->show();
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

void ManagementTable::dropRow(const QString& key)
{
    TableRow* row = rows_.take(key);
    if (row != nullptr) {
        discard(row);
        releaseDiscarded();
    }
}

void ManagementTable::realizeRows(bool placeAll)
{
    if (laying_ && fixedMode()) {
        // relayout() calls back once the geometry is settled.
    }
    QSet<QString> wanted;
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
    for (int index = first; index <= last; ++index) {
        QString key = keyOf(index);
        if (sliced ? seen.contains(key) : kept.contains(key)) {
            key += QStringLiteral("#%1").arg(index);  // a duplicate key must not share widgets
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
                if (row != nullptr) {
                    row->index = index;  // placed where it now belongs, its content updated later
                    kept.insert(key, row);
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

    auto computeEdges = [&](int available) {
        std::vector<double> widths = resolveTableColumnWidths(columns, natural_, available);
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
        long long builtTotal = 0;
        int built = 0;
        for (int index = 0; index < params_.rowCount; ++index) {
            TableRow* row = rows_.value(keyOf(index));
            int h = estimatedHeight();
            if (row != nullptr && row->index == index) {
                h = autoHeightOf(row);
                for (const QPointer<QWidget>& cell : row->cells) {
                    widthDependent = widthDependent || (cell != nullptr && cell->hasHeightForWidth());
                }
                builtTotal += h;
                ++built;
            }
            rowTops_.push_back(rowTops_.back() + h);
        }
        if (slicing() && built > 0) {
            // Rows still to be built are taken to be as high as the built ones are on average.
            estimatedRowHeight_ = static_cast<int>(std::lround(static_cast<double>(builtTotal) / built));
        }
    };

    computeEdges(offered);
    if (!fixedMode()) {
        realizeRows();
        computeAutoHeights();
    }
    bool vertical = false;
    if (!params_.shrinkWrap && offered > 0) {
        const bool horizontal = edges_.back() > offered + 0.5;
        const int viewportH = bodyH - (horizontal ? barH : 0);
        vertical = bodyContentHeight() > viewportH + 0.5;
        if (vertical) {
            computeEdges(std::max(0, offered - barW));
            if (!fixedMode() && widthDependent) {
                computeAutoHeights();
            }
        }
    }
    const int tableW = edges_.back();
    const int available = vertical ? offered - barW : offered;
    const bool horizontal = tableW > available + 0.5;
    body_->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Decided here rather than by the scroll area, which would decide a turn later.
    body_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);

    headerClip_->setGeometry(1, 1, std::max(0, width() - 2), headerH);
    header_->setGeometry(-body_->horizontalScrollBar()->value(), 0, tableW, headerH);
    layoutRowCells(header_, headerH);
    body_->setGeometry(1, 1 + headerH, std::max(0, width() - 2), bodyH);
    viewportSpan_ = bodyH;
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
    laying_ = false;
    if (!slicing()) {
        releaseDiscarded();
    }
    canvas_->update();
    if (!slicing() || (pendingRows_ == 0 && discarded_ == nullptr)) {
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
    slicing_ = true;
    keepHeights_ = true;
    builtInSlice_ = 0;
    sliceDeadline_.setRemainingTime(kSliceMs);
    relayout();
    slicing_ = false;
    keepHeights_ = false;
    if (anchor >= 0 && anchor < params_.rowCount && keyOf(anchor) == anchorKey) {
        bar->setValue(rowRect(anchor).top() + offset);
    }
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
