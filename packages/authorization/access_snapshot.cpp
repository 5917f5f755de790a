/*
 * Turns the JSON of the two answers into an AccessSnapshot and reduces a snapshot to the
 * capabilities by which two of them are compared. Parsing is all or nothing: a malformed member
 * throws, so no half-filled snapshot comes out. Nested lists go through readAll, which leaves each
 * element to its type's own fromJson.
 */
#include "authorization/access_snapshot.h"

#include <algorithm>
#include <vector>

namespace authorization {

using foundation::DomainId;
using foundation::FormatFailure;
using foundation::Json;

namespace {

// Identifiers must come as JSON strings; a number is refused with its own message.
DomainId idMember(const Json& object, std::string_view key)
{
    return DomainId::fromJson(foundation::jsonMember(object, key));
}

// Absent or null is an empty list; anything else must be a list.
Json optionalList(const Json& object, std::string_view key)
{
    const Json& value = foundation::jsonMember(object, key);
    if (value.is_null()) {
        return Json::array();
    }
    return foundation::jsonList(value);
}

// Works for a type with a static fromJson. Order is kept, and the first element that throws
// abandons the whole list.
template <typename T>
QList<T> readAll(const Json& list)
{
    QList<T> result;
    for (const Json& element : list) {
        result.append(T::fromJson(element));
    }
    return result;
}

size_t unorderedHash(const QSet<QString>& set, size_t seed)
{
    // Sum of member hashes does not depend on the order of iteration.
    size_t sum = 0;
    // Equal sets may iterate differently, so an order-dependent mix would give equal capabilities
    // different hashes. Overflow just wraps, as size_t is unsigned.
    for (const QString& s : set) {
        sum += qHash(s, seed);
    }
    return sum;
}

} // namespace

ProductModule ProductModule::fromJson(const Json& json)
{
    const Json object = foundation::jsonObject(json);
    idMember(object, "id");  // validated, not kept
    return ProductModule{foundation::jsonString(object, "module_code"), foundation::jsonString(object, "module_name")};
}

SidebarRole SidebarRole::fromJson(const Json& json)
{
    const Json object = foundation::jsonObject(json);
    DomainId id = idMember(object, "id");
    return SidebarRole{std::move(id), foundation::jsonString(object, "role_name")};
}

// The department name is required, the position is not: {"department_name": "运营部"} gives an
// assignment with an empty positionName.
ProfileAssignment ProfileAssignment::fromJson(const Json& json)
{
    const Json object = foundation::jsonObject(json);
    QString department = foundation::jsonString(object, "department_name");
    return ProfileAssignment{std::move(department), foundation::jsonOptionalString(object, "position_name")};
}

AccessSnapshot AccessSnapshot::fromJson(const Json& contextJson, const Json& modulesJson)
{
    using namespace foundation;
    const Json context = jsonObject(contextJson);
    // Read in a fixed order so the first malformed member decides the message.
    DomainId userId = idMember(context, "user_id");
    DomainId tenantId = idMember(context, "tenant_id");
    QString nickname = jsonString(context, "nickname");
    std::optional<QString> avatarUrl = jsonOptionalString(context, "avatar_url");
    std::optional<QString> gender = jsonOptionalString(context, "gender");
    QString phone = jsonOptionalString(context, "phone").value_or(QString());
    std::optional<QString> staffNo = jsonOptionalString(context, "staff_no");
    QList<ProfileAssignment> assignments = readAll<ProfileAssignment>(optionalList(context, "assignments"));
    QList<SidebarRole> sidebarRoles = readAll<SidebarRole>(optionalList(context, "sidebar_roles"));
    QString tenantName = jsonString(context, "tenant_name");
    std::optional<QString> tenantLogoUrl = jsonOptionalString(context, "tenant_logo_url");
    // Strict: a missing value or the text "true" is refused.
    const bool administrator = jsonBool(context, "administrator");
    // Loose, unlike the flag above: only a JSON true counts. Absent, null or the text "true" all
    // mean false and raise nothing.
    const bool superAdministrator = jsonMember(context, "super_administrator") == Json(true);
    QStringList permissions;
    // The list may be empty but not absent; optionalList is deliberately not used here, so a
    // missing member fails instead of reading as no permissions.
    for (const Json& code : jsonList(jsonMember(context, "permissions"))) {
        if (!code.is_string()) {
            throw FormatFailure(QStringLiteral("权限编码必须为字符串"));
        }
        const QString text = QString::fromStdString(code.get<std::string>());
        // Keeps the first of equal codes in its place: A, B, A becomes A, B.
        if (!permissions.contains(text)) {
            permissions.append(text);
        }
    }
    // Parsed after the permissions but before the next change time, so a bad module list is
    // reported ahead of a bad time.
    QList<ProductModule> modules = readAll<ProductModule>(jsonList(modulesJson));
    std::optional<Instant> nextChange;
    if (!jsonMember(context, "next_access_change_at").is_null()) {
        nextChange = AppTime::parseInstant(jsonString(context, "next_access_change_at"));
    }
    // Filled by position, so this order must match the member declarations, not the reading order
    // above. staffNo, avatarUrl, gender and tenantLogoUrl share one type: swapping two of them
    // would still compile and silently mix up the fields.
    return AccessSnapshot{std::move(userId),     std::move(tenantId),      std::move(nickname),
                          std::move(phone),      std::move(tenantName),    std::move(staffNo),
                          std::move(avatarUrl),  std::move(gender),        std::move(tenantLogoUrl),
                          std::move(assignments), std::move(sidebarRoles), administrator,
                          superAdministrator,    std::move(permissions),   std::move(modules),
                          nextChange};
}

// An empty newAvatarUrl clears the avatar; it does not mean "keep the old one".
AccessSnapshot AccessSnapshot::withProfile(const QString& newNickname, const std::optional<QString>& newAvatarUrl,
                                           const QString& newPhone) const
{
    AccessSnapshot copy = *this;
    copy.nickname = newNickname;
    copy.avatarUrl = newAvatarUrl;
    copy.phone = newPhone;
    return copy;
}

AccessSnapshot AccessSnapshot::withTenantLogo(const std::optional<QString>& newTenantLogoUrl) const
{
    AccessSnapshot copy = *this;
    copy.tenantLogoUrl = newTenantLogoUrl;
    return copy;
}

// Turning both lists into sets makes order and repeats irrelevant. Module names are left out, so
// renaming a module leaves the capabilities equal.
AccessCapabilities AccessSnapshot::capabilities() const
{
    QSet<QString> codes;
    for (const ProductModule& module : modules) {
        codes.insert(module.moduleCode);
    }
    return AccessCapabilities{userId, tenantId, administrator, superAdministrator,
                              QSet<QString>(permissions.begin(), permissions.end()), codes};
}

// Must cover no more than operator== compares, or equal values could hash differently.
size_t qHash(const AccessCapabilities& c, size_t seed) noexcept
{
    return qHashMulti(seed, c.userId, c.tenantId, c.administrator, c.superAdministrator,
                      unorderedHash(c.permissions, seed), unorderedHash(c.moduleCodes, seed));
}

} // namespace authorization
