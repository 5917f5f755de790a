#pragma once

// A real HTTP server on 127.0.0.1 inside the test process. It records every
// request exactly as it arrived and answers as the test scripts it: plain
// answers, slow answers, answers that never come, and bodies streamed in
// chunks (for the event stream). Connections are kept alive between
// requests, as HTTP/1.1 servers do.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace testsupport {

struct RecordedPart {
    std::string name;
    std::optional<std::string> filename;
    std::optional<std::string> contentType;
    std::string content;
};

struct RecordedRequest {
    std::string method;
    std::string path;      // decoded path, without the query
    std::string target;    // path and query exactly as sent
    std::string rawQuery;  // the part after '?', still encoded
    std::multimap<std::string, std::string> query;  // decoded query parameters
    std::vector<std::pair<std::string, std::string>> headers;  // names as sent
    std::string body;
    std::vector<RecordedPart> parts;  // multipart bodies, in order
    std::size_t arrival = 0;          // its place among all requests to this server
    // The client's port of the connection it came over: requests with the
    // same port came over one kept-alive connection.
    int clientPort = 0;

    std::optional<std::string> header(const std::string& name) const;  // case-insensitive
    std::optional<std::string> queryValue(const std::string& key) const;
};

// One chunk of a streamed body, written after its delay.
struct Chunk {
    std::string data;
    std::chrono::milliseconds delay{0};
};

struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay{0};  // before the head is written
    bool never = false;                  // hold the request until the server stops
    // Write the head, then close the connection before the body: the client
    // sees a broken connection, as when the network drops mid-answer.
    bool drop = false;
    // When set, the body is streamed with chunked encoding: these chunks, then
    // the stream stays open if keepOpen is set (until release or stop).
    std::optional<std::vector<Chunk>> chunks;
    bool keepOpen = false;
    // When set, the body is streamed from this source: it is asked for the
    // next chunk again and again, may wait up to the given span, and answers
    // "" when nothing is there yet or none when the body ends.
    std::function<std::optional<std::string>(std::chrono::milliseconds wait)> pull;

    static Answer json(int status, std::string body);
    static Answer envelope(const std::string& dataJson, int code = 200, const std::string& message = "ok");
    static Answer text(int status, std::string body, std::string contentType = "text/plain");
    static Answer hang();
    static Answer dropped();
    static Answer redirect(int status, const std::string& location);
};

using Responder = std::function<Answer(const RecordedRequest&)>;

// A certificate and its private key, both PEM files, for an HTTPS server.
struct TlsFiles {
    std::string certificate;
    std::string privateKey;
};

class LoopbackServer {
public:
    LoopbackServer();
    // An HTTPS server when tls is given; port 0 picks a free one.
    explicit LoopbackServer(std::optional<TlsFiles> tls, int port = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string origin() const;  // "http(s)://127.0.0.1:<port>"

    // Scripts the answer for one method and path (path without query). The
    // most recent script for a route wins. Unscripted routes answer 404.
    void on(const std::string& method, const std::string& path, Responder responder);
    void on(const std::string& method, const std::string& path, Answer answer);
    // Answers every path under `prefix` (for example "/api/roles/") that has
    // no exact route; the longest matching prefix wins.
    void onPrefix(const std::string& method, const std::string& prefix, Responder responder);
    // Answers the given route with these answers in turn, in the order the
    // requests arrived; the last repeats.
    void onSequence(const std::string& method, const std::string& path, std::vector<Answer> answers);
    // The responder scripted for exactly this route, or none; lets a test wrap
    // one that is there already (to hold its answer, for instance).
    Responder route(const std::string& method, const std::string& path) const;
    // The responder that would answer a request to this path: its exact
    // route, else the longest matching prefix; none when nothing would.
    Responder responderFor(const std::string& method, const std::string& path) const;

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    // The requests of one method to that path, in arrival order.
    std::vector<RecordedRequest> requestsTo(const std::string& method, const std::string& path) const;
    std::size_t requestCount() const;
    // Blocks the calling thread (no event loop) until n requests arrived.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    // Ends every held answer (never/keepOpen) so their connections close.
    void releaseHeld();
    // Ends every answer and closes every connection, idle kept-alive ones
    // and held streams alike, then waits for the server's threads.
    void stop();

    // Expires with the server: whoever routes into its own state (a backend
    // mounted here) stops the server through it before that state goes.
    std::weak_ptr<LoopbackServer*> lifetime() const { return alive_; }

private:
    void handle(const std::string& method, const void* request, void* response, const void* reader);
    void closeConnections() const;
    // Under the lock: the responder for a request to this path.
    Responder answering(const std::string& method, const std::string& path) const;

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::pair<std::string, std::string>, Responder> routes_;
    std::map<std::pair<std::string, std::string>, Responder> prefixRoutes_;
    std::vector<RecordedRequest> requests_;
    bool stopping_ = false;
    unsigned releaseGeneration_ = 0;
    std::shared_ptr<LoopbackServer*> alive_ = std::make_shared<LoopbackServer*>(this);
};

// Splits a multipart/form-data body by the boundary of its content type.
std::vector<RecordedPart> parseMultipart(const std::string& contentType, const std::string& body);

} // namespace testsupport
