#pragma once

#include "foundation/core/app_time.h"
#include "foundation/core/domain_id.h"
#include "foundation/core/json.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace authorization {

struct ProductModule {
    QString moduleCode;  // e.g. SYSTEM_MANAGEMENT-USER_MANAGEMENT
    QString moduleName;  // a ":"-separated path of names

    static ProductModule fromJson(const foundation::Json& json);
    friend bool operator==(const ProductModule&, const ProductModule&) = default;
};

struct SidebarRole {
    foundation::DomainId id;
    QString roleName;

    static SidebarRole fromJson(const foundation::Json& json);
    friend bool operator==(const SidebarRole&, const SidebarRole&) = default;
};

struct ProfileAssignment {
    QString departmentName;
    std::optional<QString> positionName;

    static ProfileAssignment fromJson(const foundation::Json& json);
    friend bool operator==(const ProfileAssignment&, const ProfileAssignment&) = default;
};

// The part of a snapshot that decides what may be shown; equal when the same
// user, tenant, flags, permissions and modules, whatever their order.
struct AccessCapabilities {
    foundation::DomainId userId;
    foundation::DomainId tenantId;
    bool administrator = false;
    bool superAdministrator = false;
    QSet<QString> permissions;
    QSet<QString> moduleCodes;

    friend bool operator==(const AccessCapabilities&, const AccessCapabilities&) = default;
};

size_t qHash(const AccessCapabilities& capabilities, size_t seed = 0) noexcept;

// The signed-in user's access context as the server states it. A value: the
// session replaces it as a whole on every reload.
struct AccessSnapshot {
    foundation::DomainId userId;
    foundation::DomainId tenantId;
    QString nickname;
    QString phone;  // "" when absent
    QString tenantName;
    std::optional<QString> staffNo;
    std::optional<QString> avatarUrl;
    std::optional<QString> gender;
    std::optional<QString> tenantLogoUrl;
    QList<ProfileAssignment> assignments;
    QList<SidebarRole> sidebarRoles;
    bool administrator = false;
    bool superAdministrator = false;
    QStringList permissions;  // distinct, in order of first appearance
    QList<ProductModule> modules;  // in the server's order
    std::optional<foundation::Instant> nextAccessChangeAt;

    // From the data of "/me/context" and of "/me/modules"; FormatFailure on any malformed member.
    static AccessSnapshot fromJson(const foundation::Json& context, const foundation::Json& modules);

    // Whether the permission (a resource code with ".READ" or ".WRITE") is granted.
    bool allows(const QString& code) const { return permissions.contains(code); }

    AccessSnapshot withProfile(const QString& nickname, const std::optional<QString>& avatarUrl,
                               const QString& phone) const;
    AccessSnapshot withTenantLogo(const std::optional<QString>& tenantLogoUrl) const;
    AccessCapabilities capabilities() const;

    friend bool operator==(const AccessSnapshot&, const AccessSnapshot&) = default;
};

} // namespace authorization
