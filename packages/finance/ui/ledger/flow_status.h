#pragma once

// The three processing marks of a flow (invoice, reimbursement, booking):
// their names, captions, choices and mark colours, shared by the ledger's
// card, filter, entry sheet and detail.

#include "finance/models/finance_flow.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

namespace finance {

// The three processing marks of a flow, in this order.
struct FlowStatus {
    enum Member { invoice, reimbursement, booking };

    static QString name(Member member);
    static QString valueOf(Member member, const FinanceFlowSummary& summary);
    // 待开票, 已报销, 无需入账, 开票未填写; any other value unchanged.
    static QString caption(Member member, const QString& value);
    // As caption, but an empty value reads 报销未知.
    static QString displayCaption(Member member, const QString& value);
    // The members whose value on that flow is not "NO_NEED".
    static QList<Member> visibleFor(const FinanceFlowSummary& summary);
    // The values a status can be set to, with their choice captions, in display order.
    static const std::vector<std::pair<QString, QString>>& choices();
};

// The mark colour of a status; pending rows and the light look share one set.
QColor _statusColor(const QWidget* context, const QString& value, bool pending);
QColor _pendingColor(const QWidget* context, bool lightBackground = false);

} // namespace finance
