/*
 * Checks how WorkspaceModulePages turns a module code into a page, and how it keeps badges and
 * tenant objects between builds. A ModuleRegistry holds the factories, modulePage returns a
 * description with a key and a create function, and ModulePageSlot builds a new page only when the
 * key changes. Badges follow the rights in the snapshot given to syncBadges. Starting badges,
 * releasing old tenant objects and deleting replaced widgets are seen only after the event loop
 * has run, so the places where drainEvents is called are part of what is tested.
 */
#include "app/module_features.h"
#include "workspace/ui/module_pages.h"
#include "workspace/ui/workspace_module_pages.h"

#include "fake_feature/fake_workspace_session.h"

#include "authorization/workspace_modules.h"
#include "support/event_loop.h"
#include "support/test_pictures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using workspace::ModuleHostPage;
using workspace::ModulePageContext;
using workspace::ModulePageSlot;
using workspace::ModulePlaceholderPage;
using workspace::ModuleRegistry;
using workspace::WorkspaceBadge;
using workspace::WorkspaceModulePages;
using workspace::WorkspacePageKey;
using authorization::AccessSnapshot;
using authorization::ProductModule;
using foundation::DomainId;

namespace {

// One module of every group the sidebar knows, and one of a group it does not.
const QList<ProductModule>& everyGroup()
{
    static const QList<ProductModule> modules = {
        {"SYSTEM_MANAGEMENT-TENANT_MANAGEMENT", "系统管理:公司管理"},
        {"SYSTEM_MANAGEMENT-USER_MANAGEMENT", "系统管理:用户管理"},
        {"SYSTEM_MANAGEMENT-ROLE_PERMISSION", "系统管理:角色权限"},
        {"SYSTEM_MANAGEMENT-ORGANIZATION_MANAGEMENT", "系统管理:组织管理"},
        {"FINANCE_MANAGEMENT-BUSINESS_FLOW", "财务收支:经营收支:收支流水"},
        {"FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT", "财务收支:分类管理"},
        {"FINANCE_MANAGEMENT-CHANNEL_ACCOUNT", "财务收支:渠道账户"},
        {"FINANCE_MANAGEMENT-ALIPAY_SYNC", "财务收支:支付宝同步"},
        {"FINANCE_MANAGEMENT-INVESTMENT_LOAN", "财务收支:经营收支:投资借款"},
        {"FINANCE_MANAGEMENT-INCOME_DIVIDEND", "财务收支:经营收支:收益分红"},
        {"DEVELOP_MANAGEMENT-PLIMO", "开发管理:Plimo"},
        {"DATA_ANALYSIS-PLIMO", "数据分析:Plimo"},
        {"INCREMENT_MARKETING-PLIMO", "增长营销:Plimo"},
        {"USER_MANAGEMENT-PLIMO", "用户管理:Plimo"},
        {"WORK_TASK-DAILY", "工作任务:日报"},
    };
    return modules;
}

// Grants READ on every module, so a test names only the rights it adds. The tenant argument
// changes the id alone; the tenant's name stays the same.
AccessSnapshot snapshotWith(const QStringList& extraPermissions = {}, const QString& tenant = "7")
{
    // The braces fill the members by position, so a change in the order of AccessSnapshot's
    // members has to be followed here.
    AccessSnapshot snapshot{DomainId("42"), DomainId(tenant), {}, {}, {}, {}, {}, {}, {}, {}, {}, false, false, {}, {}, {}};
    snapshot.nickname = "林晓";
    snapshot.tenantName = "测试公司";
    snapshot.modules = everyGroup();
    for (const ProductModule& module : snapshot.modules) {
        // The right is built from the resource code, not the module code: DATA_ANALYSIS-PLIMO is
        // read through DATA_ANALYSIS_PLIMO.READ.
        snapshot.permissions.append(authorization::workspaceResourceCode(module.moduleCode) + ".READ");
    }
    snapshot.permissions.append(extraPermissions);
    return snapshot;
}

// A feature page as a subsystem would register it.
class FakeFeaturePage : public ModuleHostPage {
public:
    // Copies the values out of the context, so that tests can compare them after the factory call
    // is over.
    explicit FakeFeaturePage(const ModulePageContext& context)
        : resourceCode(context.resourceCode), moduleCode(context.moduleCode), userId(context.snapshot.userId.value())
    {
        setObjectName("fake-feature-" + resourceCode);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The header handed to the page goes into this slot, which makes it a descendant of the
        // page.
        layout->addWidget(headerSlot());
        layout->addStretch();
    }
    QString resourceCode;
    QString moduleCode;
    QString userId;
};

// Made without a parent; the page that shows it takes it in.
QLabel* header(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName("test-header");
    return label;
}

// Gives an empty string when the page has no placeholder label, so a comparison fails instead of
// reading through null.
QString placeholderText(ModuleHostPage* page)
{
    auto* label = page->findChild<QLabel*>("module-placeholder-text");
    return label == nullptr ? QString() : label->text();
}

// A count that tests set by hand; it logs what the workspace does with it.
class FakeBadge : public WorkspaceBadge {
public:
    // Keeps a reference to the log, which must outlive the badge, since dispose still writes to it
    // while the pages are being destroyed.
    FakeBadge(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}
    int count() const override { return count_; }
    void start() override
    {
        ++starts;
        log_.append("start " + name_);
    }
    // Counted but not logged, so the log holds nothing but starts and disposals in their order.
    void refresh() override { ++refreshes; }
    void dispose() override { log_.append("dispose " + name_); }
    // Emits on every call, even when the count stays the same.
    void setCount(int count)
    {
        count_ = count;
        emit countChanged();
    }
    int starts = 0;
    int refreshes = 0;

private:
    QString name_;
    QStringList& log_;
    int count_ = 0;
};

// Stands for an object kept per tenant. It does nothing on its own; its disposal is logged by the
// callback passed to tenantObject.
struct KeptCatalogue {
    QString tenant;
};

class WorkspaceModulePagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 700);
        // The loan and dividend placeholders are kept by their traits, as the app registers them.
        workspace::ModuleTraits kept;
        // With this trait the placeholder's key is the module code alone, so neither a refresh nor
        // a change of rights replaces it.
        kept.unregistered = workspace::ModuleTraits::Unregistered::keptPlaceholder;
        registry.registerModule({"FINANCE_MANAGEMENT-INVESTMENT_LOAN", "FINANCE_MANAGEMENT-INCOME_DIVIDEND"}, kept);
    }

    void registerBadge(const QString& resource, const QString& permission)
    {
        // The factory runs later, when syncBadges finds that the rights allow the badge. The
        // resource is therefore captured by value, while the log is reached through the fixture.
        registry.registerBadge({resource, permission, [this, resource](const workspace::WorkspaceBadgeContext&) {
                                    auto badge = std::make_unique<FakeBadge>(resource, log);
                                    made.append(badge.get());
                                    return badge;
                                }});
    }

    FakeBadge* kept(WorkspaceModulePages& pages, const QString& resource)
    {
        // The cast holds because this fixture registers no badges but FakeBadge; null stays null
        // when none is kept.
        return static_cast<FakeBadge*>(pages.badge(resource));
    }

    QWidget window;
    ModuleRegistry registry;
    QStringList log;
    QList<QPointer<FakeBadge>> made;
};

TEST_F(WorkspaceModulePagesTest, EveryUnbuiltModuleShowsThePlaceholderAndBuiltOnesTheirPage)
{
    // Pages are registered by resource code, though modulePage is asked by module code.
    registry.registerPage({"DATA_ANALYSIS_PLIMO", "FINANCE_MANAGEMENT-BUSINESS_FLOW"},
                          [](const ModulePageContext& context) { return new FakeFeaturePage(context); });
    WorkspaceModulePages pages(registry, nullptr, {}, &window);
    auto* slot = new ModulePageSlot(&window);
    const AccessSnapshot snapshot = snapshotWith();

    for (const ProductModule& module : snapshot.modules) {
        SCOPED_TRACE(module.moduleCode.toStdString());
        // The key takes in the capabilities, the module code and the refresh number, here 3.
        const WorkspacePageKey key = WorkspacePageKey::of(snapshot.capabilities(), module.moduleCode, 3);
        const auto description = pages.modulePage(snapshot, module.moduleCode, key, 3);
        ModuleHostPage* page = slot->show(description, header(module.moduleName));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->header(), nullptr);
        EXPECT_EQ(static_cast<QLabel*>(page->header())->text(), module.moduleName);
        EXPECT_TRUE(page->isAncestorOf(page->header()));

        const QString resource = authorization::workspaceResourceCode(module.moduleCode);
        // FakeFeaturePage does not declare Q_OBJECT, so qobject_cast cannot tell it apart and
        // dynamic_cast is used.
        if (auto* feature = dynamic_cast<FakeFeaturePage*>(page)) {
            EXPECT_TRUE(resource == "DATA_ANALYSIS_PLIMO" || resource == "FINANCE_MANAGEMENT-BUSINESS_FLOW");
            EXPECT_EQ(feature->resourceCode, resource);
            EXPECT_EQ(feature->moduleCode, module.moduleCode);
            EXPECT_EQ(feature->userId, "42");
            EXPECT_EQ(description.key, key);
            continue;
        }
        EXPECT_FALSE(resource == "DATA_ANALYSIS_PLIMO" || resource == "FINANCE_MANAGEMENT-BUSINESS_FLOW");
        ASSERT_NE(qobject_cast<ModulePlaceholderPage*>(page), nullptr);
        EXPECT_EQ(placeholderText(page), "正在开发中");
        if (resource == "FINANCE_MANAGEMENT-INVESTMENT_LOAN" || resource == "FINANCE_MANAGEMENT-INCOME_DIVIDEND") {
            // The kept placeholders have a single key part such as
            // module-FINANCE_MANAGEMENT-INVESTMENT_LOAN, without the 3. The others carry the 3 as
            // a part of its own and so change with each refresh.
            EXPECT_EQ(description.key, (WorkspacePageKey{std::nullopt, {"module-" + module.moduleCode}}));
        } else {
            EXPECT_EQ(description.key, (WorkspacePageKey{std::nullopt, {"module", module.moduleCode, "3"}}));
        }
    }
}

TEST_F(WorkspaceModulePagesTest, TheAppAsBuiltTodayShowsThePlaceholderForEveryModuleWithoutAFeature)
{
    ModuleRegistry appRegistry;
    app::registerModuleFeatures(appRegistry, app::ModuleFeatureServices{});
    WorkspaceModulePages pages(appRegistry, nullptr, {}, &window);
    const AccessSnapshot snapshot = snapshotWith();
    QStringList codes;
    for (const ProductModule& module : snapshot.modules) {
        // Asks the app's registry itself, so a module leaves this list once a feature registers a
        // page for it.
        if (appRegistry.page(authorization::workspaceResourceCode(module.moduleCode)) == nullptr) {
            codes.append(module.moduleCode);
        }
    }
    codes.append("SOMETHING_NEW");  // a module without any page
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        // Here create is called without a slot, so the test owns the page and deletes it at the
        // end of each round.
        std::unique_ptr<ModuleHostPage> page(
            pages.modulePage(snapshot, code, WorkspacePageKey::of(snapshot.capabilities(), code, 0), 0)
                .create(header(code)));
        ASSERT_NE(qobject_cast<ModulePlaceholderPage*>(page.get()), nullptr);
        EXPECT_EQ(placeholderText(page.get()), "正在开发中");
        if (code == "SOMETHING_NEW") {
            page->resize(700, 400);
            page->show();
            testsupport::drainEvents();
            page->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR", testsupport::picturePath(QString())) + "/module-placeholder.png");
        }
    }
}

TEST_F(WorkspaceModulePagesTest, APageLivesAsLongAsItsKey)
{
    // Counts the factory calls, which tells a page that was kept from one built anew.
    int made = 0;
    registry.registerPage({"DATA_ANALYSIS_PLIMO"}, [&made](const ModulePageContext& context) {
        ++made;
        return new FakeFeaturePage(context);
    });
    WorkspaceModulePages pages(registry, nullptr, {}, &window);
    ModulePageSlot slot(&window);
    const AccessSnapshot snapshot = snapshotWith();
    // The header's text joins the code and the refresh number, as in DATA_ANALYSIS-PLIMO0, and a
    // new label is made for each call.
    auto show = [&](const QString& code, int generation, const AccessSnapshot& s) {
        return slot.show(pages.modulePage(s, code, WorkspacePageKey::of(s.capabilities(), code, generation), generation),
                         header(code + QString::number(generation)));
    };

    QPointer<ModuleHostPage> first = show("DATA_ANALYSIS-PLIMO", 0, snapshot);
    QPointer<QWidget> firstHeader = first->header();
    // Another build with the same key keeps the page and only swaps the header.
    EXPECT_EQ(show("DATA_ANALYSIS-PLIMO", 0, snapshot), first.data());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(static_cast<QLabel*>(first->header())->text(), "DATA_ANALYSIS-PLIMO0");
    // The replaced header may be deleted through the event loop, so the pointer is checked only
    // after events have run.
    testsupport::drainEvents();
    EXPECT_TRUE(firstHeader.isNull());

    // The sidebar's refresh, and a change of rights, each give a fresh page.
    QPointer<ModuleHostPage> refreshed = show("DATA_ANALYSIS-PLIMO", 1, snapshot);
    EXPECT_NE(refreshed.data(), first.data());
    testsupport::drainEvents();
    EXPECT_TRUE(first.isNull());
    // The refresh number is still 1; the added WRITE changes the capabilities and with them the
    // key.
    QPointer<ModuleHostPage> rights = show("DATA_ANALYSIS-PLIMO", 1, snapshotWith({"DATA_ANALYSIS_PLIMO.WRITE"}));
    EXPECT_NE(rights.data(), refreshed.data());
    // One page each for the first build, the refresh and the new right; the repeated build with
    // the same key made none.
    EXPECT_EQ(made, 3);

    // A placeholder of an unknown module follows the refresh; the two finance
    // placeholders are keyed by their code alone.
    QPointer<ModuleHostPage> unknown = show("WORK_TASK-DAILY", 1, snapshot);
    EXPECT_NE(show("WORK_TASK-DAILY", 2, snapshot), unknown.data());
    QPointer<ModuleHostPage> loans = show("FINANCE_MANAGEMENT-INVESTMENT_LOAN", 2, snapshot);
    // Both the refresh number and the rights differ from the call before, yet the same page comes
    // back.
    EXPECT_EQ(show("FINANCE_MANAGEMENT-INVESTMENT_LOAN", 3, snapshotWith({"X.WRITE"})), loans.data());
}

TEST_F(WorkspaceModulePagesTest, ATallPageScrollsInAShortWindowAndFillsATallOne)
{
    registry.registerPage({"SYSTEM_USER_MANAGEMENT"},
                          [](const ModulePageContext& context) { return new FakeFeaturePage(context); },
                          {.minimumHeight = 480});
    WorkspaceModulePages pages(registry, nullptr, {}, &window);
    auto* slot = new ModulePageSlot(&window);
    auto* layout = new QVBoxLayout(&window);
    // Without margins the slot has the full height of the window, so the heights below can be
    // compared exactly.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slot);
    const AccessSnapshot snapshot = snapshotWith();
    // A page registered with a minimum height arrives inside a MinimumHeightPage. The feature's
    // own page is one level down, and the header has to reach that inner page.
    auto* page = qobject_cast<workspace::MinimumHeightPage*>(
        slot->show(pages.modulePage(snapshot, "SYSTEM_MANAGEMENT-USER_MANAGEMENT", WorkspacePageKey{}, 0), header("用户")));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(dynamic_cast<FakeFeaturePage*>(page->page()), nullptr);
    EXPECT_TRUE(page->page()->isAncestorOf(page->header()));

    window.resize(900, 300);
    window.show();
    testsupport::drainEvents();
    // The window offers 300, less than the minimum of 480, so the page keeps 480 and the rest is
    // reached by scrolling.
    EXPECT_EQ(page->page()->height(), 480);
    EXPECT_GT(page->scrollArea()->verticalScrollBar()->maximum(), 0);

    window.resize(900, 800);
    testsupport::drainEvents();
    // 800 is above the minimum, so the page takes the whole height and nothing is left to scroll.
    EXPECT_EQ(page->page()->height(), 800);
    EXPECT_EQ(page->scrollArea()->verticalScrollBar()->maximum(), 0);
}

TEST_F(WorkspaceModulePagesTest, BadgesAreKeptWhileTheRightAndTheModuleAllowAndStartAfterTheFrame)
{
    registerBadge("INCREMENT_MARKETING_PLIMO", "INCREMENT_MARKETING_PLIMO.WRITE");
    registerBadge("FINANCE_MANAGEMENT-BUSINESS_FLOW", "FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE");
    // This one needs only READ, which snapshotWith always grants, so it is kept from the first
    // sync on. The other two wait for a WRITE right.
    registerBadge("USER_MANAGEMENT_PLIMO", "USER_MANAGEMENT_PLIMO.READ");
    WorkspaceModulePages pages(registry, nullptr, {}, &window);

    // Reading the ledger without writing it: no pending badge.
    AccessSnapshot readOnly = snapshotWith();
    pages.syncBadges(readOnly);
    EXPECT_EQ(pages.badge("FINANCE_MANAGEMENT-BUSINESS_FLOW"), nullptr);
    EXPECT_EQ(pages.badge("INCREMENT_MARKETING_PLIMO"), nullptr);
    ASSERT_NE(kept(pages, "USER_MANAGEMENT_PLIMO"), nullptr);

    // A right without the readable module keeps nothing.
    AccessSnapshot withoutModule = snapshotWith({"FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE"});
    // Without READ the module is no longer readable, although the right the badge asks for is
    // there.
    withoutModule.permissions.removeAll("FINANCE_MANAGEMENT-BUSINESS_FLOW.READ");
    pages.syncBadges(withoutModule);
    EXPECT_EQ(pages.badge("FINANCE_MANAGEMENT-BUSINESS_FLOW"), nullptr);

    const AccessSnapshot writer =
        snapshotWith({"FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE", "INCREMENT_MARKETING_PLIMO.WRITE"});
    pages.syncBadges(writer);
    FakeBadge* finance = kept(pages, "FINANCE_MANAGEMENT-BUSINESS_FLOW");
    ASSERT_NE(finance, nullptr);
    EXPECT_EQ(finance->starts, 0);  // not during the build
    pages.syncBadges(writer);       // the next build keeps the same one
    EXPECT_EQ(kept(pages, "FINANCE_MANAGEMENT-BUSINESS_FLOW"), finance);
    testsupport::drainEvents();
    // Two syncs came before the events ran, and still the badge starts once.
    EXPECT_EQ(finance->starts, 1);
    EXPECT_EQ(log.count("start INCREMENT_MARKETING_PLIMO"), 1);

    // Counts: the ledger's group also holds other finance modules.
    int notified = 0;
    QObject::connect(&pages, &WorkspaceModulePages::badgesChanged, [&notified] { ++notified; });
    finance->setCount(3);
    kept(pages, "USER_MANAGEMENT_PLIMO")->setCount(2);
    // One notification for each of the two counts set; the signal is passed on at once, without
    // the event loop.
    EXPECT_EQ(notified, 2);
    QList<foundation::WorkspaceModule> modules;
    for (const ProductModule& module : writer.modules) {
        modules.append({module.moduleCode, module.moduleName});
    }
    const QMap<QString, int> counts = pages.menuBadges(foundation::workspaceMenusFor(modules));
    // The group's number is the sum over its modules: 3 from the ledger and nothing from the
    // others.
    EXPECT_EQ(counts.value("MENU:财务收支"), 3);
    EXPECT_EQ(counts.value("MENU:用户管理"), 2);
    // value gives 0 for a missing key too, so contains is needed to show that a group without
    // badges has an entry.
    EXPECT_TRUE(counts.contains("MENU:系统管理"));
    EXPECT_EQ(counts.value("MENU:系统管理"), 0);
    // One entry per group: system, finance, development, data analysis, marketing, users and work
    // tasks.
    EXPECT_EQ(counts.size(), 7);

    // Losing the right disposes the badge at the next build.
    QPointer<FakeBadge> marketing = kept(pages, "INCREMENT_MARKETING_PLIMO");
    pages.syncBadges(snapshotWith({"FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE"}));
    EXPECT_EQ(pages.badge("INCREMENT_MARKETING_PLIMO"), nullptr);
    // The badge is disposed within syncBadges; that the object itself is gone is checked after the
    // events have run.
    EXPECT_EQ(log.count("dispose INCREMENT_MARKETING_PLIMO"), 1);
    testsupport::drainEvents();
    EXPECT_TRUE(marketing.isNull());
}

TEST_F(WorkspaceModulePagesTest, ABadgeReleasedBeforeTheNextFrameNeverStarts)
{
    registerBadge("FINANCE_MANAGEMENT-BUSINESS_FLOW", "FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE");
    WorkspaceModulePages pages(registry, nullptr, {}, &window);
    // Three syncs with no events between them: the first makes a badge, the second releases it and
    // the third makes another. The start still due for the first badge must not reach it or the
    // second one.
    pages.syncBadges(snapshotWith({"FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE"}));
    pages.syncBadges(snapshotWith());
    pages.syncBadges(snapshotWith({"FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE"}));
    testsupport::drainEvents();
    // The first badge went before its frame; only the second one starts.
    EXPECT_EQ(log, (QStringList{"dispose FINANCE_MANAGEMENT-BUSINESS_FLOW", "start FINANCE_MANAGEMENT-BUSINESS_FLOW"}));
}

TEST_F(WorkspaceModulePagesTest, ABadgeRefreshReachesTheBadgeKeptWhenItIsCalled)
{
    registerBadge("FINANCE_MANAGEMENT-BUSINESS_FLOW", "FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE");
    WorkspaceModulePages pages(registry, nullptr, {}, &window);
    // The returned function can be taken before any badge exists, because it looks the badge up at
    // each call and does nothing if none is kept.
    const auto refresh = pages.badgeRefresh("FINANCE_MANAGEMENT-BUSINESS_FLOW");
    refresh();  // none kept yet: nothing happens
    pages.syncBadges(snapshotWith({"FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE"}));
    refresh();
    EXPECT_EQ(kept(pages, "FINANCE_MANAGEMENT-BUSINESS_FLOW")->refreshes, 1);
}

TEST_F(WorkspaceModulePagesTest, TenantObjectsAreSharedPerTenantAndReleasedAfterTheFrameThatStopsUsingThem)
{
    registerBadge("FINANCE_MANAGEMENT-BUSINESS_FLOW", "FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE");
    // Held by pointer so that the test can end the workspace at a chosen moment, before the event
    // loop runs.
    auto pages = std::make_unique<WorkspaceModulePages>(registry, nullptr, foundation::PickFile{}, &window);
    int madeCatalogues = 0;
    // The object is found by its name and the snapshot's tenant. The first callback runs only when
    // none is kept for that tenant, the second when the object is released.
    auto catalogue = [&](const AccessSnapshot& snapshot) -> KeptCatalogue& {
        return pages->tenantObject<KeptCatalogue>(
            "finance-icons", snapshot,
            [&madeCatalogues, snapshot] {
                ++madeCatalogues;
                return std::make_unique<KeptCatalogue>(KeptCatalogue{snapshot.tenantId.value()});
            },
            [this](KeptCatalogue& c) { log.append("dispose catalogue " + c.tenant); });
    };
    KeptCatalogue& first = catalogue(snapshotWith({}, "7"));
    // The rights differ but the tenant is the same, so the address must be too.
    EXPECT_EQ(&catalogue(snapshotWith({"X.WRITE"}, "7")), &first);  // the ledger and the categories share it
    EXPECT_EQ(madeCatalogues, 1);

    // Takes the place of tenant 7's catalogue, which stays alive until events run; after that the
    // reference first must not be used.
    KeptCatalogue& second = catalogue(snapshotWith({}, "8"));
    EXPECT_EQ(second.tenant, "8");
    EXPECT_TRUE(log.isEmpty());  // the frame being built may still show the old one
    testsupport::drainEvents();
    EXPECT_EQ(log, QStringList{"dispose catalogue 7"});

    // Another tenant again, then the workspace ends before the frame: the
    // waiting one is released too, catalogues before badges.
    catalogue(snapshotWith({}, "9"));
    // Adds a badge, so that the order of release between catalogues and badges shows in the log.
    pages->syncBadges(snapshotWith({"FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE"}, "9"));
    log.clear();
    pages.reset();
    // Tenant 8 was waiting for its release and 9 was in use; both go at once, the waiting one
    // first.
    EXPECT_EQ(log, (QStringList{"dispose catalogue 8", "dispose catalogue 9", "dispose FINANCE_MANAGEMENT-BUSINESS_FLOW"}));
    testsupport::drainEvents();
    // The release that was still due for tenant 8 must not run a second time once the workspace is
    // gone.
    EXPECT_EQ(log.size(), 3);
}

TEST(ModuleRegistryTest, ACodeHasOnePage)
{
    ModuleRegistry registry;
    auto factory = [](const ModulePageContext& context) { return new FakeFeaturePage(context); };
    registry.registerPage({"A", "B"}, factory);
    // B is taken, so the whole call is refused, including C, which was free and comes first in the
    // list.
    EXPECT_THROW(registry.registerPage({"C", "B"}, factory), std::logic_error);
    EXPECT_EQ(registry.page("C"), nullptr);  // nothing of a refused registration stays
    EXPECT_NE(registry.page("A"), nullptr);
    EXPECT_EQ(registry.page("Z"), nullptr);
}

} // namespace

namespace {

TEST_F(WorkspaceModulePagesTest, TheSettingsPageKeepsTheWayToChangeThePasswordUntilTheProfileFormExists)
{
    fake_feature::FakeWorkspaceSession session(std::make_shared<const AccessSnapshot>(snapshotWith()));
    WorkspaceModulePages pages(registry, &session, {}, &window);
    int changes = 0;
    const auto description = pages.settingsPage(2, [&changes] { ++changes; });
    // The settings page is keyed by the refresh number alone, with no capabilities, so a change of
    // rights does not replace it.
    EXPECT_EQ(description.key, (WorkspacePageKey{std::nullopt, {"settings", "2"}}));
    // A null header is allowed here: the page is built without one.
    std::unique_ptr<ModuleHostPage> page(description.create(nullptr));
    ASSERT_NE(qobject_cast<workspace::SettingsPlaceholderPage*>(page.get()), nullptr);
    EXPECT_EQ(placeholderText(page.get()), "正在开发中");
    auto* change = page->findChild<QAbstractButton*>("settings-change-password");
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->text(), "修改密码");
    change->click();
    EXPECT_EQ(changes, 1);

    // The profile form, once registered, takes its place with the same action.
    registry.registerPage({workspace::kSettingsPage}, [](const ModulePageContext& context) {
        auto* form = new ModuleHostPage;
        form->setObjectName("profile-form");
        // Called while the form is being built, to show that the context carries the action given
        // to settingsPage; this raises changes from 1 to 2.
        context.onChangePassword();
        return form;
    });
    // The form was registered after pages was constructed, so the registry is consulted anew and
    // not copied at the start.
    std::unique_ptr<ModuleHostPage> form(pages.settingsPage(3, [&changes] { ++changes; }).create(nullptr));
    EXPECT_EQ(form->objectName(), "profile-form");
    EXPECT_EQ(changes, 2);
}

} // namespace
