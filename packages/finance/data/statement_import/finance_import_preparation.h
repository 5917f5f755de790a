#pragma once

// Reading picked statement files into one import plan and, when it can be
// imported as it stands, the zip payload for the server's import job. Plain
// values in and out: it runs on a worker.

#include "finance/data/statement_import/finance_import_sheet.h"
#include "finance/models/finance_overview.h"
#include "foundation/core/json.h"
#include "foundation/core/picked_file.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>
#include <vector>

namespace finance {

struct ImportPayload {
    QByteArray bytes;  // stored zip: "proofs/<n>.<ext>" members, then "rows.json"
    qint64 proofCount = 0;
};

struct ImportPreparation {
    QStringList logins;  // Alipay logins to ask the server about, first asked first
    std::optional<ImportPayload> payload;
    FinanceImportPlan plan;
};

struct NamedImportPlan {
    QString file;
    FinanceImportPlan plan;
};

using AlipayAccounts = QHash<QString, AlipayImportAccount>;

// Failures are ApiFailures with the text to show, the file name in front when
// several files were picked. `accounts` is none on the first run.
ImportPreparation _prepareImport(const QList<foundation::PickedFile>& files, Instant now,
                                 const QSet<QString>& categoryCodes, const std::optional<AlipayAccounts>& accounts);

FinanceImportPlan mergeFinanceImportPlans(std::vector<NamedImportPlan> plans);
// The plan with an issue for every entry whose import key an earlier entry holds.
FinanceImportPlan _replacementPlan(FinanceImportPlan plan);
// The own side's merchant key of a body of the older column set.
QString _importMerchant(const foundation::Json& body);
ImportPayload _encodePayload(const FinanceImportPlan& plan);

} // namespace finance
