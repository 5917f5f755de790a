#pragma once

#include "analytics/models/plimo_user_records.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace analytics {

// Puts a user's order pages together and checks that they fit: each page is
// the one asked for, totals and page sizes hold still, no row is missing or
// repeated. A row without refund fields that matches an earlier row of the
// same id gives way to it, so the refund state the detail carried survives.
class OrderPagesReader {
public:
    explicit OrderPagesReader(const std::vector<UserOrder>& earlier = {});

    std::int64_t nextPage() const noexcept { return next_; }
    // Takes page nextPage(); true once every row is read. Format failures
    // for pages that do not fit.
    bool take(UserOrdersPage page);
    std::vector<UserOrder> takeRows() { return std::move(rows_); }

private:
    std::map<DomainId, UserOrder> earlier_;
    std::vector<UserOrder> rows_;
    std::set<DomainId> seen_;
    std::int64_t next_ = 1;
    std::int64_t total_ = 0;
    std::int64_t pageSize_ = 0;
};

} // namespace analytics
