#pragma once

#include "tenancy/view_models/tenants/tenants_view_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;

namespace foundation {
class ManagementTable;
class ManagementToolbar;
class ResourceBody;
class TablePagination;
} // namespace foundation

namespace tenancy {

// The company screen: the paged table with search and drag order; adding a
// company with its first administrator, renaming, switching and deleting
// companies, and opening a company's module grants.
class TenantsView : public QWidget {
    Q_OBJECT
public:
    TenantsView(TenantsViewModel* viewModel, QWidget* header, QWidget* parent = nullptr);

    TenantsViewModel* viewModel() const { return model_; }
    foundation::ManagementTable* table() const { return table_; }

    // The add flow (no company) or the edit flow of a company.
    QCoro::Task<void> openEditor(std::optional<TenantEntry> company);
    QCoro::Task<void> openGrants(TenantEntry company);

private:
    void sync();
    QWidget* buildTable(const PageResult<TenantEntry>& page, QWidget* previous);
    QWidget* cell(const TenantEntry& company, int column, QWidget* previous);
    QCoro::Task<void> changeStatus(TenantEntry company);
    QCoro::Task<void> remove(TenantEntry company);
    bool idle() const;

    QPointer<TenantsViewModel> model_;
    foundation::ManagementToolbar* toolbar_ = nullptr;
    foundation::ResourceBody* body_ = nullptr;
    QLabel* noRight_ = nullptr;
    foundation::ManagementTable* table_ = nullptr;
    foundation::TablePagination* pagination_ = nullptr;
};

} // namespace tenancy
