// The development backend as the program scripts/run starts: stopped with
// SIGTERM while requests are under way and started again on its state file,
// it keeps the session and what was entered; in between the client sees a
// lost connection, never a sign-out.
#include "finance/data/services/finance_api_service.h"
#include "foundation/core/api_client.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/domain_id.h"
#include "foundation/core/sse/http_event_stream.h"
#include "foundation/core/sse/sse_event.h"
#include "marketing/data/marketing_api_service.h"

#include "support/dev_backend.h"
#include "support/dev_certificate.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include <QDateTime>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using foundation::ApiClient;
using foundation::ApiFailure;
using foundation::DomainId;
using foundation::Json;
using testsupport::DevBackend;
using testsupport::runTask;

namespace {

// Holds one run of the backend as a child process. start() blocks until the backend reports that
// it listens, while terminate() only asks it to stop and returns at once. A test that leaves early
// through an ASSERT still ends the child, through the destructor.
class BackendProgram {
public:
    ~BackendProgram()
    {
        // Nothing happens here after an ordinary exit. Otherwise the child is killed outright and
        // given up to five seconds to go, so that it does not outlive the test holding the port
        // and the state file.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Starts it on loopback at port with the state file; true once it listens.
    bool start(int port, const QString& state)
    {
        process_.setProgram(QStringLiteral(CORVANE_DEV_BACKEND_PROGRAM));
        process_.setArguments({QStringLiteral("--port"), QString::number(port), QStringLiteral("--cert"),
                               QStringLiteral(CORVANE_DEV_TLS_CERT), QStringLiteral("--key"),
                               QStringLiteral(CORVANE_DEV_TLS_KEY), QStringLiteral("--state"), state});
        process_.start();
        QByteArray said;
        // Output comes in chunks of any size, so the text is gathered and searched as a whole. The
        // ten seconds apply to each wait, not to the whole start. A child that exits early or
        // stays silent ends the loop, and start() returns false.
        while (process_.waitForReadyRead(10'000)) {
            said += process_.readAllStandardOutput();
            if (said.contains("Development backend at")) {
                return true;
            }
        }
        return false;
    }

    void terminate() { process_.terminate(); }
    bool finishedCleanly()
    {
        return process_.waitForFinished(10'000) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }

private:
    QProcess process_;
};

int freePort()
{
    // Listening on port 0 lets the system pick a free port. The probe closes when it goes out of
    // scope, which leaves the number for the backend to bind.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// What one request loop reports to the test. Loop and test share it through a shared_ptr, so it
// stays valid for whichever of them ends last.
struct Asking {
    int answered = 0;
    std::optional<ApiFailure> failure;
    bool done = false;
};

// Asks for the context again and again until an answer fails.
QCoro::Task<void> keepAsking(ApiClient& client, std::shared_ptr<Asking> asking)
{
    try {
        // The only way out is an exception. Each co_await hands control back to the event loop, so
        // several of these loops overlap on one thread.
        for (;;) {
            co_await client.request(QStringLiteral("GET"), QStringLiteral("/me/context"));
            ++asking->answered;
        }
    } catch (const ApiFailure& failure) {
        asking->failure = failure;
    }
    // Reached only after an ApiFailure. Any other exception would leave done false, and the test's
    // wait for all loops would run out.
    asking->done = true;
}

} // namespace

// One client lives through both runs and signs in only once, so what it can still read at the end
// depends on what the second process took from the file.
TEST(DevBackendRestartTest, ASessionAFlowAndAKolOutliveATerminationDuringRequests)
{
    ASSERT_TRUE(testsupport::trustDevCertificate());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The directory is declared before both programs and so is removed after them; the file is
    // there for the second run.
    const QString state = dir.filePath(QStringLiteral("dev-backend-state.sqlite"));
    // Chosen once for both runs, because the client's base URL is fixed when it is made.
    const int port = freePort();
    ApiClient client(QStringLiteral("https://127.0.0.1:") + QString::number(port));
    int signOuts = 0;
    // Counts each time the client reports a refused session; a lost connection must not end up
    // here.
    client.onUnauthorized = [&signOuts](std::optional<int>) { ++signOuts; };

    auto first = std::make_unique<BackendProgram>();
    ASSERT_TRUE(first->start(port, state));
    const Json session = runTask(client.request(
        QStringLiteral("POST"), QStringLiteral("/auth/login"),
        Json{{"account", DevBackend::kDemoAccount}, {"password", DevBackend::kDefaultDemoPassword}, {"client_type", "DESKTOP"}}));
    client.setToken(QString::fromStdString(session["access_token"].get<std::string>()));

    finance::FinanceApiService finance(client);
    // The Z in the pattern is plain text and holds because the time is taken in UTC. The payment
    // lies ten minutes in the past.
    const QString paidAt = QDateTime::currentDateTimeUtc().addSecs(-600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    const Json flow = runTask(finance.submitFlow(Json{{"finance_type", "OUTCOME"},
                                                      {"title", "重启前录入的打印费"},
                                                      {"amount", 4321},
                                                      {"paid_at", paidAt.toStdString()}},
                                                 {}));
    const std::string flowId = flow["id"].get<std::string>();
    marketing::MarketingApiService marketing(client);
    // 81001 and 15 are looked for after the restart as user_id and commission_rate.
    runTask(marketing.create(DomainId(QStringLiteral("81001")), 15, QStringLiteral("135790")));

    // Stopped with an event stream open and requests coming: each request is
    // answered or loses its connection, and the stream ends without a word of
    // the session.
    std::unique_ptr<foundation::SseStream> events = client.openEvents();
    QStringList heard;
    bool streamEnded = false;
    // An error and an ordinary end both count as the end of the stream, since a stopping server
    // may cause either.
    events->listen({[&heard](const foundation::SseEvent& event) { heard.append(event.name); },
                    [&streamEnded](std::exception_ptr) { streamEnded = true; }, [&streamEnded] { streamEnded = true; }});
    // Without this wait the termination could come before the stream is open, and its end would
    // prove nothing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return heard.contains(QStringLiteral("ready")); }));
    std::vector<std::shared_ptr<Asking>> askers;
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < 4; ++i) {
        askers.push_back(std::make_shared<Asking>());
        running.push_back(keepAsking(client, askers.back()));
    }
    // Three answers to the first loop show that requests are really flowing when the signal goes
    // out.
    ASSERT_TRUE(testsupport::waitUntil([&] { return askers.front()->answered > 2; }));
    first->terminate();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return std::all_of(askers.begin(), askers.end(), [](const auto& a) { return a->done; }); },
        std::chrono::seconds(20)));
    EXPECT_TRUE(first->finishedCleanly());
    for (const auto& asking : askers) {
        // An ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(asking->failure);
        EXPECT_TRUE(asking->failure->connectionFailed()) << asking->failure->message().toStdString();
        EXPECT_EQ(asking->failure->message(), QStringLiteral("无法连接服务，请检查网络和后端地址"));
        EXPECT_NE(asking->failure->status(), 401);
    }
    EXPECT_EQ(signOuts, 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return streamEnded; }));
    // The list must match exactly: any further event, such as one ending the session, would fail
    // here.
    EXPECT_EQ(heard, QStringList{QStringLiteral("ready")});
    events.reset();
    // The first process has to be gone before another one binds the same port and opens the same
    // file.
    first.reset();

    // Started again on the same file: the same token, the flow and the KOL.
    BackendProgram second;
    ASSERT_TRUE(second.start(port, state));
    const Json context = runTask(client.request(QStringLiteral("GET"), QStringLiteral("/me/context")));
    EXPECT_EQ(context["user_id"], "10001");
    const Json stored = runTask(finance.detail(DomainId(QString::fromStdString(flowId))));
    EXPECT_EQ(stored["title"], "重启前录入的打印费");
    EXPECT_EQ(stored["amount"], 4321);
    const Json kols = runTask(marketing.list(1, 10, QString(), std::nullopt, false));
    // The list may hold other entries too, so the new one is searched for by user and rate
    // together.
    bool kolKept = false;
    for (const Json& kol : kols["items"]) {
        kolKept = kolKept || (kol["user_id"] == "81001" && kol["commission_rate"] == 15);
    }
    EXPECT_TRUE(kolKept) << kols.dump();
    EXPECT_EQ(signOuts, 0);
    second.terminate();
    EXPECT_TRUE(second.finishedCleanly());
}
