#pragma once

#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_pagination.h"

#include <QVBoxLayout>
#include <QWidget>

namespace foundation {

// A table with its pager under it, as every paged list of the screens shows
// them; the two are named key + "-table" and key + "-pagination".
class PagedTable : public QWidget {

public:
    explicit PagedTable(const QString& key, QWidget* parent = nullptr)
        : QWidget(parent), table_(new ManagementTable), pagination_(new TablePagination(TablePaginationParams{}))
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        table_->setObjectName(key + QStringLiteral("-table"));
        pagination_->setObjectName(key + QStringLiteral("-pagination"));
        column->addWidget(table_, 1);
        column->addWidget(pagination_);
    }

    ManagementTable* table() const noexcept { return table_; }
    TablePagination* pagination() const noexcept { return pagination_; }

private:
    ManagementTable* table_;
    TablePagination* pagination_;
};

// The pagination of a paged view model's page; `busy` disables it while the
// model loads or saves.
template <class Model, class Page>
TablePaginationParams pagingOf(Model* model, const Page& page, bool busy)
{
    TablePaginationParams paging;
    paging.page = static_cast<int>(page.page);
    paging.pageSize = static_cast<int>(page.pageSize);
    paging.total = static_cast<int>(page.total);
    paging.busy = busy;
    paging.onPageChanged = [model](int n) { model->goToPage(n); };
    paging.onPageSizeChanged = [model](int n) { model->changePageSize(n); };
    return paging;
}

} // namespace foundation
