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

} // namespace foundation
