/*
 * Reads and changes the user's own profile and uploads two kinds of image, talking to the API
 * client directly with no service in between. Each method is a coroutine that awaits one request
 * and then parses the reply, so transport and parsing failures both reach whoever awaits the task.
 * The arguments are taken by value and live in the coroutine, which keeps a picked file's bytes
 * valid while its upload is suspended.
 */
#include "tenancy/data/repositories/profile_repository.h"

#include <utility>

namespace tenancy {

using foundation::Json;

namespace {

class RemoteProfileRepository final : public ProfileRepository {
public:
    explicit RemoteProfileRepository(foundation::ApiClient& api) : api_(api) {}

    QCoro::Task<SelfProfile> load() override
    {
        const Json data = co_await api_.request(QStringLiteral("GET"), QStringLiteral("/me/profile"));
        co_return SelfProfile::fromJson(data);
    }
    QCoro::Task<SelfProfile> save(std::optional<QString> nickname, std::optional<QString> phone,
                                  std::optional<QString> email) override
    {
        // Absent and empty differ: save(none, "", none) sends {"phone": ""}, while three absent
        // values still send a PATCH with the empty object {}.
        Json body = Json::object();
        if (nickname) {
            body["nickname"] = nickname->toStdString();
        }
        if (phone) {
            body["phone"] = phone->toStdString();
        }
        if (email) {
            body["email"] = email->toStdString();
        }
        const Json data = co_await api_.request(QStringLiteral("PATCH"), QStringLiteral("/me/profile"), body);
        co_return SelfProfile::fromJson(data);
    }
    QCoro::Task<SelfProfile> uploadAvatar(foundation::PickedFile file) override
    {
        // The reply is read as a whole profile, just as in load and save, so the caller can
        // replace its copy without loading again.
        const Json data = co_await api_.upload(QStringLiteral("/me/avatar"), file.bytes, QStringLiteral("avatar"),
                                               file.name);
        co_return SelfProfile::fromJson(data);
    }
    QCoro::Task<std::optional<QString>> uploadTenantLogo(foundation::PickedFile file) override
    {
        const Json data =
            co_await api_.upload(QStringLiteral("/tenant/logo"), file.bytes, QStringLiteral("logo"), file.name);
        // Only the address is taken from this reply; the rest of the object is ignored.
        co_return foundation::jsonOptionalString(foundation::jsonObject(data), "logo_url");
    }

private:
    foundation::ApiClient& api_;
};

} // namespace

std::shared_ptr<ProfileRepository> ProfileRepository::remote(foundation::ApiClient& api)
{
    return std::make_shared<RemoteProfileRepository>(api);
}

} // namespace tenancy
