#pragma once

// The sheet rules of a statement import: one worksheet or CSV file in, a plan
// of valid flows and row issues out. Pure, so it can run on a worker.

#include "finance/data/statement_import/sheet_table.h"
#include "finance/models/finance_overview.h"
#include "foundation/core/json.h"
#include "foundation/core/picked_file.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace finance {

// Both readers deliver the same table.
using ImportSheet = SheetTable;

struct ImportColumn {
    QString header;
    QString key;
    bool required = false;
};

struct ProofColumn {
    QString field;   // invoice_asset_ids, payment_asset_ids or reimbursement_asset_ids
    QString header;  // canonical, with its number
    qint64 number = 0;

    friend bool operator==(const ProofColumn&, const ProofColumn&) = default;
};

struct ImportAttachment {
    QString field;
    foundation::PickedFile file;

    friend bool operator==(const ImportAttachment&, const ImportAttachment&) = default;
};

struct ImportEntry {
    std::vector<ImportAttachment> attachments;
    foundation::Json body;
    std::optional<QString> dedupeKey;
    QStringList origin;
    qint64 row = 0;
    std::optional<foundation::Json> statementRows;
};

struct ImportIssue {
    QString message;
    qint64 row = 0;

    friend bool operator==(const ImportIssue&, const ImportIssue&) = default;
};

struct FinanceImportPlan {
    bool templateV2 = false;
    std::vector<ImportEntry> entries;
    std::vector<ImportIssue> issues;
    // Parallel to entries and issues once several files are merged; empty for one file.
    QStringList entryFiles;
    QStringList issueFiles;

    // "第 N 行", with the file name in front when the plan has file names.
    QString entryRow(qsizetype index) const;
};

using FindLogin = std::function<std::optional<AlipayImportAccount>(const QString& login)>;

// `categoryCodes` absent: codes are not checked. Sheet-level problems are
// format failures with the text to show; row problems become issues.
FinanceImportPlan parseFinanceImportSheet(const ImportSheet& sheet, const std::optional<QSet<QString>>& categoryCodes,
                                          const FindLogin& findLogin, Instant now);

// White space, "*" and "＊" removed, full-width brackets made plain.
QString _header(const QString& text);
std::optional<ProofColumn> _proofColumn(const QString& header);
const std::vector<ImportColumn>& _columns();          // the older files
const std::vector<ImportColumn>& _templateColumns();  // the template's, current

// A numeric cell's text in its shortest round-trip form ("20.0" → "20").
QString _numberText(const QString& text);
// A serial date as YYYY-MM-DD HH:MM:SS, or none out of range.
std::optional<QString> _serialTime(const QString& text, bool date1904);
// file + " 第 " + row + " 行", or "第 " + row + " 行" without a file.
QString _rowLabel(const QString& file, qint64 row);

} // namespace finance
