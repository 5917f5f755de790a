/*
 * Holds a profile as a plain value compared member by member; fromJson fills the fields by
 * position, so reordering them means reordering its initializer too.
 */
#pragma once

#include "foundation/core/domain_id.h"
#include "foundation/core/json.h"

#include <QString>

#include <optional>

namespace tenancy {

// The signed-in user's own profile.
struct SelfProfile {
    foundation::DomainId userId;
    foundation::DomainId tenantId;
    QString nickname;
    std::optional<QString> avatarUrl;
    std::optional<QString> phone;
    std::optional<QString> email;

    static SelfProfile fromJson(const foundation::Json& json);
    friend bool operator==(const SelfProfile&, const SelfProfile&) = default;
};

} // namespace tenancy
