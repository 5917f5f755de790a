// The development backend: serves the demo account over HTTPS on loopback
// until it is stopped (Ctrl+C, or its standard input closes with --stdin).

#include "support/dev_backend.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {
// Reads the command line, puts the demo backend on a loopback HTTPS server and then polls a flag
// until it is time to leave. The signal handler and the main loop share only that flag, whose type
// may be written from a handler; all printing stays in main. Exit code 2 means bad arguments, and
// 1 an exception while starting or running.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    std::string cert;
    std::string key;
    std::string password = testsupport::DevBackend::kDefaultDemoPassword;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i past the value it hands out, so the loop does not read that value as an option.
        // A flag at the very end yields an empty string: port 0 for --port, and the error below
        // for --cert or --key.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--port") {
            port = std::atoi(next().c_str());
        } else if (arg == "--cert") {
            cert = next();
        } else if (arg == "--key") {
            key = next();
        } else if (arg == "--demo-password") {
            password = next();
        } else {
            std::cerr << "usage: corvane-dev-backend --cert CERT.pem --key KEY.pem [--port N] [--demo-password P]\n";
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
        testsupport::LoopbackServer server(testsupport::TlsFiles{cert, key}, port);
        testsupport::DevBackend backend(password);
        backend.mount(server);
        std::cout << "Development backend at " << server.origin() << " (account \""
                  << testsupport::DevBackend::kDemoAccount << "\")" << std::endl;
        while (stopRequested == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    } catch (const std::exception& error) {
        std::cerr << "corvane-dev-backend: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
