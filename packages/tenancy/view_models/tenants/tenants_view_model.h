#pragma once

#include "tenancy/data/repositories/tenancy_repositories.h"
#include "tenancy/view_models/core/editor_view_model.h"
#include "tenancy/view_models/core/paged_view_model.h"
#include "tenancy/view_models/tenants/tenant_grants_view_model.h"

#include "authorization/access_snapshot.h"

#include "foundation/core/reorder_controller.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tenancy {

// The company screen: one page of companies with a search, the rules of what
// the viewer may do, and the changes. Every rule reads the snapshot the view
// model was built with.
class TenantsViewModel : public PagedViewModel<TenantEntry> {
public:
    TenantsViewModel(std::shared_ptr<TenantRepository> tenants, authorization::AccessSnapshot snapshot,
                     QObject* parent = nullptr);

    const authorization::AccessSnapshot& snapshot() const noexcept { return snapshot_; }
    const QString& searchText() const noexcept { return searchText_; }

    // The loaded page, or the order of a drag still being saved.
    std::optional<PageResult<TenantEntry>> data() const override;

    bool canRead() const override;
    bool canWrite() const;
    bool canCreate() const;
    bool canReorder() const;

    QCoro::Task<void> search(QString text);
    // Creates a company with its first administrator (no `company`) or renames
    // one; the created account, or none.
    QCoro::Task<std::optional<CreatedAccount>> saveTenant(EditorValues values, std::optional<TenantEntry> company);
    QCoro::Task<bool> toggleStatus(TenantEntry company);
    QCoro::Task<bool> remove(TenantEntry company);
    QCoro::Task<bool> reorder(int from, int to);
    // A new view model of the company's grants; its owner disposes and deletes it.
    TenantGrantsViewModel* grants(const TenantEntry& company);

    static std::optional<QString> codeError(const QString& text);
    // The distinct first menu levels of the company's modules, joined by "、".
    static QString moduleSummary(const TenantEntry& company);

protected:
    QCoro::Task<PageResult<TenantEntry>> fetch() override;

private:
    bool allows(const char* code) const;

    std::shared_ptr<TenantRepository> tenants_;
    authorization::AccessSnapshot snapshot_;
    QString searchText_;
    foundation::ReorderController<TenantEntry> reorderController_;
};

} // namespace tenancy
