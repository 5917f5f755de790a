#pragma once

#include "authorization/access_snapshot.h"

#include "foundation/core/api_client.h"

#include <qcoro/qcorotask.h>

#include <utility>

namespace authorization {

// "/me/context" and "/me/modules", read together.
class AccessApiService {
public:
    explicit AccessApiService(foundation::ApiClient& api) : api_(api) {}

    // Both requests run at once; when either fails, the failure that came
    // first is raised once both have finished.
    QCoro::Task<std::pair<foundation::Json, foundation::Json>> read();

private:
    foundation::ApiClient& api_;
};

class AccessRepository {
public:
    virtual ~AccessRepository() = default;
    virtual QCoro::Task<AccessSnapshot> load() = 0;
};

class RemoteAccessRepository final : public AccessRepository {
public:
    explicit RemoteAccessRepository(AccessApiService service) : service_(std::move(service)) {}
    QCoro::Task<AccessSnapshot> load() override;

private:
    AccessApiService service_;
};

} // namespace authorization
