#pragma once

// The longest texts the screens must take, added to the development backend's
// demo data through its own endpoints before the sweep signs in, so that the
// checks see them: a role whose description has the full 255 characters and
// the longest nickname (32 characters).

#include "support/dev_backend.h"
#include "support/loopback_server.h"

#include <nlohmann/json.hpp>

#include <string>

namespace sweep {

inline std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Answers false when the backend refused one of them.
inline bool addLongTexts(testsupport::LoopbackServer& server)
{
    auto call = [&server](const std::string& method, const std::string& path, const nlohmann::json& body,
                          const std::string& token) {
        testsupport::RecordedRequest request;
        request.method = method;
        request.path = path;
        request.target = path;
        request.body = body.dump();
        request.headers = {{"Content-Type", "application/json"}};
        if (!token.empty()) {
            request.headers.emplace_back("Authorization", "Bearer " + token);
        }
        const testsupport::Responder responder = server.route(method, path);
        testsupport::Answer missing;
        missing.status = 404;
        return responder ? responder(request) : missing;
    };
    const testsupport::Answer login =
        call("POST", "/api/auth/login",
             {{"account", testsupport::DevBackend::kDemoAccount},
              {"password", testsupport::DevBackend::kDefaultDemoPassword}},
             {});
    const auto signedIn = nlohmann::json::parse(login.body, nullptr, false);
    if (login.status != 200 || !signedIn.is_object()) {
        return false;
    }
    const nlohmann::json& data = signedIn.contains("data") ? signedIn["data"] : signedIn;
    if (!data.contains("access_token")) {
        return false;
    }
    const std::string token = data["access_token"].get<std::string>();
    // 255 characters: "渠道结算与对账复核" is 9, and 28 of them make 252.
    const std::string description = repeated("渠道结算与对账复核", 28) + "说明。";
    const testsupport::Answer role =
        call("POST", "/api/roles", {{"name", "渠道结算复核"}, {"description", description}}, token);
    // 32 characters.
    const testsupport::Answer profile =
        call("PATCH", "/api/me/profile", {{"nickname", "演示用户·华东大区渠道结算与对账复核组负责人兼财务总监助理兼秘书"}}, token);
    return role.status == 200 && profile.status == 200;
}

} // namespace sweep
