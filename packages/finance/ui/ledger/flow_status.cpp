/*
 * Turns the three status strings of a flow into captions, filter choices and colours. A member
 * selects which status field is read; its string then decides wording and colour, and NO_NEED
 * drops it from the visible list.
 */
#include "finance/ui/ledger/flow_status.h"

#include "foundation/ui/theme/workspace_appearance.h"

namespace finance {

namespace {

QColor argb(QRgb value) { return QColor::fromRgba(value); }

bool lightAt(const QWidget* context) { return foundation::WorkspaceAppearance::isLight(context); }

} // namespace

QString FlowStatus::name(Member member)
{
    switch (member) {
    case invoice: return QStringLiteral("开票");
    case reimbursement: return QStringLiteral("报销");
    case booking: return QStringLiteral("入账");
    }
    return {};
}

QString FlowStatus::valueOf(Member member, const FinanceFlowSummary& summary)
{
    switch (member) {
    case invoice: return summary.invoiceStatus;
    case reimbursement: return summary.reimbursementStatus;
    // Booking is stored in the summary as the tax status.
    case booking: return summary.taxStatus;
    }
    return {};
}

QString FlowStatus::caption(Member member, const QString& value)
{
    if (value == QStringLiteral("PENDING")) {
        return QStringLiteral("待") + name(member);
    }
    if (value == QStringLiteral("COMPLETED")) {
        return QStringLiteral("已") + name(member);
    }
    if (value == QStringLiteral("NO_NEED")) {
        return QStringLiteral("无需") + name(member);
    }
    if (value.isEmpty()) {
        return name(member) + QStringLiteral("未填写");
    }
    // An unrecognised status is shown as it came.
    return value;
}

QString FlowStatus::displayCaption(Member member, const QString& value)
{
    // Differs from caption() only for an empty value: an invoice reads "开票未知" here and "开票未填写"
    // there.
    return value.isEmpty() ? name(member) + QStringLiteral("未知") : caption(member, value);
}

const std::vector<std::pair<QString, QString>>& FlowStatus::choices()
{
    // Built once, so the returned reference stays valid. The empty string stands for a status not
    // filled in.
    static const std::vector<std::pair<QString, QString>> options{
        {QString(), QStringLiteral("未填写")},
        {QStringLiteral("NO_NEED"), QStringLiteral("无需")},
        {QStringLiteral("PENDING"), QStringLiteral("未进行")},
        {QStringLiteral("COMPLETED"), QStringLiteral("已完成")},
    };
    return options;
}

QList<FlowStatus::Member> FlowStatus::visibleFor(const FinanceFlowSummary& summary)
{
    QList<Member> members;
    for (Member member : {invoice, reimbursement, booking}) {
        // Empty and unrecognised values stay visible; the order is invoice, reimbursement,
        // booking.
        if (valueOf(member, summary) != QStringLiteral("NO_NEED")) {
            members.append(member);
        }
    }
    return members;
}

QColor _pendingColor(const QWidget* context, bool lightBackground)
{
    // lightBackground overrides the theme, for text on a surface that stays pale in dark mode.
    return argb(lightBackground || lightAt(context) ? 0xFFD03030 : 0xFFFF8A8A);
}

QColor _statusColor(const QWidget* context, const QString& value, bool pending)
{
    if (value == QStringLiteral("COMPLETED")) {
        return argb(pending || lightAt(context) ? 0xFF666666 : 0xFFB3B3B3);
    }
    // Everything but COMPLETED gets the attention colour, empty and unrecognised values included.
    return _pendingColor(context, pending);
}

} // namespace finance
