/*
 * Wires a session view model to real repositories and an API client that talks to a loopback
 * server, with secrets and preferences held in memory. Construction mounts the backend's routes,
 * builds the session and connects the client's unauthorized and forbidden callbacks to it.
 * signIn() then runs the real sign-in, and stored() tells whether the session has left an entry in
 * the secret storage. Destruction disposes the session before the server stops.
 */
#pragma once

// A session signed in as the development backend's demo user, over the real
// repositories and API client against a loopback server. Tests script routes
// of their own on `server` over the backend's.

#include "app/session/session_view_model.h"

#include "authentication/auth_repository.h"
#include "authentication/client_configuration.h"
#include "authentication/secret_storage.h"
#include "authentication/session_store.h"
#include "authorization/access_repository.h"
#include "foundation/core/api_client.h"
#include "foundation/core/preferences.h"

#include "memory_session_store.h"
#include "support/dev_backend.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

namespace apptest {

// The HTTP status and the code in the envelope are set separately: failureAnswer(409, 7, "busy")
// answers status 409 with {"code":7,"message":"busy","data":null}. The ordered JSON type keeps the
// keys in this order.
inline testsupport::Answer failureAnswer(int status, int code, const std::string& message)
{
    return testsupport::Answer::json(
        status, nlohmann::ordered_json{{"code", code}, {"message", message}, {"data", nullptr}}.dump());
}

struct SignedInSession {
    // The order of the members matters. The server comes first because the API client takes its
    // origin while being initialized, and the repositories after it need the client and the store.
    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    // Shared with the store, so a test can look at the entries the store writes.
    std::shared_ptr<authentication::MemorySecretStorage> secrets =
        std::make_shared<authentication::MemorySecretStorage>();
    std::shared_ptr<foundation::MemoryPreferences> preferences = std::make_shared<foundation::MemoryPreferences>();
    std::shared_ptr<authentication::SecureSessionStore> store = testsupport::memorySessionStore(secrets, preferences);
    authentication::RemoteAuthRepository auth{api, store};
    authorization::RemoteAccessRepository access{authorization::AccessApiService(api)};
    // Created in the constructor once the routes are mounted. As the last member it is also
    // destroyed first, before the repositories and the client it was given.
    std::unique_ptr<app::SessionViewModel> session;

    SignedInSession()
    {
        backend.mount(server);
        session = std::make_unique<app::SessionViewModel>(auth, access, &api);
        // Set after the session exists, since both callbacks use the pointer without a check.
        api.onUnauthorized = [this](std::optional<int> code) { session->expireUnauthorized(code); };
        api.onForbidden = [this] { session->refreshAccess(); };
    }

    ~SignedInSession()
    {
        session->dispose();
        // Work still queued after the disposal gets to run while the server and the client are
        // alive.
        testsupport::drainEvents();
        server.stop();
    }

    // Runs the sign-in to its end before returning. A failed assertion leaves this function alone,
    // so a test that depends on the session has to check for the failure itself.
    void signIn()
    {
        testsupport::runTask(session->signIn(QString::fromUtf8(testsupport::DevBackend::kDemoAccount),
                                             QString::fromUtf8(testsupport::DevBackend::kDefaultDemoPassword)));
        ASSERT_TRUE(session->signedIn()) << session->message().value_or(QStringLiteral("-")).toStdString();
    }

    bool stored() const { return secrets->entries.contains(store->storageKey()); }
};

} // namespace apptest
