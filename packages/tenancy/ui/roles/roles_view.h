#pragma once

#include "tenancy/view_models/roles/roles_view_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;

namespace foundation {
class ManagementTable;
class ManagementToolbar;
class ResourceBody;
} // namespace foundation

namespace tenancy {

// The roles of the company: search, add, status and sidebar switches, and per
// role its permissions, its users and its deletion. Rules live in the view model.
class RolesView : public QWidget {
    Q_OBJECT
public:
    RolesView(RolesViewModel* viewModel, QWidget* header, QWidget* parent = nullptr);

    RolesViewModel* viewModel() const { return model_; }
    foundation::ManagementTable* table() const { return table_; }

    QCoro::Task<void> openCreate();
    QCoro::Task<void> changeStatus(RoleEntry role);
    QCoro::Task<void> confirmDelete(RoleEntry role);
    QCoro::Task<void> openPermissions(RoleEntry role);
    QCoro::Task<void> openUsers(RoleEntry role);

private:
    void sync();
    QWidget* buildTable(const QList<RoleEntry>& roles, QWidget* previous);
    QWidget* cell(const RoleEntry& role, int column, QWidget* previous);

    QPointer<RolesViewModel> model_;
    foundation::ManagementToolbar* toolbar_ = nullptr;
    foundation::ResourceBody* body_ = nullptr;
    QLabel* noRight_ = nullptr;
    foundation::ManagementTable* table_ = nullptr;
};

} // namespace tenancy
