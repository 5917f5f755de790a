/*
 * Drives RemoteAccessRepository through a real ApiClient against a loopback server whose answers
 * each test scripts. Delays on an answer decide which request finishes last, and the status and
 * data decide whether it fails in the client or in the later shape check. The tests look both at
 * what load() returns or throws and at the requests the server saw.
 */
#include "authorization/access_repository.h"
#include "authorization/workspace_modules.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"

#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <set>

using namespace authorization;
using foundation::ApiFailure;
using testsupport::Answer;
using testsupport::runTask;

namespace {

const char* kContext = R"({"user_id":"5","tenant_id":"6","nickname":"李","tenant_name":"示例","administrator":false,
  "permissions":["SYSTEM_DEPARTMENT_POSITION.READ","DATA_ANALYSIS_PLIMO.READ"]})";
const char* kModules = R"([{"id":"1","module_code":"SYSTEM_MANAGEMENT-ORGANIZATION_MANAGEMENT","module_name":"系统管理:部门职位"},
  {"id":"2","module_code":"DATA_ANALYSIS-PLIMO","module_name":"数据分析:Plimo"}])";

// Declaration order matters: the client needs the server's origin, and the repository's service
// keeps a reference to the client. Destruction runs the other way round, so neither is outlived by
// its user.
struct AccessFixture : ::testing::Test {
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteAccessRepository repository{AccessApiService(api)};
};

} // namespace

TEST_F(AccessFixture, LoadsContextAndModulesTogether)
{
    Answer context = Answer::envelope(kContext);
    // The context answers late: the modules request must not wait for it.
    context.delay = std::chrono::milliseconds(100);
    server.on("GET", "/api/me/context", context);
    server.on("GET", "/api/me/modules", Answer::envelope(kModules));
    // Set before load() so that the requests carry it, as the "Bearer t" check below expects.
    api.setToken(QStringLiteral("t"));
    const AccessSnapshot snapshot = runTask(repository.load());
    EXPECT_EQ(snapshot.nickname, QStringLiteral("李"));
    // Both modules count as readable because kContext grants SYSTEM_DEPARTMENT_POSITION.READ and
    // DATA_ANALYSIS_PLIMO.READ, the resource codes their module codes map to.
    EXPECT_EQ(readableWorkspaceModules(snapshot).size(), 2);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer t");
    // Both went out at once; they may arrive in either order.
    std::set<std::string> paths{requests[0].path, requests[1].path};
    EXPECT_EQ(paths, (std::set<std::string>{"/api/me/context", "/api/me/modules"}));
}

TEST_F(AccessFixture, RaisesTheFailureThatCameFirstAfterBothFinished)
{
    Answer lateFailure = Answer::envelope("null", 500, "上下文失败");
    // The modules request fails at once and finishes as number 1, the context about 120 ms later
    // as number 2. Preferring the context whenever it failed would raise the wrong message.
    lateFailure.delay = std::chrono::milliseconds(120);
    server.on("GET", "/api/me/context", lateFailure);
    server.on("GET", "/api/me/modules", Answer::envelope("null", 403, "模块失败"));
    try {
        runTask(repository.load());
        FAIL();
    } catch (const ApiFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("模块失败"));
    }
    // The early failure does not keep the slower request from being made.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(AccessFixture, RefusesDataOfTheWrongShape)
{
    server.on("GET", "/api/me/context", Answer::envelope(kContext));
    // The request itself succeeds, but its data is an object where a list is required, so the
    // failure is a FormatFailure and not an ApiFailure.
    server.on("GET", "/api/me/modules", Answer::envelope(R"({"modules":[]})"));
    try {
        runTask(repository.load());
        FAIL();
    } catch (const foundation::FormatFailure& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("接口列表格式不正确"));
    }
}
