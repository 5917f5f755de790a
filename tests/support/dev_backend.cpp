/*
 * Answers sign-in, profile, module and event-stream requests from maps and lists held in memory.
 * mount binds the handlers to a server; login and activate hand out a token, and authorised later
 * turns a request's token back into its account. Changes made through the setters or endSessions
 * are queued as server-sent event frames on the open streams, and each connection drains its own
 * queue. mutex_ guards the backend's state and is not recursive, so the public methods and
 * handlers take it while helpers such as authorised, issueToken, permissions, broadcast and
 * closeStreams expect it to be held already. A stream's own mutex is taken after mutex_, never
 * before it.
 */
#include "support/dev_backend.h"

#include "support/dev_backend_features.h"

#include "authorization/workspace_modules.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>

#include <algorithm>
#include <map>
#include <random>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

// A missing key and a value that is not a string both give "", so handlers treat them like an
// empty field and never throw on them.
std::string text(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string randomTokenPart()
{
    // Connections and tests may ask from several threads, and drawing from the one shared engine
    // changes it, so each call holds the lock.
    static std::mutex guard;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard lock(guard);
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    for (int i = 0; i < 24; ++i) {
        // sizeof counts the terminating zero, hence the minus one: 37 - 1 leaves the 36 letters
        // and digits.
        out.push_back(digits[random() % (sizeof(digits) - 1)]);
    }
    return out;
}

// The 32 derived bytes become 64 hex digits. Round count and length are not written into the seal,
// so changing either makes every seal already stored stop matching.
std::string passwordDigest(const std::string& salt, const std::string& password)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, QByteArray::fromStdString(password),
                                              QByteArray::fromStdString(salt), 4096, 32)
        .toHex()
        .toStdString();
}

// Sessions are kept by the digest of their token, so the state file holds no usable token.
std::string tokenKey(const std::string& token)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(token), QCryptographicHash::Sha256).toHex().toStdString();
}

// The demo accounts' seals, made once per process: every test makes backends.
std::string demoSeal(const std::string& account, const std::string& password)
{
    static std::mutex guard;
    static std::map<std::pair<std::string, std::string>, std::string> seals;
    std::lock_guard lock(guard);
    // The lookup inserts an empty string for a new pair, and empty means not made yet. The lock
    // stays held while the digest is computed, so two threads never make the same seal side by
    // side.
    auto& seal = seals[{account, password}];
    if (seal.empty()) {
        seal = devSealPassword(password);
    }
    return seal;
}

} // namespace

std::string devSealPassword(const std::string& password)
{
    // An empty seal marks an account as not activated, so an empty password must not produce a
    // digest.
    if (password.empty()) {
        return {};
    }
    const std::string salt = randomTokenPart();
    // The salt holds only letters and digits, so the first "$" is sure to be the separator.
    return salt + "$" + passwordDigest(salt, password);
}

bool devPasswordMatches(const std::string& sealed, const std::string& password)
{
    // An account that is not activated has an empty seal without "$", so no password matches it.
    const auto dollar = sealed.find('$');
    return dollar != std::string::npos && !password.empty() &&
           passwordDigest(sealed.substr(0, dollar), password) == sealed.substr(dollar + 1);
}

DevBackend::DevBackend(std::string demoPassword)
{
    // The braces fill DevAccount in the order its fields are declared. Nearly all are strings, so
    // a field inserted in the middle would shift these values without a compile error.
    accounts_[kDemoAccount] = {kDemoAccount, demoSeal(kDemoAccount, demoPassword), "13800138000", "10001", "20001",
                               "演示用户", "demo@corvane.example", std::nullopt};
    // The empty second value leaves this account without a password, which is what activate
    // requires.
    accounts_[kNewcomerAccount] = {kNewcomerAccount, "", "", "10002", "20001", "新同事", "", std::nullopt};
    accounts_[kColleagueAccount] = {kColleagueAccount, demoSeal(kColleagueAccount, demoPassword), "13800138001",
                                    "10003", "20001", "同事", "", std::nullopt};
    // One module of every group the workspace knows, plus one it does not.
    const std::vector<std::pair<std::string, std::string>> modules = {
        {"SYSTEM_MANAGEMENT-TENANT_MANAGEMENT", "系统管理:公司管理"},
        {"SYSTEM_MANAGEMENT-USER_MANAGEMENT", "系统管理:员工账号"},
        {"SYSTEM_MANAGEMENT-ROLE_PERMISSION", "系统管理:角色权限"},
        {"SYSTEM_MANAGEMENT-ORGANIZATION_MANAGEMENT", "系统管理:部门职位"},
        {"FINANCE_MANAGEMENT-BUSINESS_FLOW", "财务收支:收支流水"},
        {"FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT", "财务收支:分类管理"},
        {"FINANCE_MANAGEMENT-CHANNEL_ACCOUNT", "财务收支:渠道账户"},
        {"FINANCE_MANAGEMENT-ALIPAY_SYNC", "财务收支:账单同步"},
        {"DATA_ANALYSIS-PLIMO", "数据分析:Plimo"},
        {"USER_MANAGEMENT-PLIMO", "用户管理:Plimo"},
        {"DEVELOP_MANAGEMENT-PLIMO", "开发管理:Plimo"},
        {"INCREMENT_MARKETING-PLIMO", "增长营销:Plimo"},
        {"TEAM_COLLABORATION-MAIL", "团队协作:企业邮箱"},
        {"WORK_TASK-TODO", "工作任务:待办事项"},
    };
    // Ids count up from 50001, so these fourteen modules get 50001 to 50014 and the next one
    // granted gets 50015.
    for (const auto& [code, name] : modules) {
        modules_.push_back({std::to_string(nextModuleId_++), code, name});
    }
}

// events copies the interval when a stream opens, so a new value reaches only streams opened
// afterwards.
void DevBackend::setStreamKeepAlive(std::chrono::milliseconds interval)
{
    std::lock_guard lock(mutex_);
    streamKeepAlive_ = interval;
}

void DevBackend::mount(LoopbackServer& server)
{
    origin_ = server.origin();
    mounted_.push_back(server.lifetime());
    DevRoutes routes(server, *this);
    // Wraps a member function as a responder. The wrapper holds a bare pointer to the backend,
    // which therefore has to exist for as long as a server may call it.
    const auto bind = [this](Answer (DevBackend::*handler)(const RecordedRequest&)) {
        return [this, handler](const RecordedRequest& request) { return (this->*handler)(request); };
    };
    routes.on("POST", "/api/auth/lookup", bind(&DevBackend::lookup));
    routes.on("POST", "/api/auth/login", bind(&DevBackend::login));
    routes.on("POST", "/api/auth/activate", bind(&DevBackend::activate));
    routes.on("POST", "/api/auth/logout", bind(&DevBackend::logout));
    routes.on("PUT", "/api/me/password", bind(&DevBackend::changePassword));
    routes.on("GET", "/api/me/context", bind(&DevBackend::context));
    routes.on("GET", "/api/me/modules", bind(&DevBackend::modules));
    // Registered on the server itself, so this route does not pass through the DevRoutes wrapper.
    server.on("GET", "/api/events", bind(&DevBackend::events));
    mountDevFeatures(routes, *this);
    // The features and the backend register their kept pieces first; restore comes last so that
    // they are all known when saved state is loaded.
    keepOwnState();
    restore();
}

// Returns a copy, because the pointer from authorised is only good while the lock is held.
std::optional<DevAccount> DevBackend::accountOf(const RecordedRequest& request) const
{
    std::lock_guard lock(mutex_);
    const DevAccount* account = authorised(request);
    return account ? std::optional<DevAccount>(*account) : std::nullopt;
}

// Returns a pointer into accounts_, valid only under mutex_. Null covers a missing header, another
// scheme, an unknown token and a token whose account is gone.
const DevAccount* DevBackend::authorised(const RecordedRequest& request) const
{
    const auto header = request.header("Authorization");
    const std::string prefix = "Bearer ";
    // rfind with position 0 tests only the start of the header, so it works as "starts with"; the
    // match is case-sensitive.
    if (!header || header->rfind(prefix, 0) != 0) {
        return nullptr;
    }
    auto token = tokens_.find(tokenKey(header->substr(prefix.size())));
    if (token == tokens_.end()) {
        return nullptr;
    }
    auto account = accounts_.find(token->second);
    return account == accounts_.end() ? nullptr : &account->second;
}

Answer DevBackend::issueToken(const DevAccount& account)
{
    // The counter keeps tokens distinct even if two random parts were equal. The first one looks
    // like "dev-1-" followed by 24 characters.
    const std::string token = "dev-" + std::to_string(nextToken_++) + "-" + randomTokenPart();
    // Only the digest is stored, so the answer below is the one place the token itself appears.
    // Earlier tokens of the account stay valid, which allows several sessions at once.
    tokens_[tokenKey(token)] = account.account;
    return devOk({{"access_token", token},
               {"token_type", "Bearer"},
               {"user_id", account.userId},
               {"tenant_id", account.tenantId}});
}

Answer DevBackend::lookup(const RecordedRequest& request)
{
    const auto in = devBody(request);
    if (!in) {
        return devFailure(400, 40000, "请求格式不正确");
    }
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(text(*in, "account"));
    const bool exists = it != accounts_.end();
    // The newcomer gives true and false, an unknown account false twice. The && also keeps the end
    // iterator from being dereferenced.
    return devOk({{"exists", exists}, {"password_set", exists && !it->second.sealedPassword.empty()}});
}

Answer DevBackend::login(const RecordedRequest& request)
{
    const auto in = devBody(request);
    if (!in) {
        return devFailure(400, 40000, "请求格式不正确");
    }
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(text(*in, "account"));
    // An unknown account, a wrong password and an account not yet activated all get the same
    // answer.
    if (it == accounts_.end() || !devPasswordMatches(it->second.sealedPassword, text(*in, "password"))) {
        return devFailure(400, 40001, "账号或密码错误");
    }
    return issueToken(it->second);
}

Answer DevBackend::activate(const RecordedRequest& request)
{
    const auto in = devBody(request);
    if (!in) {
        return devFailure(400, 40000, "请求格式不正确");
    }
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(text(*in, "account"));
    // Works once per account: after the seal is set, a second call ends here.
    if (it == accounts_.end() || !it->second.sealedPassword.empty()) {
        return devFailure(400, 40002, "账号无需激活");
    }
    const std::string password = text(*in, "password");
    // Both checks come before any write, so a refused activation leaves the account as it was and
    // can be tried again.
    if (password.empty() || password != text(*in, "confirm_password")) {
        return devFailure(400, 40003, "两次输入的密码不一致");
    }
    it->second.sealedPassword = devSealPassword(password);
    it->second.phone = text(*in, "phone");
    return issueToken(it->second);
}

// Removes just the token sent, so other sessions of the account go on. A missing or unknown token
// still gets a success answer.
Answer DevBackend::logout(const RecordedRequest& request)
{
    std::lock_guard lock(mutex_);
    const auto header = request.header("Authorization").value_or("");
    if (header.rfind("Bearer ", 0) == 0) {
        // 7 is the length of "Bearer " with its space.
        tokens_.erase(tokenKey(header.substr(7)));
    }
    return devOk(nullptr);
}

Answer DevBackend::changePassword(const RecordedRequest& request)
{
    const auto in = devBody(request);
    std::lock_guard lock(mutex_);
    const DevAccount* account = authorised(request);
    if (account == nullptr) {
        return devUnauthorised();
    }
    // The session is checked before the body, so a request without one is answered as unauthorised
    // whatever it carries. Testing in first keeps an unreadable body from being dereferenced.
    if (!in || !devPasswordMatches(account->sealedPassword, text(*in, "current_password"))) {
        return devFailure(400, 20014, "当前密码不正确");
    }
    // authorised gives a const pointer, so the write goes through the map by account name.
    accounts_[account->account].sealedPassword = devSealPassword(text(*in, "password"));
    return devOk(nullptr);
}

Json DevBackend::permissions() const
{
    Json list = Json::array();
    // Each module adds a READ and a WRITE entry; two modules that map to one resource would list
    // it twice.
    for (const auto& module : modules_) {
        // The same module-to-resource table the client reads the grants with.
        const std::string resource =
            authorization::workspaceResourceCode(QString::fromStdString(module.code)).toStdString();
        list.push_back(resource + ".READ");
        list.push_back(resource + ".WRITE");
    }
    return list;
}

Answer DevBackend::context(const RecordedRequest& request)
{
    std::lock_guard lock(mutex_);
    const DevAccount* account = authorised(request);
    if (account == nullptr) {
        return devUnauthorised();
    }
    // Starts as an explicit array so that no roles are sent as [] rather than null.
    Json sidebar = Json::array();
    for (const auto& [id, name] : sidebarRoles_) {
        sidebar.push_back({{"id", id}, {"role_name", name}});
    }
    // An absent avatar or logo is sent as null, not left out. Both arms of those conditionals are
    // wrapped in Json because they need a common type.
    return devOk({{"user_id", account->userId},
               {"tenant_id", account->tenantId},
               {"nickname", account->nickname},
               {"phone", account->phone},
               {"tenant_name", "Tellwick 演示公司"},
               {"staff_no", "D" + account->userId},
               {"avatar_url", account->avatarUrl ? Json(*account->avatarUrl) : Json(nullptr)},
               {"gender", nullptr},
               {"tenant_logo_url", tenantLogos_.count(account->tenantId) != 0 ? Json(tenantLogos_.at(account->tenantId))
                                                                               : Json(nullptr)},
               {"assignments", Json::array({{{"department_name", "运营部"}, {"position_name", "主管"}}})},
               {"sidebar_roles", sidebar},
               {"administrator", true},
               {"super_administrator", false},
               {"permissions", permissions()},
               {"next_access_change_at", nullptr}});
}

Answer DevBackend::modules(const RecordedRequest& request)
{
    std::lock_guard lock(mutex_);
    if (authorised(request) == nullptr) {
        return devUnauthorised();
    }
    Json list = Json::array();
    for (const auto& module : modules_) {
        list.push_back({{"id", module.id}, {"module_code", module.code}, {"module_name", module.name}});
    }
    return devOk(list);
}

// Opens an event stream. The backend lock covers only the set-up; afterwards the connection calls
// pull, which works with the stream's own lock.
Answer DevBackend::events(const RecordedRequest& request)
{
    std::shared_ptr<Stream> stream;
    std::chrono::milliseconds keepAlive{};
    {
        std::lock_guard lock(mutex_);
        if (authorised(request) == nullptr) {
            return devUnauthorised();
        }
        stream = std::make_shared<Stream>();
        // Queued before the stream joins the list, so "ready" is the first frame whatever is
        // broadcast next.
        stream->pending.push_back("event: ready\ndata: {}\n\n");
        // The list holds a weak pointer and the closure below the owning one, so the stream
        // expires when the connection drops its answer.
        streams_.push_back(stream);
        keepAlive = streamKeepAlive_;
    }
    Answer answer;
    answer.contentType = "text/event-stream";
    // Holds only the stream, never the backend, so the connection may outlive it.
    auto lastSent = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    answer.pull = [stream, keepAlive, lastSent](std::chrono::milliseconds wait) -> std::optional<std::string> {
        using Clock = std::chrono::steady_clock;
        const auto due = *lastSent + keepAlive;
        std::unique_lock lock(stream->mutex);
        // Sleeps until the caller's wait or the keep-alive falls due, whichever is sooner. With a
        // wait of 1 s and 14.5 s of a 15 s interval gone, it wakes after 0.5 s.
        stream->changed.wait_until(lock, std::min(Clock::now() + wait, due),
                                   [&] { return !stream->pending.empty() || stream->closed; });
        // Pending frames go before the closed check, so a frame queued just before closing, such
        // as session.ended, is still delivered.
        if (!stream->pending.empty()) {
            std::string next = std::move(stream->pending.front());
            stream->pending.pop_front();
            *lastSent = Clock::now();
            return next;
        }
        if (stream->closed) {
            // No value ends the stream, whereas the empty string at the bottom means nothing to
            // send yet.
            return std::nullopt;
        }
        if (Clock::now() >= due) {
            *lastSent = Clock::now();
            // A line that starts with a colon is a comment in the event-stream format, so clients
            // see traffic but no event.
            return std::string(": keep-alive\n\n");
        }
        return std::string();
    };
    return answer;
}

void DevBackend::broadcast(const std::string& frame)
{
    // Expired streams are dropped from the list here and nowhere else, so they stay in it until
    // the next broadcast.
    std::erase_if(streams_, [](const std::weak_ptr<Stream>& s) { return s.expired(); });
    for (const auto& weak : streams_) {
        // A connection may end between the clean-up and this line, so the pointer is checked
        // again.
        if (auto stream = weak.lock()) {
            std::lock_guard lock(stream->mutex);
            stream->pending.push_back(frame);
            stream->changed.notify_all();
        }
    }
}

void DevBackend::closeStreams()
{
    for (const auto& weak : streams_) {
        if (auto stream = weak.lock()) {
            std::lock_guard lock(stream->mutex);
            // Only sets a flag; the notify wakes a waiting pull, which empties its queue before it
            // ends.
            stream->closed = true;
            stream->changed.notify_all();
        }
    }
}

void DevBackend::publish(const std::string& event, const Json& data)
{
    std::lock_guard lock(mutex_);
    // A blank line ends a frame, so the data must stay on one line. dump() without an indent does
    // that and escapes line breaks inside strings; the event name is inserted as it is.
    broadcast("event: " + event + "\ndata: " + data.dump() + "\n\n");
}

void DevBackend::endSessions(const std::string& reason)
{
    std::lock_guard lock(mutex_);
    // Tokens go first and everything happens under one lock, so no new stream can open with an old
    // token. The frame must be queued before closeStreams, since pull gives nothing more once it
    // has seen the stream closed and empty.
    tokens_.clear();
    broadcast("event: session.ended\ndata: " + Json{{"reason", reason}}.dump() + "\n\n");
    closeStreams();
}

void DevBackend::setModuleGranted(const std::string& moduleCode, const std::string& moduleName, bool granted)
{
    std::lock_guard lock(mutex_);
    auto it = std::find_if(modules_.begin(), modules_.end(), [&](const Module& m) { return m.code == moduleCode; });
    // Granting a module already there, or removing one that is not, changes nothing but is still
    // announced. A module removed and granted again gets a new id and moves to the end.
    if (granted && it == modules_.end()) {
        modules_.push_back({std::to_string(nextModuleId_++), moduleCode, moduleName});
    } else if (!granted && it != modules_.end()) {
        modules_.erase(it);
    }
    broadcast("event: access.changed\ndata: {}\n\n");
}

void DevBackend::setSidebarRoles(std::vector<std::pair<std::string, std::string>> roles)
{
    std::lock_guard lock(mutex_);
    sidebarRoles_ = std::move(roles);
    // The frame carries no roles; they are served by the context endpoint.
    broadcast("event: access.changed\ndata: {}\n\n");
}

std::optional<DevAccount> DevBackend::updateAccount(const RecordedRequest& request,
                                                   const std::function<void(DevAccount&)>& change)
{
    std::lock_guard lock(mutex_);
    const DevAccount* account = authorised(request);
    if (account == nullptr) {
        return std::nullopt;
    }
    DevAccount& stored = accounts_[account->account];
    // Runs with mutex_ held, so change must not call a backend method that locks it, such as
    // accountOf, or it would deadlock. It should also leave the account name alone, because that
    // name is the map key the tokens refer to.
    change(stored);
    return stored;
}

void DevBackend::setTenantLogo(const std::string& tenantId, const std::string& logoUrl)
{
    std::lock_guard lock(mutex_);
    // Replaces any earlier logo without an announcement; it shows in the next context answer.
    tenantLogos_[tenantId] = logoUrl;
}

std::size_t DevBackend::openStreams() const
{
    std::lock_guard lock(mutex_);
    // Counts streams still held by a connection, including closed ones whose connection has not
    // let go yet.
    return static_cast<std::size_t>(
        std::count_if(streams_.begin(), streams_.end(), [](const std::weak_ptr<Stream>& s) { return !s.expired(); }));
}

std::size_t DevBackend::activeSessions() const
{
    std::lock_guard lock(mutex_);
    // Counts tokens, not accounts: the demo account signed in twice gives 2.
    return tokens_.size();
}

} // namespace testsupport
