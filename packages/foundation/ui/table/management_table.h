#pragma once

#include <QColor>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;

namespace foundation {

struct TableColumn {
    double flex = 1;  // 0 keeps the column at minWidth
    double minWidth = 0;
    double maxWidth = std::numeric_limits<double>::infinity();
    // Only measures the column; the cell shown comes from the cell builder.
    std::function<std::optional<QString>(int row)> cellText;

    static TableColumn fixed(double width) { return {0, width, width, {}}; }
    static TableColumn growing(double minWidth, double maxWidth = std::numeric_limits<double>::infinity(),
                               std::function<std::optional<QString>(int row)> cellText = {})
    {
        return {1, minWidth, maxWidth, std::move(cellText)};
    }
};

// Measuring texts of a column over a page's rows:
// `const auto text = columnTextOf(rows); TableColumn::growing(80, 200, text([](const Row& r) { ... }))`.
template <typename Row>
auto columnTextOf(QList<Row> rows)
{
    return [rows](std::function<QString(const Row&)> of) -> std::function<std::optional<QString>(int row)> {
        return [rows, of](int row) -> std::optional<QString> { return of(rows.at(row)); };
    };
}

// Shares the available width out among the columns. An available width of 0
// (unbounded) leaves the base widths; one below the base total narrows the
// flexible columns towards their minimums when that fits them all, and
// otherwise leaves the base widths.
std::vector<double> resolveTableColumnWidths(const std::vector<TableColumn>& columns,
                                             const std::vector<double>& naturalWidths, double availableWidth);

// Cells are live widgets. A builder gets the widget it built for the same row
// key and column last time (or null) and returns it updated, or a new one.
using TableCellBuilder = std::function<QWidget*(int row, int column, QWidget* previous)>;
// A new cell has no parent yet: a builder shows or hides it with
// setVisibleWhenPlaced (foundation/ui/layout/placed_visibility.h), never with
// setVisible(true), which would make it a window of its own.
using TableHeaderBuilder = std::function<QWidget*(int column, QWidget* previous)>;  // null: default header

struct ManagementTableParams {
    QStringList headers;
    std::vector<TableColumn> columns;
    int rowCount = 0;
    TableCellBuilder cellBuilder;
    bool showIndex = false;
    int indexStart = 1;
    double indexWidth = 60;
    QSet<int> sortableColumns;
    std::optional<int> sortColumnIndex;
    bool sortAscending = true;
    std::function<void(int column, std::optional<bool> ascending)> onSort;
    TableHeaderBuilder headerBuilder;
    double rowHeight = 52;
    double headerHeight = 42;
    std::optional<int> visibleRows;
    bool autoRowHeight = false;
    bool shrinkWrap = false;
    QMargins cellPadding{10, 0, 10, 0};
    QHash<int, QMargins> columnPadding;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Growing rows far from the view are built over the next turns of the
    // event loop, a frame's worth at a time, rather than all before the first
    // frame; until then they take the built rows' average height.
    bool buildInSlices = false;
    std::function<std::optional<QColor>(int row)> rowColor;
    std::function<bool(int row)> rowDisabled;
    // The trailing columns that stay at the right edge while the others
    // scroll sideways under them; none: the trailing columns headed "操作" or
    // "…状态" (a row's state and actions).
    std::optional<int> pinnedColumns;

    // Drag reordering: active only with reorderEnabled and onReorder.
    std::function<QString(int row)> rowKey;
    std::function<void(int from, int to)> onReorder;
    std::function<std::optional<bool>(int from, int to)> canMove;
    bool reorderEnabled = false;
    std::optional<int> dragHandleColumn;  // visible index; none drags by the whole row
};

namespace table_detail {
class TableRow;
class TableCanvas;
class TableDrag;
} // namespace table_detail

// The list table of the management screens. It holds no data: sync() takes
// new parameters and updates the rows in place, reusing each row's widgets
// by its key. In fixed mode only the rows near the viewport exist.
class ManagementTable : public QWidget {
    Q_OBJECT
public:
    explicit ManagementTable(QWidget* parent = nullptr);
    explicit ManagementTable(ManagementTableParams params, QWidget* parent = nullptr);
    ~ManagementTable() override;

    void sync(ManagementTableParams params);
    const ManagementTableParams& params() const noexcept { return params_; }

    // The visible columns (numbering column first when shown) and their
    // natural widths as measured from the header and cell texts.
    std::vector<TableColumn> visibleColumns() const;
    std::vector<double> measure() const;
    const std::vector<double>& columnWidths() const noexcept { return widths_; }

    // The widget built for a body cell (column -1: the number), when its row exists right now.
    QWidget* cellWidget(int row, int column) const;
    QWidget* rowWidget(int row) const;
    QRect rowRect(int row) const;  // in body content coordinates
    QScrollArea* body() const noexcept { return body_; }
    // Rows still to be built or updated by sliced building.
    int pendingRows() const noexcept { return pendingRows_; }
    QWidget* header() const noexcept;
    // What names a row for assistive technology: the first measured column's
    // text, else what its first cell reads.
    QString accessibleRowLabel(int row) const;
    // The widget of a header cell (visible index), as placed now.
    QWidget* headerCell(int column) const;
    // The visible index of the first column held at the right edge, or the
    // column count when none is held.
    int firstPinnedColumn() const noexcept { return firstPinned_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static double textWidth(const QFont& base, const QString& text);
    // The font that cell texts are drawn and measured in: the table's at 12 px.
    QFont cellFont() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class table_detail::TableRow;
    friend class table_detail::TableCanvas;
    friend class table_detail::TableDrag;

    bool fixedMode() const { return !params_.autoRowHeight && !params_.shrinkWrap; }
    bool reorderActive() const { return params_.reorderEnabled && static_cast<bool>(params_.onReorder); }
    QString keyOf(int row) const;
    int businessColumn(int visible) const { return params_.showIndex ? visible - 1 : visible; }
    double bodyContentHeight() const;
    int rowAt(int y) const;  // row whose laid-out area holds y, or -1

    void applyColors();
    void adoptFont(QWidget* cell) const;
    double headerWidth(const QFont& font, int business) const;  // what the header of a column needs
    void syncHeader();
    void relayout();
    void realizeRows(bool placeAll = true);
    void updateRow(table_detail::TableRow* row, int index);
    void layoutRowCells(table_detail::TableRow* row, int height);
    int pinnedCount() const;
    void shiftPinned();
    void movePinned(int delta);
    std::vector<double> cappedNatural(const std::vector<TableColumn>& columns, int available) const;
    int autoHeightOf(table_detail::TableRow* row) const;
    int measureRowHeight(table_detail::TableRow* row) const;
    void placeRow(table_detail::TableRow* row, int index, bool show = true);
    bool lazilyShown() const;
    int aheadMargin() const;
    bool nearView(int index) const;
    void revealRows();
    void discard(QWidget* w);
    bool slicing() const;
    int estimatedHeight() const;
    void buildSlice();
    bool buildInPlace(bool slice, int anchor, int offset);
    bool slotCurrent(int index) const;
    QString slotKey(int index) const;
    void setSlotHeight(int index, int height);
    int retopRows();
    void releaseDiscarded();

    ManagementTableParams params_;
    std::vector<double> natural_;
    std::vector<double> widths_;
    std::vector<int> edges_;    // x of each column start, plus the end
    std::vector<int> rowTops_;  // auto mode: y of each row, plus the end
    QHash<QString, table_detail::TableRow*> rows_;
    QHash<int, QString> keysByRow_;
    table_detail::TableRow* header_ = nullptr;
    QWidget* headerClip_ = nullptr;
    QScrollArea* body_ = nullptr;
    table_detail::TableCanvas* canvas_ = nullptr;
    QWidget* frame_ = nullptr;
    std::unique_ptr<table_detail::TableDrag> drag_;
    quint64 generation_ = 0;
    int viewportSpan_ = 0;
    bool laying_ = false;
    QPointer<QWidget> discarded_;  // discarded widgets until they leave together
    QTimer sliceTimer_;
    QDeadlineTimer sliceDeadline_;
    bool slicing_ = false;  // a slice may build rows far from the view
    int builtInSlice_ = 0;
    bool keepHeights_ = false;  // rows measured in this layout's width stay measured
    int pendingRows_ = 0;
    int estimatedRowHeight_ = 0;
    // Growing rows as last laid out in full, so that slices and scrolling
    // touch only the rows they build or move: the row at each index (current
    // or kept from before), its height (-1: estimated), the first index that
    // may still be pending, and what the layout depended on.
    std::vector<table_detail::TableRow*> slots_;
    std::vector<int> slotHeights_;
    QSet<int> duplicateSlots_; // indices whose key an earlier row has already
    long long measuredTotal_ = 0;
    int measuredRows_ = 0;
    int cursor_ = 0;
    quint64 slotsGeneration_ = 0;
    QSize slotsSize_;
    int slotsBarWidth_ = -1;
    quint64 heightStamp_ = 0;  // a new one whenever row heights must be measured anew
    mutable std::vector<QString> keys_;  // the rows' keys of this sync, made when first asked
    std::optional<bool> colorsLight_;  // the look the table's palette was made for
    int firstPinned_ = 0;   // visible index; the column count when nothing is pinned
    int pinShift_ = 0;      // how far the pinned columns sit left of their place in the scrolled content
    int pinExcess_ = 0;     // how much wider the columns are than the view
};

} // namespace foundation
