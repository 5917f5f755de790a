#pragma once

#include "tenancy/view_models/roles/role_users_view_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace foundation {
class ManagementTable;
class ManagementToolbar;
class ResourceBody;
class TablePagination;
} // namespace foundation

namespace tenancy {

// The staff accounts of one role, a page at a time, each with its binding
// switch. Owns its view model and disposes it when it closes.
class RoleUsersDialog : public QWidget {
    Q_OBJECT
public:
    explicit RoleUsersDialog(RoleUsersViewModel* viewModel, QWidget* parent = nullptr);
    ~RoleUsersDialog() override;

    RoleUsersViewModel* viewModel() const noexcept { return model_; }
    foundation::ManagementTable* table() const noexcept { return table_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    QWidget* buildTable(const PageResult<RoleUserEntry>& page, QWidget* previous);
    QWidget* cell(const RoleUserEntry& row, int column, QWidget* previous);

    RoleUsersViewModel* model_;
    bool started_ = false;
    foundation::ManagementToolbar* toolbar_ = nullptr;
    foundation::ResourceBody* body_ = nullptr;
    foundation::ManagementTable* table_ = nullptr;
    foundation::TablePagination* pagination_ = nullptr;
};

QCoro::Task<std::optional<bool>> showRoleUsersDialog(QWidget* context, RoleUsersViewModel* viewModel);

} // namespace tenancy
