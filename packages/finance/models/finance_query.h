#pragma once

#include "finance/models/finance_flow.h"
#include "foundation/core/api_client.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace finance {

// One page of a finance list.
template <typename T>
struct FinancePage {
    QList<T> items;
    std::int64_t total = 0;
    std::int64_t pageNo = 0;
    std::int64_t pageSize = 0;

    // `reader` builds one item from one element of `items`.
    static FinancePage fromJson(const Json& value, const std::function<T(const Json&)>& reader)
    {
        const Json object = foundation::jsonObject(value);
        FinancePage page;
        for (const Json& item : readList(object, "items")) {
            page.items.append(reader(item));
        }
        page.total = readInteger(object, "total");
        page.pageNo = readInteger(object, "page_no");
        page.pageSize = readInteger(object, "page_size");
        return page;
    }

    friend bool operator==(const FinancePage&, const FinancePage&) = default;
};

// The flows page's item reader.
FinanceFlowSummary financeFlowSummaryItem(const Json& item);

// Named replacements for FinanceQuery::copyWith; an absent member keeps its field.
struct FinanceQueryChanges {
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<QString> side;
    std::optional<QString> keyword;
    std::optional<bool> uncategorized;
    std::optional<QList<DomainId>> categoryIds;
    std::optional<QStringList> categoryLabels;
    std::optional<QList<FinanceChannelFilterOption>> channelAccounts;
};

// The filters of the flow lists, the overview and the trend.
struct FinanceQuery {
    QString startDate;
    QString endDate;
    QString side;
    QString keyword;
    std::optional<QString> taxStatus;
    std::optional<QString> invoiceStatus;
    std::optional<QString> reimbursementStatus;
    bool uncategorized = false;
    QList<DomainId> categoryIds;
    QStringList categoryLabels;  // shown with the active filter, never sent
    QList<FinanceChannelFilterOption> channelAccounts;

    foundation::ApiQuery dates() const;
    foundation::ApiQuery parameters(std::int64_t pageNo, std::int64_t pageSize) const;
    FinanceQuery copyWith(const FinanceQueryChanges& changes) const;
    FinanceQuery withStatuses(std::optional<QString> invoice, std::optional<QString> reimbursement,
                              std::optional<QString> tax) const;
    // The Asia/Shanghai calendar year that holds `now`.
    static FinanceQuery currentYear(foundation::Instant now);

    friend bool operator==(const FinanceQuery&, const FinanceQuery&) = default;
};

} // namespace finance
