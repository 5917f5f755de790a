// The libraries the program loads after start, loaded as the program loads
// them: this program links the app library alone, as the host does, so what
// it finds is what an installed program finds beside libcorvane_app.so.

#include "app/feature_library.h"
#include "foundation/core/api_client.h"
#include "foundation/core/loadable_library.h"
#include "foundation/core/mobile_number_rule.h"
#include "workspace/module_registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

bool mapped(const QByteArray& file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/" + file + "\n");
}

// First: the other tests load the network library with the feature library.
TEST(LoadedLibraries, TheNetworkLibraryLoadsWithTheFirstRequestNotBefore)
{
    EXPECT_FALSE(mapped("libcorvane_network.so"));
    foundation::ApiClient api(QStringLiteral("https://127.0.0.1:9"));
    EXPECT_FALSE(mapped("libcorvane_network.so"));
    // What the first request makes first.
    EXPECT_NE(api.network(), nullptr);
    EXPECT_TRUE(mapped("libcorvane_network.so"));
    EXPECT_EQ(QFileInfo(foundation::loadableLibraryPath(QStringLiteral("corvane_network"))).absolutePath(),
              QStringLiteral(CORVANE_APP_LIBRARY_DIR));
}

TEST(LoadedLibraries, TheFeatureLibraryLoadsBesideTheAppLibraryAndRegistersTheFeatures)
{
    const QString path = foundation::loadableLibraryPath(QStringLiteral("corvane_features"));
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // The app library's own copy of the foundation answered, not this program's.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QStringLiteral(CORVANE_APP_LIBRARY_DIR));

    QLibrary library(path);
    const auto entry = reinterpret_cast<app::FeatureLibraryEntry>(library.resolve(app::kFeatureLibraryEntry));
    ASSERT_NE(entry, nullptr) << library.errorString().toStdString();
    workspace::ModuleRegistry registry;
    // Never asked: registering only makes the repositories over it.
    foundation::ApiClient api(QStringLiteral("https://127.0.0.1:9"));
    workspace::ModuleFeatureServices services;
    services.api = &api;
    entry(&registry, &services);
    // What the registry answers inline; its other code came with the library.
    EXPECT_TRUE(registry.upload(workspace::kTenantLogoUpload) != nullptr);
    EXPECT_FALSE(registry.badges().isEmpty());
}

TEST(LoadedLibraries, ThePhoneNumberRuleLoadsOnTheFirstCheck)
{
    EXPECT_EQ(foundation::isMainlandMobileNumber(QStringLiteral("13800138000")), true);
    EXPECT_EQ(foundation::isMainlandMobileNumber(QStringLiteral("12345678901")), false);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
