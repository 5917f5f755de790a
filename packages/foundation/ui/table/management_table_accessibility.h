#pragma once

// The management table as assistive technology sees it: a table with
// column headers and cells, so a reader can move by row and column and hear
// the header; and row actions whose names say their row ("编辑 华东星辰科技").

class QWidget;

namespace foundation {

class ManagementTable;

namespace table_detail {

class TableRow;

// Installs the table's accessibility factory once for the application.
void installTableAccessibility();
// Makes the built cells of `row` (the header too) report as cells.
void adoptCells(TableRow& row);
// Names the action buttons of a built row after the row (its label goes
// after each button's own name), so a button heard alone still says its row.
void nameRowActions(const ManagementTable& table, TableRow& row);

} // namespace table_detail
} // namespace foundation
