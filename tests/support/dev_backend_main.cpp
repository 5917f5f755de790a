// The development backend: serves the demo account over HTTPS on loopback
// until it is stopped (Ctrl+C or SIGTERM). With --state FILE it keeps what is
// entered in that file across restarts; --reset starts it from the demo data.

#include "support/dev_backend.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    std::string cert;
    std::string key;
    std::string password = testsupport::DevBackend::kDefaultDemoPassword;
    bool logRequests = false;
    std::string statePath;
    bool reset = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--port") {
            port = std::atoi(next().c_str());
        } else if (arg == "--cert") {
            cert = next();
        } else if (arg == "--key") {
            key = next();
        } else if (arg == "--demo-password") {
            password = next();
        } else if (arg == "--log-requests") {
            logRequests = true;
        } else if (arg == "--state") {
            statePath = next();
        } else if (arg == "--reset") {
            reset = true;
        } else {
            std::cerr << "usage: corvane-dev-backend --cert CERT.pem --key KEY.pem [--port N] [--demo-password P]"
                         " [--state FILE [--reset]] [--log-requests]\n";
            return 2;
        }
    }
    if (cert.empty() || key.empty()) {
        std::cerr << "corvane-dev-backend: --cert and --key are required (the build makes them in dev-tls/)\n";
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        // The state outlives the server: requests still being answered while
        // it stops find their sessions, so a client sees a lost connection
        // and not a sign-out.
        auto backend = statePath.empty() ? std::make_unique<testsupport::DevBackend>(password)
                                         : std::make_unique<testsupport::DevBackend>(password, statePath, reset);
        testsupport::LoopbackServer server(testsupport::TlsFiles{cert, key}, port);
        backend->mount(server);
        std::cout << "Development backend at " << server.origin() << " (account \""
                  << testsupport::DevBackend::kDemoAccount << "\")" << std::endl;
        // With --log-requests, one line per request ("GET /path"), for a test
        // that drives a client from outside and follows what it asked.
        std::size_t logged = 0;
        while (stopRequested == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (logRequests && server.requestCount() > logged) {
                const auto requests = server.requests();
                for (; logged < requests.size(); ++logged) {
                    std::cout << "request " << requests[logged].method << ' ' << requests[logged].path << std::endl;
                }
            }
        }
        server.stop();
        backend->persist();
    } catch (const std::exception& error) {
        std::cerr << "corvane-dev-backend: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
