#pragma once

// CSV statements: strict UTF-8 or GB18030 text split into sheet rows.

#include "finance/data/statement_import/sheet_table.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace finance {

// Strict UTF-8, else strict GB18030 (which covers GBK); a format failure otherwise.
QString _decodeCsv(const QByteArray& bytes);

// The non-blank rows of a comma-separated text, numbered by the line they
// start on; a format failure once more than `maxRows` rows are found.
std::vector<SheetRow> csvRows(const QString& text, int maxRows);

} // namespace finance
