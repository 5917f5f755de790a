/*
 * Builds the configuration from compile-time strings on the first call and returns that same
 * object from then on.
 */
#include "app/session/client_configuration.h"

namespace app {

const authentication::ClientConfiguration& clientConfiguration()
{
    static const authentication::ClientConfiguration configuration{
        QStringLiteral(CORVANE_APP_NAME), QStringLiteral(CORVANE_ENVIRONMENT), QStringLiteral(CORVANE_CLIENT_VERSION),
        QStringLiteral(CORVANE_API_BASE_URL)};
    return configuration;
}

} // namespace app
