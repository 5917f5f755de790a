// The signed-in user's own profile, avatar and company logo. Pictures are
// kept in memory and served back under /files/, so a new picture shows.
#include "support/dev_backend_features.h"
#include "support/dev_backend_keep.h"

#include <map>
#include <memory>
#include <mutex>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

// Shared by the upload, download and save callbacks, which hold it through one shared_ptr; the
// mutex guards both the map and the counter. The counter runs across both folders, so an upload
// gets a new path instead of overwriting an earlier picture.
struct Pictures {
    std::mutex mutex;
    std::map<std::string, RecordedPart> files;  // path under /files/ to the upload
    int next = 1;
};

// An empty phone or email is answered as null, so a client that clears one by sending "" reads
// null back.
Json profileJson(const DevAccount& account)
{
    return {{"user_id", account.userId},
            {"tenant_id", account.tenantId},
            {"nickname", account.nickname},
            {"avatar_url", account.avatarUrl ? Json(*account.avatarUrl) : Json(nullptr)},
            {"phone", account.phone.empty() ? Json(nullptr) : Json(account.phone)},
            {"email", account.email.empty() ? Json(nullptr) : Json(account.email)}};
}

// Characters, not bytes, of a UTF-8 text.
std::size_t characters(const std::string& text)
{
    // Counts the bytes that do not continue a UTF-8 sequence: "昵称" is six bytes but two
    // characters.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool validPhone(const std::string& phone)
{
    return phone.size() == 11 && phone[0] == '1' && std::all_of(phone.begin(), phone.end(), [](char c) {
               return c >= '0' && c <= '9';
           });
}

// Judges the type by the file name alone, after its last dot: "Photo.JPEG" gives "jpg", while
// "a.png.zip" and a name without a dot give none.
std::optional<std::string> extensionOf(const RecordedPart& part)
{
    const std::string name = part.filename.value_or("");
    const auto dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "jpeg") {
        extension = "jpg";
    }
    if (extension != "png" && extension != "jpg") {
        return std::nullopt;
    }
    return extension;
}

} // namespace

void mountDevProfile(DevRoutes& server, DevBackend& backend)
{
    auto pictures = std::make_shared<Pictures>();
    // Read once at mounting, so the server must know its origin by then; every picture URL starts
    // with it.
    const std::string origin = server.origin();
    // The first callback writes the pictures out as JSON and the second reads them back. The
    // content goes through Base64 because JSON text cannot hold arbitrary bytes.
    backend.keep(
        "profile.pictures",
        [pictures] {
            std::lock_guard lock(pictures->mutex);
            Json files = Json::object();
            for (const auto& [path, part] : pictures->files) {
                files[path] = {{"name", part.name},
                               {"filename", part.filename},
                               {"content_type", part.contentType},
                               {"bytes", devBase64(part.content)}};
            }
            return Json{{"files", files}, {"next", pictures->next}};
        },
        [pictures](const Json& in) {
            // Built before the lock is taken, so a malformed file entry throws while the stored
            // pictures are still untouched.
            std::map<std::string, RecordedPart> files;
            for (const auto& [path, file] : in.at("files").items()) {
                files[path] = {file.at("name").get<std::string>(), file.at("filename").get<std::optional<std::string>>(),
                               file.at("content_type").get<std::optional<std::string>>(),
                               devFromBase64(file.at("bytes").get<std::string>())};
            }
            std::lock_guard lock(pictures->mutex);
            pictures->files = std::move(files);
            pictures->next = in.at("next").get<int>();
        });
    // Keeps an uploaded picture and answers the URL it is served under, or none.
    const auto keep = [pictures, origin](const RecordedRequest& request, const std::string& field,
                                         const std::string& folder) -> std::optional<std::string> {
        // The first part that has the right field name, a file name, an accepted extension and
        // some content wins; the others are skipped without using up a number.
        for (const RecordedPart& part : request.parts) {
            const auto extension = extensionOf(part);
            if (part.name != field || !part.filename || !extension || part.content.empty()) {
                continue;
            }
            std::lock_guard lock(pictures->mutex);
            // With the counter at 3, "me.JPEG" sent as an avatar is kept as "avatars/3.jpg" and
            // the next upload gets 4.
            const std::string path = folder + "/" + std::to_string(pictures->next++) + "." + *extension;
            pictures->files[path] = part;
            return origin + "/files/" + path;
        }
        return std::nullopt;
    };

    server.on("GET", "/api/me/profile", [&backend](const RecordedRequest& request) {
        const auto account = backend.accountOf(request);
        return account ? devOk(profileJson(*account)) : devUnauthorised();
    });
    // All fields are checked before the account is touched, so one bad value leaves the whole
    // profile as it was. A field that is absent keeps its stored value, while an empty phone or
    // email clears it.
    server.on("PATCH", "/api/me/profile", [&backend](const RecordedRequest& request) {
        if (!backend.accountOf(request)) {
            return devUnauthorised();
        }
        const auto body = devBody(request);
        if (!body) {
            return devFailure(400, 40000, "请求体格式不正确");
        }
        // A value that is not a string counts as absent, so {"nickname": null} changes nothing and
        // is not an error.
        const auto text = [&body](const char* key) -> std::optional<std::string> {
            return body->contains(key) && (*body)[key].is_string() ? std::optional((*body)[key].get<std::string>())
                                                                    : std::nullopt;
        };
        const auto nickname = text("nickname");
        const auto phone = text("phone");
        const auto email = text("email");
        if (nickname && (nickname->empty() || characters(*nickname) > 32)) {
            return devFailure(400, 40010, "昵称须为 1～32 个字符");
        }
        if (phone && !phone->empty() && !validPhone(*phone)) {
            return devFailure(400, 40011, "请输入有效的中国大陆手机号");
        }
        // The limit here is in bytes, unlike the nickname's, which is in characters.
        if (email && !email->empty() && (email->size() > 128 || email->find('@') == std::string::npos)) {
            return devFailure(400, 40012, "请输入有效的邮箱");
        }
        // The account is looked up a second time here, so the result can still be empty and is
        // then answered as unauthorised.
        const auto saved = backend.updateAccount(request, [&](DevAccount& account) {
            if (nickname) {
                account.nickname = *nickname;
            }
            if (phone) {
                account.phone = *phone;
            }
            if (email) {
                account.email = *email;
            }
        });
        return saved ? devOk(profileJson(*saved)) : devUnauthorised();
    });
    server.on("POST", "/api/me/avatar", [&backend, keep](const RecordedRequest& request) {
        if (!backend.accountOf(request)) {
            return devUnauthorised();
        }
        const auto url = keep(request, "avatar", "avatars");
        if (!url) {
            return devFailure(400, 40013, "请选择不超过 5 MB 的 JPG 或 PNG 图片");
        }
        // Only the URL on the account changes. The previous picture stays in the map, so its old
        // URL goes on answering.
        const auto saved = backend.updateAccount(request, [&](DevAccount& account) { account.avatarUrl = *url; });
        return saved ? devOk(profileJson(*saved)) : devUnauthorised();
    });
    server.on("POST", "/api/tenant/logo", [&backend, keep](const RecordedRequest& request) {
        const auto account = backend.accountOf(request);
        if (!account) {
            return devUnauthorised();
        }
        // Only the company's administrator; of the demo accounts, that is "demo".
        if (account->account != DevBackend::kDemoAccount) {
            return devFailure(403, 403, "仅公司管理员可更换公司图标");
        }
        // Reached only after the account checks, so a refused caller's picture is not stored.
        const auto url = keep(request, "logo", "logos");
        if (!url) {
            return devFailure(400, 40013, "请选择不超过 5 MB 的 JPG 或 PNG 图片");
        }
        backend.setTenantLogo(account->tenantId, *url);
        return devOk({{"logo_url", *url}});
    });
    server.onPrefix("GET", "/files/", [pictures](const RecordedRequest& request) {
        std::lock_guard lock(pictures->mutex);
        // What follows the prefix is the map key itself: "/files/logos/4.png" looks up
        // "logos/4.png".
        const auto it = pictures->files.find(request.path.substr(std::string("/files/").size()));
        if (it == pictures->files.end()) {
            return Answer::text(404, "not found");
        }
        // Two types are enough because extensionOf lets only png and jpg into the stored paths.
        // The size test keeps the substr start from wrapping on a short path.
        const bool png = it->first.size() > 4 && it->first.substr(it->first.size() - 4) == ".png";
        return Answer::text(200, it->second.content, png ? "image/png" : "image/jpeg");
    });
}

} // namespace testsupport
