// The first visit of the Plimo users page in a fresh process, where the
// payment filter's pinyin order loads the phrase table and the readers, beside
// a second visit in the same process (everything loaded), as the baseline.
// Each visit: the page built and shown, its users and payment menu loaded, one
// frame painted. Reports the longest stretch the UI thread did not answer
// (a 1 ms timer's longest gap), the UI thread's CPU time and the heap the
// visit added; and the payment menu's pinyin order alone, first in a process
// (the phrase table and readers loaded) and again. Each round runs in processes
// of its own, so every first is a real first. Not a test: run by hand.
//   corvane_plimo_first_visit_benchmark [rounds]   (default 9)

#include "bench_plimo_users.h"
#include "bench_timing.h"

#include "analytics/ui/plimo_users_view.h"
#include "analytics/view_models/plimo_ai_balance_view_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace analytics;

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Visit {
    double wallMs = 0;
    double stallMs = 0;
    double cpuMs = 0;
    double heapMiB = 0;
};

Visit visit(bench::MemoryRepository& repository)
{
    Visit out;
    const double heapBefore = bench::heapMiB();
    const double cpuBefore = threadCpuMs();
    QElapsedTimer wall;
    wall.start();
    QElapsedTimer gap;
    gap.start();
    double longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed() / 1e6 - 1.0);
        gap.restart();
    });
    ticker.start();

    auto model = std::make_unique<PlimoUsersViewModel>(repository, true, true, std::function<void()>());
    auto balances = std::make_unique<PlimoAiBalanceViewModel>(repository, true, false, PlimoServerEvents{});
    auto view = std::make_unique<PlimoUsersView>(model.get(), balances.get(), new QLabel(QStringLiteral("普丽摩用户")));
    view->resize(1440, 900);
    view->show();
    QCoro::connect(model->initialize(), model.get(), [] {});
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (model->data() && !model->loading() && model->paymentMenu().hasData()) {
            loop.quit();
        }
    });
    check.start(1);
    loop.exec();
    // The frame that shows the loaded page.
    QCoreApplication::processEvents();
    view->repaint();
    longest = std::max(longest, gap.nsecsElapsed() / 1e6 - 1.0);
    out.wallMs = wall.nsecsElapsed() / 1e6;
    out.cpuMs = threadCpuMs() - cpuBefore;
    out.heapMiB = bench::heapMiB() - heapBefore;
    out.stallMs = std::max(0.0, longest);
    ticker.stop();
    view.reset();
    balances->dispose();
    model->dispose();
    return out;
}

std::vector<PaymentSku> skus()
{
    // The names the development backend offers, and more of the kind.
    const char* names[] = {"会员月卡", "会员季卡", "会员年卡", "AI报告", "AI报告", "全部付费记录", "爱心头像包",
                           "长期陪伴包", "银行卡支付礼包", "重庆专场", "行业报告", "音乐相册", "乐享会员", "单次解读"};
    std::vector<PaymentSku> out;
    for (const char* name : names) {
        out.push_back({QStringLiteral("SKU_%1").arg(out.size()), QString::fromUtf8(name)});
    }
    return out;
}

// The payment menu's pinyin order alone, first (with the load) and again.
int pinyinChild()
{
    const std::vector<PaymentSku> items = skus();
    const double heapBefore = bench::heapMiB();
    QElapsedTimer timer;
    timer.start();
    const PaymentMenu first = paymentItems(items);
    const double firstMs = timer.nsecsElapsed() / 1e6;
    const double heap = bench::heapMiB() - heapBefore;
    timer.restart();
    const PaymentMenu again = paymentItems(items);
    const double againMs = timer.nsecsElapsed() / 1e6;
    std::printf("%.3f %.4f %.3f %d\n", firstMs, heap, againMs, first == again ? 1 : 0);
    return 0;
}

int child()
{
    bench::MemoryRepository repository;
    repository.skus = skus();
    const Visit first = visit(repository);
    const Visit second = visit(repository);
    std::printf("%.3f %.3f %.3f %.4f %.3f %.3f %.3f %.4f\n", first.wallMs, first.stallMs, first.cpuMs, first.heapMiB,
                second.wallMs, second.stallMs, second.cpuMs, second.heapMiB);
    return 0;
}

struct Spread {
    double median, low, high;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {bench::median(values), values.front(), values.back()};
}

void line(const char* what, const std::vector<double>& first, const std::vector<double>& second, const char* unit)
{
    const Spread a = spread(first);
    const Spread b = spread(second);
    std::printf("%-30s first %7.2f %s (%.2f-%.2f)   second %7.2f %s (%.2f-%.2f)   ratio %5.2f\n", what, a.median, unit,
                a.low, a.high, b.median, unit, b.low, b.high, b.median > 0 ? a.median / b.median : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (argc > 1 && QByteArray(argv[1]) == "--round") {
        QApplication application(argc, argv);
        return child();
    }
    if (argc > 1 && QByteArray(argv[1]) == "--pinyin") {
        QCoreApplication application(argc, argv);
        return pinyinChild();
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const auto round = [&](const QString& mode, int count, std::vector<double>* values) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromLocal8Bit(argv[0]), {mode});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            return false;
        }
        const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != count) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            values[i].push_back(fields[i].toDouble());
        }
        return true;
    };
    std::vector<double> values[8];
    std::vector<double> pinyin[4];
    for (int r = 0; r < rounds; ++r) {
        if (!round(QStringLiteral("--round"), 8, values) || !round(QStringLiteral("--pinyin"), 4, pinyin)) {
            std::printf("round %d failed\n", r + 1);
            return 1;
        }
    }
    std::printf("Plimo users page, first visit (fresh process) against the second; %d rounds, medians (low-high)\n",
                rounds);
    line("to the loaded frame", values[0], values[4], "ms");
    line("longest UI-thread stall", values[1], values[5], "ms");
    line("UI-thread CPU", values[2], values[6], "ms");
    line("heap added", values[3], values[7], "MiB");
    std::vector<double> extra;
    for (int i = 0; i < rounds; ++i) {
        extra.push_back(values[3][i] - values[7][i]);
    }
    const Spread e = spread(extra);
    std::printf("heap the first visit adds over the second: %.2f MiB (%.2f-%.2f)\n", e.median, e.low, e.high);
    const Spread cold = spread(pinyin[0]);
    const Spread warm = spread(pinyin[2]);
    const Spread heap = spread(pinyin[1]);
    std::printf("payment menu pinyin order, first in a process: %.2f ms (%.2f-%.2f), heap %.2f MiB (%.2f-%.2f); "
                "again: %.3f ms (%.3f-%.3f); ratio %.0f\n",
                cold.median, cold.low, cold.high, heap.median, heap.low, heap.high, warm.median, warm.low, warm.high,
                warm.median > 0 ? cold.median / warm.median : 0.0);
    if (spread(pinyin[3]).low < 1) {
        std::printf("the second order differed from the first\n");
    }
    return 0;
}
