/*
 * Builds the same kind of small statement at two levels: sheet rows in memory for the parser, and
 * CSV or XLSX bytes for the file picker. Cells are given by header name, so a test states only the
 * columns it cares about and starts from the valid rows of currentRow() or firstRow(). The header
 * lists come from the finance column tables, which keeps the sheets in step with the columns the
 * parser knows. parse() then runs a sheet with a fixed time and, unless told otherwise, no known
 * logins.
 */
#pragma once

// Small statement sheets for the import tests, built by header name.

#include "finance/data/statement_import/finance_import_sheet.h"
#include "finance/models/finance_time.h"
#include "finance/data/statement_import/xlsx_writer.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/picked_file.h"

#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace importtest {

using Values = std::map<QString, QString>;  // header → text; "#" in front makes a numeric cell

// A header with a missing or empty value gets no cell at all, but the cells after it keep their
// column index. With three headers and no value for the second, the row holds columns 0 and 2.
inline finance::SheetRow sheetRow(qint64 number, const QStringList& headers, const Values& values)
{
    finance::SheetRow row;
    row.number = number;
    for (int i = 0; i < headers.size(); ++i) {
        const auto found = values.find(headers[i]);
        if (found == values.end() || found->second.isEmpty()) {
            continue;
        }
        // "#12.5" becomes a numeric cell with the text 12.5; without the mark it is a text cell.
        const bool numeric = found->second.startsWith(u'#');
        row.cells.emplace_back(i, finance::SheetCell{numeric, numeric ? found->second.mid(1) : found->second});
    }
    return row;
}

inline finance::ImportSheet sheet(const QStringList& headers, const std::vector<Values>& rows)
{
    finance::ImportSheet table;
    finance::SheetRow header;
    header.number = 1;
    for (int i = 0; i < headers.size(); ++i) {
        // An unnamed column has no header cell, yet still takes up its index.
        if (!headers[i].isEmpty()) {
            header.cells.emplace_back(i, finance::SheetCell{false, headers[i]});
        }
    }
    table.rows.push_back(header);
    // Data starts at row 2, below the header, and these are the numbers that issueTexts() prints.
    qint64 number = 2;
    for (const Values& values : rows) {
        table.rows.push_back(sheetRow(number++, headers, values));
    }
    return table;
}

inline QStringList templateHeaders()
{
    QStringList headers;
    for (const auto& column : finance::_templateColumns()) {
        headers.append(column.header);
    }
    return headers;
}

inline QStringList firstHeaders()
{
    QStringList headers;
    for (const auto& column : finance::_columns()) {
        headers.append(column.header);
    }
    return headers;
}

// A valid Alipay expense of the current set, paid from merchant 2088001.
inline Values currentRow(Values changes = {})
{
    Values row{{"支付时间", "2026-01-05 10:00:00"}, {"收支类型", "OUTCOME"}, {"支付渠道", "ALIPAY"},
               {"渠道商户号", "2088001"},          {"渠道交易号", "T1"},    {"记录金额", "12.5"},
               {"标题", "房租"},                    {"收款人姓名", "房东"}};
    // A change overwrites the default or adds a column. An empty string clears one, because
    // sheetRow() makes no cell for it and cellsOf() writes it as blank.
    for (const auto& [key, value] : changes) {
        row[key] = value;
    }
    return row;
}

// The same flow in the older column set.
inline Values firstRow(Values changes = {})
{
    Values row{{"渠道交易号", "T1"}, {"类型", "支出"},       {"支付渠道", "支付宝"},       {"标题", "房租"},
               {"金额(元)", "12.5"}, {"支付时间", "2026-01-05 10:00"}, {"收款方名称", "房东"}, {"付款方商户号", "2088001"}};
    for (const auto& [key, value] : changes) {
        row[key] = value;
    }
    return row;
}

// A fixed time, later than the payment dates above, keeps results from depending on the day the
// tests run.
inline finance::Instant now() { return finance::parseFinanceWallTime(QStringLiteral("2026-06-01 00:00:00")); }

inline finance::FinanceImportPlan parse(const finance::ImportSheet& table, const finance::FindLogin& findLogin = {},
                                        const std::optional<QSet<QString>>& codes = std::nullopt)
{
    // Stands in when no lookup is given and finds no account for any login.
    const finance::FindLogin none = [](const QString&) { return std::optional<finance::AlipayImportAccount>(); };
    return finance::parseFinanceImportSheet(table, codes, findLogin ? findLogin : none, now());
}

inline QStringList issueTexts(const finance::FinanceImportPlan& plan)
{
    QStringList texts;
    for (const auto& issue : plan.issues) {
        // The row number comes first, so an issue on the first data row starts with "2 ".
        texts.append(QString::number(issue.row) + u' ' + issue.message);
    }
    return texts;
}

// Files the picker hands over, built from header names and row values.
inline QStringList cellsOf(const QStringList& headers, const Values& values)
{
    QStringList cells;
    for (const QString& header : headers) {
        // Unlike sheetRow(), this keeps an empty cell for a missing value, since position alone
        // ties a file's cells to their headers. A leading "#" is passed on as it stands.
        const auto found = values.find(header);
        cells.append(found == values.end() ? QString() : found->second);
    }
    return cells;
}

inline foundation::PickedFile csvFile(const char* name, const QStringList& headers, const std::vector<Values>& rows)
{
    const auto line = [](const QStringList& cells) {
        QStringList quoted;
        for (QString cell : cells) {
            // A cell holding a comma, a quote or a line feed must be quoted or it would break the
            // row apart. Inner quotes are doubled, so a"b is written as "a""b".
            if (cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n')) {
                cell = u'"' + cell.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
            }
            quoted.append(cell);
        }
        return quoted.join(u',') + QStringLiteral("\r\n");
    };
    QString text = line(headers);
    for (const Values& row : rows) {
        text += line(cellsOf(headers, row));
    }
    return {QString::fromUtf8(name), text.toUtf8()};
}

inline foundation::PickedFile xlsxFile(const char* name, const QStringList& headers, const std::vector<Values>& rows)
{
    finance::XlsxSheet sheet;
    sheet.name = QStringLiteral("Sheet1");
    // The header goes in as an ordinary first row, so the values start in row 2 as they do in
    // sheet().
    sheet.rows.push_back(headers);
    for (const Values& row : rows) {
        sheet.rows.push_back(cellsOf(headers, row));
    }
    return {QString::fromUtf8(name), finance::writeXlsx({sheet})};
}

} // namespace importtest
