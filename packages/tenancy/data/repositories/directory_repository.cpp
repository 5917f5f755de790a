/*
 * Carries department and position operations to the tenancy API. A call on the repository builds
 * whatever JSON body it needs, then returns the service's own task, so a failed request surfaces
 * when the caller awaits it. The concrete class sits in the unnamed namespace and can only be had
 * through the factory at the end. The service is its one field, and nothing is remembered from one
 * call to the next.
 */
#include "tenancy/data/repositories/directory_repository.h"

#include "tenancy/data/services/tenancy_api_service.h"

#include <utility>

namespace tenancy {

namespace {

class Directory final : public DirectoryRepository {
public:
    explicit Directory(foundation::ApiClient& api) : service_(api) {}

    QCoro::Task<QList<DirectoryEntry>> list(DirectoryKind kind, bool includeInactive,
                                            std::optional<DomainId> departmentId, QString name) override
    {
        // The service takes the department before the inactive flag, the reverse of the order in
        // this signature.
        return service_.directory(kind, std::move(departmentId), includeInactive, std::move(name));
    }
    QCoro::Task<void> save(DirectoryKind kind, std::optional<DomainId> departmentId, std::optional<QString> description,
                           std::optional<DomainId> id, QString name, QString status) override
    {
        Json body = Json::object();
        body["name"] = name.toStdString();
        body["description"] = description ? Json(description->toStdString()) : Json(nullptr);
        // The id alone decides between creating and updating. Without one the status argument is
        // dropped here and the service sends POST; with one it sends PUT to that entry.
        if (id) {
            body["status"] = status.toStdString();
        }
        // A position names its department, a department its parent; null is top level.
        body[kind == DirectoryKind::positions ? "department_id" : "parent_id"] =
            departmentId ? departmentId->toJson() : Json(nullptr);
        return service_.saveDirectory(kind, std::move(id), std::move(body));
    }
    QCoro::Task<void> remove(DirectoryKind kind, DomainId id) override
    {
        return service_.deleteDirectory(kind, std::move(id));
    }
    QCoro::Task<void> reorder(DirectoryKind kind, std::optional<DomainId> departmentId, QString name,
                              QList<DomainId> orderedIds, QList<DomainId> previousIds) override
    {
        Json body = Json::object();
        Json previous = Json::array();
        // List order is the payload: moving the last of three entries to the front sends
        // previous_ids [1,2,3] and ordered_ids [3,1,2].
        for (const DomainId& item : previousIds) {
            previous.push_back(item.toJson());
        }
        Json ordered = Json::array();
        for (const DomainId& item : orderedIds) {
            ordered.push_back(item.toJson());
        }
        body["previous_ids"] = std::move(previous);
        body["ordered_ids"] = std::move(ordered);
        body["name"] = name.toStdString();  // as given, "" included
        // Unlike in save, a missing department leaves the key out instead of sending null.
        if (departmentId) {
            body["department_id"] = departmentId->toJson();
        }
        return service_.reorderDirectory(kind, std::move(body));
    }

private:
    TenancyApiService service_;
};

} // namespace

std::shared_ptr<DirectoryRepository> DirectoryRepository::remote(foundation::ApiClient& api)
{
    return std::make_shared<Directory>(api);
}

} // namespace tenancy
