#pragma once

#include <QByteArray>
#include <QStringList>

namespace finance {

// The blank statement workbook "收支导入模板.xlsx": the current header row
// with drop-down lists for the enumerated columns.
QByteArray financeImportTemplate(const QStringList& categoryCodes);

} // namespace finance
