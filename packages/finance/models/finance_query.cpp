/*
 * Holds the list filters as a value and turns them into request parameters. dates() gives the
 * period alone; parameters() starts from it and adds the filters that are set, then the page.
 * Changes are made on copies, so a query already handed out keeps its filters.
 */
#include "finance/models/finance_query.h"

namespace finance {

FinanceFlowSummary financeFlowSummaryItem(const Json& item)
{
    return FinanceFlowSummary::fromJson(foundation::jsonObject(item));
}

foundation::ApiQuery FinanceQuery::dates() const
{
    return {{QStringLiteral("start_date"), startDate}, {QStringLiteral("end_date"), endDate}};
}

foundation::ApiQuery FinanceQuery::parameters(std::int64_t pageNo, std::int64_t pageSize) const
{
    foundation::ApiQuery query = dates();
    // Sent only when true; no parameter at all stands for false.
    if (uncategorized) {
        query.append({QStringLiteral("uncategorized"), QStringLiteral("true")});
    }
    if (!categoryIds.isEmpty()) {
        QStringList ids;
        for (const DomainId& id : categoryIds) {
            ids.append(id.value());
        }
        // All ids travel in one parameter: ids 3 and 8 become category_ids=3,8. An empty list is
        // left out rather than sent as an empty value.
        query.append({QStringLiteral("category_ids"), ids.join(u',')});
    }
    if (!channelAccounts.isEmpty()) {
        QStringList keys;
        for (const FinanceChannelFilterOption& option : channelAccounts) {
            keys.append(option.accountKey);
        }
        query.append({QStringLiteral("channel_account_keys"), keys.join(u',')});
    }
    if (!side.isEmpty()) {
        query.append({QStringLiteral("side"), side});
    }
    if (!keyword.isEmpty()) {
        query.append({QStringLiteral("keyword"), keyword});
    }
    // A present filter is sent even when empty: the empty status is a filter of its own.
    if (taxStatus) {
        query.append({QStringLiteral("tax_status"), *taxStatus});
    }
    if (invoiceStatus) {
        query.append({QStringLiteral("invoice_status"), *invoiceStatus});
    }
    if (reimbursementStatus) {
        query.append({QStringLiteral("reimbursement_status"), *reimbursementStatus});
    }
    query.append({QStringLiteral("page_no"), QString::number(pageNo)});
    query.append({QStringLiteral("page_size"), QString::number(pageSize)});
    return query;
}

// An empty but present change does replace the field, which is how a keyword or category list is
// cleared. The three status filters have no member in the changes and are carried over as they
// are.
FinanceQuery FinanceQuery::copyWith(const FinanceQueryChanges& changes) const
{
    FinanceQuery copy = *this;
    copy.startDate = changes.startDate.value_or(startDate);
    copy.endDate = changes.endDate.value_or(endDate);
    copy.side = changes.side.value_or(side);
    copy.keyword = changes.keyword.value_or(keyword);
    copy.uncategorized = changes.uncategorized.value_or(uncategorized);
    copy.categoryIds = changes.categoryIds.value_or(categoryIds);
    copy.categoryLabels = changes.categoryLabels.value_or(categoryLabels);
    copy.channelAccounts = changes.channelAccounts.value_or(channelAccounts);
    return copy;
}

// Replaces all three statuses together: passing none removes that filter, so a caller who wants to
// keep one has to pass its current value.
FinanceQuery FinanceQuery::withStatuses(std::optional<QString> invoice, std::optional<QString> reimbursement,
                                        std::optional<QString> tax) const
{
    FinanceQuery copy = *this;
    copy.invoiceStatus = std::move(invoice);
    copy.reimbursementStatus = std::move(reimbursement);
    copy.taxStatus = std::move(tax);
    return copy;
}

FinanceQuery FinanceQuery::currentYear(foundation::Instant now)
{
    // The year is taken from the display clock, not from UTC: 2025-12-31 16:00 UTC is already 2026
    // in Shanghai and gives 2026-01-01 to 2026-12-31.
    const QString year = QStringLiteral("%1").arg(foundation::AppTime::toDisplay(now).wall.year, 4, 10, QChar(u'0'));
    FinanceQuery query;
    query.startDate = year + QStringLiteral("-01-01");
    query.endDate = year + QStringLiteral("-12-31");
    return query;
}

} // namespace finance
