#pragma once

#include "tenancy/models/directory.h"

#include "foundation/core/api_client.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tenancy {

// Departments and positions.
class DirectoryRepository {
public:
    virtual ~DirectoryRepository() = default;

    virtual QCoro::Task<QList<DirectoryEntry>> list(DirectoryKind kind, bool includeInactive,
                                                    std::optional<DomainId> departmentId = std::nullopt,
                                                    QString name = QString()) = 0;
    // `departmentId` is a position's department or a department's parent; a
    // creation (no id) sends no status; no description is sent as null.
    virtual QCoro::Task<void> save(DirectoryKind kind, std::optional<DomainId> departmentId,
                                   std::optional<QString> description,
                                   std::optional<DomainId> id, QString name, QString status) = 0;
    virtual QCoro::Task<void> remove(DirectoryKind kind, DomainId id) = 0;
    virtual QCoro::Task<void> reorder(DirectoryKind kind, std::optional<DomainId> departmentId, QString name,
                                      QList<DomainId> orderedIds, QList<DomainId> previousIds) = 0;

    // Over a service of its own on the given client, which must outlive it.
    static std::shared_ptr<DirectoryRepository> remote(foundation::ApiClient& api);
};

} // namespace tenancy
