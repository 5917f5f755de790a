// The statement import dialog's file view over a plan with 10,000 rows to
// fix: building the dialog and drawing its first frame, against a 16 ms frame.
//
//   corvane_import_dialog_benchmark [runs]

#include "bench_timing.h"

#include "finance/data/statement_import/finance_import_sheet.h"
#include "finance/data/repositories/remote_finance_repository.h"
#include "finance/models/finance_time.h"
#include "finance/ui/statement_import/import_dialog.h"
#include "finance/view_models/statement_import/finance_import_view_model.h"

#include "foundation/core/api_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace finance;

// 10,000 rows whose amount is not a number: every row becomes an issue.
foundation::PickedFile statementWithIssues()
{
    QStringList headers;
    for (const auto& column : _templateColumns()) {
        headers.append(column.header);
    }
    QString text = headers.join(u',') + QStringLiteral("\r\n");
    for (int i = 0; i < 10'000; ++i) {
        QStringList cells;
        for (const QString& header : headers) {
            // Columns are matched by header text, so their order in the template does not matter,
            // but a renamed header would leave its column empty.
            if (header == QStringLiteral("支付时间")) {
                cells.append(QStringLiteral("2026-01-05 10:00:00"));
            } else if (header == QStringLiteral("收支类型")) {
                cells.append(QStringLiteral("OUTCOME"));
            } else if (header == QStringLiteral("支付渠道")) {
                cells.append(QStringLiteral("BANK"));
            } else if (header == QStringLiteral("记录金额")) {
                // An amount written in words gives each row its issue; the other filled cells are
                // meant to be acceptable.
                cells.append(QStringLiteral("壹佰"));
            } else if (header == QStringLiteral("标题")) {
                cells.append(QStringLiteral("房租 %1").arg(i));
            } else {
                cells.append(QString());
            }
        }
        text += cells.join(u',') + QStringLiteral("\r\n");
    }
    return {QStringLiteral("十二月账单.csv"), text.toUtf8()};
}

using bench::median;

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // Reading needs no server; the client only has to exist.
    foundation::ApiClient api(QStringLiteral("https://127.0.0.1:9"));
    RemoteFinanceRepository repository(FinanceApiService(api), api);
    const foundation::PickedFile file = statementWithIssues();
    FinanceImportOptions options;
    // Stands in for the file picker, so choose() gets the statement without anyone at the screen.
    options.pickFiles = [file]() -> QCoro::Task<QList<foundation::PickedFile>> {
        QList<foundation::PickedFile> files{file};
        co_return files;
    };
    options.saveFile = [](QString, QByteArray) -> QCoro::Task<bool> { co_return false; };
    // Fixed, and later than the rows' payment time of 2026-01-05, so the plan does not depend on
    // the day of the run.
    options.clock = [] { return parseFinanceWallTime(QStringLiteral("2026-06-01 00:00:00")); };
    FinanceImportViewModel model(
        repository, []() -> QCoro::Task<void> { co_return; }, [] { return true; }, {},
        []() -> QCoro::Task<FinanceCategoryTree> { co_return FinanceCategoryTree{}; }, std::move(options));
    {
        QEventLoop loop;
        auto reading = [&]() -> QCoro::Task<void> {
            co_await model.choose();
            loop.quit();
        }();
        // The loop is entered just while the reading is still going on. If choose() has already
        // finished, quit() came before exec() and nothing would end the loop.
        if (model.stage() == FinanceImportStage::reading) {
            loop.exec();
        }
    }
    // The figure is meaningful for a full list alone, so a missing plan or another number of
    // issues stops the program here.
    if (!model.plan() || model.plan()->issues.size() != 10'000) {
        std::fprintf(stderr, "the plan has %zu issues, not 10,000\n", model.plan() ? model.plan()->issues.size() : 0);
        return 1;
    }

    std::vector<double> builds;
    for (int run = 0; run < runs; ++run) {
        // A new window for each run, shown and settled before the timer starts, so its own cost
        // stays out of the figure.
        QWidget window;
        window.resize(1280, 720);
        window.show();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        auto* dialog = new ImportDialog(&model, &window);
        dialog->show();
        // The image below takes the dialog's size, so the size has to be settled first.
        dialog->adjustSize();
        QImage frame(dialog->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        // Draws the dialog into the image within this call, so the frame is part of the measured
        // time without waiting for a paint event.
        dialog->render(&painter);
        painter.end();
        builds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // Deleted outside the timer and before the window goes, so the next run's dialog is the
        // only one on the shared model.
        delete dialog;
    }
    std::printf("file view with 10,000 issues: build and first frame %.2f ms (median of %d runs; frame 16 ms)\n",
                median(builds), runs);
    // Comes after the last dialog is deleted, so no view is left on the model when it is disposed.
    model.dispose();
    return 0;
}
