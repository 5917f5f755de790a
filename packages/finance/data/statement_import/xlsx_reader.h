#pragma once

#include "finance/data/statement_import/sheet_table.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace finance {

// Reads the first worksheet of an .xlsx file: its non-blank rows, the date
// system, and the files embedded in the columns whose header passes
// `isProofHeader`. A bad file is a format failure with the text to show.
SheetTable readXlsx(const QByteArray& bytes, const std::function<bool(const QString&)>& isProofHeader, int rowLimit);

// The shared-string table of a part's text: rich runs joined, phonetic runs left out.
std::vector<QString> _sharedStrings(const QByteArray& text);

} // namespace finance
