#include "app/session/client_configuration.h"

#include <gtest/gtest.h>

TEST(BuildConfiguration, CarriesTheBuildValues)
{
    const auto& configuration = app::clientConfiguration();
    EXPECT_EQ(configuration.appName, QStringLiteral(CORVANE_APP_NAME));
    EXPECT_EQ(configuration.environment, QStringLiteral(CORVANE_ENVIRONMENT));
    EXPECT_EQ(configuration.version, QStringLiteral(CORVANE_CLIENT_VERSION));
    // The default placeholder must still be a valid origin, so a fresh build starts.
    EXPECT_FALSE(configuration.resolveBaseUrl().isEmpty());
}
