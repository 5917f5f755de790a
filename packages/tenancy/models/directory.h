#pragma once

#include "foundation/core/domain_id.h"
#include "foundation/core/json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tenancy {

using foundation::DomainId;
using foundation::Json;

// The two halves of the directory; the name is the endpoints' path segment.
enum class DirectoryKind { departments, positions };

QString directorySegment(DirectoryKind kind);  // "departments" / "positions"
QString directoryLabel(DirectoryKind kind);    // "部门" / "职位"

// A department or a position.
struct DirectoryEntry {
    DomainId id;
    QString name;
    QString status;
    std::optional<QString> description;
    // For a department its parent department, for a position its department.
    std::optional<DomainId> parent;

    static DirectoryEntry fromJson(const Json& json);
    friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// What an account editor offers.
struct OrganizationOptions {
    QList<DirectoryEntry> departments;
    QList<DirectoryEntry> positions;

    friend bool operator==(const OrganizationOptions&, const OrganizationOptions&) = default;
};

// Each department's full path, "A / B / C", from its topmost ancestor in the
// list. A parent outside the list starts a path of its own; a cycle of parent
// links ends the walk at the first department met twice.
QHash<DomainId, QString> departmentPaths(const QList<DirectoryEntry>& departments);

} // namespace tenancy
