#include "support/loopback_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <stdexcept>

#ifdef __linux__
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace testsupport {

namespace {

// The server's threads: a connection is served at once by an idle thread or a
// new one. A fixed pool runs dry when held streams and idle kept-alive
// connections each keep a thread, and new connections then wait unanswered.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> job) override
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (idle_ < jobs_.size()) {
            threads_.emplace_back([this] { work(); });
        }
        wake_.notify_one();
    }

    // Called by the listening thread once it accepts no more.
    void shutdown() override
    {
        {
            std::lock_guard lock(mutex_);
            shutdown_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_) {
            thread.join();
        }
    }

private:
    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [this] { return !jobs_.empty() || shutdown_; });
            --idle_;
            if (jobs_.empty()) {
                return;
            }
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool shutdown_ = false;
};

#ifdef __linux__
int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return -1;
}

// The connected sockets of this process whose own port is `port`, that is the
// connections a server on that port accepted; with `clientPort`, only the one
// from that client port. The library hands its handlers no socket, so they
// are found by their addresses.
template <typename Visit>
void visitAccepted(int port, int clientPort, Visit visit)
{
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == dirfd(fds)) {
            continue;
        }
        sockaddr_storage local{};
        socklen_t localSize = sizeof local;
        sockaddr_storage peer{};
        socklen_t peerSize = sizeof peer;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            portOf(local) != port ||
            getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
            (clientPort > 0 && portOf(peer) != clientPort)) {
            continue;
        }
        if (!visit(static_cast<int>(fd))) {
            break;
        }
    }
    closedir(fds);
}
#endif

// Whether the client closed the connection `fd`. Writing alone does not tell:
// the first write after the client left still succeeds.
bool clientLeft(int fd)
{
#ifdef __linux__
    if (fd < 0) {
        return false;
    }
    pollfd watched{fd, POLLRDHUP, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
#else
    (void)fd;
    return false;
#endif
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
        return {};
    }
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::optional<std::string> headerParam(const std::string& header, const std::string& key)
{
    // key="value" or key=value inside a header such as Content-Disposition.
    std::size_t pos = 0;
    while (pos < header.size()) {
        auto semi = header.find(';', pos);
        std::string item = trim(header.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos));
        auto eq = item.find('=');
        if (eq != std::string::npos && lower(trim(item.substr(0, eq))) == key) {
            std::string value = trim(item.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
        if (semi == std::string::npos) {
            break;
        }
        pos = semi + 1;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const
{
    const auto wanted = lower(name);
    for (const auto& [k, v] : headers) {
        if (lower(k) == wanted) {
            return v;
        }
    }
    return std::nullopt;
}

std::optional<std::string> RecordedRequest::queryValue(const std::string& key) const
{
    auto it = query.find(key);
    if (it == query.end()) {
        return std::nullopt;
    }
    return it->second;
}

Answer Answer::json(int status, std::string body)
{
    Answer a;
    a.status = status;
    a.body = std::move(body);
    return a;
}

Answer Answer::envelope(const std::string& dataJson, int code, const std::string& message)
{
    return json(200, R"({"code":)" + std::to_string(code) + R"(,"message":")" + message + R"(","data":)" + dataJson + "}");
}

Answer Answer::text(int status, std::string body, std::string contentType)
{
    Answer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

Answer Answer::hang()
{
    Answer a;
    a.never = true;
    return a;
}

Answer Answer::dropped()
{
    Answer a;
    a.drop = true;
    return a;
}

Answer Answer::redirect(int status, const std::string& location)
{
    Answer a;
    a.status = status;
    a.contentType = "text/plain";
    a.headers.emplace_back("Location", location);
    return a;
}

std::vector<RecordedPart> parseMultipart(const std::string& contentType, const std::string& body)
{
    std::vector<RecordedPart> parts;
    auto boundary = headerParam(contentType, "boundary");
    if (!boundary) {
        return parts;
    }
    const std::string delimiter = "--" + *boundary;
    std::size_t pos = body.find(delimiter);
    while (pos != std::string::npos) {
        pos += delimiter.size();
        if (body.compare(pos, 2, "--") == 0) {
            break;
        }
        if (body.compare(pos, 2, "\r\n") == 0) {
            pos += 2;
        }
        const auto headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos) {
            break;
        }
        const auto next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string::npos) {
            break;
        }
        RecordedPart part;
        std::string head = body.substr(pos, headEnd - pos);
        std::size_t lineStart = 0;
        while (lineStart <= head.size()) {
            auto lineEnd = head.find("\r\n", lineStart);
            std::string line = head.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
            auto colon = line.find(':');
            if (colon != std::string::npos) {
                const auto name = lower(trim(line.substr(0, colon)));
                const auto value = trim(line.substr(colon + 1));
                if (name == "content-disposition") {
                    part.name = headerParam(value, "name").value_or("");
                    part.filename = headerParam(value, "filename");
                } else if (name == "content-type") {
                    part.contentType = value;
                }
            }
            if (lineEnd == std::string::npos) {
                break;
            }
            lineStart = lineEnd + 2;
        }
        part.content = body.substr(headEnd + 4, next - (headEnd + 4));
        parts.push_back(std::move(part));
        pos = next + 2;
        pos = body.find(delimiter, pos);
    }
    return parts;
}

LoopbackServer::LoopbackServer() : LoopbackServer(std::nullopt) {}

LoopbackServer::LoopbackServer(std::optional<TlsFiles> tls, int port)
{
    if (tls.has_value()) {
        auto secure = std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->privateKey.c_str());
        if (!secure->is_valid()) {
            throw std::runtime_error("loopback server: certificate or key unreadable");
        }
        server_ = std::move(secure);
        tls_ = true;
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    // OpenSSL writes to the socket without MSG_NOSIGNAL: an answer written to
    // a client that just left would end the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    // HTTP/1.1 keep-alive as a real server serves it, so the client's reuse of
    // its connections is what runs here; a minute idle, as web servers keep
    // them, so a client used at a person's pace seldom needs a new handshake.
    // The idle time is also how long a new connection may take to send its
    // first request (with 0 the server closes it after about 10 ms unread,
    // which a busy machine misses). stop() closes idle connections itself
    // instead of waiting that long.
    server_->set_keep_alive_max_count(1000);
    server_->set_keep_alive_timeout(60);
    // An answer is written in pieces; on a connection kept alive, Nagle's
    // algorithm holds the last piece until the client's delayed ACK, 40 ms on
    // every request but a connection's first.
    server_->set_tcp_nodelay(true);
    server_->set_read_timeout(5, 0);
    server_->new_task_queue = [] { return new ConnectionThreads; };

    const std::string any = R"(.*)";
    server_->Get(any, [this](const httplib::Request& rq, httplib::Response& rs) { handle("GET", &rq, &rs, nullptr); });
    server_->Post(any, [this](const httplib::Request& rq, httplib::Response& rs, const httplib::ContentReader& rd) {
        handle("POST", &rq, &rs, &rd);
    });
    server_->Put(any, [this](const httplib::Request& rq, httplib::Response& rs, const httplib::ContentReader& rd) {
        handle("PUT", &rq, &rs, &rd);
    });
    server_->Patch(any, [this](const httplib::Request& rq, httplib::Response& rs, const httplib::ContentReader& rd) {
        handle("PATCH", &rq, &rs, &rd);
    });
    server_->Delete(any, [this](const httplib::Request& rq, httplib::Response& rs, const httplib::ContentReader& rd) {
        handle("DELETE", &rq, &rs, &rd);
    });

    if (port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
    } else if (server_->bind_to_port("127.0.0.1", port)) {
        port_ = port;
    }
    if (port_ <= 0) {
        throw std::runtime_error("loopback server could not bind");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket already listens after bind; connections queue until the loop runs.
    while (!server_->is_running()) {
        std::this_thread::yield();
    }
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

std::string LoopbackServer::origin() const
{
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::on(const std::string& method, const std::string& path, Responder responder)
{
    std::lock_guard lock(mutex_);
    routes_[{method, path}] = std::move(responder);
}

Responder LoopbackServer::route(const std::string& method, const std::string& path) const
{
    std::lock_guard lock(mutex_);
    const auto found = routes_.find({method, path});
    return found == routes_.end() ? Responder() : found->second;
}

Responder LoopbackServer::answering(const std::string& method, const std::string& path) const
{
    const auto it = routes_.find({method, path});
    if (it != routes_.end()) {
        return it->second;
    }
    Responder responder;
    std::size_t longest = 0;
    for (const auto& [key, candidate] : prefixRoutes_) {
        if (key.first == method && key.second.size() > longest && path.rfind(key.second, 0) == 0) {
            longest = key.second.size();
            responder = candidate;
        }
    }
    return responder;
}

Responder LoopbackServer::responderFor(const std::string& method, const std::string& path) const
{
    std::lock_guard lock(mutex_);
    return answering(method, path);
}

void LoopbackServer::onPrefix(const std::string& method, const std::string& prefix, Responder responder)
{
    std::lock_guard lock(mutex_);
    prefixRoutes_[{method, prefix}] = std::move(responder);
}

void LoopbackServer::on(const std::string& method, const std::string& path, Answer answer)
{
    on(method, path, [answer](const RecordedRequest&) { return answer; });
}

void LoopbackServer::onSequence(const std::string& method, const std::string& path, std::vector<Answer> answers)
{
    // Answers go by the order in which the requests arrived, not by the order
    // in which their server threads got round to asking: two requests close
    // together may ask the other way round on a busy machine.
    std::lock_guard lock(mutex_);
    const std::size_t from = requests_.size();
    routes_[{method, path}] = [this, answers = std::move(answers), from, method, path](const RecordedRequest& request) {
        std::size_t earlier = 0;
        {
            std::lock_guard lock(mutex_);
            for (std::size_t i = from; i < request.arrival && i < requests_.size(); ++i) {
                earlier += requests_[i].method == method && requests_[i].path == path ? 1 : 0;
            }
        }
        return answers[std::min(earlier, answers.size() - 1)];
    };
}

std::vector<RecordedRequest> LoopbackServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> LoopbackServer::requestsTo(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(out),
                 [&](const RecordedRequest& r) { return r.path == path; });
    return out;
}

std::vector<RecordedRequest> LoopbackServer::requestsTo(const std::string& method, const std::string& path) const
{
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> out;
    std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(out),
                 [&](const RecordedRequest& r) { return r.method == method && r.path == path; });
    return out;
}

std::size_t LoopbackServer::requestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool LoopbackServer::waitForRequests(std::size_t n, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= n; });
}

void LoopbackServer::releaseHeld()
{
    std::lock_guard lock(mutex_);
    ++releaseGeneration_;
    changed_.notify_all();
}

void LoopbackServer::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
        changed_.notify_all();
    }
    server_->stop();
    // A thread waiting on an idle connection for its next request (or for the
    // first bytes of a handshake) looks at nothing else until its time is up.
    closeConnections();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void LoopbackServer::closeConnections() const
{
#ifdef __linux__
    visitAccepted(port_, 0, [](int fd) {
        ::shutdown(fd, SHUT_RDWR);
        return true;
    });
#endif
}

void LoopbackServer::handle(const std::string& method, const void* request, void* response, const void* reader)
{
    const auto& rq = *static_cast<const httplib::Request*>(request);
    auto& rs = *static_cast<httplib::Response*>(response);

    RecordedRequest rec;
    rec.method = method;
    rec.clientPort = rq.remote_port;
    rec.path = rq.path;
    rec.target = rq.target;
    const auto q = rq.target.find('?');
    rec.rawQuery = q == std::string::npos ? std::string() : rq.target.substr(q + 1);
    for (const auto& [k, v] : rq.params) {
        rec.query.emplace(k, v);
    }
    for (const auto& [k, v] : rq.headers) {
        if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") {
            continue;  // added by the server library, not sent by the client
        }
        rec.headers.emplace_back(k, v);
    }
    if (reader != nullptr) {
        const auto& rd = *static_cast<const httplib::ContentReader*>(reader);
        // Read the raw bytes ourselves so multipart bodies are seen as sent. The
        // library would route a multipart body to its own parser (and fail for
        // want of a part callback), so hide the content type while reading.
        auto& mutableRequest = const_cast<httplib::Request&>(rq);
        auto contentType = mutableRequest.headers.find("Content-Type");
        std::string originalType;
        if (contentType != mutableRequest.headers.end()) {
            originalType = contentType->second;
            contentType->second = "application/octet-stream";
        }
        rd([&](const char* data, std::size_t length) {
            rec.body.append(data, length);
            return true;
        });
        if (contentType != mutableRequest.headers.end()) {
            contentType->second = originalType;
        }
    } else {
        rec.body = rq.body;
    }
    const auto contentType = rec.header("Content-Type").value_or("");
    if (lower(contentType).rfind("multipart/", 0) == 0) {
        rec.parts = parseMultipart(contentType, rec.body);
    }

    Responder responder;
    unsigned generation = 0;
    {
        std::lock_guard lock(mutex_);
        rec.arrival = requests_.size();
        requests_.push_back(rec);
        changed_.notify_all();
        responder = answering(method, rec.path);
        generation = releaseGeneration_;
    }
    Answer answer = responder ? responder(rec) : Answer::json(404, R"({"code":404,"message":"no route"})");

    auto heldUntilRelease = [this, generation](std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return stopping_ || releaseGeneration_ != generation; });
        return stopping_ || releaseGeneration_ != generation;
    };

    if (answer.never) {
        heldUntilRelease(std::chrono::minutes(5));
        rs.status = 503;
        return;
    }
    if (answer.delay.count() > 0 && heldUntilRelease(answer.delay)) {
        rs.status = 503;
        return;
    }
    rs.status = answer.status;
    if (answer.drop) {
        // The head promises more than the one byte that follows, then the
        // connection closes: a cut-off answer, never one a client could take
        // as complete (a chunked body cut short may be) nor resend unseen (a
        // close before any byte may be).
        // With a Content-Encoding among its headers, not even that byte
        // comes: the encoded body is lost whole.
        bool encoded = false;
        for (const auto& [k, v] : answer.headers) {
            rs.set_header(k, v);
            encoded = encoded || lower(k) == "content-encoding";
        }
        rs.set_content_provider(64, answer.contentType, [encoded](std::size_t, std::size_t, httplib::DataSink& sink) {
            if (!encoded) {
                sink.write("{", 1);
            }
            return false;
        });
        return;
    }
    for (const auto& [k, v] : answer.headers) {
        rs.set_header(k, v);
    }
    // A held stream ends as soon as its client leaves, so it keeps no thread
    // for a connection nobody reads.
    const auto connection = std::make_shared<int>(-1);  // -1: not looked for yet, -2: not found
    auto clientGone = [this, connection, clientPort = rq.remote_port]() {
#ifdef __linux__
        if (*connection == -1) {
            *connection = -2;
            visitAccepted(port_, clientPort, [&](int fd) {
                *connection = fd;
                return false;
            });
        }
#endif
        return clientLeft(*connection);
    };
    if (answer.pull) {
        auto pull = answer.pull;
        rs.set_chunked_content_provider(answer.contentType, [this, pull, clientGone](std::size_t, httplib::DataSink& sink) {
            for (;;) {
                {
                    std::lock_guard lock(mutex_);
                    if (stopping_) {
                        sink.done();
                        return true;
                    }
                }
                if (!sink.is_writable() || clientGone()) {
                    return false;
                }
                auto next = pull(std::chrono::milliseconds(50));
                if (!next.has_value()) {
                    sink.done();
                    return true;
                }
                if (!next->empty()) {
                    return sink.write(next->data(), next->size());
                }
            }
        });
        return;
    }
    if (!answer.chunks) {
        rs.set_content(answer.body, answer.contentType);
        return;
    }
    auto chunks = std::make_shared<std::vector<Chunk>>(*answer.chunks);
    auto index = std::make_shared<std::size_t>(0);
    const bool keepOpen = answer.keepOpen;
    rs.set_chunked_content_provider(
        answer.contentType,
        [chunks, index, keepOpen, heldUntilRelease, clientGone](std::size_t, httplib::DataSink& sink) {
            if (*index < chunks->size()) {
                const auto& chunk = (*chunks)[*index];
                ++*index;
                if (chunk.delay.count() > 0 && heldUntilRelease(chunk.delay)) {
                    sink.done();
                    return true;
                }
                return sink.write(chunk.data.data(), chunk.data.size());
            }
            if (keepOpen) {
                // Stay open, checking now and then whether the client left.
                while (!heldUntilRelease(std::chrono::milliseconds(50))) {
                    if (!sink.is_writable() || clientGone()) {
                        return false;
                    }
                }
            }
            sink.done();
            return true;
        });
}

} // namespace testsupport
