#pragma once

// A server for development and end-to-end tests: it speaks the endpoints the
// client uses so far, with one demo account and one account that still needs
// activation. Mount it on a LoopbackServer (HTTP or HTTPS). Its state lives in
// memory, or in a state file when one is given, so that a restart keeps it.

#include "support/dev_backend_store.h"
#include "support/loopback_server.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class DevBackend;

// The routes a feature registers. A route that may change state writes the
// backend's state file after its handler and before its answer goes out, so
// what the client was told is saved is saved.
class DevRoutes {
public:
    DevRoutes(LoopbackServer& server, DevBackend& backend) : server_(server), backend_(backend) {}
    void on(const std::string& method, const std::string& path, Responder responder);
    void on(const std::string& method, const std::string& path, Answer answer)
    {
        on(method, path, [answer = std::move(answer)](const RecordedRequest&) { return answer; });
    }
    void onPrefix(const std::string& method, const std::string& prefix, Responder responder);
    std::string origin() const { return server_.origin(); }

private:
    Responder kept(const std::string& method, Responder responder) const;

    LoopbackServer& server_;
    DevBackend& backend_;
};

struct DevAccount {
    std::string account;
    // "salt$digest" of the password (see devSealPassword); empty: not activated yet.
    std::string sealedPassword;
    std::string phone;
    std::string userId;
    std::string tenantId;
    std::string nickname;
    std::string email;
    std::optional<std::string> avatarUrl;
};

// A password as the backend keeps it: a random salt and its PBKDF2 digest,
// so the state file holds no password; and whether a password matches one.
std::string devSealPassword(const std::string& password);
bool devPasswordMatches(const std::string& sealed, const std::string& password);

class DevBackend {
public:
    static constexpr const char* kDemoAccount = "demo";
    static constexpr const char* kDefaultDemoPassword = "Corvane2026";
    static constexpr const char* kNewcomerAccount = "newcomer";
    // A second user of the demo company, signed in with the demo password.
    static constexpr const char* kColleagueAccount = "colleague";

    explicit DevBackend(std::string demoPassword = kDefaultDemoPassword);
    // Keeps the state in the SQLite file at statePath (created when missing);
    // reset forgets what it holds and starts from the demo data.
    DevBackend(std::string demoPassword, const std::string& statePath, bool reset = false);
    ~DevBackend();

    // Registers every endpoint on the server; with a state file, then loads
    // what the file holds over the demo data.
    void mount(LoopbackServer& server);

    // A piece of state kept in the state file under name: save gives its
    // document, load replaces the piece by one (and throws when it cannot).
    using Document = nlohmann::ordered_json;
    void keep(const std::string& name, std::function<Document()> save, std::function<void(const Document&)> load);
    // The same for a piece that saves and restores itself under its own mutex.
    template <class Data>
    void keepLocked(const std::string& name, std::shared_ptr<Data> data)
    {
        keep(
            name,
            [data] {
                std::lock_guard lock(data->mutex);
                return Document(data->state());
            },
            [data](const Document& in) {
                std::lock_guard lock(data->mutex);
                data->restoreState(in);
            });
    }
    // Writes every kept piece that changed since the last write, in one
    // transaction; nothing without a state file. Throws when the write fails.
    void persist();

    // Sends an event to every open event stream.
    void publish(const std::string& event, const nlohmann::ordered_json& data);
    // Ends every session (their tokens stop working) and tells the streams.
    void endSessions(const std::string& reason);
    // Adds or removes a module of the demo snapshot and announces it.
    void setModuleGranted(const std::string& moduleCode, const std::string& moduleName, bool granted);
    // Replaces the demo snapshot's sidebar roles (id, name) and announces it.
    void setSidebarRoles(std::vector<std::pair<std::string, std::string>> roles);

    // The signed-in account of a request's bearer token, or none.
    std::optional<DevAccount> accountOf(const RecordedRequest& request) const;

    // Changes the signed-in account of a request under the backend's lock
    // and answers it as changed; none without a session.
    std::optional<DevAccount> updateAccount(const RecordedRequest& request,
                                            const std::function<void(DevAccount&)>& change);
    void setTenantLogo(const std::string& tenantId, const std::string& logoUrl);

    // How long an event stream may stay silent before it carries a comment
    // line: clients give up on a stream that says nothing for a while.
    static constexpr std::chrono::milliseconds kStreamKeepAlive{15'000};
    void setStreamKeepAlive(std::chrono::milliseconds interval);

    std::size_t openStreams() const;
    std::size_t activeSessions() const;

private:
    // Locked on its own: its connection's thread reads it without the backend.
    struct Stream {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::string> pending;
        bool closed = false;
    };
    struct Module {
        std::string id;
        std::string code;
        std::string name;
    };

    Answer lookup(const RecordedRequest& request);
    Answer login(const RecordedRequest& request);
    Answer activate(const RecordedRequest& request);
    Answer logout(const RecordedRequest& request);
    Answer changePassword(const RecordedRequest& request);
    Answer context(const RecordedRequest& request);
    Answer modules(const RecordedRequest& request);
    Answer events(const RecordedRequest& request);

    // The account of a request's bearer token, or none (lock held).
    const DevAccount* authorised(const RecordedRequest& request) const;
    // Marks every open stream closed (lock held).
    void closeStreams();
    Answer issueToken(const DevAccount& account);
    nlohmann::ordered_json permissions() const;
    void broadcast(const std::string& frame);
    void keepOwnState();
    void restore();

    mutable std::mutex mutex_;
    std::chrono::milliseconds streamKeepAlive_ = kStreamKeepAlive;
    std::map<std::string, DevAccount> accounts_;
    std::map<std::string, std::string> tokens_;  // digest of a token to its account
    std::vector<Module> modules_;
    std::map<std::string, std::string> tenantLogos_;  // tenant to logo URL
    // Streams live as long as their connection's body source holds them.
    std::vector<std::weak_ptr<Stream>> streams_;
    unsigned nextToken_ = 1;
    unsigned nextModuleId_ = 50001;
    std::vector<std::pair<std::string, std::string>> sidebarRoles_{{"30001", "管理员"}};

    struct Kept {
        std::string name;
        std::function<Document()> save;
        std::function<void(const Document&)> load;
    };
    std::unique_ptr<DevStateFile> stateFile_;
    std::mutex persistMutex_;  // taken before any piece's own lock, never after
    std::vector<Kept> kept_;
    std::map<std::string, std::string> written_;  // what the file holds, by name
    std::string origin_;
    // The servers routing into this backend, stopped before it goes.
    std::vector<std::weak_ptr<LoopbackServer*>> mounted_;
};

} // namespace testsupport
