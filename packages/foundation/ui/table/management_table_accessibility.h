#pragma once

// The management table as assistive technology sees it: a table with
// column headers and cells, so a reader can move by row and column and hear
// the header; and row actions whose names say their row ("编辑 华东星辰科技").

class QWidget;

namespace foundation::table_detail {

// Installs the table's accessibility factory once for the application.
void installTableAccessibility();
// Makes a cell just placed in a row (the header too) report as a cell, and
// its buttons as actions of the row: their names are followed by what names
// the row, so a button heard alone still says its row.
void adoptCell(QWidget* cell);

} // namespace foundation::table_detail
