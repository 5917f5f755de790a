#pragma once

#include "tenancy/view_models/users/users_view_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;

namespace foundation {
class AppButton;
class ManagementTable;
class ManagementToolbar;
class ResourceBody;
class TablePagination;
template <class T>
class AppDropdownField;
} // namespace foundation

namespace tenancy {

// The staff accounts screen: the paged table with search, filters, the
// staff-number sort and drag order; adding and editing accounts, switching
// them on and off, deactivating them, resetting passwords and showing an
// account's effective permissions. State and rules live in the view model.
class UsersView : public QWidget {
    Q_OBJECT
public:
    UsersView(UsersViewModel* viewModel, QWidget* header, QWidget* parent = nullptr);

    UsersViewModel* viewModel() const { return model_; }
    bool editing() const noexcept { return editing_; }
    foundation::ManagementTable* table() const { return table_; }

    // The add flow (no account) or the edit flow of an account.
    QCoro::Task<void> openEditor(std::optional<UserEntry> user);

private:
    void sync();
    QWidget* buildTable(const PageResult<UserEntry>& page, QWidget* previous);
    QWidget* cell(const UserEntry& user, int column, QWidget* previous);
    QCoro::Task<void> changeStatus(UserEntry user);
    QCoro::Task<void> showPermissions(UserEntry user);
    // The account as the page shows it now, or as it was opened.
    UserEntry latest(const UserEntry& opened) const;
    bool rowActionsEnabled() const;

    QPointer<UsersViewModel> model_;
    foundation::ManagementToolbar* toolbar_ = nullptr;
    foundation::AppDropdownField<QString>* departmentFilter_ = nullptr;
    foundation::AppDropdownField<QString>* positionFilter_ = nullptr;
    foundation::AppButton* retry_ = nullptr;
    foundation::ResourceBody* body_ = nullptr;
    QLabel* noRight_ = nullptr;
    foundation::ManagementTable* table_ = nullptr;
    foundation::TablePagination* pagination_ = nullptr;
    bool editing_ = false;
};

} // namespace tenancy
