#pragma once

// Records of tenancy administration, read strictly from the server's answers:
// members are read in the order listed, the first malformed one fails the
// whole read with a FormatFailure, and nothing partial survives. Screens
// compare records by their `id`.

#include "foundation/core/app_time.h"
#include "foundation/core/domain_id.h"
#include "foundation/core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace tenancy {

using foundation::DomainId;
using foundation::Instant;
using foundation::Json;

// A company (tenant).
struct TenantEntry {
    DomainId id;
    QString name;
    QString code;    // "" when the server has none
    QString type;    // "CUSTOMER" or "PLATFORM"
    QString status;  // "ENABLED" or "DISABLED"
    QStringList enabledModules;

    // Only ordinary companies change; the operating company itself does not.
    bool isMutable() const { return type == QLatin1String("CUSTOMER"); }
    bool enabled() const { return status == QLatin1String("ENABLED"); }

    static TenantEntry fromJson(const Json& json);
    friend bool operator==(const TenantEntry&, const TenantEntry&) = default;
};

// One department and position of a staff account.
struct UserAssignment {
    DomainId departmentId;
    QString departmentName;
    std::optional<DomainId> positionId;
    std::optional<QString> positionName;

    static UserAssignment fromJson(const Json& json);
    friend bool operator==(const UserAssignment&, const UserAssignment&) = default;
};

// A staff account.
struct UserEntry {
    DomainId id;
    QString username;  // "" when absent or null
    QString phone;     // "" when absent or null
    QString nickname;
    QString status;
    std::optional<QString> managementRole;
    std::optional<QString> staffNo;
    std::optional<QString> email;
    QList<UserAssignment> assignments;
    bool deleted = false;
    bool soleAdministrator = false;

    bool superAdministrator() const { return managementRole == QStringLiteral("SUPER_ADMINISTRATOR"); }

    static UserEntry fromJson(const Json& json);
    friend bool operator==(const UserEntry&, const UserEntry&) = default;
};

// A role of the current company.
struct RoleEntry {
    DomainId id;
    QString name;
    QString kind;  // "CUSTOM", "ADMINISTRATOR" or "SUPER_ADMINISTRATOR"
    QString status;
    std::optional<QString> description;
    bool showInSidebar = false;

    bool isMutable() const { return kind == QLatin1String("CUSTOM"); }
    bool administrator() const { return kind == QLatin1String("ADMINISTRATOR"); }

    static RoleEntry fromJson(const Json& json);
    friend bool operator==(const RoleEntry&, const RoleEntry&) = default;
};

// One role binding of one account as the server judges it.
struct RoleBindingCapabilities {
    bool assigned = false;
    bool effective = false;
    bool canBind = false;
    bool canUnbind = false;
    std::optional<QString> reason;

    static RoleBindingCapabilities fromJson(const Json& json);
    friend bool operator==(const RoleBindingCapabilities&, const RoleBindingCapabilities&) = default;
};

// A role offered for an account; both halves come from the same object.
struct RoleOption {
    RoleEntry role;
    RoleBindingCapabilities binding;

    static RoleOption fromJson(const Json& json);
    friend bool operator==(const RoleOption&, const RoleOption&) = default;
};

// A row of a role's user list.
struct RoleUserEntry {
    UserEntry user;
    RoleBindingCapabilities binding;

    static RoleUserEntry fromJson(const Json& json);
    friend bool operator==(const RoleUserEntry&, const RoleUserEntry&) = default;
};

struct PermissionEntry {
    QString code;  // such as "SYSTEM_USER_MANAGEMENT.READ"
    QString name;

    static PermissionEntry fromJson(const Json& json);
    friend bool operator==(const PermissionEntry&, const PermissionEntry&) = default;
};

// A module within one of an account's roles.
struct UserRoleModule {
    DomainId id;
    QString name;
    QList<PermissionEntry> permissions;

    // The permissions inherit the module's id, so they need none of their own.
    static UserRoleModule fromJson(const Json& json);
    friend bool operator==(const UserRoleModule&, const UserRoleModule&) = default;
};

// One role of an account with the permissions that it brings.
struct UserRoleEntry {
    RoleEntry role;
    bool effective = false;
    QList<UserRoleModule> modules;

    static UserRoleEntry fromJson(const Json& json);
    friend bool operator==(const UserRoleEntry&, const UserRoleEntry&) = default;
};

// A module with the permissions that a role can be given.
struct PermissionModule {
    QString code;
    QString name;
    QList<PermissionEntry> permissions;

    static PermissionModule fromJson(const Json& json);
    friend bool operator==(const PermissionModule&, const PermissionModule&) = default;
};

// A module that can be granted to a company.
struct ModuleOption {
    DomainId id;
    QString name;  // ":"-separated menu path
    QString code;
    bool builtin = false;
    bool platform = false;  // module_audience is exactly "PLATFORM"

    static ModuleOption fromJson(const Json& json);
    friend bool operator==(const ModuleOption&, const ModuleOption&) = default;
};

// A company's entitlement to one module.
struct ModuleGrant {
    DomainId moduleId;
    QString status;  // "ENABLED", "SUSPENDED", "REVOKED" or "PENDING"
    std::optional<Instant> startsAt;
    std::optional<Instant> expiresAt;

    static ModuleGrant fromJson(const Json& json);
    friend bool operator==(const ModuleGrant&, const ModuleGrant&) = default;
};

// One page of a tenancy list. Not compared with the request that fetched it.
template <typename T>
struct PageResult {
    QList<T> items;
    std::int64_t total = 0;
    std::int64_t page = 0;
    std::int64_t pageSize = 0;

    static PageResult fromJson(const Json& json, const std::function<T(const Json&)>& readItem)
    {
        const Json object = foundation::jsonObject(json);
        PageResult result;
        const Json list = foundation::jsonList(foundation::jsonMember(object, "items"));
        result.items.reserve(static_cast<qsizetype>(list.size()));
        for (const Json& element : list) {
            result.items.append(readItem(foundation::jsonObject(element)));
        }
        result.total = foundation::jsonInt(object, "total");
        result.page = foundation::jsonInt(object, "page");
        result.pageSize = foundation::jsonInt(object, "page_size");
        return result;
    }
    static PageResult fromJson(const Json& json) { return fromJson(json, &T::fromJson); }
    friend bool operator==(const PageResult&, const PageResult&) = default;
};

// The account a company or staff-account creation made. Carries no password.
struct CreatedAccount {
    UserEntry user;

    static CreatedAccount fromJson(const Json& json);
    friend bool operator==(const CreatedAccount&, const CreatedAccount&) = default;
};

// Reads a JSON list whose elements are objects of one record type; the first
// bad element fails the whole list.
template <typename T>
QList<T> readRecordList(const Json& json, const std::function<T(const Json&)>& readItem = &T::fromJson)
{
    const Json list = foundation::jsonList(json);
    QList<T> result;
    result.reserve(static_cast<qsizetype>(list.size()));
    for (const Json& element : list) {
        result.append(readItem(foundation::jsonObject(element)));
    }
    return result;
}

} // namespace tenancy
