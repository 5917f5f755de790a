// Whole statement imports against the development backend: a workbook with a
// proof and a CSV file into the demo ledger, a server that drops connections
// for a while, and a stop that withdraws what the job created.

#include "finance/view_models/statement_import/finance_import_view_model.h"

#include "import_fixture.h"

#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/dev_backend_finance_imports.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include <QFile>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace {

using namespace finance;
using namespace importtest;
using foundation::Json;
using foundation::PickedFile;
using testsupport::runTask;
using testsupport::waitUntil;
using Stage = FinanceImportStage;

QString u(const char* text) { return QString::fromUtf8(text); }

// An unreadable file is recorded as a test failure, but the call still returns, with empty bytes.
PickedFile fixture(const char* name)
{
    QFile file(QStringLiteral(CORVANE_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return {QString::fromLatin1(name), file.readAll()};
}

// Older-set rows paid from the demo company's Alipay merchant.
Values expense(const char* transNo, const char* title)
{
    return firstRow({{u("渠道交易号"), u(transNo)}, {u("付款方商户号"), u(testsupport::kDevAlipayAccountNo)},
                     {u("标题"), u(title)}});
}

// The code has to be one that the backend's category tree knows, since the first test looks it up
// there.
Values categorised(const char* transNo, const char* title, const char* code)
{
    Values row = expense(transNo, title);
    row[u("项目分类")] = u(code);
    return row;
}

// Wires the view model and its repository to a loopback server. Members are built in declaration
// order: the server first, because api takes its origin, then api for the repository. The
// callbacks read picked when they are called, so a test fills it after construction and then runs
// choose().
struct ImportDevBackendTest : ::testing::Test {
    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    QList<PickedFile> picked;
    std::unique_ptr<FinanceImportViewModel> model;
    int refreshed = 0;

    ImportDevBackendTest()
    {
        // Sign-in goes through the server, so the backend must be mounted first.
        backend.mount(server);
        testsupport::signInAsDemo(api);
        FinanceImportOptions options;
        options.pickFiles = [this]() -> QCoro::Task<QList<PickedFile>> {
            QList<PickedFile> files = picked;
            co_return files;
        };
        // Reports each save as done without a dialog, so downloadTemplate can run to its end.
        options.saveFile = [](QString, QByteArray) -> QCoro::Task<bool> { co_return true; };
        options.clock = [] { return now(); };
        // The server works on its own clock; the model polls quickly.
        options.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> {
            // The interval asked for is ignored, but a timer still runs so that the event loop
            // gets its turn between polls.
            co_await QCoro::sleepFor(std::chrono::milliseconds(60));
        };
        model = std::make_unique<FinanceImportViewModel>(
            repository,
            [this]() -> QCoro::Task<void> {
                // Counts the model's refresh calls; a finished import is expected to make exactly
                // one.
                ++refreshed;
                co_return;
            },
            [] { return true; }, FinanceImportViewModel::SubscribeEvents(),
            [this]() -> QCoro::Task<FinanceCategoryTree> { co_return co_await repository.categories(); },
            std::move(options));
    }

    // The model goes first, since it holds callbacks into this fixture and uses the repository.
    ~ImportDevBackendTest() override { model.reset(); }

    void statement(int rows)
    {
        std::vector<Values> values;
        for (int i = 0; i < rows; ++i) {
            // The numbers E0, E1 and so on keep the import keys apart; a repeated key would become
            // an issue and leave the plan without a payload.
            values.push_back(expense(("E" + std::to_string(i)).c_str(), "办公用品"));
        }
        picked = {csvFile("批量.csv", firstHeaders(), values)};
        runTask(model->choose());
        ASSERT_EQ(model->stage(), Stage::selected) << model->message().value_or(QString()).toStdString();
    }
};

} // namespace

TEST_F(ImportDevBackendTest, AWorkbookWithAProofAndACsvFileBecomeFlows)
{
    // The CSV file gives two of the four expected flows, the workbook the other two. The first CSV
    // row carries a transaction number the backend has already recorded, so one flow is replaced
    // and three are created.
    picked = {fixture("import_first_by_calc.xlsx"),
              csvFile("二月.csv", firstHeaders(),
                      {expense("2026010522001400001", "已登记的房租"),
                       categorised("2026020500009", "快递费", "OFFICE_SUPPLIES")})};
    runTask(model->choose());
    ASSERT_EQ(model->stage(), Stage::selected) << model->message().value_or(QString()).toStdString();
    ASSERT_TRUE(model->payload().has_value());
    EXPECT_EQ(model->payload()->proofCount, 1);

    QList<std::int64_t> asked;
    // Receives the plan indices of entries that meet a recorded flow; answering true lets them be
    // replaced.
    runTask(model->upload([&](QList<std::int64_t> indices) -> QCoro::Task<std::optional<bool>> {
                asked = indices;
                co_return true;
            }),
            std::chrono::seconds(20));
    ASSERT_EQ(model->stage(), Stage::done) << model->message().value_or(QString()).toStdString();
    ASSERT_EQ(asked.size(), 1);
    // Row 2 is the first below the header. The index must lead back to the file and row that the
    // user picked.
    EXPECT_EQ(model->plan()->entryRow(qsizetype(asked[0])), u("二月.csv 第 2 行"));
    EXPECT_EQ(model->created(), 3);
    EXPECT_EQ(model->replaced(), 1);
    EXPECT_EQ(refreshed, 1);

    const auto flows = testsupport::devImportedFlows(backend);
    ASSERT_EQ(flows.size(), 4u);
    const std::string recorded = testsupport::devRecordedImportFlowId(backend);
    // Replacing keeps the flow's id: the recorded one must still be there, now with the title from
    // the CSV file.
    const auto replaced = std::find_if(flows.begin(), flows.end(), [&](const auto& flow) { return flow["id"] == recorded; });
    ASSERT_NE(replaced, flows.end());
    EXPECT_EQ((*replaced)["title"], "已登记的房租");
    const bool withProof = std::any_of(flows.begin(), flows.end(),
                                       [](const auto& flow) { return flow["payment_asset_ids"].size() == 1; });
    EXPECT_TRUE(withProof);

    // A row's category code comes back as the whole category, as the list shows it.
    const FinanceCategoryTree tree = runTask(repository.categories());
    int categorised = 0;
    for (const auto& stored : flows) {
        // A new cache for each flow keeps one detail from serving the next.
        RemoteFinanceRepository::DetailCache cache;
        const FinanceFlow flow =
            runTask(repository.detail(DomainId(QString::fromStdString(stored["id"].get<std::string>())), cache));
        if (flow.categoryCode.isEmpty()) {
            EXPECT_TRUE(flow.categoryName.isEmpty());
            continue;
        }
        ++categorised;
        const auto category = tree.byCode(flow.categoryCode);
        ASSERT_TRUE(category) << flow.categoryCode.toStdString();
        EXPECT_EQ(flow.categoryId, category->id);
        EXPECT_EQ(flow.categoryName, category->name);
    }
    // Without this the loop would pass even if no flow had a category.
    EXPECT_GT(categorised, 0);

    // The template can still be saved once the import is done.
    runTask(model->downloadTemplate());
    EXPECT_FALSE(model->message().has_value());
}

TEST_F(ImportDevBackendTest, RidesOutDroppedConnections)
{
    statement(8);
    bool reconnecting = false;
    // Waits until the upload is through and the job runs, so the drops hit the progress requests
    // and not the upload. The flag lets this happen once; otherwise later changes would order more
    // drops and the import might not recover.
    QObject::connect(model.get(), &FinanceImportViewModel::changed, [&] {
        if (model->uploaded() && !reconnecting && model->stage() == Stage::importing) {
            reconnecting = true;
            testsupport::devDropImportConnections(backend, 3);
        }
    });
    // The message is gone by the end, so it has to be caught while the import runs. Repeats in a
    // row are kept once.
    QStringList messages;
    QObject::connect(model.get(), &FinanceImportViewModel::changed, [&] {
        if (model->message() && (messages.isEmpty() || messages.back() != *model->message())) {
            messages.append(*model->message());
        }
    });
    runTask(model->upload({}), std::chrono::seconds(20));
    EXPECT_EQ(model->stage(), Stage::done) << model->message().value_or(QString()).toStdString();
    EXPECT_TRUE(messages.contains(u("正在重新连接，恢复后将更新导入进度")));
    EXPECT_FALSE(model->message().has_value());
    // Eight rows make eight flows: the drops neither lost one nor made one twice.
    EXPECT_EQ(model->created(), 8);
}

TEST_F(ImportDevBackendTest, AStopWithdrawsWhatTheJobCreated)
{
    statement(30);
    // Started but not yet waited for, so that the test can act while the job runs. Thirty rows
    // leave work to do when position 2 is reached.
    auto running = model->upload({});
    ASSERT_TRUE(waitUntil([&] { return model->position() >= 2; }, std::chrono::seconds(10)));
    // Flows must exist before the stop, or the empty list afterwards would prove nothing.
    EXPECT_FALSE(testsupport::devImportedFlows(backend).empty());
    EXPECT_TRUE(runTask(model->cancel(), std::chrono::seconds(10)));
    EXPECT_FALSE(model->jobId().has_value());
    EXPECT_TRUE(testsupport::devImportedFlows(backend).empty());
    // The upload task may still be live after the cancel, so it is run to its end before the
    // fixture destroys the model.
    runTask(std::move(running));
}
