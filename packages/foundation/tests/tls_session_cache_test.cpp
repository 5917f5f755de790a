#include "foundation/core/tls_session_cache.h"

#include "foundation/core/api_client.h"

#include "support/dev_certificate.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <openssl/ssl.h>

#include <gtest/gtest.h>

#include <mutex>
#include <set>

using foundation::ApiClient;
using testsupport::Answer;
using testsupport::LoopbackServer;

namespace {

// The client TLS contexts alive in this process, seen as OpenSSL makes and
// frees them (the client makes them on its network thread).
std::mutex contextsLock;
std::set<SSL_CTX*> clientContexts;

void onNew(void* parent, void*, CRYPTO_EX_DATA*, int, long, void*)
{
    auto* context = static_cast<SSL_CTX*>(parent);
    if (SSL_CTX_get_ssl_method(context) == TLS_client_method()) {
        const std::lock_guard lock(contextsLock);
        clientContexts.insert(context);
    }
}

void onFree(void* parent, void*, CRYPTO_EX_DATA*, int, long, void*)
{
    const std::lock_guard lock(contextsLock);
    clientContexts.erase(static_cast<SSL_CTX*>(parent));
}

} // namespace

// Every answer closes its connection, so each request is a new handshake
// over the one context the client keeps for the host; the server hands out
// two session tickets a handshake, none of which the client resumes from.
TEST(TlsSessionCache, ManyHandshakesToOneHostLeaveOneSessionInItsContext)
{
    ASSERT_GE(SSL_CTX_get_ex_new_index(0, nullptr, onNew, nullptr, onFree), 0);
    ASSERT_TRUE(testsupport::trustDevCertificate());
    LoopbackServer server{testsupport::TlsFiles{CORVANE_DEV_TLS_CERT, CORVANE_DEV_TLS_KEY}};
    Answer closing = Answer::envelope(R"({"ok":true})");
    closing.headers.emplace_back("Connection", "close");
    server.on("GET", "/api/ping", closing);

    ApiClient client(QString::fromStdString(server.origin()));
    constexpr int handshakes = 12;
    for (int i = 0; i < handshakes; ++i) {
        testsupport::runTask(client.request(QStringLiteral("GET"), QStringLiteral("/ping")));
    }
    ASSERT_TRUE(foundation::boundTlsSessionCaches());

    std::set<int> ports;
    for (const auto& request : server.requestsTo("/api/ping")) {
        ports.insert(request.clientPort);
    }
    EXPECT_EQ(ports.size(), static_cast<std::size_t>(handshakes)) << "each request came over a connection of its own";
    const std::lock_guard lock(contextsLock);
    ASSERT_FALSE(clientContexts.empty());
    for (SSL_CTX* context : clientContexts) {
        EXPECT_LE(SSL_CTX_sess_number(context), 1);
    }
}
