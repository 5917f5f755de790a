// The loopback server the client's tests talk to behaves as a real server on
// connections: it keeps them alive between requests, lets go of a stream
// whose client left, and stops at once whatever it still holds.

#include "support/dev_certificate.h"
#include "support/loopback_server.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using testsupport::Answer;
using testsupport::Chunk;
using testsupport::LoopbackServer;
using testsupport::TlsFiles;

namespace {

using namespace std::chrono_literals;

// Reads one answer with a Content-Length body from `socket`: its status line
// and body, or empty when the connection closed first.
std::pair<std::string, std::string> readAnswer(QTcpSocket& socket)
{
    std::string got;
    for (;;) {
        const auto headEnd = got.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            const std::string head = got.substr(0, headEnd);
            const auto at = head.find("Content-Length: ");
            const std::size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
            if (got.size() >= headEnd + 4 + length) {
                return {head.substr(0, head.find("\r\n")), got.substr(headEnd + 4, length)};
            }
        }
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(5000)) {
            return {};
        }
        got += socket.readAll().toStdString();
    }
}

void send(QTcpSocket& socket, const std::string& path)
{
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    socket.write(request.data(), static_cast<qint64>(request.size()));
    ASSERT_TRUE(socket.waitForBytesWritten(5000));
}

TEST(LoopbackServer, ServesTwoRequestsOverOneConnection)
{
    LoopbackServer server;
    server.on("GET", "/first", Answer::text(200, "one"));
    server.on("GET", "/second", Answer::text(200, "two"));
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(server.port()));
    ASSERT_TRUE(socket.waitForConnected(5000));

    send(socket, "/first");
    EXPECT_EQ(readAnswer(socket), std::make_pair(std::string("HTTP/1.1 200 OK"), std::string("one")));
    send(socket, "/second");
    EXPECT_EQ(readAnswer(socket), std::make_pair(std::string("HTTP/1.1 200 OK"), std::string("two")));
    EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].clientPort, socket.localPort());
    EXPECT_EQ(requests[1].clientPort, socket.localPort());
}

// What a server may hold when it is told to stop.
struct Held {
    const char* name;
    bool tls;
    // Leaves the server holding something; the sockets stay open meanwhile.
    std::function<void(LoopbackServer&, std::vector<std::unique_ptr<QTcpSocket>>&)> hold;
};

void PrintTo(const Held& held, std::ostream* out) { *out << held.name; }

class LoopbackServerStop : public ::testing::TestWithParam<Held> {};

std::unique_ptr<QTcpSocket> connected(LoopbackServer& server)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(server.port()));
    EXPECT_TRUE(socket->waitForConnected(5000));
    return socket;
}

TEST_P(LoopbackServerStop, EndsWithinASecond)
{
    LoopbackServer server(GetParam().tls ? std::optional(TlsFiles{CORVANE_DEV_TLS_CERT, CORVANE_DEV_TLS_KEY})
                                         : std::nullopt);
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    GetParam().hold(server, sockets);
    std::this_thread::sleep_for(100ms);  // the server's threads take up what they hold

    QElapsedTimer clock;
    clock.start();
    server.stop();
    EXPECT_LT(clock.elapsed(), 1000);
}

INSTANTIATE_TEST_SUITE_P(
    WhateverItHolds, LoopbackServerStop,
    ::testing::Values(
        Held{"an_idle_kept_alive_connection", false,
             [](LoopbackServer& server, auto& sockets) {
                 server.on("GET", "/ping", Answer::text(200, "pong"));
                 sockets.push_back(connected(server));
                 send(*sockets.back(), "/ping");
                 EXPECT_EQ(readAnswer(*sockets.back()).second, "pong");
             }},
        Held{"a_connection_that_never_sent", false,
             [](LoopbackServer& server, auto& sockets) { sockets.push_back(connected(server)); }},
        Held{"a_handshake_that_never_started", true,
             [](LoopbackServer& server, auto& sockets) { sockets.push_back(connected(server)); }},
        Held{"open_streams_and_an_answer_that_never_comes", false,
             [](LoopbackServer& server, auto& sockets) {
                 Answer stream;
                 stream.contentType = "text/event-stream";
                 stream.chunks = std::vector<Chunk>{{": open\n\n", 0ms}};
                 stream.keepOpen = true;
                 server.on("GET", "/events", stream);
                 server.on("GET", "/never", Answer::hang());
                 for (int i = 0; i < 20; ++i) {
                     sockets.push_back(connected(server));
                     send(*sockets.back(), "/events");
                 }
                 sockets.push_back(connected(server));
                 send(*sockets.back(), "/never");
                 EXPECT_TRUE(server.waitForRequests(21));
             }}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream's source is asked for more only while its client is there: the
// thread that serves it is free again once the client closes, even when the
// stream has nothing to write. Over TLS the client's goodbye comes as data
// before the close, which a peek at the socket takes for a live client.
class LoopbackServerStreamClient : public ::testing::TestWithParam<bool> {};

TEST_P(LoopbackServerStreamClient, LeavingFreesTheStream)
{
    const bool tls = GetParam();
    LoopbackServer server(tls ? std::optional(TlsFiles{CORVANE_DEV_TLS_CERT, CORVANE_DEV_TLS_KEY}) : std::nullopt);
    auto asked = std::make_shared<std::atomic<int>>(0);
    Answer stream;
    stream.contentType = "text/event-stream";
    stream.pull = [asked](std::chrono::milliseconds wait) -> std::optional<std::string> {
        const bool first = asked->fetch_add(1) == 0;
        std::this_thread::sleep_for(std::min(wait, std::chrono::milliseconds(10)));
        return first ? std::string(": open\n\n") : std::string();
    };
    server.on("GET", "/events", stream);

    QSslSocket socket;
    if (tls) {
        const QList<QSslCertificate> trusted = testsupport::devCertificates();
        ASSERT_FALSE(trusted.isEmpty());
        QSslConfiguration configuration = socket.sslConfiguration();
        configuration.setCaCertificates(trusted);
        socket.setSslConfiguration(configuration);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), static_cast<quint16>(server.port()));
        ASSERT_TRUE(socket.waitForEncrypted(5000)) << socket.errorString().toStdString();
    } else {
        socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(server.port()));
        ASSERT_TRUE(socket.waitForConnected(5000));
    }
    send(socket, "/events");
    ASSERT_TRUE(socket.waitForReadyRead(5000));
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        socket.waitForDisconnected(5000);
    }

    std::this_thread::sleep_for(300ms);
    const int settled = asked->load();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(asked->load(), settled);
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, LoopbackServerStreamClient, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "tls" : "plain"; });

} // namespace
