/*
 * Reads a profile from one JSON object; avatar, phone and email go through the optional reader and
 * stay none when missing, unlike the ids and nickname.
 */
#include "tenancy/models/self_profile.h"

namespace tenancy {

using namespace foundation;

SelfProfile SelfProfile::fromJson(const Json& json)
{
    const Json object = jsonObject(json);
    return SelfProfile{
        DomainId::fromJson(jsonMember(object, "user_id")),
        DomainId::fromJson(jsonMember(object, "tenant_id")),
        jsonString(object, "nickname"),
        jsonOptionalString(object, "avatar_url"),
        jsonOptionalString(object, "phone"),
        jsonOptionalString(object, "email"),
    };
}

} // namespace tenancy
