#pragma once

#include "tenancy/data/repositories/directory_repository.h"
#include "tenancy/models/directory.h"
#include "tenancy/view_models/core/editor_view_model.h"

#include "authorization/access_snapshot.h"

#include "foundation/core/reorder_controller.h"
#include "foundation/core/request_cache.h"
#include "foundation/core/resource_view_model.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tenancy {

// The loaded directory: every department (for paths, choices and the
// filter) and the rows of the table.
struct OrganizationData {
    OrganizationData() = default;
    OrganizationData(QList<DirectoryEntry> departments, QList<DirectoryEntry> entries)
        : departments(std::move(departments)), entries(std::move(entries))
    {
    }

    QList<DirectoryEntry> departments;
    QList<DirectoryEntry> entries;

    // Each department's path, worked out once on first use.
    const QHash<DomainId, QString>& paths() const;
    // The department choices of the editor as (id, path), depth first from the
    // top: the excluded department and disabled ones are left out with
    // everything below them; the current parent stays offered, at its place or
    // at the end.
    QList<QPair<QString, QString>> parentOptions(const std::optional<DomainId>& excludeId,
                                                 const std::optional<DomainId>& currentParentId) const;

    friend bool operator==(const OrganizationData& a, const OrganizationData& b)
    {
        return a.departments == b.departments && a.entries == b.entries;
    }

private:
    std::shared_ptr<std::optional<QHash<DomainId, QString>>> paths_ =
        std::make_shared<std::optional<QHash<DomainId, QString>>>();
};

// The departments and positions screen: one tab per kind, a name search, a
// department filter on the positions tab, and the changes. The department
// list is cached for five minutes, so switching tabs, searching and
// filtering ask for it at most once in that time; every change drops it.
class OrganizationViewModel : public foundation::ResourceViewModel<OrganizationData> {
public:
    using RefreshAccess = std::function<QCoro::Task<void>()>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    OrganizationViewModel(std::shared_ptr<DirectoryRepository> directory, authorization::AccessSnapshot snapshot,
                          RefreshAccess refreshAccess, Clock now = {}, QObject* parent = nullptr);

    const authorization::AccessSnapshot& snapshot() const noexcept { return snapshot_; }
    DirectoryKind kind() const noexcept { return kind_; }
    const std::optional<DomainId>& departmentFilter() const noexcept { return departmentFilter_; }
    const QString& searchText() const noexcept { return searchText_; }

    bool canRead() const;
    bool canManage() const;
    bool busy() const { return loading() || mutating(); }

    // Loads with the read right; without it nothing is asked.
    QCoro::Task<void> initialize();
    // A fresh load, the department list included.
    QCoro::Task<void> refresh() override;
    // The loaded data, with the order of a drag still being saved.
    std::optional<OrganizationData> data() const override;

    QCoro::Task<void> selectKind(DirectoryKind kind);
    QCoro::Task<void> search(QString text);
    // A department id, "" for none.
    QCoro::Task<void> selectDepartment(QString value);

    // Adds (no entry) or updates an entry of the shown kind from the editor's
    // values; failures go to the caller.
    QCoro::Task<void> save(EditorValues values, std::optional<DirectoryEntry> entry);
    QCoro::Task<bool> toggleStatus(DirectoryEntry entry);
    QCoro::Task<bool> remove(DirectoryEntry entry);
    QCoro::Task<bool> reorder(int from, int to);

    void dispose() override;

protected:
    QCoro::Task<OrganizationData> fetch() override;

private:
    QCoro::Task<void> reload();
    // The access reload and the directory reload, side by side.
    QCoro::Task<void> refreshAfterChange();

    std::shared_ptr<DirectoryRepository> directory_;
    authorization::AccessSnapshot snapshot_;
    RefreshAccess refreshAccess_;
    DirectoryKind kind_ = DirectoryKind::departments;
    std::optional<DomainId> departmentFilter_;
    QString searchText_;
    foundation::ReorderController<DirectoryEntry> reorderController_;
    foundation::RequestCache<QList<DirectoryEntry>> departmentCache_;
};

} // namespace tenancy
