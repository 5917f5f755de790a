/*
 * Builds a one-sheet workbook that holds a header row and no data rows. Headers, order and
 * required flags come from _templateColumns(), the list shared with the sheet rules, so a column
 * added there appears here too. labelsOf decides by column key which columns get a drop-down, and
 * writeXlsx turns the finished sheet into bytes.
 */
#include "finance/data/statement_import/finance_import_template.h"

#include "finance/data/statement_import/finance_import_sheet.h"
#include "finance/data/statement_import/xlsx_writer.h"

#include <algorithm>

namespace finance {

QByteArray financeImportTemplate(const QStringList& categoryCodes)
{
    const QStringList statuses{QStringLiteral("不需要"), QStringLiteral("已完成"), QStringLiteral("未完成")};
    // A list validation's formula holds at most 255 characters and cannot quote
    // a comma or a double quote, so longer or odd code lists leave the column free.
    const bool categoryList = !categoryCodes.isEmpty() && categoryCodes.join(u',').size() < 256
        && std::none_of(categoryCodes.begin(), categoryCodes.end(),
                        [](const QString& code) { return code.contains(u',') || code.contains(u'"'); });
    const auto labelsOf = [&](const QString& key) -> std::optional<QStringList> {
        if (key == u"record_type") {
            return QStringList{QStringLiteral("INCOME"), QStringLiteral("OUTCOME")};
        }
        if (key == u"category" && categoryList) {
            return categoryCodes;
        }
        if (key == u"channel") {
            return QStringList{QStringLiteral("ALIPAY"), QStringLiteral("WXPAY"), QStringLiteral("BANK")};
        }
        if (key == u"invoice" || key == u"tax" || key == u"reimbursement") {
            return statuses;
        }
        // A column with a key not handled above gets its header but no drop-down.
        return std::nullopt;
    };

    XlsxSheet sheet;
    sheet.name = QStringLiteral("收支导入");
    sheet.columnWidth = 20;
    QStringList headers;
    const auto& columns = _templateColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        headers.append(columns[i].header);
        if (auto labels = labelsOf(columns[i].key)) {
            // Choices are tied to columns by zero-based position, so headers and choices have to
            // come from the same loop index. The flag is true for columns that are not required.
            sheet.choices.emplace_back(int(i), XlsxChoice{!columns[i].required, *labels});
        }
    }
    sheet.rows.push_back(headers);
    return writeXlsx({sheet});
}

} // namespace finance
