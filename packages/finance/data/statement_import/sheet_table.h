#pragma once

#include "foundation/core/picked_file.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace finance {

// A file embedded in the sheet, tied to its zero-based column.
struct SheetAttachment {
    qint64 column = 0;
    foundation::PickedFile file;

    friend bool operator==(const SheetAttachment&, const SheetAttachment&) = default;
};

struct SheetCell {
    bool numeric = false;  // the cell's type makes its text a number
    QString text;          // exactly as read, not trimmed

    friend bool operator==(const SheetCell&, const SheetCell&) = default;
};

// One non-blank row. Cells are held sparsely by their index in the row (a
// cell far to the right must not cost a slot for every column before it);
// indexes rise, and a gap is an absent cell.
struct SheetRow {
    std::vector<std::pair<int, SheetCell>> cells;
    qint64 number = 0;  // 1-based, as the sheet gives it

    // One past the last recorded cell.
    int width() const { return cells.empty() ? 0 : cells.back().first + 1; }
    const SheetCell* cell(int index) const;

    friend bool operator==(const SheetRow&, const SheetRow&) = default;
};

// What a statement reader returns: the rows, the date system and the files
// found in the proof columns.
struct SheetTable {
    // Row number → its files, rows in the order their first file was found.
    std::vector<std::pair<qint64, std::vector<SheetAttachment>>> attachments;
    bool date1904 = false;
    // Columns outside the proof columns where a picture or object was found, first found first.
    std::vector<qint64> ignoredImageColumns;
    std::vector<SheetRow> rows;
};

} // namespace finance
