/*
 * Translates workspace module codes into the resource codes that permissions are granted under,
 * and filters an access snapshot by them. Finding a single module searches the filtered list, so a
 * module without its read grant gives the same empty result as an unknown code. Menu checks need
 * no snapshot, only a set of codes.
 */
#include "authorization/workspace_modules.h"

#include <QHash>

namespace authorization {

QString workspaceResourceCode(const QString& moduleCode)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("SYSTEM_MANAGEMENT-TENANT_MANAGEMENT"), QStringLiteral("SYSTEM_TENANT_MANAGEMENT")},
        {QStringLiteral("SYSTEM_MANAGEMENT-USER_MANAGEMENT"), QStringLiteral("SYSTEM_USER_MANAGEMENT")},
        {QStringLiteral("SYSTEM_MANAGEMENT-ROLE_PERMISSION"), QStringLiteral("SYSTEM_ROLE_PERMISSION")},
        {QStringLiteral("SYSTEM_MANAGEMENT-ORGANIZATION_MANAGEMENT"), QStringLiteral("SYSTEM_DEPARTMENT_POSITION")},
        {QStringLiteral("DEVELOP_MANAGEMENT-PLIMO"), QStringLiteral("DEVELOP_MANAGEMENT_PLIMO")},
        {QStringLiteral("DATA_ANALYSIS-PLIMO"), QStringLiteral("DATA_ANALYSIS_PLIMO")},
        {QStringLiteral("INCREMENT_MARKETING-PLIMO"), QStringLiteral("INCREMENT_MARKETING_PLIMO")},
        {QStringLiteral("USER_MANAGEMENT-PLIMO"), QStringLiteral("USER_MANAGEMENT_PLIMO")},
    };
    // The second argument is the fallback for codes outside the table. No resource code above is
    // also a key, so translating twice changes nothing.
    return table.value(moduleCode, moduleCode);
}

QList<ProductModule> readableWorkspaceModules(const AccessSnapshot& snapshot)
{
    QList<ProductModule> readable;
    for (const ProductModule& module : snapshot.modules) {
        if (snapshot.allows(workspaceResourceCode(module.moduleCode) + QStringLiteral(".READ"))) {
            readable.append(module);
        }
    }
    return readable;
}

std::optional<ProductModule> readableWorkspaceModule(const AccessSnapshot& snapshot, const QString& code)
{
    for (const ProductModule& module : readableWorkspaceModules(snapshot)) {
        // Both forms match: "SYSTEM_MANAGEMENT-ROLE_PERMISSION" and "SYSTEM_ROLE_PERMISSION" find
        // the same module.
        if (module.moduleCode == code || workspaceResourceCode(module.moduleCode) == code) {
            return module;
        }
    }
    return std::nullopt;
}

bool workspaceMenuContains(const QSet<QString>& codes, const QString& code)
{
    return codes.contains(code) || codes.contains(workspaceResourceCode(code));
}

} // namespace authorization
