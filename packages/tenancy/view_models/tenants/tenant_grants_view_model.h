#pragma once

#include "tenancy/data/repositories/tenancy_repositories.h"
#include "tenancy/models/module_menu_tree.h"
#include "tenancy/models/tenancy_drafts.h"
#include "tenancy/models/tenancy_records.h"

#include "foundation/core/app_time.h"
#include "foundation/core/resource_view_model.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tenancy {

// One company's grantable modules and its grants in force or suspended.
// Copies share one state, so the code index and the menu tree are built once
// however often the screen copies the data.
class GrantData {
public:
    GrantData(QList<ModuleOption> modules, QHash<DomainId, ModuleGrant> grants);

    const QList<ModuleOption>& modules() const { return state_->modules; }
    // Without "REVOKED" and "PENDING" grants.
    const QHash<DomainId, ModuleGrant>& grants() const { return state_->grants; }
    std::optional<ModuleGrant> grantOf(const ModuleOption& module) const;
    const QHash<QString, ModuleOption>& byCode() const;
    const ModuleMenuTree& tree() const;

    // The module order after moving the tree node `code` onto its sibling
    // `targetCode`: the run of siblings between them is rearranged, each
    // member with its whole subtree; every other module keeps its position.
    // The present order when the two are not siblings.
    QList<ModuleOption> move(const QString& code, const QString& targetCode) const;

    friend bool operator==(const GrantData& a, const GrantData& b)
    {
        return a.modules() == b.modules() && a.grants() == b.grants();
    }

private:
    struct State {
        QList<ModuleOption> modules;
        QHash<DomainId, ModuleGrant> grants;
        std::optional<QHash<QString, ModuleOption>> byCode;
        std::unique_ptr<ModuleMenuTree> tree;
    };
    std::shared_ptr<State> state_;
};

// The calendar date of an instant in business time, "yyyy-MM-dd".
QString formatGrantTime(foundation::Instant instant);

// The module grants of one company, and the two changes of the platform's
// module catalogue offered beside them (renaming and moving modules).
class TenantGrantsViewModel : public foundation::ResourceViewModel<GrantData> {
public:
    using OnChanged = std::function<QCoro::Task<void>()>;
    using Clock = std::function<foundation::Instant()>;

    TenantGrantsViewModel(std::shared_ptr<TenantRepository> tenants, TenantEntry tenant, bool editable, bool canWrite,
                          OnChanged onChanged, Clock clock = {}, QObject* parent = nullptr);

    const TenantEntry& tenant() const noexcept { return tenant_; }
    bool editable() const noexcept { return editable_; }
    bool canWrite() const noexcept { return canWrite_; }

    // The order of a module move still being saved, else the loaded data.
    std::optional<GrantData> data() const override;

    bool permanent() const;
    bool isPermanent(const ModuleOption& module) const;
    bool canEdit(const ModuleOption& module) const;
    bool canReorder() const;
    foundation::ZonedDateTime today() const;
    bool effective(const ModuleGrant& grant) const;

    // `grant` none opens the module; otherwise renews it. `date` none: for good.
    QCoro::Task<bool> setGrantExpiry(ModuleOption module, std::optional<ModuleGrant> grant, std::optional<QDate> date);
    QCoro::Task<bool> toggleStatus(ModuleOption module, ModuleGrant grant);
    QCoro::Task<bool> deleteGrant(ModuleOption module, ModuleGrant grant);
    QCoro::Task<bool> updateDate(ModuleOption module, ModuleGrant grant, GrantTimeField field, QDate date);
    QCoro::Task<bool> updateTime(ModuleOption module, ModuleGrant grant, GrantTimeField field,
                                 foundation::WallTime wallTime);

    // Fails with FieldFailures on `name`, or the change's failure.
    QCoro::Task<void> renameModule(ModuleOption module, QString text);
    static std::optional<QString> validateMenuName(const QString& text);
    // Moves a tree node onto a sibling (keys of the module tree).
    QCoro::Task<bool> reorder(QString code, QString targetCode);

protected:
    QCoro::Task<GrantData> fetch() override;

private:
    void requireEditable(const ModuleOption& module) const;
    QCoro::Task<bool> saveGrant(const ModuleOption& module, std::function<GrantDraft()> build);

    std::shared_ptr<TenantRepository> tenants_;
    Clock clock_;
    TenantEntry tenant_;
    bool editable_;
    bool canWrite_;
    OnChanged onChanged_;
    std::shared_ptr<std::optional<GrantData>> pendingData_ = std::make_shared<std::optional<GrantData>>();
};

} // namespace tenancy
