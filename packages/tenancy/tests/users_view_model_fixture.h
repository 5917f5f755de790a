/*
 * Supplies the shared ground for the staff account tests. A DemoSession starts a local server with
 * the development backend, signs in over HTTP and builds the repositories on that client.
 * snapshotOf() decides separately which rights the model believes it has, so a test can vary these
 * without another sign-in. MemoryDirectory stands in for the department and position lists, which
 * a test can edit or make fail between two loads.
 */
#pragma once

// A signed-in demo session against the development backend, snapshots of any
// rights, and an in-memory directory whose lists the test changes.

#include "tenancy/data/repositories/tenancy_repositories.h"
#include "tenancy/view_models/users/users_view_model.h"

#include "authorization/access_snapshot.h"

#include "support/dev_backend.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <QStringList>

#include <stdexcept>

namespace tenancy::testing {

// Goes through the JSON form of the access context rather than setting fields. userId decides
// which account counts as the viewer's own: with the default, rules for the own account apply to
// 10001.
inline authorization::AccessSnapshot snapshotOf(bool administrator, bool superAdministrator, const QStringList& rights,
                                                const char* userId = "10001")
{
    foundation::Json permissions = foundation::Json::array();
    for (const QString& right : rights) {
        permissions.push_back(right.toStdString());
    }
    const foundation::Json context = {{"user_id", userId},      {"tenant_id", "20001"},
                                      {"nickname", "演示用户"}, {"tenant_name", "演示公司"},
                                      {"administrator", administrator},
                                      {"super_administrator", superAdministrator},
                                      {"permissions", permissions}};
    return authorization::AccessSnapshot::fromJson(context, foundation::Json::array());
}

inline const QStringList kAllRights = {
    QStringLiteral("SYSTEM_USER_MANAGEMENT.READ"),  QStringLiteral("SYSTEM_USER_MANAGEMENT.WRITE"),
    QStringLiteral("SYSTEM_ROLE_PERMISSION.READ"),  QStringLiteral("SYSTEM_DEPARTMENT_POSITION.READ"),
    QStringLiteral("SYSTEM_DEPARTMENT_POSITION.WRITE")};

// Departments and positions held in memory; counts its loads and can fail them.
class MemoryDirectory : public DirectoryRepository {
public:
    QList<DirectoryEntry> departments;
    QList<DirectoryEntry> positions;
    // Counts calls of list(), one per kind, so loading departments and positions together adds
    // two.
    int loads = 0;
    bool failing = false;
    // Empty until the first load, then the includeInactive flag of the latest one.
    std::optional<bool> lastInactive;

    // The call is counted and its flag recorded before the failure is thrown, so failed loads show
    // up in loads too. The parent and the text are ignored and inactive entries are returned
    // whatever the flag says, which leaves any narrowing to the code under test.
    QCoro::Task<QList<DirectoryEntry>> list(DirectoryKind kind, bool includeInactive, std::optional<DomainId>,
                                            QString) override
    {
        ++loads;
        lastInactive = includeInactive;
        if (failing) {
            throw foundation::ApiFailure(QStringLiteral("部门列表读取失败"));
        }
        // A const copy: QCoro moves a non-const lvalue handed to co_return.
        const QList<DirectoryEntry> answer = kind == DirectoryKind::departments ? departments : positions;
        co_return answer;
    }
    // Writes complete at once and change nothing; tests alter the lists directly instead.
    QCoro::Task<void> save(DirectoryKind, std::optional<DomainId>, std::optional<QString>, std::optional<DomainId>,
                           QString, QString) override
    {
        co_return;
    }
    QCoro::Task<void> remove(DirectoryKind, DomainId) override { co_return; }
    QCoro::Task<void> reorder(DirectoryKind, std::optional<DomainId>, QString, QList<DomainId>, QList<DomainId>) override
    {
        co_return;
    }
};

inline DirectoryEntry entry(const char* id, const char* name, std::optional<const char*> parent = std::nullopt,
                            const char* status = "ENABLED")
{
    return DirectoryEntry{DomainId(QString::fromLatin1(id)), QString::fromUtf8(name), QString::fromLatin1(status),
                          std::nullopt,
                          parent ? std::optional<DomainId>(DomainId(QString::fromLatin1(*parent))) : std::nullopt};
}

// The demo company as the development backend serves it, signed in as "demo".
struct DemoSession {
    // Declared first because api takes its origin from it. Members are built in this order and
    // destroyed in reverse, so the server outlives the client.
    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    TenancyRepositories repos;

    // The backend has to be mounted before the login is sent, since it answers that request.
    // runTask() waits for the answer, so the token is set before any test uses the repositories.
    DemoSession()
    {
        backend.mount(server);
        const foundation::Json data = testsupport::runTask(api.request(
            QStringLiteral("POST"), QStringLiteral("/auth/login"),
            foundation::Json{{"account", "demo"}, {"password", "Corvane2026"}, {"client_type", "DESKTOP"}}));
        api.setToken(QString::fromStdString(data.at("access_token").get<std::string>()));
        repos = TenancyRepositories::remote(api);
    }
};

} // namespace tenancy::testing
