/*
 * Qt asks tableFactory for an interface when an object is first described, and the answer depends
 * on where the widget sits: the table, a button in a body row, a cell, or null, which leaves the
 * widget to Qt's other factories. The table and cell interfaces keep no state of their own; they
 * walk the live widget tree and the rows' cell lists at each question. Qt caches one interface per
 * object, so one made before a widget joined its row would stay wrong: adoptNow drops it, and
 * child and cellAt run it before handing out a cell. Row buttons add accessibleRowLabel to their
 * own name.
 */
#include "foundation/ui/table/management_table_accessibility.h"

#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_table_parts.h"
#include "foundation/ui/table/table_value.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include <algorithm>

namespace foundation::table_detail {

namespace {


// The texts a cell shows, in reading order: what its labels read.
void collectTexts(QAccessibleInterface* node, QStringList& names, QStringList& descriptions, int depth)
{
    // CellAccessible::text starts each child of a cell at depth 0, so nodes at depths 0 to 8 are
    // read and deeper ones ignored. An invisible node hides its whole subtree.
    if (node == nullptr || depth > 8 || node->state().invisible) {
        return;
    }
    if (node->role() == QAccessible::StaticText) {
        const QString name = node->text(QAccessible::Name).trimmed();
        if (!name.isEmpty()) {
            names.append(name);
        }
        const QString description = node->text(QAccessible::Description).trimmed();
        // A description equal to the name is dropped, or a reader would hear the same words twice.
        if (!description.isEmpty() && description != name) {
            descriptions.append(description);
        }
        return;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        collectTexts(node->child(i), names, descriptions, depth + 1);
    }
}

// Declared early because the classes below call it, while its body needs RowActionAccessible to be
// complete.
void adoptNow(QWidget* cell);

// Looks at the direct parent alone: a widget nested deeper inside a cell gives null. bodyRowOf
// does the climbing for those.
const TableRow* rowOf(const QWidget* cell)
{
    return cell != nullptr ? qobject_cast<const TableRow*>(cell->parentWidget()) : nullptr;
}

// The search starts at the parent, so a table passed in is not its own answer; with nested tables
// the nearest one wins.
ManagementTable* tableOf(const QWidget* cell)
{
    for (QWidget* w = cell != nullptr ? cell->parentWidget() : nullptr; w != nullptr; w = w->parentWidget()) {
        if (auto* table = qobject_cast<ManagementTable*>(w)) {
            return table;
        }
    }
    return nullptr;
}

// The index column is not part of params().columns: 4 columns with showIndex make 5 visible ones.
int visibleColumnCount(const ManagementTable& table)
{
    return static_cast<int>(table.params().columns.size()) + (table.params().showIndex ? 1 : 0);
}

// A header or body cell: its row and column, its texts as its name, and what
// its texts leave out (a tooltip of the whole contents) as its description.
class CellAccessible final : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    // The role is settled once, when the interface is made, so the cell must already sit in the
    // table's header row to report as ColumnHeader.
    explicit CellAccessible(QWidget* cell)
        : QAccessibleWidget(cell, header(cell) ? QAccessible::ColumnHeader : QAccessible::Cell)
    {
    }

    static bool header(const QWidget* cell)
    {
        const TableRow* row = rowOf(cell);
        const ManagementTable* table = tableOf(cell);
        return row != nullptr && table != nullptr && table->header() == row;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface) {
            // The cast matters: the result travels as void*, and the table cell base lies at
            // another address in the object than the widget base.
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessibleInterface* parent() const override
    {
        // Skips the row and the containers between cell and table, so that going up matches
        // TableAccessible::child, which lists cells directly under the table.
        ManagementTable* t = tableOf(widget());
        return t != nullptr ? QAccessible::queryAccessibleInterface(t) : QAccessibleWidget::parent();
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name && t != QAccessible::Description) {
            return QAccessibleWidget::text(t);
        }
        const QString own = QAccessibleWidget::text(t);
        // A name set on the cell wins. For descriptions the base class falls back to the tooltip,
        // so its answer is taken at once only if a description was really set; otherwise the
        // cell's contents are asked first.
        if (!own.isEmpty() && (t == QAccessible::Name || !widget()->accessibleDescription().isEmpty())) {
            return own;
        }
        QStringList names;
        QStringList descriptions;
        // A button or label that is the cell itself carries the text, so its children are not
        // searched.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) {
            names.append(button->text()); // a sortable header
        } else if (const auto* label = qobject_cast<const QLabel*>(widget())) {
            names.append(label->text());
        } else {
            auto* self = const_cast<CellAccessible*>(this);
            for (int i = 0; i < self->childCount(); ++i) {
                collectTexts(self->child(i), names, descriptions, 0);
            }
        }
        if (t == QAccessible::Name) {
            // A header built of controls (a search box) is still its column's header.
            if (names.isEmpty() && role() == QAccessible::ColumnHeader) {
                if (auto* table = parent(); table != nullptr && table->tableInterface() != nullptr) {
                    // Both sides count visible columns, index column included, so the position
                    // needs no conversion.
                    return table->tableInterface()->columnDescription(columnIndex());
                }
            }
            return names.join(QLatin1Char(' '));
        }
        // Here own is empty or the cell's tooltip, used when the contents have no description to
        // offer.
        return !descriptions.isEmpty() ? descriptions.join(QLatin1Char('\n')) : own;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = widget()->focusPolicy() != Qt::NoFocus;
        return s;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        const ManagementTable* t = tableOf(widget());
        const auto* headerRow = t != nullptr ? static_cast<const TableRow*>(t->header()) : nullptr;
        const int column = columnIndex();
        // No header is reported for a header cell itself, for a cell its row does not list, or
        // where the header has no cell in that column. The test for a negative column comes first,
        // since -1 cast to size_t would become a huge index.
        if (headerRow == nullptr || rowOf(widget()) == headerRow || column < 0 ||
            static_cast<size_t>(column) >= headerRow->cells.size() || headerRow->cells[column] == nullptr) {
            return {};
        }
        QWidget* header = headerRow->cells[static_cast<size_t>(column)];
        // Replaces an interface made before the header cell was placed, so the query below returns
        // one that reports as a cell.
        adoptNow(header);
        return {QAccessible::queryAccessibleInterface(header)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // The position in the row's cell list, counting the index column: with showIndex the first
    // business column is 1. Gives -1 while the row does not list the cell yet.
    int columnIndex() const override
    {
        const TableRow* row = rowOf(widget());
        if (row == nullptr) {
            return -1;
        }
        for (size_t i = 0; i < row->cells.size(); ++i) {
            if (row->cells[i] == widget()) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    int rowIndex() const override
    {
        const TableRow* row = rowOf(widget());
        // Row numbers cover body rows, starting at 0, so the header has none and answers -1.
        return row == nullptr || header(widget()) ? -1 : row->index;
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }
};

// The table itself: header cells, then the cells of the rows that exist
// now (far rows of a long page are built when scrolled near).
class TableAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TableAccessible(ManagementTable* table) : QAccessibleWidget(table, QAccessible::Table) {}

    const ManagementTable* table() const { return static_cast<const ManagementTable*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }

    // The order of this list defines the child indices: header cells, then body cells row by row.
    // With 3 columns and just rows 0 and 2 built, the header takes 0 to 2, row 0 takes 3 to 5 and
    // row 2 takes 6 to 8. Once row 1 is built, row 2 starts at 9, so an index must not be kept
    // across changes.
    QList<QWidget*> cells() const
    {
        QList<QWidget*> all;
        if (const auto* header = static_cast<const TableRow*>(table()->header())) {
            for (const QPointer<QWidget>& cell : header->cells) {
                if (cell != nullptr) {
                    all.append(cell);
                }
            }
        }
        const int columns = visibleColumnCount(*table());
        for (int r = 0; r < table()->params().rowCount; ++r) {
            const auto* row = static_cast<const TableRow*>(table()->rowWidget(r));
            // Rows not built yet have no widget; rowCount still counts them, childCount does not.
            if (row == nullptr) {
                continue;
            }
            // The second bound covers a row that holds fewer cells than there are columns.
            for (int c = 0; c < columns && static_cast<size_t>(c) < row->cells.size(); ++c) {
                if (row->cells[static_cast<size_t>(c)] != nullptr) {
                    all.append(row->cells[static_cast<size_t>(c)]);
                }
            }
        }
        return all;
    }

    int childCount() const override { return static_cast<int>(cells().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> all = cells();
        return index >= 0 && index < all.size() ? cellInterface(all[index]) : nullptr;
    }
    static QAccessibleInterface* cellInterface(QWidget* cell)
    {
        adoptNow(cell);
        return QAccessible::queryAccessibleInterface(cell);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The widget check must precede the cast below. A widget inside a cell is not in the list
        // and gives -1, as the table's children are cells alone.
        if (child == nullptr || !child->object() || !child->object()->isWidgetType()) {
            return -1;
        }
        return static_cast<int>(cells().indexOf(static_cast<QWidget*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QWidget* cell : cells()) {
            // x and y are screen coordinates, so the cell's rectangle is mapped to the screen
            // first. Visibility is tested because a hidden widget keeps its geometry.
            if (cell->isVisible() && QRect(cell->mapToGlobal(QPoint(0, 0)), cell->size()).contains(x, y)) {
                return QAccessible::queryAccessibleInterface(cell);
            }
        }
        return nullptr;
    }

    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // cellWidget counts business columns, without the index column: with showIndex, visible
        // column 3 is business column 2.
        const int business = table()->params().showIndex ? column - 1 : column;
        QWidget* cell = table()->cellWidget(row, business);
        return cell != nullptr ? cellInterface(cell) : nullptr;
    }
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QString columnDescription(int column) const override
    {
        const ManagementTableParams& p = table()->params();
        if (p.showIndex && column == 0) {
            return QStringLiteral("序号");
        }
        // value() gives an empty string for a column without a header text, where indexing would
        // run out of range.
        return p.headers.value(p.showIndex ? column - 1 : column);
    }
    QString rowDescription(int row) const override { return table()->accessibleRowLabel(row); }
    int columnCount() const override { return visibleColumnCount(*table()); }
    int rowCount() const override { return table()->params().rowCount; }
    // From here on the answers are fixed: nothing is reported as selected, and requests to select
    // or unselect are refused with false.
    int selectedCellCount() const override { return 0; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Nothing to update, because cells() reads the current rows at each question.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}
};

// The row a button of a body cell belongs to, if any.
const TableRow* bodyRowOf(const QWidget* widget, const ManagementTable** table)
{
    // Climbs until a widget's parent is a row, so a button nested deep in a cell is found. It
    // stops at a window, which keeps the buttons of a popup or dialog opened from a cell out of
    // the row.
    for (const QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (const TableRow* row = rowOf(w)) {
            *table = tableOf(row);
            // The header row gives null. The table pointer has been written even then, so callers
            // must test the returned row.
            return *table != nullptr && (*table)->header() != row ? row : nullptr;
        }
    }
    return nullptr;
}

// True for a plain button at any depth in a body cell, or one that is the cell. The factory and
// adoptNow both use this test and must agree, or adoptNow would drop interfaces the factory then
// makes the same way again.
bool rowAction(const QWidget* widget)
{
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    const ManagementTable* table = nullptr;
    // A switch is left alone: its screen names it with its row and its state.
    return button != nullptr && !button->isCheckable() && !hasAccessibleRole(button) &&
           bodyRowOf(button, &table) != nullptr;
}

// A button of a row ("编辑", "删除"): its name is followed by what names its
// row, read when asked, so it always says the row it sits in now.
class RowActionAccessible final : public QAccessibleWidget {
public:
    explicit RowActionAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name) {
            return QAccessibleWidget::text(t);
        }
        const QString base = !button()->accessibleName().isEmpty() ? button()->accessibleName() : button()->text();
        const ManagementTable* table = nullptr;
        const TableRow* row = bodyRowOf(button(), &table);
        const QString label = row != nullptr ? table->accessibleRowLabel(row->index) : QString();
        // Without a row label the button's name stands alone. A name that already contains the
        // label is not doubled: "删除 A1" in the row labelled "A1" stays as it is.
        if (base.isEmpty() || label.isEmpty() || base.contains(label)) {
            return base;
        }
        return base + QLatin1Char(' ') + label;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // This class takes the place of Qt's own button interface, so the pressed state and the
        // press action have to be supplied here.
        s.pressed = button()->isDown();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button()->isEnabled()) {
            // Put first, ahead of the base class's focus action, because clients commonly treat
            // the first action as the default one.
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& action) override
    {
        // Enabled is tested again, since the button may have been disabled after its actions were
        // listed.
        if (action == pressAction() && button()->isEnabled()) {
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// The order of the tests decides the result. The class name is ignored because Qt also calls with
// the names of base classes; the casts settle the type.
QAccessibleInterface* tableFactory(const QString& /*className*/, QObject* object)
{
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (auto* table = qobject_cast<ManagementTable*>(widget)) {
        return new TableAccessible(table);
    }
    // Comes before the cell rules, so a plain button placed directly as a body cell reports as a
    // row button and not as a cell.
    if (rowAction(widget)) {
        return new RowActionAccessible(static_cast<QAbstractButton*>(widget));
    }
    // Every child of a row is one of its cells (it may be asked while it is
    // being placed, before the row lists it).
    if (rowOf(widget) == nullptr || hasAccessibleRole(widget)) {
        return nullptr;
    }
    // A cell that is itself a control keeps its own role; a sortable header is a header.
    if (qobject_cast<QAbstractButton*>(widget) != nullptr && qobject_cast<SortHeader*>(widget) == nullptr) {
        return nullptr;
    }
    return new CellAccessible(widget);
}

// The cell must already be a child of its row, since the factory decides by parentage. Dropping
// deletes the cached interface, so pointers obtained earlier must not be used afterwards; query
// again.
void adoptNow(QWidget* cell)
{
    // A cell and its buttons may have been described before they joined the
    // table (setting a text makes a description): those are dropped, so the
    // next query makes the table's own.
    const auto drop = [](QWidget* widget, bool fits) {
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        if (made != nullptr && !fits) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    };
    // findChildren searches all depths, matching the climb in bodyRowOf.
    for (QAbstractButton* button : cell->findChildren<QAbstractButton*>()) {
        if (rowAction(button)) {
            drop(button, dynamic_cast<RowActionAccessible*>(QAccessible::queryAccessibleInterface(button)) != nullptr);
        }
    }
    if (rowAction(cell)) {
        drop(cell, dynamic_cast<RowActionAccessible*>(QAccessible::queryAccessibleInterface(cell)) != nullptr);
        return;
    }
    // These are the widgets for which the factory returns null. They can never offer a cell
    // interface, so without this exit theirs would be deleted and remade at each call.
    if (hasAccessibleRole(cell) ||
        (qobject_cast<QAbstractButton*>(cell) != nullptr && qobject_cast<SortHeader*>(cell) == nullptr)) {
        return;
    }
    drop(cell, QAccessible::queryAccessibleInterface(cell)->tableCellInterface() != nullptr);
}

} // namespace

void adoptCell(QWidget* cell)
{
    // While a reader listens every placed cell is made right at once; else
    // when the table's own interface hands it out.
    if (QAccessible::isActive()) {
        adoptNow(cell);
    }
}


void installTableAccessibility()
{
    // A static local is initialised once, so this may be called for each new table; later calls do
    // nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&tableFactory);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace foundation::table_detail

QString foundation::ManagementTable::accessibleRowLabel(int row) const
{
    // Also covers the index of a row that outlived a drop in rowCount.
    if (row < 0 || row >= params_.rowCount) {
        return QString();
    }
    // The first column that knows its texts names the row; else what its first cell reads.
    for (const TableColumn& column : params_.columns) {
        if (column.cellText) {
            const std::optional<QString> text = column.cellText(row);
            if (text && !text->trimmed().isEmpty()) {
                return text->trimmed();
            }
            // The first column with cellText decides alone. If the second column returns blanks, a
            // third one is not asked; the search goes on with the widget of business column 0.
            break;
        }
    }
    // The widget may be null, for instance in a row not built yet; both casts then give null and
    // the label is empty, which leaves a row button with its plain name.
    QWidget* first = cellWidget(row, 0);
    if (const auto* value = qobject_cast<const TableValue*>(first)) {
        return value->valueLine()->fullText().trimmed();
    }
    if (const auto* label = qobject_cast<const QLabel*>(first)) {
        return label->text().trimmed();
    }
    return QString();
}
