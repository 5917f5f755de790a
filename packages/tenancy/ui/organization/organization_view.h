#pragma once

#include "tenancy/view_models/organization/organization_view_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;

namespace foundation {
class ManagementTable;
class ManagementToolbar;
class ResourceBody;
template <class T>
class AppDropdownField;
template <class T>
class AppSegmentedTabs;
} // namespace foundation

namespace tenancy {

// The departments and positions screen: the two tabs, the toolbar of the
// shown kind, and the table with its switches, actions and drag order.
class OrganizationView : public QWidget {
    Q_OBJECT
public:
    OrganizationView(OrganizationViewModel* viewModel, QWidget* header, QWidget* parent = nullptr);

    OrganizationViewModel* viewModel() const { return model_; }
    foundation::ManagementTable* table() const { return table_; }
    foundation::ManagementToolbar* toolbar() const { return toolbar_; }

    // "添加" (no entry) or "编辑" of an entry of the shown kind.
    QCoro::Task<void> edit(std::optional<DirectoryEntry> entry);
    QCoro::Task<void> changeStatus(DirectoryEntry entry);
    QCoro::Task<void> remove(DirectoryEntry entry);

private:
    void sync();
    void syncToolbar();
    QWidget* buildTable(const OrganizationData& data, QWidget* previous);
    QWidget* cell(const OrganizationData& data, const DirectoryEntry& entry, int column, QWidget* previous);

    QPointer<OrganizationViewModel> model_;
    foundation::AppSegmentedTabs<DirectoryKind>* tabs_ = nullptr;
    foundation::ManagementToolbar* toolbar_ = nullptr;
    std::optional<DirectoryKind> toolbarKind_;
    foundation::AppDropdownField<QString>* departmentFilter_ = nullptr;
    QLabel* noRight_ = nullptr;
    foundation::ResourceBody* body_ = nullptr;
    foundation::ManagementTable* table_ = nullptr;
    std::optional<DirectoryKind> tableKind_;
};

} // namespace tenancy
