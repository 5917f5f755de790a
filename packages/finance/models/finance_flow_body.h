#pragma once

// The one check of a flow's entry texts, shared by the entry sheet and the
// statement import: either the request body or every failing field at once.

#include "finance/models/finance_flow.h"
#include "finance/models/finance_time.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace finance {

// A related parent: chosen from the server's search (id set) or a number typed by hand.
struct FinanceRelatedParent {
    std::optional<DomainId> id;
    QString label;

    friend bool operator==(const FinanceRelatedParent&, const FinanceRelatedParent&) = default;
};

struct FinanceFlowBodyOptions {
    bool checkCompletionProofs = true;
    bool manual = true;                         // typed in the sheet rather than imported
    const FinanceFlow* original = nullptr;      // the stored flow being edited
    QList<FinanceRelatedParent> parents;
    std::function<Instant(const QString&)> parsePaidAt = parseFinanceFormTime;
    QList<FinanceProofKind> pendingProofs;      // kinds whose files go along with the request
};

// The request body in the server's key order (the import may still change it),
// or FieldFailures keyed by body field, in rule order.
Json financeFlowBody(const FinanceFlowDraft& draft, Instant now, const FinanceFlowBodyOptions& options = {});

} // namespace finance
