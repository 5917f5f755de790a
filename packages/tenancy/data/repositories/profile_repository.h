#pragma once

#include "tenancy/models/self_profile.h"

#include "foundation/core/api_client.h"
#include "foundation/core/picked_file.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tenancy {

// The signed-in user's own profile and the company logo.
class ProfileRepository {
public:
    virtual ~ProfileRepository() = default;

    virtual QCoro::Task<SelfProfile> load() = 0;
    // Sends only the values given.
    virtual QCoro::Task<SelfProfile> save(std::optional<QString> nickname, std::optional<QString> phone,
                                          std::optional<QString> email) = 0;
    virtual QCoro::Task<SelfProfile> uploadAvatar(foundation::PickedFile file) = 0;
    // The new logo's URL, or none.
    virtual QCoro::Task<std::optional<QString>> uploadTenantLogo(foundation::PickedFile file) = 0;

    // Over the given client, which must outlive it.
    static std::shared_ptr<ProfileRepository> remote(foundation::ApiClient& api);
};

} // namespace tenancy
