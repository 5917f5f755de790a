// A feature joined to the whole client the way a feature package joins it:
// one registration call beside the app's own, nothing else. Its module shows
// in the sidebar with its badge, opens its page with its context, and the
// module its traits hide is not offered.

#include "dev_backend_app.h"

#include "app/module_features.h"

#include "fake_feature/fake_feature.h"

#include "foundation/ui/feedback/app_count_badge.h"

#include <QLabel>

using testsupport::DevBackend;
using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

foundation::AppCountBadge* badgeAround(QWidget* pill)
{
    for (QWidget* w = pill; w != nullptr; w = w->parentWidget()) {
        if (auto* badge = qobject_cast<foundation::AppCountBadge*>(w)) {
            return badge;
        }
    }
    return nullptr;
}

class ModuleFeature : public testsupport::DevBackendApp {
protected:
    void SetUp() override
    {
        DevBackendApp::SetUp();
        registerFeatures = [](workspace::ModuleRegistry& registry, const app::ModuleFeatureServices& services) {
            app::registerModuleFeatures(registry, services);
            fake_feature::registerFakeFeature(registry, services);
        };
    }
};

TEST_F(ModuleFeature, AppearsInTheSidebarWithItsBadgeOpensItsPageAndHidesByItsTraits)
{
    start();
    signIn(DevBackend::kDemoAccount);

    // The hidden module was the only one of its group: the group is gone.
    ASSERT_TRUE(waitUntil([this] { return menuCodes().contains(QStringLiteral("MENU:团队协作")); }));
    EXPECT_FALSE(menuCodes().contains(QStringLiteral("MENU:工作任务"))) << menuCodes().join(' ').toStdString();
    EXPECT_TRUE(menuCodes().contains(QStringLiteral("MENU:数据分析")));

    // The badge counts on the feature's group once it has started.
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("menu-badge-MENU:团队协作")) != nullptr; }));
    foundation::AppCountBadge* badge = badgeAround(shownWidget(QStringLiteral("menu-badge-MENU:团队协作")));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->count(), fake_feature::kBadgeCount);
    EXPECT_EQ(shownWidget(QStringLiteral("menu-badge-MENU:数据分析")), nullptr);

    // A click on the group opens the feature's page with its context.
    QWidget* entry = shownWidget(QStringLiteral("menu-MENU:团队协作"));
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("fake-feature-page")) != nullptr; }));
    auto* page = static_cast<fake_feature::FakeFeaturePage*>(shownWidget(QStringLiteral("fake-feature-page")));
    EXPECT_EQ(page->session(), &root->state().pageSession());
    auto* context = page->findChild<QLabel*>(QStringLiteral("fake-feature-context"));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->text(), QStringLiteral("演示用户/TEAM_COLLABORATION-MAIL/TEAM_COLLABORATION-MAIL"));
    // The workspace's navigation sits in the page's header slot.
    ASSERT_NE(page->header(), nullptr);
    EXPECT_TRUE(page->isAncestorOf(page->header()));

    // What the session hands the page is the app's own.
    EXPECT_EQ(&page->session()->api(), &root->state().api());
    EXPECT_EQ(&page->session()->drafts(), &root->state().drafts());
    EXPECT_EQ(page->session()->userId(), session().userId());
    EXPECT_NE(page->session()->toastHost(), nullptr);
}

TEST_F(ModuleFeature, WithoutTheFeatureItsModuleShowsThePlaceholder)
{
    registerFeatures = nullptr;
    start();
    signIn(DevBackend::kDemoAccount);
    ASSERT_TRUE(waitUntil([this] { return menuCodes().contains(QStringLiteral("MENU:工作任务")); }));
    QWidget* entry = shownWidget(QStringLiteral("menu-MENU:团队协作"));
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("module-placeholder")) != nullptr; }));
    EXPECT_EQ(shownWidget(QStringLiteral("fake-feature-page")), nullptr);
    EXPECT_EQ(shownWidget(QStringLiteral("menu-badge-MENU:团队协作")), nullptr);
}

} // namespace

TEST_F(ModuleFeature, AWorkspaceThatCannotBeMadeKeepsTheSignInViewAndSaysSo)
{
    // As an installation whose feature library is missing.
    makeWorkspace = [](app::WorkspacePage::Inputs) { return app::MadeWorkspace{}; };
    start();
    QCoro::connect(session().signIn(QString::fromLatin1(DevBackend::kDemoAccount),
                                    QString::fromLatin1(DevBackend::kDefaultDemoPassword)),
                   root, [] {});
    ASSERT_TRUE(waitUntil([this] { return session().signedIn(); }));
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("工作台未能加载，请重新安装客户端"); }))
        << toast().toStdString();
    EXPECT_EQ(root->state().workspace(), nullptr);
    EXPECT_NE(shownWidget(QStringLiteral("login-view")), nullptr);
}
