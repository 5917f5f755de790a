/*
 * Builds canned answers, generated CSV files and a ready-wired client, so that import tests can
 * run against a loopback server. scriptSuccess registers a whole successful run, and a test that
 * wants another outcome registers its own answer for a route afterwards. kJob serves PUT, GET and
 * DELETE alike, so a count of its requests mixes the three methods.
 */
#pragma once

// A scripted server for the statement import: the import-job endpoints of one
// job "71" and small statements to pick.

#include "finance/data/repositories/remote_finance_repository.h"

#include "import_fixture.h"

#include "foundation/core/api_client.h"

#include "support/loopback_server.h"

#include <string>
#include <vector>

namespace importtest {

inline const char* kCheck = "/api/finance/flows/import/check";
inline const char* kNewId = "/api/finance/flows/id";
inline const char* kJob = "/api/finance/imports/71";
inline const char* kPayload = "/api/finance/imports/71/payload";
inline const char* kRun = "/api/finance/imports/71/run";

// The text of more is spliced in just before the closing brace, so it must be empty or begin with
// a comma.
inline testsupport::Answer status(const std::string& state, const std::string& more = {})
{
    return testsupport::Answer::envelope(R"({"state":")" + state + R"(","position":0)" + more + "}");
}
inline testsupport::Answer done(const std::string& result = R"({"created":2,"duplicates":[],"replaced":[],"unlinked":[]})")
{
    return testsupport::Answer::envelope(R"({"state":"DONE","position":2,"result":)" + result + "}");
}
inline testsupport::Answer failure(int code, const std::string& message)
{
    return testsupport::Answer::json(code, R"({"code":)" + std::to_string(code) + R"(,"message":")" + message + R"(","data":null})");
}

inline foundation::PickedFile statement(const char* name, std::vector<QString> transNos)
{
    std::vector<Values> rows;
    for (const QString& no : transNos) {
        rows.push_back(currentRow({{QStringLiteral("渠道交易号"), no}}));
    }
    return csvFile(name, templateHeaders(), rows);
}

// The loopback server with the client and the repository over it.
struct Backend {
    // Declaration order matters: api takes its address from server, and repository is built on
    // api.
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    finance::RemoteFinanceRepository repository{finance::FinanceApiService(api), api};
};

// Every route of one import that succeeds: two rows, none recorded yet.
inline void scriptSuccess(testsupport::LoopbackServer& server)
{
    using testsupport::Answer;
    // One entry per row sent: the two nulls fit a file of two rows, the number done() reports as
    // created. A file with five rows needs its own answer here.
    server.on("POST", kCheck, Answer::envelope("[null,null]"));
    server.on("POST", kNewId, Answer::envelope(R"("71")"));
    server.on("PUT", kJob, status("UPLOADING"));
    server.on("PUT", kPayload, Answer::envelope("null"));
    server.on("POST", kRun, status("RUNNING", R"(,"position":1)"));
    server.on("GET", kJob, done());
    server.on("DELETE", kJob, status("CANCELLED"));
}

} // namespace importtest
