#pragma once

// Signs an API client in to the development backend as the demo account, so
// a test can call the feature endpoints without the session machinery.

#include "foundation/core/api_client.h"

#include "support/dev_backend.h"
#include "support/run_task.h"

#include <string>

namespace testsupport {

inline void signInAsDemo(foundation::ApiClient& api)
{
    const auto login = runTask(api.request(
        QStringLiteral("POST"), QStringLiteral("/auth/login"),
        foundation::Json{{"account", DevBackend::kDemoAccount}, {"password", DevBackend::kDefaultDemoPassword}}));
    api.setToken(QString::fromStdString(login["access_token"].get<std::string>()));
}

} // namespace testsupport
