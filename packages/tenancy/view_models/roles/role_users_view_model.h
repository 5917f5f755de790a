#pragma once

#include "tenancy/data/repositories/tenancy_repositories.h"
#include "tenancy/view_models/core/paged_view_model.h"

#include "authorization/access_snapshot.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tenancy {

// The staff accounts of the company with their binding to one role; the
// client's rules come first, the server's verdict on each binding last.
class RoleUsersViewModel : public PagedViewModel<RoleUserEntry> {
public:
    using RefreshAccess = std::function<QCoro::Task<void>()>;

    RoleUsersViewModel(std::shared_ptr<RoleRepository> roles, RoleEntry role, authorization::AccessSnapshot snapshot,
                       RefreshAccess refreshAccess, QObject* parent = nullptr);

    const RoleEntry& role() const noexcept { return role_; }
    const QString& searchText() const noexcept { return searchText_; }

    bool canRead() const override;
    bool canChange(const RoleUserEntry& row) const;

    QCoro::Task<void> search(QString text);
    // Binds an unbound account or unbinds a bound one.
    QCoro::Task<bool> toggle(RoleUserEntry row);

protected:
    QCoro::Task<PageResult<RoleUserEntry>> fetch() override;

private:
    bool allows(const char* code) const;

    std::shared_ptr<RoleRepository> roles_;
    RoleEntry role_;
    authorization::AccessSnapshot snapshot_;
    RefreshAccess refreshAccess_;
    QString searchText_;
};

} // namespace tenancy
