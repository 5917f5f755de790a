/*
 * Reads departments and positions from JSON and writes out department paths. Both kinds share one
 * record, whose parent is the parent department or the owning department, depending on which
 * member was sent. The path builder follows those parent links through a temporary index by id and
 * reuses paths already finished.
 */
#include "tenancy/models/directory.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace tenancy {

using namespace foundation;

QString directorySegment(DirectoryKind kind)
{
    return kind == DirectoryKind::departments ? QStringLiteral("departments") : QStringLiteral("positions");
}

QString directoryLabel(DirectoryKind kind)
{
    return kind == DirectoryKind::departments ? QStringLiteral("部门") : QStringLiteral("职位");
}

DirectoryEntry DirectoryEntry::fromJson(const Json& json)
{
    const Json object = jsonObject(json);
    DirectoryEntry entry{
        DomainId::fromJson(jsonMember(object, "id")),
        jsonString(object, "name"),
        jsonString(object, "status"),
        jsonOptionalString(object, "description"),
        std::nullopt,
    };
    // parent_id wins when both members are set; department_id is looked at only if parent_id is
    // null, and with neither the entry has no parent.
    if (const Json& parentId = jsonMember(object, "parent_id"); !parentId.is_null()) {
        entry.parent = DomainId::fromJson(parentId);
    } else if (const Json& departmentId = jsonMember(object, "department_id"); !departmentId.is_null()) {
        entry.parent = DomainId::fromJson(departmentId);
    }
    jsonInt(object, "sort");  // checked, not kept
    return entry;
}

QHash<DomainId, QString> departmentPaths(const QList<DirectoryEntry>& departments)
{
    QHash<DomainId, const DirectoryEntry*> index;
    for (const DirectoryEntry& department : departments) {
        index.insert(department.id, &department);  // a later entry replaces an earlier one
    }
    QHash<DomainId, QString> paths;
    for (const DirectoryEntry& listed : departments) {
        if (paths.contains(listed.id)) {
            continue;
        }
        QStringList names;  // from the department upwards
        QSet<DomainId> visited;
        std::optional<QString> base;
        const DirectoryEntry* current = index.value(listed.id);
        while (current != nullptr) {
            // A finished ancestor path ends the climb: with A done as "A" and B below it, B
            // collects only its own name and becomes "A / B".
            if (const auto known = paths.constFind(current->id); known != paths.constEnd()) {
                base = *known;
                break;
            }
            if (visited.contains(current->id)) {
                break;
            }
            visited.insert(current->id);
            names.append(current->name);
            // An id outside the index yields a null pointer, which ends the walk like a missing
            // parent.
            current = current->parent ? index.value(*current->parent) : nullptr;
        }
        std::reverse(names.begin(), names.end());
        if (base) {
            names.prepend(*base);
        }
        paths.insert(listed.id, names.join(QStringLiteral(" / ")));
    }
    return paths;
}

} // namespace tenancy
