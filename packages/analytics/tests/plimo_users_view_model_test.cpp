// The users list model against the development backend: paging, the query
// keys of search, filters and sort, the cached overview, deletion; and the
// payment menu's order and labels.
#include "analytics/view_models/plimo_users_view_model.h"

#include "support/dev_backend.h"
#include "support/dev_backend_features.h"
#include "support/event_loop.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace analytics;
using foundation::Json;
using testsupport::DevBackend;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Members are declared in the order they depend on one another: the client needs the server's
// origin, the service needs the client, and the remote users need the service.
class PlimoUsersViewModelTest : public ::testing::Test {
protected:
    testsupport::LoopbackServer server;
    DevBackend backend;
    foundation::ApiClient client{QString::fromStdString(server.origin())};
    PlimoUsersApiService service{client};
    RemoteUsers users{service};
    // Stands still until a test adds to it. The view model reads it through a callback, so cache
    // ages are exact and no test has to sleep.
    Instant now = Instant(std::chrono::seconds(1'800'000'000));
    int badgeRefreshes = 0;

    void SetUp() override
    {
        // The backend must be mounted before the sign-in, which is itself a request to it. The
        // token goes into the shared client, so later requests carry it.
        backend.mount(server);
        const Json session = runTask(client.request(
            QStringLiteral("POST"), QStringLiteral("/auth/login"),
            Json{{"account", DevBackend::kDemoAccount}, {"password", DevBackend::kDefaultDemoPassword}, {"client_type", "DESKTOP"}}));
        client.setToken(QString::fromStdString(session["access_token"].get<std::string>()));
    }
    // Both callbacks capture the fixture, so a model must not outlive it. The edit right comes
    // first: model(false, true) may read but not delete, and model(true, false) may not even load
    // the list.
    std::unique_ptr<PlimoUsersViewModel> model(bool canEdit = true, bool canRead = true)
    {
        return std::make_unique<PlimoUsersViewModel>(users, canEdit, canRead, [this] { ++badgeRefreshes; },
                                                     [this] { return now; });
    }
    std::vector<testsupport::RecordedRequest> listRequests() const
    {
        return server.requestsTo("/api/data-analysis/plimo/users");
    }
    std::size_t overviewRequests() const { return server.requestsTo("/api/data-analysis/plimo/overview").size(); }
    // Page, overview and payment menu each have their own loading state, so the end of
    // initialize() or refresh() does not mean that all three are done. On a timeout the ASSERT
    // fails the test but returns only from this helper, and the caller runs on.
    void settle(PlimoUsersViewModel& m)
    {
        ASSERT_TRUE(waitUntil([&] {
            return !m.loading() && !m.overviewResource().loading() && !m.paymentMenu().loading();
        }));
    }
};

TEST_F(PlimoUsersViewModelTest, FirstLoadAsksForPageOneOfThirtyAndEveryChangeReturnsToPageOne)
{
    auto m = model();
    runTask(m->initialize());
    settle(*m);
    ASSERT_TRUE(m->data());
    EXPECT_EQ(m->data()->data.size(), 30U);
    ASSERT_EQ(listRequests().size(), 1U);
    EXPECT_EQ(listRequests()[0].queryValue("page_no"), "1");
    EXPECT_EQ(listRequests()[0].queryValue("page_size"), "30");

    struct Step {
        const char* name;
        std::function<QCoro::Task<void>(PlimoUsersViewModel&)> run;
        // Expected query values of the last list request; nullopt stands for a key the request
        // must not carry.
        std::map<std::string, std::optional<std::string>> keys;
    };
    const std::vector<Step> steps{
        {"search trimmed", [](PlimoUsersViewModel& x) { return x.search(QStringLiteral("  林 ")); }, {{"nickname", "林"}}},
        {"spaces only", [](PlimoUsersViewModel& x) { return x.search(QStringLiteral("   ")); }, {{"nickname", std::nullopt}}},
        {"KOL only", [](PlimoUsersViewModel& x) { return x.promotion(true); }, {{"is_kol", "true"}}},
        {"ordinary only", [](PlimoUsersViewModel& x) { return x.promotion(false); }, {{"is_kol", "false"}}},
        {"payment item", [](PlimoUsersViewModel& x) { return x.payment(QStringLiteral("SEASON")); },
         {{"payment_sku_code", "SEASON"}, {"is_kol", "false"}}},
        {"sort descending", [](PlimoUsersViewModel& x) { return x.sort(false); }, {{"sort_order", "desc"}}},
        {"sort ascending", [](PlimoUsersViewModel& x) { return x.sort(true); }, {{"sort_order", "asc"}}},
        {"default order", [](PlimoUsersViewModel& x) { return x.sort(std::nullopt); }, {{"sort_order", std::nullopt}}},
    };
    // The resets cover search, promotion and payment but not the sort, which carries over from
    // step to step. The default order therefore starts from ascending and shows that the sort key
    // is taken away again.
    for (const auto& step : steps) {
        runTask(m->search(QString()));
        runTask(m->promotion(std::nullopt));
        runTask(m->payment(std::nullopt));
        // This step starts with a promotion filter already set, so its two expected keys show that
        // one filter does not clear another. The name becomes a std::string because == on two char
        // pointers would compare addresses.
        if (std::string(step.name) == "payment item") {
            runTask(m->promotion(false));
        }
        runTask(m->goToPage(2));
        // Unless the model really is on page 2 here, the page_no of 1 checked below would prove
        // nothing.
        ASSERT_EQ(m->page(), 2) << step.name;
        runTask(step.run(*m));
        const auto sent = listRequests().back();
        EXPECT_EQ(sent.queryValue("page_no"), "1") << step.name;
        for (const auto& [key, value] : step.keys) {
            EXPECT_EQ(sent.queryValue(key), value) << step.name << " " << key;
        }
    }
    m->dispose();
}

TEST_F(PlimoUsersViewModelTest, TheOverviewReloadsOnlyWhenStaleInvalidatedOrFailed)
{
    auto m = model();
    runTask(m->initialize());
    settle(*m);
    EXPECT_EQ(overviewRequests(), 1U);

    // At 59 seconds the overview is fresh and at 60 it is stale, so the limit itself counts as too
    // old. The refresh in between must not restart the age: counted from there it would be 1
    // second, and the second load would not come.
    now += std::chrono::seconds(59);
    runTask(m->refresh());
    settle(*m);
    EXPECT_EQ(overviewRequests(), 1U) << "still fresh";

    now += std::chrono::seconds(1);
    runTask(m->refresh());
    settle(*m);
    EXPECT_EQ(overviewRequests(), 2U) << "60 seconds old";

    m->overviewResource().invalidate();
    runTask(m->refresh());
    // While its load runs, another page load starts no second one.
    runTask(m->refresh());
    settle(*m);
    EXPECT_EQ(overviewRequests(), 3U) << "invalidated";

    // Registering the route again replaces the backend's answer, while requests are still counted:
    // the failing load is the fourth.
    server.on("GET", "/api/data-analysis/plimo/overview",
              [](const testsupport::RecordedRequest&) { return testsupport::devFailure(500, 500, "统计暂不可用"); });
    m->overviewResource().invalidate();
    runTask(m->refresh());
    settle(*m);
    EXPECT_EQ(m->overviewResource().error(), QStringLiteral("统计暂不可用"));
    EXPECT_FALSE(m->overviewResource().hasData());
    EXPECT_TRUE(m->hasData()) << "the page is not affected";
    // Neither the clock nor invalidate() is touched before this refresh, so the failure alone
    // causes the fifth request.
    runTask(m->refresh());
    settle(*m);
    EXPECT_EQ(overviewRequests(), 5U) << "a failed load is tried again at once";
    m->dispose();
}

TEST_F(PlimoUsersViewModelTest, DeletionReloadsThePageAndTheOverviewAndRefusalsSendNothing)
{
    auto m = model();
    runTask(m->initialize());
    settle(*m);
    const std::int64_t before = m->data()->total;
    const auto posts = [this] { return server.requestsTo("/api/data-analysis/plimo/users/30005/delete").size(); };

    EXPECT_FALSE(runTask(m->deleteUser(DomainId(QStringLiteral("30005")), QStringLiteral("12345"))));
    EXPECT_EQ(m->error(), QStringLiteral("请输入6位数字管理员密码"));
    EXPECT_EQ(posts(), 0U);

    // Six digits pass the model's own check, so this refusal comes from the backend and costs one
    // request, unlike the five digits above.
    EXPECT_FALSE(runTask(m->deleteUser(DomainId(QStringLiteral("30005")), QStringLiteral("135790"))));
    EXPECT_TRUE(m->error().has_value());
    EXPECT_EQ(posts(), 1U);

    const std::size_t pagesBefore = listRequests().size();
    EXPECT_TRUE(runTask(m->deleteUser(DomainId(QStringLiteral("30005")), QString::fromLatin1(testsupport::kDevPlimoAdminPassword))));
    settle(*m);
    EXPECT_FALSE(m->error());
    EXPECT_EQ(m->data()->total, before - 1);
    EXPECT_EQ(listRequests().size(), pagesBefore + 1);
    // The clock has not moved since initialize(), so an overview that was merely cached would
    // still be fresh and the count would stay at 1. The two refused attempts add no load.
    EXPECT_EQ(overviewRequests(), 2U) << "the deletion's reload brings the overview anew";

    auto reader = model(false, true);
    runTask(reader->initialize());
    // The password is the accepted one, so only the lacking edit right can refuse this call.
    EXPECT_FALSE(runTask(reader->deleteUser(DomainId(QStringLiteral("30006")), QString::fromLatin1(testsupport::kDevPlimoAdminPassword))));
    EXPECT_EQ(reader->error(), QStringLiteral("当前角色没有普丽摩用户编辑权限"));
    reader->dispose();
    m->dispose();
}

TEST_F(PlimoUsersViewModelTest, WithoutTheReadRightNothingIsAsked)
{
    auto m = model(true, false);
    runTask(m->initialize());
    // requests() also holds the sign-in from SetUp(), so the limit is 1 and not 0.
    EXPECT_TRUE(server.requests().size() <= 1U);  // the sign-in only
    EXPECT_TRUE(listRequests().empty());
    runTask(m->search(QStringLiteral("林")));
    EXPECT_EQ(m->error(), QStringLiteral("当前角色没有普丽摩用户查看权限"));
    EXPECT_TRUE(listRequests().empty());
    EXPECT_EQ(overviewRequests(), 0U);
    m->dispose();
}

TEST_F(PlimoUsersViewModelTest, AStaleMissingMarkReloadsTheListAndTheBadge)
{
    auto m = model();
    runTask(m->initialize());
    settle(*m);
    const PlimoUser row = m->data()->data.at(4);
    const std::size_t loads = listRequests().size();
    auto detail = m->detail(row.id);
    runTask(detail->refresh());
    EXPECT_EQ(listRequests().size(), loads) << "the same mark changes nothing";
    EXPECT_EQ(badgeRefreshes, 0);

    PlimoUser flipped = row;
    flipped.hasMissingAiContent = !row.hasMissingAiContent;
    // Hands in a user whose mark differs from the row with the same id. The badge callback has run
    // by the time the call returns, while the list reload goes on and needs settle() before it is
    // counted.
    m->checkAiIssues(flipped);
    EXPECT_EQ(badgeRefreshes, 1);
    settle(*m);
    EXPECT_EQ(listRequests().size(), loads + 1);

    // The mark still differs from the original row, but without a row of this id there is nothing
    // to compare it with.
    PlimoUser elsewhere = flipped;
    elsewhere.id = DomainId(QStringLiteral("99999"));
    m->checkAiIssues(elsewhere);
    EXPECT_EQ(badgeRefreshes, 1) << "a user not on the page changes nothing";
    detail->dispose();
    m->dispose();
}

PaymentSku sku(const char* code, const char* name)
{
    return PaymentSku::fromJson(Json{{"code", code}, {"name", name}, {"status", "ENABLED"}});
}

TEST(PaymentMenu, PinyinOrderDuplicatesAndTheAllName)
{
    struct Case {
        const char* name;
        std::vector<PaymentSku> items;
        std::vector<std::pair<const char*, const char*>> menu;  // code ("" for none), label
    };
    // In the first case aixinbao sorts before huiyuanka; the two equal names then tie, stand by
    // code and carry it in their labels. Names that differ only by a space tie on the key too, yet
    // their labels differ, so no code is added. In the last case the sorted items are A (bing), A
    // (jia), B (yi): A keeps the first place and its second label, 甲, replaces 丙.
    const std::vector<Case> cases{
        {"two sharing a name stand by code",
         {sku("B", "会员卡"), sku("M", "爱心包"), sku("A", "会员卡")},
         {{"", "全部付费记录"}, {"M", "爱心包"}, {"A", "会员卡（A）"}, {"B", "会员卡（B）"}}},
        {"the all name always carries its code",
         {sku("X", "全部付费记录"), sku("Y", "月卡")},
         {{"", "全部付费记录"}, {"X", "全部付费记录（X）"}, {"Y", "月卡"}}},
        {"untrimmed names differ but share the key",
         {sku("S", " 季卡"), sku("T", "季卡")},
         {{"", "全部付费记录"}, {"S", " 季卡"}, {"T", "季卡"}}},
        {"latin sorts with pinyin, case folded",
         {sku("Z", "钻石"), sku("V", "VIP"), sku("L", "绿卡")},
         {{"", "全部付费记录"}, {"L", "绿卡"}, {"V", "VIP"}, {"Z", "钻石"}}},
        // In sorted order: 丙 (bing) first, 甲 (jia) last.
        // Read character by character: huiji, xingzhang, yinxing, zhangcheng.
        {"phrases sort by their own readings",
         {sku("Y", "银行"), sku("C", "长城"), sku("K", "会计"), sku("H", "行长")},
         {{"", "全部付费记录"}, {"C", "长城"}, {"H", "行长"}, {"K", "会计"}, {"Y", "银行"}}},
        {"one code twice keeps the first place and the last label",
         {sku("A", "甲"), sku("B", "乙"), sku("A", "丙")},
         {{"", "全部付费记录"}, {"A", "甲"}, {"B", "乙"}}},
    };
    for (const auto& c : cases) {
        const PaymentMenu menu = paymentItems(c.items);
        // Has to stop the test on a mismatch, because the loop indexes c.menu by the size of the
        // other list.
        ASSERT_EQ(menu.size(), c.menu.size()) << c.name;
        for (std::size_t i = 0; i < menu.size(); ++i) {
            const auto& [code, label] = c.menu[i];
            EXPECT_EQ(menu[i].first.value_or(QString()), QString::fromUtf8(code)) << c.name << " #" << i;
            EXPECT_EQ(menu[i].second, QString::fromUtf8(label)) << c.name << " #" << i;
        }
    }
}

TEST(PaymentMenu, PinyinKeys)
{
    // 会 reads hui in 会员 but kuai in 会计, so readings depend on the phrase. The ü of 绿 is written v,
    // traditional characters give the same key as simplified ones, outer spaces are dropped, Latin
    // letters are lowered and digits stay.
    const std::vector<std::pair<const char*, const char*>> keys{
        {"会员月卡", "huiyuanyueka"}, {"绿卡", "lvka"}, {"會員", "huiyuan"}, {" AI报告 ", "aibaogao"}, {"VIP月卡2", "vipyueka2"},
    };
    for (const auto& [name, key] : keys) {
        EXPECT_EQ(pinyinKey(QString::fromUtf8(name)), QString::fromUtf8(key)) << name;
    }
}

} // namespace
