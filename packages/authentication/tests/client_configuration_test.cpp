/*
 * Fixes which environments and URLs resolveBaseUrl accepts, the origin it returns and the exact
 * text of its errors. The tests build configurations with withUrl and, for refusals, let failureOf
 * turn the thrown StateError into text that can be compared.
 */
#include "authentication/client_configuration.h"
#include "authentication/state_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace authentication;

namespace {

// None means the configuration was accepted. An exception of another type is not caught and fails
// the test.
std::optional<QString> failureOf(const ClientConfiguration& configuration)
{
    try {
        configuration.resolveBaseUrl();
    } catch (const StateError& error) {
        return error.message();
    }
    return std::nullopt;
}

ClientConfiguration withUrl(const char* url, const char* environment = "prod")
{
    return ClientConfiguration{QStringLiteral("Corvane"), QString::fromUtf8(environment), QStringLiteral("2.9.19+1"),
                               QString::fromUtf8(url)};
}

} // namespace

TEST(ClientConfiguration, ResolvesHttpsOrigins)
{
    // One closing slash is dropped and the host is put in lower case. A port that is written out
    // is kept, even 443, the HTTPS default. 1 and 65535 are the ends of the accepted port range.
    const std::vector<std::pair<const char*, const char*>> accepted = {
        {"https://api.example.com", "https://api.example.com"},
        {"https://api.example.com/", "https://api.example.com"},
        {"https://api.example.com:8443", "https://api.example.com:8443"},
        {"https://api.example.com:443/", "https://api.example.com:443"},
        {"https://API.Example.com", "https://api.example.com"},
        {"https://10.0.0.5:9000/", "https://10.0.0.5:9000"},
        {"https://[::1]:8443", "https://[::1]:8443"},
        {"https://api.example.com:1", "https://api.example.com:1"},
        {"https://api.example.com:65535", "https://api.example.com:65535"},
    };
    for (const auto& [url, origin] : accepted) {
        EXPECT_EQ(withUrl(url).resolveBaseUrl(), QString::fromUtf8(origin)) << url;
    }
    EXPECT_EQ(withUrl("https://t.example.com", "test").resolveBaseUrl(), QStringLiteral("https://t.example.com"));
}

TEST(ClientConfiguration, RefusesAnythingButAnHttpsRoot)
{
    // A bare "?" or "#" is refused even with nothing after it, and "//" counts as a path. The
    // scheme must be in lower case, although the host need not be. Ports fail when they are zero,
    // missing after the colon, above 65535, not all digits or written with a leading zero, as in
    // 0443.
    for (const char* url : {"http://api.example.com", "https://api.example.com/api", "https://api.example.com//",
                            "https://api.example.com?", "https://api.example.com/?a=1", "https://api.example.com#",
                            "https://api.example.com/#top", "https://user@api.example.com",
                            "https://user:pw@api.example.com", "https://", "https:///", "https:api.example.com",
                            "HTTPS://api.example.com", "api.example.com", "", "https://exa mple.com",
                            "://api.example.com", "/https://api.example.com", "ht?tps://api.example.com",
                            "https://api.example.com#?", "https://api.example.com/\n", "https://127.0.0.1:0",
                            "https://127.0.0.1:00/", "https://[::1]:0", "https://api.example.com:00443",
                            "https://api.example.com:0443", "https://api.example.com:", "https://api.example.com:65536",
                            "https://api.example.com:4x3"}) {
        EXPECT_EQ(failureOf(withUrl(url)), QStringLiteral("API_BASE_URL 必须是 HTTPS 服务根地址")) << url;
    }
}

TEST(ClientConfiguration, ChecksTheEnvironmentBeforeTheUrl)
{
    // Both values are wrong here, and the environment's message must win.
    EXPECT_EQ(failureOf(withUrl("http://not-even-https", "staging")), QStringLiteral("未知客户端环境：staging"));
    // The URL is valid, so the refusal comes from the name alone: "Prod" is not "prod".
    EXPECT_EQ(failureOf(withUrl("https://api.example.com", "Prod")), QStringLiteral("未知客户端环境：Prod"));
    EXPECT_EQ(failureOf(withUrl("https://api.example.com", "")), QStringLiteral("未知客户端环境："));
}
