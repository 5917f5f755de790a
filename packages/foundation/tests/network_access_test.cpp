/*
 * Checks when work handed to setBeforeFirstRequest runs: it waits for the process's first request,
 * or runs at once if a request has already been made. That state belongs to the process and
 * outlives a test, so the first test has to run before anything else here uses the network. The
 * second makes a request of its own and does not depend on the first.
 */
#include "foundation/core/network_access.h"

#include "foundation/core/api_client.h"
#include "foundation/core/network_backend.h"

#include "support/dev_certificate.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>

#include <gtest/gtest.h>

using namespace foundation;
using testsupport::Answer;
using testsupport::LoopbackServer;

// The certificate is trusted only by the waiting work, so the HTTPS request
// succeeds only if that work ran before the request was made.
TEST(NetworkAccess, WaitingWorkRunsOnceJustBeforeTheFirstRequest)
{
    LoopbackServer server{testsupport::TlsFiles{CORVANE_DEV_TLS_CERT, CORVANE_DEV_TLS_KEY}};
    server.on("GET", "/api/ping", Answer::envelope(R"({"ok":true})"));
    int runs = 0;
    // Starts at a value other than the expected 0, so the later check also shows that the work
    // wrote to it.
    std::size_t seenBefore = 99;
    setBeforeFirstRequest([&] {
        ++runs;
        seenBefore = server.requestCount();
        EXPECT_TRUE(testsupport::trustDevCertificate());
    });
    ApiClient client(QString::fromStdString(server.origin()));
    EXPECT_EQ(runs, 0) << "made a client, not a request";

    // The client puts "/api" before the path, which is why the server answers at "/api/ping".
    const Json first = testsupport::runTask(client.request(QStringLiteral("GET"), QStringLiteral("/ping")));
    EXPECT_EQ(first, Json({{"ok", true}}));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seenBefore, 0u);
    testsupport::runTask(client.request(QStringLiteral("GET"), QStringLiteral("/ping")));
    EXPECT_EQ(runs, 1);
}

TEST(NetworkAccess, WorkGivenAfterTheFirstRequestRunsAtOnce)
{
    LoopbackServer server;
    server.on("GET", "/picture", Answer::text(200, "x"));
    auto fetch = [&]() -> QCoro::Task<QByteArray> {
        QNetworkRequest request(QUrl(QString::fromStdString(server.origin() + "/picture")));
        // The caller owns the reply that a network manager returns, so the unique_ptr deletes it
        // when the coroutine ends. The request goes through processNetwork without an ApiClient.
        std::unique_ptr<QNetworkReply> reply(co_await processNetwork().get(request));
        co_return reply->readAll();
    };
    EXPECT_EQ(testsupport::runTask(fetch()), QByteArray("x"));
    int runs = 0;
    setBeforeFirstRequest([&] { ++runs; });
    EXPECT_EQ(runs, 1);
}
