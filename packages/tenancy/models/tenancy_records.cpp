/*
 * Turns the server's JSON answers into the tenancy records. The small helpers set what a missing
 * member means, whether none, empty text, false or an empty list, and the fromJson readers combine
 * them, with larger records calling the readers of the records they contain. A failure raised by a
 * reader is not caught here, so one bad element fails the whole list it is in.
 */
#include "tenancy/models/tenancy_records.h"

namespace tenancy {

using namespace foundation;

namespace {

// Checked whenever the object is an object; the readers below take their
// members from it without copying it again.
const Json& objectOf(const Json& json)
{
    if (!json.is_object()) {
        throw FormatFailure(QStringLiteral("接口对象格式不正确"));
    }
    // This is the argument itself, so the result lives no longer than the JSON passed in.
    return json;
}

std::optional<DomainId> optionalId(const Json& object, std::string_view key)
{
    const Json& member = jsonMember(object, key);
    if (member.is_null()) {
        return std::nullopt;
    }
    return DomainId::fromJson(member);
}

std::optional<Instant> optionalInstant(const Json& object, std::string_view key)
{
    const std::optional<QString> text = jsonOptionalString(object, key);
    if (!text) {
        return std::nullopt;
    }
    return AppTime::parseInstant(*text);
}

QString textOrEmpty(const Json& object, std::string_view key)
{
    // A missing text and an empty one become the same here; fields that must keep them apart use
    // jsonOptionalString directly.
    return jsonOptionalString(object, key).value_or(QString());
}

bool flagOrFalse(const Json& object, std::string_view key)
{
    // The null test comes first so that jsonBool runs only on a value that is there; a non-null
    // value still has to satisfy it.
    return !jsonMember(object, key).is_null() && jsonBool(object, key);
}

template <typename T, typename Read>
QList<T> listOf(const Json& list, Read read)
{
    if (!list.is_array()) {
        throw FormatFailure(QStringLiteral("接口列表格式不正确"));
    }
    QList<T> result;
    result.reserve(static_cast<qsizetype>(list.size()));
    for (const Json& element : list) {
        // The element is checked before the reader sees it, which the lambda in
        // UserRoleModule::fromJson relies on when it adds a member.
        result.append(read(objectOf(element)));
    }
    return result;
}

// A list member that may be absent or null, meaning empty.
template <typename T, typename Read>
QList<T> optionalListOf(const Json& object, std::string_view key, Read read)
{
    const Json& member = jsonMember(object, key);
    return member.is_null() ? QList<T>() : listOf<T>(member, read);
}

} // namespace

TenantEntry TenantEntry::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    TenantEntry entry{
        DomainId::fromJson(jsonMember(object, "id")),
        jsonString(object, "tenant_name"),
        textOrEmpty(object, "tenant_code"),
        jsonString(object, "tenant_type"),
        jsonString(object, "tenant_status"),
        {},
    };
    if (const Json& modules = jsonMember(object, "enabled_modules"); !modules.is_null()) {
        if (!modules.is_array()) {
            throw FormatFailure(QStringLiteral("接口列表格式不正确"));
        }
        // The codes are plain strings, so listOf, which demands objects, cannot read them; order
        // and repeats are kept as sent.
        for (const Json& code : modules) {
            if (!code.is_string()) {
                throw FormatFailure(QStringLiteral("接口字段 enabled_modules 必须为字符串列表"));
            }
            entry.enabledModules.append(QString::fromStdString(code.get_ref<const std::string&>()));
        }
    }
    return entry;
}

UserAssignment UserAssignment::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    return UserAssignment{
        DomainId::fromJson(jsonMember(object, "department_id")),
        jsonString(object, "department_name"),
        optionalId(object, "position_id"),
        jsonOptionalString(object, "position_name"),
    };
}

// Missing username and phone become empty text, while management role, staff number and email stay
// none. The braces fill the members by position and run left to right, so the first bad member in
// this order decides the failure.
UserEntry UserEntry::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    UserEntry entry{
        DomainId::fromJson(jsonMember(object, "id")),
        textOrEmpty(object, "username"),
        textOrEmpty(object, "phone"),
        jsonString(object, "nickname"),
        jsonString(object, "status"),
        jsonOptionalString(object, "management_role"),
        jsonOptionalString(object, "staff_no"),
        jsonOptionalString(object, "email"),
        optionalListOf<UserAssignment>(object, "assignments", &UserAssignment::fromJson),
        // Any value at all, false and "" included, means the account was deleted.
        !jsonMember(object, "deleted_at").is_null(),
        false,
    };
    // Absent means false; once present it must be a boolean, null included.
    if (object.contains("sole_administrator")) {
        entry.soleAdministrator = jsonBool(object, "sole_administrator");
    }
    return entry;
}

RoleEntry RoleEntry::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    return RoleEntry{
        DomainId::fromJson(jsonMember(object, "id")),
        jsonString(object, "role_name"),
        jsonString(object, "role_kind"),
        jsonString(object, "role_status"),
        jsonOptionalString(object, "description"),
        flagOrFalse(object, "show_in_sidebar"),
    };
}

RoleBindingCapabilities RoleBindingCapabilities::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    RoleBindingCapabilities binding{
        jsonBool(object, "assigned"),
        jsonBool(object, "effective"),
        jsonBool(object, "can_bind"),
        jsonBool(object, "can_unbind"),
        jsonOptionalString(object, "reason"),
    };
    optionalInstant(object, "starts_at");  // checked, not kept
    optionalInstant(object, "expires_at");
    return binding;
}

// Role and binding lie flat in one object, so both readers get the same JSON and pick out their
// own members.
RoleOption RoleOption::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    RoleEntry role = RoleEntry::fromJson(object);
    return RoleOption{std::move(role), RoleBindingCapabilities::fromJson(object)};
}

RoleUserEntry RoleUserEntry::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    // Here the account is nested under user while the binding flags lie beside it; a null user
    // fails in objectOf.
    UserEntry user = UserEntry::fromJson(objectOf(jsonMember(object, "user")));
    return RoleUserEntry{std::move(user), RoleBindingCapabilities::fromJson(object)};
}

PermissionEntry PermissionEntry::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    PermissionEntry entry{jsonString(object, "permission_code"), jsonString(object, "permission_name")};
    DomainId::fromJson(jsonMember(object, "module_id"));  // checked, not kept
    return entry;
}

UserRoleModule UserRoleModule::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    const Json& id = jsonMember(object, "id");
    UserRoleModule module{DomainId::fromJson(id), jsonString(object, "module_name"), {}};
    module.permissions = listOf<PermissionEntry>(jsonMember(object, "permissions"), [&id](const Json& permission) {
        // The element is const, so a copy takes the enclosing module's id, which
        // PermissionEntry::fromJson reads. In a module with id 7 a permission is read with
        // module_id 7, replacing one it may have brought.
        Json withModule = permission;
        withModule["module_id"] = id;
        return PermissionEntry::fromJson(withModule);
    });
    return module;
}

UserRoleEntry UserRoleEntry::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    UserRoleEntry entry{RoleEntry::fromJson(object), jsonBool(object, "effective"), {}};
    // A role without modules is accepted with an empty list, unlike the permissions inside a
    // module, which have to be a list.
    entry.modules = optionalListOf<UserRoleModule>(object, "modules", &UserRoleModule::fromJson);
    optionalInstant(object, "starts_at");  // checked, not kept
    optionalInstant(object, "expires_at");
    return entry;
}

PermissionModule PermissionModule::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    PermissionModule module{jsonString(object, "module_code"), jsonString(object, "module_name"), {}};
    // Nothing is added to the permissions here: they have to carry their own module_id, unlike
    // those in UserRoleModule.
    module.permissions = listOf<PermissionEntry>(jsonMember(object, "permissions"), &PermissionEntry::fromJson);
    DomainId::fromJson(jsonMember(object, "id"));  // checked, not kept
    return module;
}

ModuleOption ModuleOption::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    ModuleOption option{
        DomainId::fromJson(jsonMember(object, "id")),
        jsonString(object, "module_name"),
        jsonString(object, "module_code"),
        jsonBool(object, "builtin"),
        false,
    };
    const Json& audience = jsonMember(object, "module_audience");
    // The match is exact and puts up with other types: PLATFORM gives true, while platform, a
    // number or null gives false without a failure.
    option.platform = audience.is_string() && audience.get_ref<const std::string&>() == "PLATFORM";
    return option;
}

ModuleGrant ModuleGrant::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    return ModuleGrant{
        DomainId::fromJson(jsonMember(object, "module_id")),
        jsonString(object, "entitlement_status"),
        optionalInstant(object, "starts_at"),
        optionalInstant(object, "expires_at"),
    };
}

CreatedAccount CreatedAccount::fromJson(const Json& json)
{
    const Json& object = objectOf(json);
    // The account sits under user; other members of the answer are ignored.
    return CreatedAccount{UserEntry::fromJson(objectOf(jsonMember(object, "user")))};
}

} // namespace tenancy
