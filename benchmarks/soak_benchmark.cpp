// A working day in minutes: the whole client against the development backend
// (its own process, so only the client's memory is counted), signed in as the
// demo account, cycling every page the sidebar reaches and opening the first
// dialog of each page's toolbar; or, with --sign-in, signing out and in again.
// After every cycle it prints the resident and the anonymous set and the heap
// in use, and at the end the growth per cycle after the first five (a
// least-squares slope, end minus start, and the median of the per-cycle
// changes, which a single step such as a cache filled once leaves alone),
// beside what the first cycle cost.
//
//   corvane-soak-benchmark [--cycles N] [--sign-in] [--backend PATH] [--no-teardown]
//
// --no-teardown ends the process right after the report, so that a heap
// profiler (heaptrack) sees what the cycles left as still allocated; two runs
// of different lengths, compared, show what grows.
//
// Memory that keeps growing cycle after cycle is held by something the cycle
// leaves behind; the goal is a growth under 10 KB per cycle.

#include "bench_timing.h"
#include "page_walk.h"

#include "app/module_features.h"
#include "app/ui/app_root.h"
#include "app/workspace/ui/workspace_page.h"

#include "authentication/secret_storage.h"
#include "authentication/session_store.h"
#include "foundation/core/allocator_arenas.h"
#include "foundation/core/preferences.h"
#include "foundation/ui/dialog/app_dialog.h"

#include "support/dev_backend.h"
#include "support/dev_certificate.h"
#include "support/event_loop.h"
#include "support/process_memory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using testsupport::drainEvents;
using testsupport::processMemory;
using testsupport::ProcessMemory;
using testsupport::shownNamed;
using testsupport::waitUntil;

namespace {

// One reading after a cycle: what the kernel counts, what the heap hands out
// (all arenas) and what it has taken from the system. Resident memory that
// grows with the heap held while the heap in use stays flat is free space the
// allocator keeps, not something the client holds.
struct Sample {
    double residentKb = 0;
    double anonymousKb = 0;
    double heapKb = 0;
    double heldKb = 0;
};

Sample sampleNow()
{
    const ProcessMemory memory = processMemory();
    return {static_cast<double>(memory.residentKb), static_cast<double>(memory.anonymousKb), bench::heapMiB() * 1024,
            bench::heapHeldMiB() * 1024};
}

// The median of the changes from one value to the next: a growth that goes
// on cycle after cycle, unmoved by a single step (a cache filled once).
double medianStep(const std::vector<double>& ys)
{
    std::vector<double> steps;
    for (std::size_t i = 1; i < ys.size(); ++i) {
        steps.push_back(ys[i] - ys[i - 1]);
    }
    if (steps.empty()) {
        return 0;
    }
    std::sort(steps.begin(), steps.end());
    const std::size_t mid = steps.size() / 2;
    return steps.size() % 2 == 1 ? steps[mid] : (steps[mid - 1] + steps[mid]) / 2;
}

// Least-squares slope of ys over 0, 1, 2, ...
double slope(const std::vector<double>& ys)
{
    const auto n = static_cast<double>(ys.size());
    if (ys.size() < 2) {
        return 0;
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < ys.size(); ++i) {
        const auto x = static_cast<double>(i);
        sx += x;
        sy += ys[i];
        sxx += x * x;
        sxy += x * ys[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

class Soak {
public:
    Soak(QString backendPath, int cycles, bool signInCycles)
        : backendPath_(std::move(backendPath)), cycles_(cycles), signInCycles_(signInCycles)
    {
    }

    ~Soak()
    {
        window_.reset();
        drainEvents();
        stopBackend();
    }

    void stopBackend()
    {
        if (backend_.state() != QProcess::NotRunning) {
            backend_.terminate();
            backend_.waitForFinished(5000);
        }
    }

    int run()
    {
        if (!startBackend()) {
            return fail("the development backend did not start");
        }
        if (!startClient() || !signIn()) {
            return fail("the demo account could not sign in");
        }
        std::printf("cycle  seconds   rss_kb  anon_kb  heap_kb  held_kb  (%s)\n",
                    signInCycles_ ? "sign-out and sign-in" : "every page with a dialog");
        const Sample start = sampleNow();
        std::vector<Sample> after;
        QElapsedTimer clock;
        clock.start();
        for (int cycle = 1; cycle <= cycles_; ++cycle) {
            const bool done = signInCycles_ ? signInCycle() : pageCycle();
            drainEvents(std::chrono::milliseconds(200));
            const Sample m = sampleNow();
            after.push_back(m);
            std::printf("%5d  %7.1f  %7.0f  %7.0f  %7.0f  %7.0f%s", cycle, clock.elapsed() / 1000.0, m.residentKb,
                        m.anonymousKb, m.heapKb, m.heldKb, done ? "" : "  (a page or dialog did not open)");
            if (cycle == 1 && !signInCycles_) {
                std::printf("  (%d pages, %d dialogs)", pages_, dialogs_);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
        report(start, after);
        return 0;
    }

private:
    bool startBackend()
    {
        backend_.setProgram(backendPath_);
        backend_.setArguments({QStringLiteral("--cert"), QStringLiteral(CORVANE_DEV_TLS_CERT), QStringLiteral("--key"),
                               QStringLiteral(CORVANE_DEV_TLS_KEY)});
        backend_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        backend_.start();
        if (!backend_.waitForStarted(5000)) {
            return false;
        }
        static const QRegularExpression at(QStringLiteral(R"((https://127\.0\.0\.1:\d+))"));
        QElapsedTimer clock;
        clock.start();
        QByteArray said;
        while (clock.elapsed() < 10000 && backend_.waitForReadyRead(1000)) {
            said += backend_.readAllStandardOutput();
            const auto match = at.match(QString::fromUtf8(said));
            if (match.hasMatch()) {
                origin_ = match.captured(1);
                return true;
            }
        }
        return false;
    }

    bool startClient()
    {
        if (!testsupport::trustDevCertificate()) {
            return false;
        }
        const authentication::ClientConfiguration client{QStringLiteral("Corvane"), QStringLiteral("test"),
                                                         QStringLiteral("2.9.19+1"), origin_};
        auto store = std::make_shared<authentication::SecureSessionStore>(client, secrets_, preferences_);
        app::CorvaneAppEnvironment environment{client,  preferences_, nullptr, nullptr, app::registerModuleFeatures,
                                               app::makeWorkspacePage};
        window_ = std::make_unique<QMainWindow>();
        root_ = new app::CorvaneApp(store, nullptr, environment);
        window_->setCentralWidget(root_);
        window_->resize(1280, 720);
        window_->show();
        return QTest::qWaitForWindowExposed(window_.get()) &&
               waitUntil([] { return shownNamed(QStringLiteral("login-phone")) != nullptr; });
    }

    bool signIn()
    {
        QCoro::connect(root_->state().session().signIn(QString::fromLatin1(testsupport::DevBackend::kDemoAccount),
                                                       QString::fromLatin1(testsupport::DevBackend::kDefaultDemoPassword)),
                       root_, [] {});
        const bool in = waitUntil([this] {
            const app::WorkspacePage* workspace = root_->state().workspace();
            return root_->state().session().signedIn() && workspace != nullptr && workspace->isVisible();
        });
        if (in) {
            testsupport::settle(window_.get());
        }
        return in;
    }

    bool signInCycle()
    {
        QCoro::connect(root_->state().session().logout(), root_, [] {});
        if (!waitUntil([] { return shownNamed(QStringLiteral("login-phone")) != nullptr; })) {
            return false;
        }
        drainEvents(std::chrono::milliseconds(100));
        return signIn();
    }

    bool pageCycle()
    {
        app::WorkspacePage* workspace = root_->state().workspace();
        if (workspace == nullptr) {
            return false;
        }
        bool all = true;
        pages_ = 0;
        dialogs_ = 0;
        for (const auto& page : testsupport::workspacePages(*workspace)) {
            if (!testsupport::openWorkspacePage(*workspace, page.code)) {
                all = false;
                continue;
            }
            ++pages_;
            all = oneDialog(workspace) && all;
        }
        return all;
    }

    foundation::OverlayLayer* topLayer() const
    {
        return foundation::AppOverlayHost::of(root_->state().workspace())->top();
    }

    // What may open a dialog without changing data.
    static bool opens(const QAbstractButton* button)
    {
        static const QRegularExpression changes(
            QStringLiteral("删除|禁用|停用|启用|重置|移除|撤销|退款|复制|上移|下移|发布|下线|刷新|重试|搜索|退出|导出|导入"));
        return button->isVisible() && button->isEnabled() && !button->isCheckable() &&
               button->objectName() != QStringLiteral("management-search-button") &&
               button->objectName() != QStringLiteral("app-search-submit") && !changes.match(button->text()).hasMatch();
    }

    // Opens the first dialog of the page's toolbar and closes it with Esc.
    // A page without one counts as done.
    bool oneDialog(app::WorkspacePage* workspace)
    {
        QWidget* content = workspace->currentContent();
        if (content == nullptr) {
            return false;
        }
        QAbstractButton* opener = nullptr;
        for (const QWidget* group : content->findChildren<QWidget*>(QStringLiteral("work-panel-actions"))) {
            for (auto* button : group->findChildren<QAbstractButton*>()) {
                if (opener == nullptr && opens(button)) {
                    opener = button;
                }
            }
        }
        if (opener == nullptr) {
            return true;
        }
        QTest::mouseClick(opener, Qt::LeftButton, {}, opener->rect().center());
        const bool opened = waitUntil([this] { return topLayer() != nullptr; }, std::chrono::milliseconds(3000));
        if (!opened) {
            while (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            }
            return false;
        }
        ++dialogs_;
        testsupport::settle(window_.get());
        for (int i = 0; i < 4 && topLayer() != nullptr; ++i) {
            QTest::keyClick(topLayer(), Qt::Key_Escape);
            waitUntil([this] { return topLayer() == nullptr; }, std::chrono::milliseconds(800));
        }
        if (topLayer() != nullptr) {
            foundation::closeAppDialog(topLayer());
            waitUntil([this] { return topLayer() == nullptr; }, std::chrono::milliseconds(800));
        }
        return true;
    }

    void report(const Sample& start, const std::vector<Sample>& after) const
    {
        const std::size_t skip = 5;
        if (after.size() <= skip + 1) {
            std::printf("too few cycles for a growth after the first %zu\n", skip);
            return;
        }
        const auto span = static_cast<double>(after.size() - skip);
        std::printf("growth per cycle over cycles %zu-%zu:", skip, after.size());
        const auto figure = [&](const char* name, double Sample::*field, const char* separator) {
            std::vector<double> ys;
            for (std::size_t i = skip - 1; i < after.size(); ++i) {
                ys.push_back(after[i].*field);
            }
            std::printf(" %s %.1f KB (slope), %.1f KB (end - start), %.1f KB (median)%s", name, slope(ys),
                        (ys.back() - ys.front()) / span, medianStep(ys), separator);
            return slope(ys);
        };
        const double rssSlope = figure("rss", &Sample::residentKb, ";");
        const double anonSlope = figure("anon", &Sample::anonymousKb, ";");
        figure("heap", &Sample::heapKb, ";");
        figure("held", &Sample::heldKb, "\n");
        const double firstRss = after.front().residentKb - start.residentKb;
        const double firstAnon = after.front().anonymousKb - start.anonymousKb;
        std::printf("first cycle: rss %+.0f KB, anon %+.0f KB, heap %+.0f KB; growth per cycle against it: rss %.3f, anon %.3f\n",
                    firstRss, firstAnon, after.front().heapKb - start.heapKb, firstRss != 0 ? rssSlope / firstRss : 0.0,
                    firstAnon != 0 ? anonSlope / firstAnon : 0.0);
    }

    static int fail(const char* why)
    {
        std::fprintf(stderr, "soak benchmark: %s\n", why);
        return 1;
    }

    QString backendPath_;
    int cycles_;
    bool signInCycles_;
    QProcess backend_;
    QString origin_;
    std::shared_ptr<authentication::MemorySecretStorage> secrets_ =
        std::make_shared<authentication::MemorySecretStorage>();
    std::shared_ptr<foundation::MemoryPreferences> preferences_ = std::make_shared<foundation::MemoryPreferences>();
    std::unique_ptr<QMainWindow> window_;
    app::CorvaneApp* root_ = nullptr;
    int pages_ = 0;
    int dialogs_ = 0;
};

} // namespace

QtMessageHandler standardHandler = nullptr;

// The offscreen platform says this for every window it sizes; it would bury the figures.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(QLatin1String("propagateSizeHints")) && standardHandler != nullptr) {
        standardHandler(type, context, message);
    }
}

int main(int argc, char** argv)
{
    // As the program does, so that its memory is what is measured.
    foundation::limitAllocatorArenas();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QStandardPaths::setTestModeEnabled(true);
    standardHandler = qInstallMessageHandler(quietHandler);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("CorvaneSoak"));
    QApplication::setApplicationName(QStringLiteral("CorvaneSoak"));
    int cycles = 30;
    bool signInCycles = false;
    bool teardown = true;
    QString backend = QStringLiteral(CORVANE_DEV_BACKEND);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cycles" && i + 1 < argc) {
            cycles = std::atoi(argv[++i]);
        } else if (arg == "--sign-in") {
            signInCycles = true;
        } else if (arg == "--no-teardown") {
            teardown = false;
        } else if (arg == "--backend" && i + 1 < argc) {
            backend = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: corvane-soak-benchmark [--cycles N] [--sign-in] [--backend PATH] [--no-teardown]\n");
            return 2;
        }
    }
    auto soak = std::make_unique<Soak>(backend, cycles, signInCycles);
    const int status = soak->run();
    if (!teardown) {
        std::fflush(stdout);
        soak->stopBackend();
        std::_Exit(status);
    }
    return status;
}
