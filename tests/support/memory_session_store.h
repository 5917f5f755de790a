#pragma once

// The secure session store over in-memory secrets and preferences, as the
// session tests build it.

#include "authentication/client_configuration.h"
#include "authentication/secret_storage.h"
#include "authentication/session_store.h"
#include "foundation/core/preferences.h"

#include <memory>

namespace testsupport {

inline std::shared_ptr<authentication::SecureSessionStore> memorySessionStore(
    std::shared_ptr<authentication::MemorySecretStorage> secrets, std::shared_ptr<foundation::MemoryPreferences> preferences)
{
    return std::make_shared<authentication::SecureSessionStore>(
        authentication::ClientConfiguration{QStringLiteral("Corvane"), QStringLiteral("prod"), QStringLiteral("2.9.19+1"),
                                            QStringLiteral("https://api.example.com")},
        std::move(secrets), std::move(preferences));
}

} // namespace testsupport
