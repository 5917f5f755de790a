/*
 * Runs the import view model against a loopback server with scripted answers and checks its stage,
 * message, kept job and counters, often along with the exact requests sent. The fixture supplies
 * the model's callbacks, so the picker, the clock, the waits and the event stream are all under
 * the test's control. A typical test scripts the server, calls choose() to reach the selected
 * stage, then runs upload(). Tests that need a model in the middle of an import hold its waits in
 * gates, act on it, then resolve the gate and run the held task to its end. Scripts must be set
 * after restart(), which replaces the server.
 */
#include "finance/view_models/statement_import/finance_import_view_model.h"

#include "foundation/core/api_failure.h"

#include "import_job_script.h"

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

// The model is declared last and so is destroyed first, before the backend it was built on and the
// fields its callbacks write to.
struct ImportModelTest : ::testing::Test {
    std::unique_ptr<Backend> backend = std::make_unique<Backend>();
    testsupport::LoopbackServer& server() const { return backend->server; }

    QList<PickedFile> picked{statement("a.csv", {u("T1"), u("T2")})};
    std::optional<ApiFailure> pickFailure;
    std::vector<FinanceImportViewModel::EventListener> listeners;
    int unsubscribed = 0;
    // Every wait of the model, held until the test lets it go.
    std::vector<std::chrono::milliseconds> sleeps;
    // A deque leaves existing elements in place when it grows, so a coroutine suspended on an
    // earlier gate keeps a valid one; a vector could move them.
    std::deque<Deferred<>> gates;
    // While this is false a wait is recorded in sleeps and ends at once, so polling costs no real
    // time.
    bool holdSleeps = false;
    int afterImports = 0;
    bool permitted = true;
    std::unique_ptr<FinanceImportViewModel> model;

    // The callbacks capture the fixture and read its fields when they are called. A test can
    // therefore change picked, pickFailure or holdSleeps after the model has been built.
    void SetUp() override
    {
        scriptSuccess(server());
        FinanceImportOptions options;
        options.pickFiles = [this]() -> QCoro::Task<QList<PickedFile>> {
            // A throw inside the coroutine is stored in its task and comes out where the picker's
            // result is awaited.
            if (pickFailure) {
                throw *pickFailure;
            }
            // QCoro moves what co_return names, so hand over a copy.
            QList<PickedFile> files = picked;
            co_return files;
        };
        options.saveFile = [](QString, QByteArray) -> QCoro::Task<bool> { co_return true; };
        options.clock = [] { return now(); };
        options.sleep = [this](std::chrono::milliseconds delay) -> QCoro::Task<void> {
            sleeps.push_back(delay);
            if (holdSleeps) {
                gates.emplace_back();
                co_await gates.back();
            }
        };
        model = std::make_unique<FinanceImportViewModel>(
            backend->repository,
            [this]() -> QCoro::Task<void> {
                ++afterImports;
                co_return;
            },
            [this] { return permitted; },
            [this](FinanceImportViewModel::EventListener listener) {
                listeners.push_back(std::move(listener));
                // Only counts the calls, so a test can tell that the model unsubscribes once even
                // when it is disposed of and then destroyed.
                return std::function<void()>([this] { ++unsubscribed; });
            },
            []() -> QCoro::Task<FinanceCategoryTree> { co_return FinanceCategoryTree{}; }, std::move(options));
    }

    void TearDown() override
    {
        model.reset();
        // Waits still held resume into a model that is gone and end there.
        for (auto& gate : gates) {
            // Tests resolve some gates themselves; only those still pending are resolved here.
            if (!gate.settled()) {
                gate.resolve();
            }
        }
    }

    // A fresh server and model for the next row of a table.
    void restart()
    {
        // The old model has to go before the backend whose repository it was given, and its gates
        // must be resolved before they are cleared. The fields not reset here, namely picked,
        // pickFailure, holdSleeps, permitted and unsubscribed, keep their values from one row of a
        // table to the next.
        TearDown();
        backend = std::make_unique<Backend>();
        gates.clear();
        sleeps.clear();
        listeners.clear();
        afterImports = 0;
        SetUp();
    }

    // A failed ASSERT leaves only this helper, not the calling test, so the message prints the
    // model's state to explain whatever fails afterwards.
    void choose()
    {
        runTask(model->choose());
        ASSERT_EQ(model->stage(), Stage::selected) << model->message().value_or(QString()).toStdString() << " files " << model->fileNames().toStdString() << " picking " << model->picking() << " can " << model->canChoose();
    }

    // Builds the reply to the overwrite question: true goes on, false declines, and no value means
    // the question gave no answer. When asked is given it receives the row indices and must
    // outlive the upload; it stays untouched if the question is never put.
    static FinanceImportViewModel::ConfirmOverwrite answering(std::optional<bool> answer,
                                                              QList<std::int64_t>* asked = nullptr)
    {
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
        // Takes all requests the server has recorded, so comparing the whole list also catches a
        // request too many or one out of order.
        std::vector<std::string> out;
        for (const auto& request : server().requests()) {
            out.push_back(request.method + " " + request.path);
        }
        return out;
    }

    // Hands the event straight to the subscribed listeners in place of a real stream, so its
    // effect can be checked as soon as this returns.
    void send(const char* name, const std::string& data)
    {
        const SseEvent event{u(name), Json::parse(data)};
        for (const auto& listener : listeners) {
            listener(event);
        }
    }

    // Starts an upload and waits until the job is followed and waiting for its next poll.
    QCoro::Task<void> followHeld()
    {
        // Must be set before the upload starts, or the first wait would pass and the import would
        // run on. QCoro tasks start when called, so the upload advances while waitUntil turns the
        // event loop. The caller has to keep the returned task, resolve gates.front() and then run
        // the task to its end.
        holdSleeps = true;
        QCoro::Task<void> task = model->upload(answering(true));
        EXPECT_TRUE(waitUntil([&] { return !gates.empty(); }));
        return task;
    }
};

// The order of an undisturbed import: duplicate check, id, opening the job, payload, run, and one
// status read that finds it done.
const std::vector<std::string> kHappyCalls{"POST /api/finance/flows/import/check", "POST /api/finance/flows/id",
                                           "PUT /api/finance/imports/71", "PUT /api/finance/imports/71/payload",
                                           "POST /api/finance/imports/71/run", "GET /api/finance/imports/71"};

// The failing request counts too: a payload that is refused gives firstCalls(4), because the PUT
// of the payload is the fourth request. n must not exceed the six calls above.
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
    // One import from picking to its end. The script replaces the successful answers for the
    // routes it names, and the other routes keep theirs.
    struct Case {
        const char* name;
        std::vector<std::tuple<std::string, std::string, std::vector<Answer>>> script;
        Stage stage;
        std::optional<std::string> message;
        bool jobKept;
        std::vector<std::string> calls;
        std::int64_t created = 0;
        bool unknown = false;  // finished without a usable result
    };
    const std::string stop = "DELETE /api/finance/imports/71";
    // The answers fall into groups. After 404 on opening or 507 on the payload the job id is
    // dropped without a DELETE, while 409, 413 and 422 send the DELETE first. A 403 or a malformed
    // answer keeps the id. After a 500 or a dropped connection on run, the status read decides,
    // since the run may have started. The case with a lost server needs four reads, dropped, 502,
    // RUNNING and DONE, which is the one in kHappyCalls plus three.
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
        // A finished job that does not account for the rows it was sent is
        // over all the same: it ends with an unknown outcome and the ledger reloads.
        {"DONE without a result", {{"GET", kJob, {status("DONE")}}}, Stage::done, std::nullopt, false, kHappyCalls, 0,
         true},
        {"DONE with a skipped index out of range",
         {{"GET", kJob, {done(R"({"created":1,"duplicates":[2],"replaced":[],"unlinked":[]})")}}}, Stage::done,
         std::nullopt, false, kHappyCalls, 0, true},
        {"DONE with a negative replaced index",
         {{"GET", kJob, {done(R"({"created":1,"duplicates":[],"replaced":[-1],"unlinked":[]})")}}}, Stage::done,
         std::nullopt, false, kHappyCalls, 0, true},
        {"DONE with an unlinked index out of range",
         {{"GET", kJob, {done(R"({"created":1,"duplicates":[0],"replaced":[],"unlinked":[1,5]})")}}}, Stage::done,
         std::nullopt, false, kHappyCalls, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // This has to follow restart(), because a script set earlier would belong to the server
        // that was just replaced.
        for (const auto& [method, path, answers] : c.script) {
            server().onSequence(method, path, answers);
        }
        choose();
        runTask(model->upload(answering(true)));
        // Compared as text so that a failure prints the stage names.
        EXPECT_EQ(toString(model->stage()).toStdString(), toString(c.stage).toStdString());
        EXPECT_EQ(model->message().has_value() ? std::optional(model->message()->toStdString()) : std::nullopt,
                  c.message);
        EXPECT_EQ(model->jobId().has_value(), c.jobKept);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(model->created(), c.created);
        // Nothing of a refused outcome reaches the counters or the ledger.
        EXPECT_EQ(afterImports, c.created > 0 || c.unknown ? 1 : 0);
        EXPECT_EQ(model->resultKnown(), !c.unknown);
        // The default file has two rows, so valid indices are 0 and 1. A 2 among the duplicates, a
        // -1 among the replaced or a 5 among the unlinked makes the whole result unusable, even
        // where its other numbers look right.
        if (c.unknown) {
            EXPECT_TRUE(model->skippedLabels().isEmpty());
            EXPECT_TRUE(model->unlinkedLabels().isEmpty());
            EXPECT_FALSE(model->canUpload());
            EXPECT_FALSE(model->requiresStopConfirmation());
        }
        if (c.stage != Stage::done) {
            EXPECT_TRUE(model->skippedLabels().isEmpty());
            EXPECT_TRUE(model->unlinkedLabels().isEmpty());
            // The payload survives a failure, so the user can try again without picking the files
            // a second time.
            EXPECT_TRUE(model->payload().has_value());
        }
    }
}

TEST_F(ImportModelTest, ResumesTheHeldJobAfterAConnectionFailure)
{
    // The first PUT is lost and the second arrives. Of the three status reads, the first follows
    // the lost PUT and says the payload is still awaited, the second opens the next attempt, and
    // the third finds the job done.
    server().onSequence("PUT", kPayload, {Answer::dropped(), Answer::envelope("null")});
    server().onSequence("GET", kJob, {status("UPLOADING"), status("UPLOADING"), done()});
    choose();
    const QByteArray payload = model->payload()->bytes;
    runTask(model->upload(answering(true)));
    ASSERT_EQ(model->stage(), Stage::selected);
    ASSERT_TRUE(model->jobId().has_value());
    // The held job was opened for this payload, so other files cannot be chosen until it is
    // finished or stopped.
    EXPECT_FALSE(model->canChoose());
    EXPECT_TRUE(model->canUpload());
    EXPECT_TRUE(model->requiresStopConfirmation());

    // An answer of false would end the upload at selected if it were used, so reaching done shows
    // that the question was skipped.
    runTask(model->upload(answering(false)));  // no question is asked again
    EXPECT_EQ(model->stage(), Stage::done);
    // The second attempt starts with a status read of job 71; the check, the id and the opening
    // are not repeated.
    EXPECT_EQ(calls(), plus(firstCalls(4), {"GET /api/finance/imports/71", "GET /api/finance/imports/71",
                                            "PUT /api/finance/imports/71/payload", "POST /api/finance/imports/71/run",
                                            "GET /api/finance/imports/71"}));
    const auto uploads = server().requestsTo(kPayload);
    ASSERT_EQ(uploads.size(), 2u);
    // Both transfers carry the very bytes built by choose(), so the resumed job gets what it was
    // opened for.
    EXPECT_EQ(uploads[1].body, payload.toStdString());
    EXPECT_EQ(uploads[0].body, uploads[1].body);
}

TEST_F(ImportModelTest, OverwriteQuestion)
{
    // Two files; the server knows the second row of the first file and the only row of the second.
    picked = {statement("b.csv", {u("T1"), u("T2")}), statement("a.csv", {u("T3")})};
    // The answers line up with the rows of both files in picking order: index 0 is T1 and unknown,
    // 1 is T2 with id 81, and 2 is T3 with id 82. The indices run on across files, so the question
    // names 1 and 2.
    server().on("POST", kCheck, Answer::envelope(R"([null,"81","82"])"));
    choose();
    const QByteArray payload = model->payload()->bytes;
    QList<std::int64_t> asked;
    runTask(model->upload(answering(false, &asked)));
    EXPECT_EQ(asked, (QList<std::int64_t>{1, 2}));
    EXPECT_EQ(model->stage(), Stage::selected);
    // The question comes after the check and before an id is requested, so declining leaves no job
    // behind that would need stopping.
    EXPECT_FALSE(model->jobId().has_value());
    ASSERT_TRUE(model->payload().has_value());
    EXPECT_EQ(model->payload()->bytes, payload);
    EXPECT_EQ(model->plan()->entries.size(), 3u);
    EXPECT_EQ(calls(), firstCalls(1));
    EXPECT_TRUE(model->canChoose());

    runTask(model->upload(answering(std::nullopt)));  // a question that could not open
    EXPECT_EQ(model->stage(), Stage::selected);

    server().on("GET", kJob, done(R"({"created":1,"duplicates":[],"replaced":[1,2],"unlinked":[]})"));
    runTask(model->upload(answering(true)));
    EXPECT_EQ(model->stage(), Stage::done);
    EXPECT_EQ(model->replaced(), 2);
    // GET and PUT share this path. The two earlier attempts never got as far as opening a job, so
    // the first request here is the PUT that opened it.
    const auto open = server().requestsTo(kJob);
    ASSERT_FALSE(open.empty());
    // Each confirmed index is sent with the id the check returned for it, which ties the consent
    // to those particular records.
    EXPECT_EQ(Json::parse(open.front().body),
              Json::parse(R"({"total":3,"replace":true,"confirmed_replacements":{"1":"81","2":"82"},"template_version":2})"));
}

TEST_F(ImportModelTest, DuplicateCheckSendsOnlyKeyedRowsInSlices)
{
    // 1,001 rows: two slices; a bank row without a transaction number has no key.
    std::vector<QString> numbers;
    for (int i = 0; i < 1001; ++i) {
        numbers.push_back(u("N") + QString::number(i));
    }
    // Leaves 1,000 rows with a key out of 1,001.
    numbers[3].clear();
    picked = {statement("big.csv", numbers)};
    // The two requests differ in size, so the answer is built from the request: one null for each
    // row asked about, meaning that none is known.
    server().on("POST", kCheck, [](const testsupport::RecordedRequest& request) {
        const auto rows = Json::parse(request.body)["rows"];
        Json answer = Json::array();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            answer.push_back(nullptr);
        }
        return Answer::envelope(answer.dump());
    });
    server().on("GET", kJob, done(R"({"created":1001,"duplicates":[],"replaced":[],"unlinked":[]})"));
    runTask(model->choose());
    ASSERT_EQ(model->stage(), Stage::selected) << model->message().value_or(QString()).toStdString();
    runTask(model->upload(answering(true)));
    const auto checks = server().requestsTo(kCheck);
    ASSERT_EQ(checks.size(), 2u);
    // The slices are cut before rows without a key are left out. Rows 0 to 999 form the first and
    // lose row 3, which gives 999; row 1000 is alone in the second. Dropping the row first would
    // have produced a single request of 1,000.
    EXPECT_EQ(Json::parse(checks[0].body)["rows"].size(), 999u);
    EXPECT_EQ(Json::parse(checks[1].body)["rows"].size(), 1u);
    EXPECT_EQ(model->stage(), Stage::done);
}

TEST_F(ImportModelTest, ProgressEventsCountOnlyForThisJobWhileImporting)
{
    // A proof total of 0 leaves the total open, so that the first valid proof event below can set
    // it.
    server().on("PUT", kJob, status("UPLOADING", R"(,"proof_total":0)"));
    // These are the values the steps below end on, so the read after a reconnect confirms the
    // state and does not move it.
    server().on("GET", kJob, status("RUNNING", R"(,"position":2,"proof_position":1,"proof_total":3)"));
    choose();
    auto running = followHeld();
    ASSERT_EQ(model->stage(), Stage::importing);
    // Still 1 although the status answer says 2, so no status read has been applied at this point.
    EXPECT_EQ(model->position(), 1);  // from the run's answer
    EXPECT_EQ(model->uploadPercent(), 100);
    EXPECT_TRUE(model->uploaded());

    const char* row = "finance.import.progress";
    const char* proof = "finance.import.proof.progress";
    struct Step {
        const char* name;
        const char* event;
        std::string data;
        std::int64_t position, proofPosition, proofTotal;
    };
    // Each step starts from what the one before it left, so their order matters. Row events must
    // name job 71 and a total of 2, the number of rows sent. Numbers may be integers or decimal
    // strings, but "1.5" and 2.0 are refused. A refused event changes nothing: position 4 of 3
    // does not even fix the proof total. Positions only rise, so a late event with a lower one is
    // ignored.
    const std::vector<Step> steps{
        {"another job", row, R"({"jobId":"72","position":"2","total":"2"})", 1, 0, 0},
        {"another total", row, R"({"jobId":"71","position":"2","total":"5"})", 1, 0, 0},
        {"a position that is not an integer", row, R"({"jobId":"71","position":"1.5","total":"2"})", 1, 0, 0},
        {"a float total", row, R"({"jobId":"71","position":2,"total":2.0})", 1, 0, 0},
        {"no job id", row, R"({"position":2,"total":2})", 1, 0, 0},
        {"beyond the entries", proof, R"({"jobId":"71","position":"4","total":"3"})", 1, 0, 0},
        {"first proof total wins", proof, R"({"jobId":"71","position":"1","total":"3"})", 1, 1, 3},
        {"another proof total", proof, R"({"jobId":"71","position":"2","total":"4"})", 1, 1, 3},
        {"a lower proof position", proof, R"({"jobId":"71","position":"0","total":"3"})", 1, 1, 3},
        {"numbers as integers", row, R"({"jobId":71,"position":2,"total":2})", 2, 1, 3},
        {"a lower row position", row, R"({"jobId":"71","position":"1","total":"2"})", 2, 1, 3},
        {"an unknown event", "finance.import.other", R"({"jobId":"71","position":"2","total":"2"})", 2, 1, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        send(step.event, step.data);
        EXPECT_EQ(model->position(), step.position);
        EXPECT_EQ(model->proofPosition(), step.proofPosition);
        EXPECT_EQ(model->proofTotal(), step.proofTotal);
    }
    // A reconnected stream reads the job once more.
    const auto before = server().requestsTo(kJob).size();
    send("ready", "{}");
    EXPECT_TRUE(waitUntil([&] { return server().requestsTo(kJob).size() == before + 1; }));
    // The request reaching the server is not the end of it; its answer must be handled before the
    // position is checked again.
    testsupport::drainEvents();
    EXPECT_EQ(model->proofPosition(), 1);

    // Outside importing nothing counts.
    server().on("GET", kJob, done());
    gates.front().resolve();
    runTask(std::move(running));
    ASSERT_EQ(model->stage(), Stage::done);
    const auto after = server().requestCount();
    send("ready", "{}");
    // This event would be valid during the import, with the right job, the right total and a
    // higher position. Only the stage keeps it out.
    send(proof, R"({"jobId":"71","position":"3","total":"3"})");
    testsupport::drainEvents();
    EXPECT_EQ(server().requestCount(), after);
    EXPECT_EQ(model->proofPosition(), 1);
}

TEST_F(ImportModelTest, StopAnswers)
{
    // One way a stop can be answered. The field closes is what cancel() returns; where it is true
    // the stage stays at stopping and the job id is gone.
    struct Case {
        const char* name;
        std::vector<Answer> stop;  // the DELETE, then the status reads
        bool closes;
        Stage stage;
        std::optional<std::string> message;
        bool jobKept;
    };
    // UNKNOWN does not count as a successful stop here, since the run was already requested and
    // rows may have been written; the user is told to check the ledger. If the result of the stop
    // cannot be confirmed or the request fails, the job id is kept so that stopping can be tried
    // again.
    const std::vector<Case> cases{
        {"cancelled", {status("CANCELLED")}, true, Stage::stopping, std::nullopt, false},
        {"failed", {status("FAILED")}, true, Stage::stopping, std::nullopt, false},
        {"stopping, then cancelled", {status("STOPPING"), status("STOPPING"), status("CANCELLED")}, true,
         Stage::stopping, std::nullopt, false},
        {"done shows the result", {done()}, false, Stage::done, std::nullopt, false},
        {"done without a result ends too", {status("DONE")}, false, Stage::done, std::nullopt, false},
        {"unknown after the upload", {status("UNKNOWN")}, false, Stage::selected,
         "导入会话已失效，请核对流水后再决定是否重新导入", false},
        {"unknown with the server's message", {status("UNKNOWN", R"(,"message":"任务已过期")")}, false, Stage::selected,
         "任务已过期", false},
        {"another state", {status("RUNNING")}, false, Stage::stopping, "正在确认终止结果，请重试", true},
        {"the stop fails", {failure(500, "终止失败")}, false, Stage::stopping, "终止失败", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // A baseline for the rows with a single answer; longer ones replace it below with their
        // own status reads.
        server().on("GET", kJob, status("RUNNING"));
        choose();
        auto running = followHeld();
        ASSERT_EQ(model->stage(), Stage::importing);
        EXPECT_TRUE(model->requiresStopConfirmation());
        server().on("DELETE", kJob, c.stop.front());
        if (c.stop.size() > 1) {
            // The first answer belongs to the DELETE and the rest are served to the status reads
            // that follow it.
            server().onSequence("GET", kJob, {c.stop.begin() + 1, c.stop.end()});
        }
        // The waits of cancel() must pass at once, or it would hang on a new gate that nothing
        // here resolves. The gate that already holds the upload stays closed.
        holdSleeps = false;
        const std::size_t waits = sleeps.size();
        EXPECT_EQ(runTask(model->cancel()), c.closes);
        EXPECT_EQ(toString(model->stage()).toStdString(), toString(c.stage).toStdString());
        EXPECT_EQ(model->message().has_value() ? std::optional(model->message()->toStdString()) : std::nullopt,
                  c.message);
        EXPECT_EQ(model->jobId().has_value(), c.jobKept);
        // There is one wait for each status read: STOPPING, STOPPING, CANCELLED means one DELETE
        // and two reads, so two waits.
        EXPECT_EQ(sleeps.size() - waits, c.stop.size() - 1);
        // The old follow-up ends without effect.
        gates.front().resolve();
        runTask(std::move(running));
        // Checked a second time because the old upload task has only now resumed, and it must not
        // overwrite what the stop decided.
        EXPECT_EQ(toString(model->stage()).toStdString(), toString(c.stage).toStdString());
    }
}

TEST_F(ImportModelTest, StopDuringTheUploadAbortsTheTransfer)
{
    struct Case {
        const char* name;
        Answer stop;
        bool closes;
    };
    // UNKNOWN closes here, unlike in StopAnswers: the payload never got through and no run was
    // requested, so there is nothing in the ledger to check.
    for (const Case& c : std::vector<Case>{{"unknown before the upload closes", status("UNKNOWN"), true},
                                           {"cancelled", status("CANCELLED"), true}}) {
        SCOPED_TRACE(c.name);
        restart();
        // The payload is never answered, so the upload task can only end if cancel() aborts the
        // transfer.
        server().on("PUT", kPayload, Answer::hang());
        server().on("DELETE", kJob, c.stop);
        choose();
        auto uploading = model->upload(answering(true));
        // Waits until the server has seen the PUT, so that the stop arrives during the transfer
        // and not before it.
        ASSERT_TRUE(waitUntil([&] { return !server().requestsTo(kPayload).empty(); }));
        EXPECT_TRUE(model->requiresStopConfirmation());
        EXPECT_EQ(runTask(model->cancel()), c.closes);
        runTask(std::move(uploading));  // ends at once: the transfer was aborted
        EXPECT_EQ(model->stage(), Stage::stopping);
        EXPECT_FALSE(model->message().has_value());
        EXPECT_FALSE(model->jobId().has_value());
        // The aborted upload must not carry on to the next request.
        EXPECT_TRUE(server().requestsTo(kRun).empty());
        // Lets the hung answer go before the server is replaced or destroyed.
        server().releaseHeld();
    }
}

TEST_F(ImportModelTest, DisposalSendsOneStopRequestWithoutWaiting)
{
    server().on("GET", kJob, status("RUNNING"));
    // With no answer to the DELETE, a dispose() that waited for it would never return.
    server().on("DELETE", kJob, Answer::hang());
    choose();
    auto running = followHeld();
    int changes = 0;
    // Connected after the import is under way, so only signals sent from the disposal onwards are
    // counted.
    QObject::connect(model.get(), &FinanceImportViewModel::changed, [&] { ++changes; });
    model->dispose();  // returns although the stop is never answered
    EXPECT_EQ(unsubscribed, 1);
    EXPECT_TRUE(waitUntil([&] { return server().requestsTo(kJob).back().method == "DELETE"; }));
    // The model object still exists here. Its follow-up resumes after disposal and has to end
    // without another poll and without a change signal.
    gates.front().resolve();
    runTask(std::move(running));
    // Gives a stray request or signal time to show up before the counts are checked.
    testsupport::drainEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(server().requestsTo(kJob).back().method, "DELETE");
    std::size_t stops = 0;
    for (const auto& request : server().requestsTo(kJob)) {
        stops += request.method == "DELETE" ? 1 : 0;
    }
    EXPECT_EQ(stops, 1u);
    EXPECT_EQ(changes, 0);
    // A second dispose() and the destructor must not unsubscribe again.
    model->dispose();
    model.reset();
    EXPECT_EQ(unsubscribed, 1);
    server().releaseHeld();
}

TEST_F(ImportModelTest, ReadingFiles)
{
    // Cancelling the picker changes nothing.
    choose();
    const auto plan = model->plan();
    // An empty list is what the picker returns when the user cancels, and the earlier choice stays
    // as it was.
    picked.clear();
    runTask(model->choose());
    EXPECT_EQ(model->stage(), Stage::selected);
    EXPECT_EQ(model->fileNames(), u("a.csv"));
    EXPECT_TRUE(model->payload().has_value());

    // A failing picker keeps the stage and shows its text.
    pickFailure = ApiFailure(u("文件不能超过 20 MB"));
    runTask(model->choose());
    EXPECT_EQ(model->stage(), Stage::selected);
    EXPECT_EQ(model->message(), u("文件不能超过 20 MB"));
    pickFailure.reset();

    // A plan with issues has no payload.
    picked = {statement("a.csv", {u("T1")}), csvFile("b.csv", templateHeaders(), {currentRow({{u("记录金额"), u("x")}})})};
    runTask(model->choose());
    EXPECT_EQ(model->stage(), Stage::selected);
    EXPECT_EQ(model->fileNames(), u("a.csv、b.csv"));
    EXPECT_FALSE(model->message().has_value());
    EXPECT_FALSE(model->plan()->issues.empty());
    EXPECT_FALSE(model->payload().has_value());
    EXPECT_FALSE(model->canUpload());

    // An unreadable file ends in idle with its text.
    picked = {PickedFile{u("c.csv"), {}}};
    runTask(model->choose());
    EXPECT_EQ(model->stage(), Stage::idle);
    EXPECT_EQ(model->message(), u("文件为空"));
    EXPECT_FALSE(model->plan().has_value());
}

TEST_F(ImportModelTest, AlipayLoginsResolveOnlyToOneUsableAccount)
{
    // The merchant number is blanked, which leaves the login as the only way to find the paying
    // account.
    const auto loginRow = [](const char* login, const char* no) {
        return currentRow({{u("渠道商户号"), QString()}, {u("渠道账号"), u(login)}, {u("渠道交易号"), u(no)}});
    };
    const char* kLogins = "/api/finance/flows/import/alipay-accounts";
    struct Case {
        const char* name;
        std::string accounts;
        bool resolved;
    };
    // An account counts only if it has a number, so a second entry with an empty one does not make
    // the login ambiguous. Two numbers for one login leave it unresolved, and an entry for a login
    // that was not asked about is ignored.
    const std::vector<Case> cases{
        {"one account", R"([{"login_account":"a@x.cn","account_no":"2088009","updated_at":"2026-01-01T00:00:00Z"}])", true},
        {"two usable accounts",
         R"([{"login_account":"a@x.cn","account_no":"2088009","updated_at":"2026-01-01T00:00:00Z"},
             {"login_account":"a@x.cn","account_no":"2088010","updated_at":"2026-01-01T00:00:00Z"}])",
         false},
        {"a second without a number still resolves",
         R"([{"login_account":"a@x.cn","account_no":"2088009","updated_at":"2026-01-01T00:00:00Z"},
             {"login_account":"a@x.cn","account_no":"","updated_at":"2026-01-01T00:00:00Z"}])",
         true},
        {"a login not asked", R"([{"login_account":"b@x.cn","account_no":"2088009","updated_at":"2026-01-01T00:00:00Z"}])",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Both rows use the same login, yet the lookup below must be a single request that names
        // it once.
        picked = {csvFile("a.csv", templateHeaders(), {loginRow("a@x.cn", "T1"), loginRow("a@x.cn", "T2")})};
        server().on("POST", kLogins, Answer::envelope(c.accounts));
        runTask(model->choose());
        EXPECT_EQ(model->stage(), Stage::selected);
        const auto lookups = server().requestsTo(kLogins);
        ASSERT_EQ(lookups.size(), 1u);
        EXPECT_EQ(Json::parse(lookups[0].body), Json::parse(R"({"logins":["a@x.cn"]})"));
        // An unresolved login becomes an issue in the plan, and a plan with issues has no payload.
        EXPECT_EQ(model->payload().has_value(), c.resolved);
        EXPECT_EQ(model->plan()->issues.empty(), c.resolved);
    }
}
