/*
 * Turns an assignment into request JSON and gives the display names of the grant times.
 */
#include "tenancy/models/tenancy_drafts.h"

namespace tenancy {

Json AssignmentDraft::toJson() const
{
    Json json = Json::object();
    json["department_id"] = departmentId.toJson();
    // Without a position the key is still sent, as an explicit null.
    json["position_id"] = positionId ? positionId->toJson() : Json(nullptr);
    return json;
}

QString grantTimeFieldLabel(GrantTimeField field)
{
    return field == GrantTimeField::startsAt ? QStringLiteral("生效时间") : QStringLiteral("到期时间");
}

} // namespace tenancy
