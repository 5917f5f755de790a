/*
 * Keeps the state of a screen listing departments or positions and sends changes to the
 * repository. selectKind(), search() and selectDepartment() set the query fields and call
 * reload(), which runs fetch() through the base class and leaves the department cache alone.
 * Changes end in refreshAfterChange(), which drops that cache through refresh() and reloads the
 * access rights too. The changes copy what they need before the first co_await and check a
 * QPointer afterwards, because the view model may be gone by then. OrganizationData derives paths
 * and parent choices from the loaded departments.
 */
#include "tenancy/view_models/organization/organization_view_model.h"

#include <QPointer>

#include <functional>

namespace tenancy {

namespace {

const QLatin1String kRead("SYSTEM_DEPARTMENT_POSITION.READ");
const QLatin1String kWrite("SYSTEM_DEPARTMENT_POSITION.WRITE");
const QLatin1String kEnabled("ENABLED");

// Tells a missing key from one with an empty value: save() keeps the old parent for the first and
// clears it for the second.
bool hasValue(const EditorValues& values, const QString& key)
{
    for (const auto& [k, v] : values) {
        if (k == key) {
            return true;
        }
    }
    return false;
}

} // namespace

// Data ------------------------------------------------------------------------

const QHash<DomainId, QString>& OrganizationData::paths() const
{
    // The map sits behind a shared pointer, so a const method can fill it and copies of this
    // object share one result. departments must therefore stay as it was at the first call; data()
    // replaces only entries in its copy, which leaves the paths valid.
    if (!paths_->has_value()) {
        *paths_ = departmentPaths(departments);
    }
    return **paths_;
}

QList<QPair<QString, QString>> OrganizationData::parentOptions(const std::optional<DomainId>& excludeId,
                                                               const std::optional<DomainId>& currentParentId) const
{
    // One pass groups the children by parent id, so siblings keep the order of departments. The
    // pointers refer into departments, which must not change during the call. An entry whose
    // parent is not in the list is no root and is not reached by the walk.
    QHash<DomainId, QList<const DirectoryEntry*>> children;
    QList<const DirectoryEntry*> roots;
    for (const DirectoryEntry& department : departments) {
        if (department.parent) {
            children[*department.parent].append(&department);
        } else {
            roots.append(&department);
        }
    }
    const QHash<DomainId, QString>& known = paths();
    QList<QPair<QString, QString>> options;
    QSet<DomainId> visited;  // a cycle of parents never loops
    const std::function<void(const DirectoryEntry*)> visit = [&](const DirectoryEntry* department) {
        if (visited.contains(department->id)) {
            return;
        }
        visited.insert(department->id);
        // Returning before the children are visited drops the whole branch. With 1 above 2 above 3
        // and 2 excluded, the walk offers only 1, so a department cannot be put below itself. An
        // empty excludeId equals no id and excludes nothing.
        if (department->id == excludeId || department->status != kEnabled) {
            return;
        }
        options.append({department->id.value(), known.value(department->id, department->name)});
        for (const DirectoryEntry* child : children.value(department->id)) {
            visit(child);
        }
    };
    for (const DirectoryEntry* root : roots) {
        visit(root);
    }
    // The walk may have skipped the current parent, for instance because it is disabled, and the
    // editor still has to show it. In the example above, a current parent 3 gives the options 1,
    // 3. A parent without a known path is not added.
    if (currentParentId && known.contains(*currentParentId)) {
        const QString id = currentParentId->value();
        const bool present = std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == id; });
        if (!present) {
            options.append({id, known.value(*currentParentId)});
        }
    }
    return options;
}

// View model ------------------------------------------------------------------

OrganizationViewModel::OrganizationViewModel(std::shared_ptr<DirectoryRepository> directory,
                                             authorization::AccessSnapshot snapshot, RefreshAccess refreshAccess,
                                             Clock now, QObject* parent)
    : foundation::ResourceViewModel<OrganizationData>(parent),
      directory_(std::move(directory)),
      snapshot_(std::move(snapshot)),
      refreshAccess_(std::move(refreshAccess)),
      departmentCache_({.maxAge = std::chrono::seconds(300), .maxEntries = 1, .now = std::move(now)})
{
}

bool OrganizationViewModel::canRead() const { return snapshot_.allows(kRead); }
// Besides allowing reorder(), this right makes fetch() ask for inactive entries as well.
bool OrganizationViewModel::canManage() const { return snapshot_.allows(kWrite); }

QCoro::Task<void> OrganizationViewModel::initialize()
{
    if (!canRead()) {
        co_return;
    }
    co_await refresh();
}

QCoro::Task<void> OrganizationViewModel::refresh()
{
    // Must come before reload(), or fetch() could be answered from the old department list.
    departmentCache_.clear();
    co_await reload();
}

QCoro::Task<void> OrganizationViewModel::reload()
{
    // The base class is named on purpose: a virtual call to refresh() would clear the cache and
    // come straight back here without end.
    co_await foundation::ResourceViewModel<OrganizationData>::refresh();
}

std::optional<OrganizationData> OrganizationViewModel::data() const
{
    std::optional<OrganizationData> loaded = loadedData();
    // The pending order replaces only the rows of this copy; the loaded data itself stays as
    // fetched.
    if (loaded && reorderController_.pending()) {
        loaded->entries = *reorderController_.pending();
    }
    return loaded;
}

QCoro::Task<OrganizationData> OrganizationViewModel::fetch()
{
    // The query is copied up front, so both requests and the branch below use the same values even
    // if a field changes during a wait.
    auto directory = directory_;
    const bool inactive = canManage();
    const DirectoryKind kind = kind_;
    const QString name = searchText_;
    const std::optional<DomainId> filter = departmentFilter_;
    QCoro::Task<QList<DirectoryEntry>> departments = departmentCache_.read(
        [directory, inactive] { return directory->list(DirectoryKind::departments, inactive); });
    // Without a name or filter the departments tab shows the department list itself, so one
    // request, or the cache, serves both halves of the result.
    if (kind == DirectoryKind::departments && name.isEmpty() && !filter) {
        QList<DirectoryEntry> list = co_await std::move(departments);
        co_return OrganizationData{list, list};
    }
    // A QCoro task starts running when it is created, so this request is already under way while
    // the departments are awaited, and the two waits overlap.
    QCoro::Task<QList<DirectoryEntry>> entries = directory->list(kind, inactive, filter, name);
    QList<DirectoryEntry> loadedDepartments = co_await std::move(departments);
    QList<DirectoryEntry> loadedEntries = co_await std::move(entries);
    co_return OrganizationData{std::move(loadedDepartments), std::move(loadedEntries)};
}

QCoro::Task<void> OrganizationViewModel::selectKind(DirectoryKind kind)
{
    // Choosing the shown kind again does nothing, which also keeps its search text and filter.
    // While a change runs, the query fields stay put.
    if (disposed() || kind == kind_ || mutating()) {
        co_return;
    }
    kind_ = kind;
    // The search and the filter belong to the tab being left, so the new tab starts with its full
    // list.
    searchText_.clear();
    departmentFilter_.reset();
    co_await reload();
}

QCoro::Task<void> OrganizationViewModel::search(QString text)
{
    if (disposed() || mutating()) {
        co_return;
    }
    searchText_ = text.trimmed();
    co_await reload();
}

QCoro::Task<void> OrganizationViewModel::selectDepartment(QString value)
{
    if (disposed() || mutating()) {
        co_return;
    }
    departmentFilter_ = value.isEmpty() ? std::nullopt : std::optional<DomainId>(DomainId(value));
    co_await reload();
}

// Changes ---------------------------------------------------------------------

QCoro::Task<void> OrganizationViewModel::refreshAfterChange()
{
    const QPointer<OrganizationViewModel> self(this);
    std::optional<QCoro::Task<void>> access;
    // The access callback is optional. Both tasks are created before either is awaited, so the two
    // reloads overlap instead of running one after the other.
    if (refreshAccess_) {
        access.emplace(refreshAccess_());
    }
    QCoro::Task<void> list = refresh();
    if (access) {
        co_await std::move(*access);
    }
    co_await std::move(list);
}

QCoro::Task<void> OrganizationViewModel::save(EditorValues values, std::optional<DirectoryEntry> entry)
{
    const QPointer<OrganizationViewModel> self(this);
    auto directory = directory_;
    const DirectoryKind kind = kind_;
    const QString name = editorValue(values, QStringLiteral("name")).trimmed();
    const QString description = editorValue(values, QStringLiteral("description")).trimmed();
    const QString status = entry ? entry->status : QString(kEnabled);
    // The parent has three cases. For an entry below 7, values without department_id keep 7, an
    // empty value gives no parent, and "9" gives 9. A new entry without the key has no parent.
    std::optional<DomainId> parent = entry ? entry->parent : std::nullopt;
    if (hasValue(values, QStringLiteral("department_id"))) {
        const QString chosen = editorValue(values, QStringLiteral("department_id"));
        parent = chosen.isEmpty() ? std::nullopt : std::optional<DomainId>(DomainId(chosen));
    }
    std::optional<DomainId> id = entry ? std::optional<DomainId>(entry->id) : std::nullopt;
    // Awaited directly and not through mutate(), so an exception leaves save() and the reload is
    // skipped.
    co_await directory->save(kind, parent, description, id, name, status);
    if (self && !self->disposed()) {
        co_await self->refreshAfterChange();
    }
}

QCoro::Task<bool> OrganizationViewModel::toggleStatus(DirectoryEntry entry)
{
    const QPointer<OrganizationViewModel> self(this);
    auto directory = directory_;
    const DirectoryKind kind = kind_;
    co_return co_await mutate(
        // coroutine-closure: kept alive by mutate
        [self, directory, kind, entry]() -> QCoro::Task<void> {
            // Any status other than ENABLED, not only DISABLED, turns into ENABLED.
            const QString status = entry.status == kEnabled ? QStringLiteral("DISABLED") : QString(kEnabled);
            // The entry unchanged but for its status: no description stays none.
            co_await directory->save(kind, entry.parent, entry.description, entry.id, entry.name, status);
            if (self && !self->disposed()) {
                co_await self->refreshAfterChange();
            }
        },
        {.refreshAfter = false});
}

QCoro::Task<bool> OrganizationViewModel::remove(DirectoryEntry entry)
{
    const QPointer<OrganizationViewModel> self(this);
    auto directory = directory_;
    const DirectoryKind kind = kind_;
    co_return co_await mutate(
        // coroutine-closure: kept alive by mutate
        [self, directory, kind, id = entry.id]() -> QCoro::Task<void> {
            co_await directory->remove(kind, id);
            if (self && !self->disposed()) {
                co_await self->refreshAfterChange();
            }
        },
        {.refreshAfter = false});
}

QCoro::Task<bool> OrganizationViewModel::reorder(int from, int to)
{
    // Takes the rows from data(), not loadedData(), so the positions refer to the order on screen,
    // including one still being saved.
    const std::optional<OrganizationData> shown = data();
    if (!shown) {
        co_return false;
    }
    const QPointer<OrganizationViewModel> self(this);
    auto directory = directory_;
    // Kind, name and filter are fixed here, so the save describes the list that was dragged.
    const DirectoryKind kind = kind_;
    const QString name = searchText_;
    const std::optional<DomainId> filter = departmentFilter_;
    co_return co_await reorderController_.reorder(
        canManage(), [](const DirectoryEntry& e) { return e.id; }, shown->entries, to, from, *this,
        // coroutine-closure: kept alive by the reorder's saveAndReload
        [self]() -> QCoro::Task<void> {
            if (self && !self->disposed()) {
                co_await self->refreshAfterChange();
            }
        },
        // coroutine-closure: kept alive by the reorder's saveAndReload
        [directory, kind, name, filter](QList<DomainId> previous, QList<DomainId> ordered) -> QCoro::Task<void> {
            co_await directory->reorder(kind, filter, name, ordered, previous);
        });
}

void OrganizationViewModel::dispose()
{
    departmentCache_.clear();
    foundation::ResourceViewModel<OrganizationData>::dispose();
}

} // namespace tenancy
