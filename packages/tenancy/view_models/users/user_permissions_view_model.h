#pragma once

#include "tenancy/models/tenancy_records.h"

#include "foundation/core/resource_view_model.h"

#include <QList>

#include <functional>

namespace tenancy {

// The effective permissions of one staff account, loaded once by the dialog.
class UserPermissionsViewModel : public foundation::ResourceViewModel<QList<UserRoleEntry>> {
public:
    using Load = std::function<QCoro::Task<QList<UserRoleEntry>>()>;

    explicit UserPermissionsViewModel(Load load, QObject* parent = nullptr)
        : ResourceViewModel(parent), load_(std::move(load))
    {
    }

protected:
    QCoro::Task<QList<UserRoleEntry>> fetch() override { return load_(); }

private:
    Load load_;
};

} // namespace tenancy
