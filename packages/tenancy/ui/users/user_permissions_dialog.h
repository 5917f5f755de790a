#pragma once

#include "tenancy/view_models/users/user_permissions_view_model.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace tenancy {

// A role spans its modules and a module its permissions; the header row
// stays while the role blocks scroll under it, and a narrow window scrolls
// the whole table sideways.
class GroupedPermissionsTable : public QWidget {
    Q_OBJECT
public:
    explicit GroupedPermissionsTable(const QList<UserRoleEntry>& roles, QWidget* parent = nullptr);
};

// What one staff account may do, read-only: "<nickname> · 角色权限".
class UserPermissionsDialog : public QWidget {
    Q_OBJECT
public:
    UserPermissionsDialog(const QString& nickname, UserPermissionsViewModel::Load load, QWidget* parent = nullptr);
    ~UserPermissionsDialog() override;

    UserPermissionsViewModel* viewModel() const { return model_; }

private:
    void sync();
    UserPermissionsViewModel* model_;
    QWidget* box_;
};

QCoro::Task<void> showUserPermissionsDialog(QWidget* context, QString nickname, UserPermissionsViewModel::Load load);

} // namespace tenancy
