#pragma once

// A session over the real repositories and API client, against the
// development backend on a loopback server. Session is the app's session view
// model; open() makes it as the composition root binds it. Tests script routes
// of their own on `server` over the backend's, and may take the server away.

#include "authentication/auth_repository.h"
#include "authentication/secret_storage.h"
#include "authentication/session_store.h"
#include "authorization/access_repository.h"
#include "foundation/core/api_client.h"
#include "foundation/core/preferences.h"

#include "support/dev_backend.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/memory_session_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace testsupport {

inline Answer failureAnswer(int status, int code, const std::string& message)
{
    return Answer::json(status, nlohmann::ordered_json{{"code", code}, {"message", message}, {"data", nullptr}}.dump());
}

template <typename Session>
class SignedInSession {
public:
    std::unique_ptr<LoopbackServer> server = std::make_unique<LoopbackServer>();
    DevBackend backend;
    foundation::ApiClient api;
    std::shared_ptr<authentication::MemorySecretStorage> secrets =
        std::make_shared<authentication::MemorySecretStorage>();
    std::shared_ptr<foundation::MemoryPreferences> preferences = std::make_shared<foundation::MemoryPreferences>();
    std::shared_ptr<authentication::SecureSessionStore> store = memorySessionStore(secrets, preferences);
    authentication::RemoteAuthRepository auth{api, store};
    authorization::RemoteAccessRepository access{authorization::AccessApiService(api)};
    std::unique_ptr<Session> session;

    explicit SignedInSession(foundation::ApiTimeouts timeouts = {})
        : api(QString::fromStdString(server->origin()), timeouts)
    {
        backend.mount(*server);
    }

    ~SignedInSession()
    {
        if (session) {
            session->dispose();
        }
        drainEvents(std::chrono::milliseconds(50));
        // The backend's open streams end before the backend goes, and every
        // request still on its way finishes while its owners live.
        if (server) {
            server->stop();
        }
        drainEvents(std::chrono::milliseconds(50));
        session.reset();
        drainEvents();
    }

    SignedInSession(const SignedInSession&) = delete;
    SignedInSession& operator=(const SignedInSession&) = delete;

    // Makes the session with these options (none: its defaults).
    template <typename... Options>
    void open(Options&&... options)
    {
        session = std::make_unique<Session>(auth, access, &api, std::forward<Options>(options)...);
        api.onUnauthorized = [this](std::optional<int> code) { session->expireUnauthorized(code); };
        api.onForbidden = [this] { session->refreshAccess(); };
    }

    // Signs in as the backend's demo user; the test fails when that does not hold.
    void signIn()
    {
        runTask(session->signIn(QString::fromUtf8(DevBackend::kDemoAccount),
                                QString::fromUtf8(DevBackend::kDefaultDemoPassword)));
        ASSERT_TRUE(session->signedIn()) << session->message().value_or(QStringLiteral("-")).toStdString();
    }

    bool stored() const { return secrets->entries.contains(store->storageKey()); }
};

} // namespace testsupport
