#pragma once

#include "tenancy/view_models/tenants/tenant_grants_view_model.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace foundation {
class ManagementTable;
class ResourceBody;
} // namespace foundation

namespace tenancy {

// One company's module grants as a tree table, with every grant action, the
// module rename and the drag among siblings. Owns its view model: refreshes
// it when built and disposes and deletes it when it goes away.
class TenantGrantsDialog : public QWidget {
    Q_OBJECT
public:
    explicit TenantGrantsDialog(TenantGrantsViewModel* viewModel, QWidget* parent = nullptr);
    ~TenantGrantsDialog() override;

    TenantGrantsViewModel* viewModel() const { return model_; }
    foundation::ManagementTable* table() const { return table_; }
    const QSet<QString>& expanded() const noexcept { return expanded_; }
    void toggle(const QString& key);
    // Replaces the expanded set at once (one rebuild).
    void setExpanded(QSet<QString> keys);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    QWidget* buildTable(const GrantData& data, QWidget* previous);
    QWidget* cell(const GrantData& data, const ModuleMenuTree::Row& row, int column, QWidget* previous);
    bool busy() const;
    QCoro::Task<void> pickExpiry(ModuleOption module, std::optional<ModuleGrant> grant);
    QCoro::Task<void> pickTime(ModuleOption module, ModuleGrant grant, GrantTimeField field);
    QCoro::Task<void> revoke(ModuleOption module, ModuleGrant grant);
    QCoro::Task<void> rename(ModuleOption module);

    TenantGrantsViewModel* model_;
    QSet<QString> expanded_;
    QWidget* box_ = nullptr;
    foundation::ResourceBody* body_ = nullptr;
    foundation::ManagementTable* table_ = nullptr;
    int visibleRows_ = 0;
};

QCoro::Task<void> showTenantGrantsDialog(QWidget* context, TenantGrantsViewModel* viewModel);

} // namespace tenancy
