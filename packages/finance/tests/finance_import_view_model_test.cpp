/*
 * Runs the import view model against a real HTTP exchange with a local scripted server, from
 * choosing a file to the finished or refused job. The fixture answers each endpoint with a
 * successful default, and a test replaces single answers before it starts the upload. Picking
 * files, time, sleeping and event delivery are replaced by callbacks that read the fixture's
 * members, so a test can change them while the model is alive. Results are judged by the model's
 * stage, message and counters and by the exact list of requests the server received.
 */
#include "finance/view_models/finance_import_view_model.h"

#include "foundation/core/api_failure.h"

#include "import_fixture.h"

#include "support/deferred.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace finance;
using namespace importtest;
using foundation::ApiFailure;
using foundation::DomainId;
using foundation::Json;
using foundation::PickedFile;
using foundation::SseEvent;
using testsupport::Answer;
using testsupport::Deferred;
using testsupport::runTask;
using testsupport::waitUntil;
using Stage = FinanceImportStage;

QString u(const char* text) { return QString::fromUtf8(text); }

// The job paths contain 71 because the endpoint for new ids is set up to answer "71". If that
// answer changes, these paths have to change with it.
const char* kCheck = "/api/finance/flows/import/check";
const char* kNewId = "/api/finance/flows/id";
const char* kJob = "/api/finance/imports/71";
const char* kPayload = "/api/finance/imports/71/payload";
const char* kRun = "/api/finance/imports/71/run";

// `more` is pasted into the object as raw text, so it must begin with a comma. Where it contains
// `position` the key occurs twice, and the JSON parser keeps the later value.
Answer status(const std::string& state, const std::string& more = {})
{
    return Answer::envelope(R"({"state":")" + state + R"(","position":0)" + more + "}");
}
// The default counts two created rows, matching the two rows of the default file. The model checks
// the result against the rows it sent, so another file needs another result.
Answer done(const std::string& result = R"({"created":2,"duplicates":[],"replaced":[],"unlinked":[]})")
{
    return Answer::envelope(R"({"state":"DONE","position":2,"result":)" + result + "}");
}
// The message is pasted in without escaping, so it must not contain quotes or backslashes.
Answer failure(int code, const std::string& message)
{
    return Answer::json(code, R"({"code":)" + std::to_string(code) + R"(,"message":")" + message + R"(","data":null})");
}

// Makes a CSV file with one row for each transaction number, so the length of the list is also the
// number of rows the import sends.
PickedFile statement(const char* name, std::vector<QString> transNos)
{
    std::vector<Values> rows;
    for (const QString& no : transNos) {
        rows.push_back(currentRow({{u("渠道交易号"), no}}));
    }
    return csvFile(name, templateHeaders(), rows);
}

struct Backend {
    // Members are built in this order and destroyed in reverse: the API client needs the server's
    // address and the repository needs the client. Reordering them would use a member before it
    // exists.
    testsupport::LoopbackServer server;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
};

struct ImportModelTest : ::testing::Test {
    std::unique_ptr<Backend> backend = std::make_unique<Backend>();
    testsupport::LoopbackServer& server() const { return backend->server; }

    // Two rows, so the valid row indices in a job result are 0 and 1.
    QList<PickedFile> picked{statement("a.csv", {u("T1"), u("T2")})};
    // When set, the file picker throws this instead of returning files.
    std::optional<ApiFailure> pickFailure;
    std::vector<FinanceImportViewModel::EventListener> listeners;
    int unsubscribed = 0;
    // Every wait of the model, held until the test lets it go.
    std::vector<std::chrono::milliseconds> sleeps;
    // A deque, because adding a gate at the end leaves the existing ones where they are. A
    // coroutine may still be waiting on an earlier gate, and a vector could move it while growing.
    std::deque<Deferred<>> gates;
    bool holdSleeps = false;
    int afterImports = 0;
    bool permitted = true;
    std::unique_ptr<FinanceImportViewModel> model;

    void SetUp() override
    {
        // One null for each of the two rows in the default file.
        server().on("POST", kCheck, Answer::envelope("[null,null]"));
        server().on("POST", kNewId, Answer::envelope(R"("71")"));
        server().on("PUT", kJob, status("UPLOADING"));
        server().on("PUT", kPayload, Answer::envelope("null"));
        server().on("POST", kRun, status("RUNNING", R"(,"position":1)"));
        server().on("GET", kJob, done());
        server().on("DELETE", kJob, status("CANCELLED"));
        FinanceImportOptions options;
        options.pickFiles = [this]() -> QCoro::Task<QList<PickedFile>> {
            if (pickFailure) {
                throw *pickFailure;
            }
            // QCoro moves what co_return names, so hand over a copy.
            QList<PickedFile> files = picked;
            co_return files;
        };
        options.saveFile = [](QString, QByteArray) -> QCoro::Task<bool> { co_return true; };
        options.clock = [] { return now(); };
        // Each requested delay is recorded. Without `holdSleeps` the wait ends at once, so polling
        // runs at full speed; with it, the coroutine stays on a new gate until that gate is
        // resolved.
        options.sleep = [this](std::chrono::milliseconds delay) -> QCoro::Task<void> {
            sleeps.push_back(delay);
            if (holdSleeps) {
                gates.emplace_back();
                co_await gates.back();
            }
        };
        // The callbacks capture the fixture and read its members when called, so setting
        // `permitted` later affects a model that already exists.
        model = std::make_unique<FinanceImportViewModel>(
            backend->repository,
            [this]() -> QCoro::Task<void> {
                ++afterImports;
                co_return;
            },
            [this] { return permitted; },
            [this](FinanceImportViewModel::EventListener listener) {
                listeners.push_back(std::move(listener));
                return std::function<void()>([this] { ++unsubscribed; });
            },
            []() -> QCoro::Task<FinanceCategoryTree> { co_return FinanceCategoryTree{}; }, std::move(options));
    }

    void TearDown() override
    {
        // The model goes first, so that the gates released below cannot start new work in it.
        model.reset();
        // Waits still held resume into a model that is gone and end there.
        for (auto& gate : gates) {
            // A gate the test has already released must not be resolved a second time.
            if (!gate.settled()) {
                gate.resolve();
            }
        }
    }

    // A fresh server and model for the next row of a table.
    void restart()
    {
        // The model uses the repository inside the backend, so it has to be gone before the
        // backend is replaced. The gates are cleared only after `TearDown` has released them.
        // `picked`, `permitted`, `holdSleeps` and `unsubscribed` keep their values, so a table
        // that changes them must reset them itself.
        TearDown();
        backend = std::make_unique<Backend>();
        gates.clear();
        sleeps.clear();
        listeners.clear();
        afterImports = 0;
        SetUp();
    }

    void choose()
    {
        runTask(model->choose());
        // A failed ASSERT leaves this helper but not the test that called it, which then goes on
        // with the wrong stage. The streamed details are there to explain such a case.
        ASSERT_EQ(model->stage(), Stage::selected) << model->message().value_or(QString()).toStdString() << " files " << model->fileNames().toStdString() << " picking " << model->picking() << " can " << model->canChoose();
    }

    static FinanceImportViewModel::ConfirmOverwrite answering(std::optional<bool> answer,
                                                              QList<std::int64_t>* asked = nullptr)
    {
        // Records which rows the model asked about, then gives the fixed answer. `asked` is a
        // plain pointer and must outlive the upload.
        return [answer, asked](QList<std::int64_t> indices) -> QCoro::Task<std::optional<bool>> {
            if (asked != nullptr) {
                *asked = indices;
            }
            co_return answer;
        };
    }

    // "METHOD path" of every request to the import endpoints, in order.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        for (const auto& request : server().requests()) {
            out.push_back(request.method + " " + request.path);
        }
        return out;
    }

    void send(const char* name, const std::string& data)
    {
        const SseEvent event{u(name), Json::parse(data)};
        // Calls the listeners directly on the test's thread, without a server stream. Listeners
        // stay in the list after unsubscribing, which only raises the counter.
        for (const auto& listener : listeners) {
            listener(event);
        }
    }

    // Starts an upload and waits until the job is followed and waiting for its next poll.
    QCoro::Task<void> followHeld()
    {
        // Must be set before the upload starts, or the first wait would pass without a gate. The
        // method is not a coroutine itself, so the upload begins as soon as it is called, and the
        // caller receives the task still running.
        holdSleeps = true;
        QCoro::Task<void> task = model->upload(answering(true));
        EXPECT_TRUE(waitUntil([&] { return !gates.empty(); }));
        return task;
    }
};

// The order of a successful import: check the rows, get an id, open the job, send the payload, run
// it, poll it. `firstCalls(n)` cuts this list after the step that fails, so 3 ends with opening
// the job; n must not exceed 6.
const std::vector<std::string> kHappyCalls{"POST /api/finance/flows/import/check", "POST /api/finance/flows/id",
                                           "PUT /api/finance/imports/71", "PUT /api/finance/imports/71/payload",
                                           "POST /api/finance/imports/71/run", "GET /api/finance/imports/71"};

std::vector<std::string> firstCalls(std::size_t n)
{
    return {kHappyCalls.begin(), kHappyCalls.begin() + std::ptrdiff_t(n)};
}
std::vector<std::string> plus(std::vector<std::string> calls, std::vector<std::string> more)
{
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

} // namespace

TEST_F(ImportModelTest, WholeImports)
{
    struct Case {
        const char* name;
        // Answers that replace the defaults, by method and path. An endpoint not listed keeps its
        // successful answer.
        std::vector<std::tuple<std::string, std::string, std::vector<Answer>>> script;
        Stage stage;
        std::optional<std::string> message;
        bool jobKept;
        std::vector<std::string> calls;
        std::int64_t created = 0;
    };
    const std::string stop = "DELETE /api/finance/imports/71";
    // The rows separate three reactions to a failed step. A 404 on opening or a 507 on the payload
    // drops the job without a further request; 413, 422 and 409 send a DELETE first; a 403 or an
    // unreadable answer keeps the job. A 500 or a lost connection on the run proves nothing about
    // the job, so it is polled. With two rows sent, result indices such as 2, 5 and -1 are refused
    // even though the state is DONE.
    const std::vector<Case> cases{
        {"finished", {}, Stage::done, std::nullopt, false, kHappyCalls, 2},
        {"open answered 404 forgets the job", {{"PUT", kJob, {failure(404, "导入任务不存在")}}}, Stage::selected,
         "导入任务不存在", false, firstCalls(3)},
        {"payload answered 507 forgets the job", {{"PUT", kPayload, {failure(507, "磁盘满")}}}, Stage::selected,
         "服务器导入暂存空间不足", false, firstCalls(4)},
        {"payload answered 413 stops the job first", {{"PUT", kPayload, {failure(413, "文件过大")}}}, Stage::selected,
         "文件过大", false, plus(firstCalls(4), {stop})},
        {"run answered 422 stops the job first", {{"POST", kRun, {failure(422, "行数不符")}}}, Stage::selected,
         "行数不符", false, plus(firstCalls(5), {stop})},
        {"a refused stop after 409 stands", {{"POST", kRun, {failure(409, "冲突")}}, {"DELETE", kJob, {failure(403, "无权终止")}}},
         Stage::stopping, "无权终止", true, plus(firstCalls(5), {stop})},
        {"another status keeps the job", {{"POST", kRun, {failure(403, "无权导入")}}}, Stage::selected, "无权导入", true,
         firstCalls(5)},
        {"a malformed answer keeps the job", {{"POST", kRun, {Answer::envelope("[]")}}}, Stage::selected, "请联系管理员",
         true, firstCalls(5)},
        {"run answered 500 is polled at once", {{"POST", kRun, {failure(500, "忙")}}}, Stage::done, std::nullopt, false,
         kHappyCalls, 2},
        {"a dropped run is polled at once", {{"POST", kRun, {Answer::dropped()}}}, Stage::done, std::nullopt, false,
         kHappyCalls, 2},
        {"polls ride out a lost server",
         {{"GET", kJob, {Answer::dropped(), failure(502, "网关"), status("RUNNING", R"(,"position":2)"), done()}}},
         Stage::done, std::nullopt, false,
         plus(kHappyCalls, {"GET /api/finance/imports/71", "GET /api/finance/imports/71", "GET /api/finance/imports/71"}),
         2},
        {"a failed job is forgotten", {{"GET", kJob, {status("FAILED", R"(,"message":"第 3 行金额无效")")}}}, Stage::selected,
         "第 3 行金额无效", false, kHappyCalls},
        {"a cancelled job without a message", {{"GET", kJob, {status("CANCELLED")}}}, Stage::selected, "导入已终止", false,
         kHappyCalls},
        {"a dropped payload that arrived goes on",
         {{"PUT", kPayload, {Answer::dropped()}}, {"GET", kJob, {status("READY"), done()}}}, Stage::done, std::nullopt,
         false, plus(firstCalls(4), {"GET /api/finance/imports/71", "POST /api/finance/imports/71/run",
                                     "GET /api/finance/imports/71"}),
         2},
        {"a dropped payload still waiting keeps the job", {{"PUT", kPayload, {Answer::dropped()}}, {"GET", kJob, {status("UPLOADING")}}},
         Stage::selected, "无法连接服务，请检查网络和后端地址", true, plus(firstCalls(4), {"GET /api/finance/imports/71"})},
        // A finished job must account for the rows it was sent.
        {"DONE without a result", {{"GET", kJob, {status("DONE")}}}, Stage::selected, "请联系管理员", true, kHappyCalls},
        {"DONE with a skipped index out of range",
         {{"GET", kJob, {done(R"({"created":1,"duplicates":[2],"replaced":[],"unlinked":[]})")}}}, Stage::selected,
         "请联系管理员", true, kHappyCalls},
        {"DONE with a negative replaced index",
         {{"GET", kJob, {done(R"({"created":1,"duplicates":[],"replaced":[-1],"unlinked":[]})")}}}, Stage::selected,
         "请联系管理员", true, kHappyCalls},
        {"DONE with an unlinked index out of range",
         {{"GET", kJob, {done(R"({"created":1,"duplicates":[0],"replaced":[],"unlinked":[1,5]})")}}}, Stage::selected,
         "请联系管理员", true, kHappyCalls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so without a new server the recorded requests and scripted
        // answers of the previous row would leak into this one.
        restart();
        for (const auto& [method, path, answers] : c.script) {
            // Has to follow `restart`, which creates the server, and precede the upload, which
            // uses the answers.
            server().onSequence(method, path, answers);
        }
        choose();
        runTask(model->upload(answering(true)));
        EXPECT_EQ(toString(model->stage()).toStdString(), toString(c.stage).toStdString());
        EXPECT_EQ(model->message().has_value() ? std::optional(model->message()->toStdString()) : std::nullopt,
                  c.message);
        // A kept job id means the job may still exist on the server, so it is checked separately
        // from the stage: two rows can both end in `selected` and differ here.
        EXPECT_EQ(model->jobId().has_value(), c.jobKept);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(model->created(), c.created);
        // Nothing of a refused outcome reaches the counters or the ledger.
        EXPECT_EQ(afterImports, c.created > 0 ? 1 : 0);
        // After a refusal the chosen rows are still held, so the user can try again without
        // picking the file anew, and no label from a rejected result is shown.
        if (c.stage != Stage::done) {
            EXPECT_TRUE(model->skippedLabels().isEmpty());
            EXPECT_TRUE(model->unlinkedLabels().isEmpty());
            EXPECT_TRUE(model->payload().has_value());
        }
    }
}
