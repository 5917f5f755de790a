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

constexpr const char* actionBaseProperty = "corvaneRowActionName";
constexpr const char* rowLabelProperty = "corvaneRowActionRow";
constexpr const char* fromTextProperty = "corvaneRowActionFromText";

// The texts a cell shows, in reading order: what its labels read.
void collectTexts(QAccessibleInterface* node, QStringList& names, QStringList& descriptions, int depth)
{
    if (node == nullptr || depth > 8 || node->state().invisible) {
        return;
    }
    if (node->role() == QAccessible::StaticText) {
        const QString name = node->text(QAccessible::Name).trimmed();
        if (!name.isEmpty()) {
            names.append(name);
        }
        const QString description = node->text(QAccessible::Description).trimmed();
        if (!description.isEmpty() && description != name) {
            descriptions.append(description);
        }
        return;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        collectTexts(node->child(i), names, descriptions, depth + 1);
    }
}

const TableRow* rowOf(const QWidget* cell)
{
    return cell != nullptr ? qobject_cast<const TableRow*>(cell->parentWidget()) : nullptr;
}

ManagementTable* tableOf(const QWidget* cell)
{
    for (QWidget* w = cell != nullptr ? cell->parentWidget() : nullptr; w != nullptr; w = w->parentWidget()) {
        if (auto* table = qobject_cast<ManagementTable*>(w)) {
            return table;
        }
    }
    return nullptr;
}

int visibleColumnCount(const ManagementTable& table)
{
    return static_cast<int>(table.params().columns.size()) + (table.params().showIndex ? 1 : 0);
}

// A header or body cell: its row and column, its texts as its name, and what
// its texts leave out (a tooltip of the whole contents) as its description.
class CellAccessible final : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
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
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessibleInterface* parent() const override
    {
        ManagementTable* t = tableOf(widget());
        return t != nullptr ? QAccessible::queryAccessibleInterface(t) : QAccessibleWidget::parent();
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name && t != QAccessible::Description) {
            return QAccessibleWidget::text(t);
        }
        const QString own = QAccessibleWidget::text(t);
        if (!own.isEmpty() && (t == QAccessible::Name || !widget()->accessibleDescription().isEmpty())) {
            return own;
        }
        QStringList names;
        QStringList descriptions;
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
                    return table->tableInterface()->columnDescription(columnIndex());
                }
            }
            return names.join(QLatin1Char(' '));
        }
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
        if (headerRow == nullptr || rowOf(widget()) == headerRow || column < 0 ||
            static_cast<size_t>(column) >= headerRow->cells.size() || headerRow->cells[column] == nullptr) {
            return {};
        }
        return {QAccessible::queryAccessibleInterface(headerRow->cells[static_cast<size_t>(column)])};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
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
            if (row == nullptr) {
                continue;
            }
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
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child == nullptr || !child->object() || !child->object()->isWidgetType()) {
            return -1;
        }
        return static_cast<int>(cells().indexOf(static_cast<QWidget*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QWidget* cell : cells()) {
            if (cell->isVisible() && QRect(cell->mapToGlobal(QPoint(0, 0)), cell->size()).contains(x, y)) {
                return QAccessible::queryAccessibleInterface(cell);
            }
        }
        return nullptr;
    }

    QAccessibleInterface* cellAt(int row, int column) const override
    {
        const int business = table()->params().showIndex ? column - 1 : column;
        QWidget* cell = table()->cellWidget(row, business);
        return cell != nullptr ? QAccessible::queryAccessibleInterface(cell) : nullptr;
    }
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QString columnDescription(int column) const override
    {
        const ManagementTableParams& p = table()->params();
        if (p.showIndex && column == 0) {
            return QStringLiteral("序号");
        }
        return p.headers.value(p.showIndex ? column - 1 : column);
    }
    QString rowDescription(int row) const override { return table()->accessibleRowLabel(row); }
    int columnCount() const override { return visibleColumnCount(*table()); }
    int rowCount() const override { return table()->params().rowCount; }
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
    void modelChange(QAccessibleTableModelChangeEvent*) override {}
};

QAccessibleInterface* tableFactory(const QString& /*className*/, QObject* object)
{
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (auto* table = qobject_cast<ManagementTable*>(widget)) {
        return new TableAccessible(table);
    }
    const TableRow* row = rowOf(widget);
    if (row == nullptr || std::find(row->cells.begin(), row->cells.end(), widget) == row->cells.end() ||
        hasAccessibleRole(widget)) {
        return nullptr;
    }
    // A cell that is itself a control keeps its own role; a sortable header is a header.
    if (qobject_cast<QAbstractButton*>(widget) != nullptr && qobject_cast<SortHeader*>(widget) == nullptr) {
        return nullptr;
    }
    return new CellAccessible(widget);
}

} // namespace

void adoptCells(TableRow& row)
{
    // A cell may have been described before it joined the table (setting a
    // label's text makes its description): that one is dropped, so the next
    // query makes the cell's own.
    for (const QPointer<QWidget>& cell : row.cells) {
        if (cell == nullptr || hasAccessibleRole(cell)) {
            continue;
        }
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(cell);
        const bool control = qobject_cast<QAbstractButton*>(cell.data()) != nullptr &&
                             qobject_cast<SortHeader*>(cell.data()) == nullptr;
        if (made != nullptr && !control && made->tableCellInterface() == nullptr) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
}

void installTableAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&tableFactory);
        return true;
    }();
    static_cast<void>(installed);
}

void nameRowActions(const ManagementTable& table, TableRow& row)
{
    adoptCells(row);
    QList<QAbstractButton*> buttons;
    for (const QPointer<QWidget>& cell : row.cells) {
        if (cell == nullptr) {
            continue;
        }
        if (auto* self = qobject_cast<QAbstractButton*>(cell.data())) {
            buttons.append(self);
        }
        buttons.append(cell->findChildren<QAbstractButton*>());
    }
    if (buttons.isEmpty()) {
        return;
    }
    const QString label = table.accessibleRowLabel(row.index);
    if (label.isEmpty()) {
        return;
    }
    for (QAbstractButton* button : buttons) {
        if (button->isCheckable()) {
            continue; // a switch: its screen names it with its row and state
        }
        // What the screen calls the button: its text, or the name it gave,
        // remembered so that a later row label replaces the old one.
        const QString current = button->accessibleName();
        const bool fromText = current.isEmpty() || button->property(fromTextProperty).toBool();
        const QString given = button->property(actionBaseProperty).toString();
        QString base = current;
        if (fromText) {
            base = button->text();
        } else if (!given.isEmpty() && current == given + QLatin1Char(' ') + button->property(rowLabelProperty).toString()) {
            base = given;
        }
        if (base.isEmpty() || base.contains(label)) {
            continue;
        }
        button->setProperty(fromTextProperty, fromText);
        button->setProperty(actionBaseProperty, base);
        button->setProperty(rowLabelProperty, label);
        const QString named = base + QLatin1Char(' ') + label;
        if (current != named) {
            button->setAccessibleName(named);
        }
    }
}

} // namespace foundation::table_detail

QString foundation::ManagementTable::accessibleRowLabel(int row) const
{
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
            break;
        }
    }
    QWidget* first = cellWidget(row, 0);
    if (const auto* value = qobject_cast<const TableValue*>(first)) {
        return value->valueLine()->fullText().trimmed();
    }
    if (const auto* label = qobject_cast<const QLabel*>(first)) {
        return label->text().trimmed();
    }
    return QString();
}
