#pragma once

// What the program needs of the network, behind one interface: Qt Network and
// what it pulls in (Kerberos, the proxy resolver, the TLS back end) are loaded
// with the first request, not at start, where the program is a shared library
// (the code of the network is then a library of its own, loaded beside it);
// elsewhere it is linked in.

#include <QByteArray>

#include <functional>
#include <memory>

namespace foundation {

class ApiClient;
class ApiTransport;

class NetworkBackend {
public:
    // The transfers of `client`, which outlives them.
    virtual std::unique_ptr<ApiTransport> apiTransport(ApiClient& client) = 0;
    // Adds the certificates of `pem` to those every TLS connection trusts;
    // false when it holds none.
    virtual bool trustCertificates(const QByteArray& pem) = 0;

protected:
    ~NetworkBackend() = default;
};

// The process's backend; the first call may load the network library.
NetworkBackend& networkBackend();

// `work` runs once, on the first request made through a NetworkAccessManager,
// before that request is made; at once when a request was already made. A
// second call replaces work that has not run yet.
void setBeforeFirstRequest(std::function<void()> work);

namespace detail {
// Runs the work above, once; called by the network managers before a request.
void runBeforeFirstRequest();
} // namespace detail

} // namespace foundation
