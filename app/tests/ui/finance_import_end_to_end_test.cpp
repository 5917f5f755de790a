// The whole client against the development backend: the demo account opens
// 收支流水, starts a new flow, hands over to 批量导入, imports a workbook with
// a proof and a CSV file, overwrites the row the ledger holds already, sees
// the result and finds the new flows in the ledger.

#include "dev_backend_app.h"

#include "finance/tests/statement_import/import_fixture.h"
#include "finance/ui/ledger/finance_view.h"
#include "finance/ui/statement_import/import_dialog.h"

#include "foundation/core/file_pickers.h"
#include "foundation/ui/button/app_button.h"

#include "support/dev_backend_finance_imports.h"
#include "support/run_task.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// The open dialog answers the statements the test wrote.
class StatementDialogs : public foundation::FileDialogs {
public:
    QStringList paths;
    QCoro::Task<QStringList> openFiles(foundation::FileTypeGroup, bool) override
    {
        QStringList chosen = paths;
        co_return chosen;
    }
    QCoro::Task<std::optional<QString>> saveFile(QString, foundation::FileTypeGroup) override { co_return std::nullopt; }
};

// The repository's own statement fixtures, found from this suite's data folder.
QString repositoryFile(const QString& relative)
{
    QString root = QStringLiteral(CORVANE_TEST_DATA_DIR);
    root.chop(QStringLiteral("/app/tests/data").size());
    return root + u'/' + relative;
}

void click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

class FinanceImportEndToEnd : public testsupport::DevBackendApp {
protected:
    void SetUp() override
    {
        DevBackendApp::SetUp();
        ASSERT_TRUE(folder.isValid());
        const QString workbook = folder.filePath(u("一月账单.xlsx"));
        ASSERT_TRUE(QFile::copy(repositoryFile(u("packages/finance/tests/data/import_first_by_calc.xlsx")), workbook));
        const auto expense = [](const char* transNo, const char* title) {
            return importtest::firstRow({{u("渠道交易号"), u(transNo)},
                                         {u("付款方商户号"), u(testsupport::kDevAlipayAccountNo)},
                                         {u("标题"), u(title)}});
        };
        const auto csv = importtest::csvFile("二月.csv", importtest::firstHeaders(),
                                             {expense("2026010522001400001", "已登记的房租"),
                                              expense("2026020500009", "快递费")});
        const QString statement = folder.filePath(csv.name);
        QFile file(statement);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(csv.bytes);
        file.close();
        dialogs->paths = {workbook, statement};
        fileDialogs = dialogs;
    }

    static finance::FinanceView* page()
    {
        return qobject_cast<finance::FinanceView*>(shownWidget(QStringLiteral("finance-view")));
    }
    static finance::ImportDialog* importDialog()
    {
        return qobject_cast<finance::ImportDialog*>(shownWidget(QStringLiteral("finance-import-dialog")));
    }

    QTemporaryDir folder;
    std::shared_ptr<StatementDialogs> dialogs = std::make_shared<StatementDialogs>();
};

} // namespace

TEST_F(FinanceImportEndToEnd, AWorkbookWithAProofAndACsvFileJoinTheLedger)
{
    start();
    signIn(testsupport::DevBackend::kDemoAccount);
    ASSERT_NO_FATAL_FAILURE(openFromSidebar(QStringLiteral("menu-MENU:财务收支"), QStringLiteral("finance-view")));
    const std::string recorded = testsupport::devRecordedImportFlowId(backend);
    ASSERT_FALSE(recorded.empty());

    // A new flow's sheet hands over to the import.
    QCoro::connect(page()->_create(u("OUTCOME")), root, [] {});
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-import")) != nullptr; })) << toast().toStdString();
    click(shownWidget(QStringLiteral("finance-import")));
    ASSERT_TRUE(waitUntil([] { return importDialog() != nullptr; }));
    finance::FinanceImportViewModel* model = importDialog()->model();
    ASSERT_NE(model, nullptr);

    click(shownWidget(QStringLiteral("finance-import-template")));
    ASSERT_TRUE(waitUntil([&] { return model->stage() == finance::FinanceImportStage::selected; }))
        << model->message().value_or(QString()).toStdString();
    ASSERT_TRUE(model->payload().has_value()) << model->plan()->issues.size();
    EXPECT_EQ(model->fileNames(), u("一月账单.xlsx、二月.csv"));

    testsupport::drainEvents();
    click(shownWidget(QStringLiteral("finance-import-upload")));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-import-confirm-overwrite")) != nullptr; }))
        << model->message().value_or(QString()).toStdString();
    auto* question = qobject_cast<QLabel*>(shownWidget(QStringLiteral("finance-import-overwrite")));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), u("二月.csv 第 2 行记录已存在，是否覆盖导入？"));
    grab(QStringLiteral("finance-import-question"));
    const auto overviewsBefore = server.requestsTo("/api/finance/overview").size();
    click(shownWidget(QStringLiteral("finance-import-confirm-overwrite")));

    ASSERT_TRUE(waitUntil([&] { return model->stage() == finance::FinanceImportStage::done; },
                          std::chrono::seconds(20)))
        << model->message().value_or(QString()).toStdString();
    testsupport::drainEvents();
    auto* result = qobject_cast<QLabel*>(shownWidget(QStringLiteral("finance-import-result")));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->text(), u("导入完成：新增 3 条，覆盖 1 条。"));
    grab(QStringLiteral("finance-import-result"));

    // The ledger holds the imported flows, the proof with them, and the overwritten one.
    const auto flows = testsupport::devImportedFlows(backend);
    ASSERT_EQ(flows.size(), 4u);
    EXPECT_TRUE(std::any_of(flows.begin(), flows.end(), [](const auto& f) { return f["payment_asset_ids"].size() == 1; }));
    EXPECT_TRUE(std::any_of(flows.begin(), flows.end(), [&](const auto& f) {
        return f["id"] == recorded && f["title"] == "已登记的房租";
    }));

    click(shownWidget(QStringLiteral("finance-import-close")));
    ASSERT_TRUE(waitUntil([] { return importDialog() == nullptr; }));

    // The page was told: it reloads its figures, and the ledger lists the new flow.
    EXPECT_TRUE(waitUntil([&] { return server.requestsTo("/api/finance/overview").size() > overviewsBefore; }));
    finance::FinanceQuery query;
    query.startDate = u("2026-01-01");  // the statements' year
    query.endDate = u("2026-12-31");
    query.side = u("OUTCOME");
    query.keyword = u("快递费");
    const auto listed = testsupport::runTask(page()->model()->repository().flows(query, 1, 10));
    ASSERT_EQ(listed.items.size(), 1);
    EXPECT_EQ(listed.items[0].title, u("快递费"));

    // The sheet the import was started from closes as it would.
    click(shownWidget(QStringLiteral("finance-form-close")));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-form-close")) == nullptr; }));
    // Its continuation (the draft's removal) runs on the next turns, before the window goes.
    testsupport::drainEvents(std::chrono::milliseconds(300));
}
