// The state file behind the development backend: the routes that write it,
// the backend's own accounts and sessions in it, and loading it at start.
#include "support/dev_backend_keep.h"

#include "support/dev_backend.h"
#include "support/dev_backend_features.h"
#include "support/dev_backend_store.h"

#include <iostream>

namespace testsupport {

// Keeps the backend's in-memory data in step with a state file, as one JSON document per named
// piece. Each piece registers a save and a load callback through keep; restore then feeds the
// stored documents to the loads, and persist writes back the pieces whose text changed. Routes
// registered through DevRoutes call persist after each request whose method may change data,
// before the answer goes out. Pieces must therefore be registered before restore runs, or their
// stored documents are not loaded. Without a state file, restore and persist do nothing.
DEV_KEEP_FIELDS(DevAccount, account, sealedPassword, phone, userId, tenantId, nickname, email, avatarUrl)

namespace {

bool mayChange(const std::string& method)
{
    return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text matches at every position, so the loop would insert without end;
    // restore passes one when no origin was stored.
    if (from.empty() || from == to) {
        return;
    }
    // The search resumes behind the inserted text, so a replacement that contains the old text is
    // not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string devBase64(const std::string& bytes)
{
    std::string out;
    // Four characters per started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast keeps bytes above 127 from sign-extending into the other bits. A lone "M" (77)
        // becomes 0x4D0000, whose top sextets 19 and 16 give "TQ==".
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        if (i + 2 < bytes.size()) {
            value |= static_cast<unsigned char>(bytes[i + 2]);
        }
        out.push_back(kBase64[(value >> 18) & 63]);
        out.push_back(kBase64[(value >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kBase64[(value >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kBase64[value & 63] : '=');
    }
    return out;
}

// Collects six bits per character and emits a byte once eight are there; leftover bits are
// dropped. "TQ==" gives 19 * 64 + 16 = 1232, and 1232 >> 4 is 77, "M" again.
std::string devFromBase64(const std::string& text)
{
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        const char* at = std::char_traits<char>::find(kBase64, 64, c);
        if (at == nullptr) {
            continue;  // padding
        }
        value = (value << 6) | static_cast<unsigned>(at - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return out;
}

Responder DevRoutes::kept(const std::string& method, Responder responder) const
{
    if (!mayChange(method)) {
        return responder;
    }
    // The wrapper captures the backend, not this, so it does not depend on the DevRoutes object
    // staying alive.
    DevBackend* backend = &backend_;
    return [backend, responder = std::move(responder)](const RecordedRequest& request) {
        // The handler has to return first: its locks are then released, and the save callbacks can
        // take them. A failed write does not undo the change in memory.
        Answer answer = responder(request);
        try {
            backend->persist();
        } catch (const std::exception& error) {
            // Not "saved" when it is not: the client learns the write failed.
            std::cerr << "corvane-dev-backend: " << error.what() << std::endl;
            return devFailure(500, 50000, "服务器保存数据失败，请稍后重试");
        }
        return answer;
    };
}

void DevRoutes::on(const std::string& method, const std::string& path, Responder responder)
{
    server_.on(method, path, kept(method, std::move(responder)));
}

void DevRoutes::onPrefix(const std::string& method, const std::string& prefix, Responder responder)
{
    server_.onPrefix(method, prefix, kept(method, std::move(responder)));
}

// Opens the state file and, on reset, empties it; loading is left to restore.
DevBackend::DevBackend(std::string demoPassword, const std::string& statePath, bool reset)
    : DevBackend(std::move(demoPassword))
{
    stateFile_ = std::make_unique<DevStateFile>(statePath);
    if (reset) {
        stateFile_->clear();
    }
}

DevBackend::~DevBackend()
{
    // A server declared before its backend outlives it: its threads may still
    // be inside a handler of this backend, so they end first.
    for (const auto& mounted : mounted_) {
        if (const auto server = mounted.lock()) {
            (*server)->stop();
        }
    }
}

// The name is the piece's key in the file, so it must be unique. Both callbacks run under
// persistMutex_ and must not call keep or persist.
void DevBackend::keep(const std::string& name, std::function<Document()> save,
                      std::function<void(const Document&)> load)
{
    std::lock_guard lock(persistMutex_);
    kept_.push_back({name, std::move(save), std::move(load)});
}

// The origin's load does nothing because restore reads that document itself, before any other
// piece.
void DevBackend::keepOwnState()
{
    // Where the stored links pointed: a restart on another port moves them.
    keep("origin", [this] { return Document{{"origin", origin_}}; }, [](const Document&) {});
    keep(
        "sessions",
        [this] {
            std::lock_guard lock(mutex_);
            Document modules = Document::array();
            for (const Module& module : modules_) {
                modules.push_back({module.id, module.code, module.name});
            }
            return Document{{"accounts", accounts_},         {"tokens", tokens_},
                            {"modules", modules},            {"tenant_logos", tenantLogos_},
                            {"sidebar_roles", sidebarRoles_}, {"next_token", nextToken_},
                            {"next_module_id", nextModuleId_}};
        },
        [this](const Document& in) {
            // These collections are read into locals before mutex_ is taken, so a missing or
            // mistyped one throws while the current data still stands.
            auto accounts = in.at("accounts").get<std::map<std::string, DevAccount>>();
            auto tokens = in.at("tokens").get<std::map<std::string, std::string>>();
            std::vector<Module> modules;
            for (const Document& module : in.at("modules")) {
                modules.push_back({module.at(0).get<std::string>(), module.at(1).get<std::string>(),
                                   module.at(2).get<std::string>()});
            }
            auto logos = in.at("tenant_logos").get<std::map<std::string, std::string>>();
            auto sidebar = in.at("sidebar_roles").get<std::vector<std::pair<std::string, std::string>>>();
            std::lock_guard lock(mutex_);
            accounts_ = std::move(accounts);
            tokens_ = std::move(tokens);
            modules_ = std::move(modules);
            tenantLogos_ = std::move(logos);
            sidebarRoles_ = std::move(sidebar);
            nextToken_ = in.at("next_token").get<unsigned>();
            nextModuleId_ = in.at("next_module_id").get<unsigned>();
        });
}

void DevBackend::restore()
{
    if (!stateFile_) {
        return;
    }
    {
        std::lock_guard lock(persistMutex_);
        std::map<std::string, std::string> stored = stateFile_->readAll();
        std::string storedOrigin;
        if (const auto found = stored.find("origin"); found != stored.end()) {
            // Parsing with exceptions off, so malformed text does not end the restore here.
            storedOrigin = devText(Document::parse(found->second, nullptr, false), "origin");
        }
        for (const Kept& piece : kept_) {
            const auto found = stored.find(piece.name);
            if (found == stored.end()) {
                continue;
            }
            std::string body = found->second;
            // Works on the raw text before parsing, so links at any depth follow a move, say from
            // port 8080 to 9090.
            replaceAll(body, storedOrigin, origin_);
            try {
                piece.load(Document::parse(body));
            } catch (const std::exception& error) {
                // A file from an older build: that piece starts from the demo data.
                std::cerr << "corvane-dev-backend: stored " << piece.name << " not loaded (" << error.what()
                          << "), demo data instead" << std::endl;
            }
        }
        // Holds the text as stored, not as rewritten, so persist sees moved links as a difference
        // and writes them.
        written_ = std::move(stored);
    }
    // Outside the block above because persist locks persistMutex_ itself. It also writes the demo
    // data of pieces that were absent or failed to load.
    persist();
}

void DevBackend::persist()
{
    if (!stateFile_) {
        return;
    }
    // Held from the snapshots through the write, so a slower request cannot overwrite newer data
    // with older.
    std::lock_guard lock(persistMutex_);
    std::map<std::string, std::string> changed;
    for (const Kept& piece : kept_) {
        std::string body = piece.save().dump();
        const auto found = written_.find(piece.name);
        if (found == written_.end() || found->second != body) {
            changed.emplace(piece.name, std::move(body));
        }
    }
    stateFile_->write(changed);
    // Updated only after the write succeeded; if it throws, the pieces still differ and the next
    // persist tries them again.
    for (auto& [name, body] : changed) {
        written_[name] = std::move(body);
    }
}

} // namespace testsupport
