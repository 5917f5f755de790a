/*
 * Decodes a CSV file as a whole and then splits it with a small character-by-character state
 * machine. The decoder tries one charset after another and accepts only a text without a single
 * invalid sequence. The splitter keeps just the non-blank cells, each with its column index, and
 * drops rows that have none. Its row numbers follow the lines of the source text, so they still
 * match the file after blank rows are dropped.
 */
#include "finance/data/statement_import/finance_import_csv.h"

#include "foundation/core/format_failure.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <climits>
#include <memory>
#include <optional>

namespace finance {

namespace {

// The whole text, or none at the first byte sequence the charset does not define.
std::optional<QString> decodeStrictly(const char* charset, const QByteArray& bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(charset, &status), ucnv_close);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // ICU substitutes invalid input by default; the stop callback turns it into a failure, which
    // lets the caller try the next charset.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // The size plus one is passed as a 32-bit integer below, so it must still fit.
    if (U_FAILURE(status) || bytes.size() >= INT_MAX) {
        return std::nullopt;
    }
    // Neither charset yields more UTF-16 units than it has bytes.
    QString decoded(bytes.size() + 1, Qt::Uninitialized);
    const auto length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(decoded.data()), int32_t(decoded.size()),
                                      bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    decoded.truncate(length);
    return decoded;
}

} // namespace

QString _decodeCsv(const QByteArray& bytes)
{
    // UTF-8 has to come first: its strict rules rarely accept GB18030 text, while many UTF-8 texts
    // would also decode as GB18030, into wrong characters.
    if (auto text = decodeStrictly("UTF-8", bytes)) {
        return *text;
    }
    if (auto text = decodeStrictly("GB18030", bytes)) {
        return *text;
    }
    throw foundation::FormatFailure(QStringLiteral("CSV 编码无效，请使用 UTF-8、GBK 或 GB18030"));
}

std::vector<SheetRow> csvRows(const QString& text, int maxRows)
{
    std::vector<SheetRow> rows;
    SheetRow row;
    int column = 0;
    QString field;
    bool quoted = false;
    qint64 line = 1;
    qint64 rowLine = 1;

    // A blank cell is not stored but still advances the column: `a,,b` gives cells 0 and 2. Stored
    // text keeps its surrounding spaces.
    const auto endField = [&] {
        bool blank = true;
        for (const QChar c : field) {
            if (!c.isSpace()) {
                blank = false;
                break;
            }
        }
        if (!blank) {
            row.cells.emplace_back(column, SheetCell{false, field});
        }
        ++column;
        field.clear();
    };
    const auto endRow = [&] {
        endField();
        if (!row.cells.empty()) {
            // Tested before adding, so exactly `maxRows` non-blank rows pass and the next one
            // fails. Heading rows count too.
            if (rows.size() >= std::size_t(maxRows)) {
                throw foundation::FormatFailure(QStringLiteral("表格超过 ") + QString::number(maxRows)
                                                + QStringLiteral(" 行，请拆分后再导入"));
            }
            row.number = rowLine;
            rows.push_back(std::move(row));
        }
        row = SheetRow();
        column = 0;
    };

    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    const qsizetype size = text.size();
    for (; i < size; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside quotes stands for one quote character; a single one
                // closes the quoted part.
                if (i + 1 < size && text[i + 1] == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == u'\n') {
                    ++line;
                }
                field.append(c);
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\n' || c == u'\r') {
            // CRLF is consumed as one break; otherwise the line number would advance twice.
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') {
                ++i;
            }
            endRow();
            ++line;
            rowLine = line;
        } else {
            field.append(c);
        }
    }
    // Ends a last row that has no line break. After a final break both conditions are false, so no
    // extra row arises.
    if (!field.isEmpty() || column > 0) {
        endRow();
    }
    return rows;
}

} // namespace finance
