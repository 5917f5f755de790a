#pragma once

// The plain inputs that view models hand to the repositories, which turn them
// into request bodies.

#include "tenancy/models/ordered_set.h"

#include "foundation/core/app_time.h"
#include "foundation/core/domain_id.h"
#include "foundation/core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace tenancy {

using foundation::DomainId;
using foundation::Instant;
using foundation::Json;

struct AssignmentDraft {
    DomainId departmentId;
    std::optional<DomainId> positionId;

    // {"department_id": "…", "position_id": "…" or null}
    Json toJson() const;
    friend bool operator==(const AssignmentDraft&, const AssignmentDraft&) = default;
};

// A staff account to create or update.
struct UserDraft {
    QString nickname;
    std::optional<QString> phone;
    std::optional<QString> staffNo;
    std::optional<QString> email;
    // None means "not known, leave as it is"; an empty list removes them all.
    std::optional<QList<AssignmentDraft>> assignments;
    OrderedSet<DomainId> roleIds;

    friend bool operator==(const UserDraft&, const UserDraft&) = default;
};

// A company to create; of the administrator only nickname, phone and staff
// number are sent.
struct TenantDraft {
    QString name;
    std::optional<QString> code;
    UserDraft administrator;

    friend bool operator==(const TenantDraft&, const TenantDraft&) = default;
};

struct RoleDraft {
    QString name;
    std::optional<QString> description;  // none only for an update of a role that has none
    std::optional<QString> status;  // the edited role's; none for a new role

    friend bool operator==(const RoleDraft&, const RoleDraft&) = default;
};

// One module entitlement of a company.
struct GrantDraft {
    QString status;
    std::optional<Instant> startsAt;
    std::optional<Instant> expiresAt;

    friend bool operator==(const GrantDraft&, const GrantDraft&) = default;
};

// Which time of a grant is edited.
enum class GrantTimeField { startsAt, expiresAt };

QString grantTimeFieldLabel(GrantTimeField field);  // "生效时间" / "到期时间"

} // namespace tenancy
