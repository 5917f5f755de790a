// A working day against the development backend, compressed: event streams
// held open and given up on by the client free the backend again, an idle
// stream stays open, and the backend's program stops at once on SIGTERM
// whatever streams it holds.

#include "dev_backend_app.h"

#include "foundation/core/api_client.h"
#include "foundation/core/sse/http_event_stream.h"
#include "foundation/core/sse/sse_connection.h"

#include "support/run_task.h"
#include "support/virtual_timers.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <memory>
#include <vector>

using testsupport::DevBackend;
using testsupport::waitUntil;

namespace {

using namespace std::chrono_literals;

QString tokenOf(foundation::ApiClient& client)
{
    const foundation::Json session = testsupport::runTask(
        client.request(QStringLiteral("POST"), QStringLiteral("/auth/login"),
                       foundation::Json{{"account", DevBackend::kDemoAccount},
                                        {"password", DevBackend::kDefaultDemoPassword},
                                        {"client_type", "DESKTOP"}}));
    return QString::fromStdString(session["access_token"].get<std::string>());
}

// Streams held by clients of their own (a client keeps at most six
// connections to a server), each counting its "ready" into `ready`.
struct HeldStreams {
    std::vector<std::unique_ptr<foundation::ApiClient>> clients;
    std::vector<std::unique_ptr<foundation::SseStream>> streams;
    std::shared_ptr<int> ready = std::make_shared<int>(0);

    HeldStreams(const QString& origin, const QString& token, int count)
    {
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<foundation::ApiClient>(origin));
            clients.back()->setToken(token);
            streams.push_back(clients.back()->openEvents());
            streams.back()->listen({[ready = ready](const foundation::SseEvent& event) {
                                        *ready += event.name == QStringLiteral("ready") ? 1 : 0;
                                    },
                                    [](std::exception_ptr) {}, [] {}});
        }
    }

    void abandon()
    {
        streams.clear();
        clients.clear();
    }
};

class EventStreamsEndToEnd : public testsupport::DevBackendApp {};

TEST_F(EventStreamsEndToEnd, StreamsHeldAndGivenUpOnLeaveTheBackendServing)
{
    // Silent streams, as the backend's were before it sent comment lines: the
    // client gives up on each soon and opens the next.
    backend.setStreamKeepAlive(std::chrono::hours(1));
    foundation::ApiClient client(QString::fromStdString(server.origin()));
    client.setToken(tokenOf(client));

    // More streams open at once than a fixed pool of server threads holds,
    // and a plain request still answered beside them.
    HeldStreams held(QString::fromStdString(server.origin()), client.token().value_or(QString()), 20);
    ASSERT_TRUE(waitUntil([&] { return *held.ready == 20; })) << *held.ready;
    EXPECT_NO_THROW(testsupport::runTask(client.request(QStringLiteral("GET"), QStringLiteral("/me/context"))));
    held.abandon();
    ASSERT_TRUE(waitUntil([&] { return backend.openStreams() == 0; })) << backend.openStreams();

    // The client reconnecting over and over on silent streams.
    testsupport::VirtualTimers timers;
    foundation::SseConnectionOptions options;
    options.limits.idle = 150ms;
    options.random = [] { return 0; };
    options.retryTimer = timers.make();
    auto* retry = timers.last();
    foundation::SseConnection connection(client, std::move(options));
    connection.start([](std::optional<int>) {});
    constexpr std::size_t kReconnects = 20;
    for (std::size_t i = 0; i < kReconnects; ++i) {
        ASSERT_TRUE(waitUntil([&] { return retry->active(); })) << "gave up on stream " << i + 1;
        retry->fire();
    }
    EXPECT_GE(server.requestsTo("/api/events").size(), 20 + kReconnects);
    connection.stop();
    ASSERT_TRUE(waitUntil([&] { return backend.openStreams() == 0; })) << backend.openStreams();

    // And the whole client still signs in and loads a page.
    start();
    ASSERT_NO_FATAL_FAILURE(signIn(DevBackend::kDemoAccount));
    ASSERT_NO_FATAL_FAILURE(openFromSidebar(QStringLiteral("menu-MENU:财务收支"), QStringLiteral("finance-view")));
}

TEST_F(EventStreamsEndToEnd, AnIdleStreamStaysOpen)
{
    backend.setStreamKeepAlive(100ms);
    foundation::ApiClient client(QString::fromStdString(server.origin()));
    client.setToken(tokenOf(client));
    foundation::SseConnectionOptions options;
    options.limits.idle = 400ms;  // the client's own limit, scaled down as the interval is
    foundation::SseConnection connection(client, std::move(options));
    connection.start([](std::optional<int>) {});
    ASSERT_TRUE(waitUntil([&] { return connection.connected(); }));

    testsupport::drainEvents(1500ms);
    EXPECT_TRUE(connection.connected());
    EXPECT_EQ(server.requestsTo("/api/events").size(), 1u);
    connection.stop();
}

TEST(DevBackendProgram, StopsOnSigtermWithinASecondWithStreamsOpen)
{
    QProcess program;
    program.setProgram(QStringLiteral(CORVANE_DEV_BACKEND_PROGRAM));
    program.setArguments({QStringLiteral("--cert"), QStringLiteral(CORVANE_DEV_TLS_CERT), QStringLiteral("--key"),
                          QStringLiteral(CORVANE_DEV_TLS_KEY)});
    program.start();
    ASSERT_TRUE(program.waitForStarted(5000));
    static const QRegularExpression at(QStringLiteral(R"(https://127\.0\.0\.1:\d+)"));
    QString origin;
    ASSERT_TRUE(waitUntil([&] {
        origin = at.match(QString::fromUtf8(program.peek(4096))).captured(0);
        return !origin.isEmpty();
    })) << program.readAllStandardError().toStdString();

    ASSERT_TRUE(testsupport::trustDevCertificate());
    foundation::ApiClient client(origin);
    const QString token = tokenOf(client);
    HeldStreams givenUp(origin, token, 4);
    HeldStreams open(origin, token, 20);
    ASSERT_TRUE(waitUntil([&] { return *givenUp.ready + *open.ready == 24; })) << *givenUp.ready + *open.ready;
    givenUp.abandon();

    QElapsedTimer clock;
    clock.start();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(1000)) << "still running after " << clock.elapsed() << " ms";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
