/*
 * Collects order pages in sequence and throws a FormatFailure at the first one that does not fit.
 * Callers fetch nextPage(), pass it to take() until that returns true, then move the rows out with
 * takeRows().
 */
#include "analytics/view_models/order_pages_reader.h"

#include "foundation/core/format_failure.h"

#include <algorithm>

namespace analytics {

using foundation::FormatFailure;

OrderPagesReader::OrderPagesReader(const std::vector<UserOrder>& earlier)
{
    for (const auto& row : earlier) {
        earlier_.insert_or_assign(row.id, row);
    }
}

bool OrderPagesReader::take(UserOrdersPage page)
{
    const std::int64_t n = next_;
    // Page 1 sets the total and page size that later pages must repeat.
    if (page.current != n || page.pageSize < 1 || page.pageSize > 100 || page.total < 0 ||
        (n > 1 && (page.total != total_ || page.pageSize != pageSize_))) {
        throw FormatFailure(QStringLiteral("付款记录分页响应无效，请刷新后重试"));
    }
    total_ = page.total;
    pageSize_ = page.pageSize;
    // With 45 rows in pages of 20, page 3 must hold min(45 - 40, 20) = 5 rows.
    const std::int64_t expected = std::min(total_ - pageSize_ * (n - 1), pageSize_);
    if (static_cast<std::int64_t>(page.data.size()) != expected) {
        throw FormatFailure(QStringLiteral("付款记录尚未读取完整，请刷新后重试"));
    }
    for (auto& row : page.data) {
        if (!seen_.insert(row.id).second) {
            throw FormatFailure(QStringLiteral("付款记录分页重复，请刷新后重试"));
        }
        const auto before = earlier_.find(row.id);
        if (!row.hasRefundFields && before != earlier_.end() && before->second.status == row.status &&
            before->second.amountCent == row.amountCent && before->second.refundCent == row.refundCent) {
            rows_.push_back(before->second);
        } else {
            rows_.push_back(std::move(row));
        }
    }
    ++next_;
    // An empty list is finished after page 1, since its total is 0.
    return n * pageSize_ >= total_;
}

} // namespace analytics
