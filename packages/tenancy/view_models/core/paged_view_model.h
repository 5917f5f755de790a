#pragma once

#include "tenancy/models/tenancy_records.h"

#include "foundation/core/paged_resource_view_model.h"

#include <qcoro/qcorotask.h>

namespace tenancy {

// The base of the paged tenancy lists (companies, staff accounts, the users
// of a role): 10 rows a page; nothing loads without the subclass's read right.
template <typename Row>
class PagedViewModel : public foundation::PagedResourceViewModel<PageResult<Row>> {
public:
    explicit PagedViewModel(QObject* parent = nullptr) : foundation::PagedResourceViewModel<PageResult<Row>>(10, parent)
    {
    }

    // Loads the first page, or, without the read right, leaves the list empty,
    // idle and without error.
    QCoro::Task<void> initialize()
    {
        if (!this->canRead()) {
            co_return;
        }
        co_await this->refresh();
    }

    // After a new search, filter or sort: back to page 1 and load it, even
    // when nothing changed.
    QCoro::Task<void> resetPage()
    {
        this->setPage(1);
        co_await this->refresh();
    }

protected:
    std::int64_t totalOf(const PageResult<Row>& page) const override { return page.total; }
};

} // namespace tenancy
