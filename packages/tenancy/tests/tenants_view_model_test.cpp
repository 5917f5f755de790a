/*
 * Exercises TenantsViewModel from its pure rules up to the requests it sends. Most list tests run
 * against a demo backend held by the fixture, where a change made through the view model is read
 * back from its reloaded list and from the server's record of requests. A second fixture scripts
 * the server's answers by hand, to reach malformed pages and an incomplete creation. Asynchronous
 * calls go through runTask, so the assertions after them see the finished state. Several tests
 * build on the list left by their earlier steps, so the order of those steps matters.
 */
#include "tenancy/view_models/tenants/tenants_view_model.h"

#include "users_view_model_fixture.h"

#include "foundation/core/api_failure.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <vector>

using namespace tenancy;
using namespace tenancy::testing;
using foundation::ApiFailure;
using foundation::FieldFailures;
using testsupport::Answer;
using testsupport::runTask;

namespace {

using OJson = nlohmann::ordered_json;

// The default for make(): READ lets the list load, and WRITE is needed on top of it to change a
// company. Tests drop one of the two to see what the other allows alone.
const QStringList kCompanyRights = {QStringLiteral("SYSTEM_TENANT_MANAGEMENT.READ"),
                                    QStringLiteral("SYSTEM_TENANT_MANAGEMENT.WRITE")};

// Turns a thrown failure into one comparable string and returns a null QString when f throws
// nothing. Exceptions of other types are not caught, so they fail the test instead of passing for
// a message.
QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const FieldFailures& failure) {
        QStringList parts;
        // Keeps the order in which fields() yields the entries, so "phone=…;nickname=…" also tells
        // a test which field came first.
        for (const auto& [key, message] : failure.fields()) {
            parts.append(key + QLatin1Char('=') + message);
        }
        return parts.join(QLatin1Char(';'));
    } catch (const ApiFailure& failure) {
        return failure.message();
    }
    return QString();
}

// Builds the form values for a new company. The name defaults to a valid one, so a case varies
// only what it is about. fromUtf8 copies the bytes, so a caller may pass the c_str() of a
// temporary string.
EditorValues newCompany(const char* code, const char* phone, const char* nickname, const char* name = "东方明珠文旅")
{
    return {{QStringLiteral("name"), QString::fromUtf8(name)},
            {QStringLiteral("tenant_code"), QString::fromUtf8(code)},
            {QStringLiteral("phone"), QString::fromUtf8(phone)},
            {QStringLiteral("nickname"), QString::fromUtf8(nickname)}};
}

TEST(TenantRules, CodesAndSummaries)
{
    const QString codeMessage = QStringLiteral("公司编码限 1–64 位大写字母、数字、下划线或短横线");
    struct Case {
        QString code;
        bool valid;
    };
    // A blank code passes because the code is optional, and outer spaces are ignored. The length
    // limit is tested on both sides, 64 and 65, and full-width letters do not count as capitals.
    for (const Case& c : std::vector<Case>{{QString(), true},
                                           {QStringLiteral("  "), true},
                                           {QStringLiteral(" ACME_01-X "), true},
                                           {QString(64, QLatin1Char('A')), true},
                                           {QString(65, QLatin1Char('A')), false},
                                           {QStringLiteral("Acme"), false},
                                           {QStringLiteral("AC ME"), false},
                                           {QStringLiteral("ＡＣＭＥ"), false}}) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(TenantsViewModel::codeError(c.code), c.valid ? std::nullopt : std::optional<QString>(codeMessage));
    }
    // The summary takes the part before the colon, trims it and drops repeats: the first two
    // modules both give 财务收支, so three modules yield two names.
    TenantEntry company{DomainId(QStringLiteral("1")), QStringLiteral("甲"), {}, QStringLiteral("CUSTOMER"),
                        QStringLiteral("ENABLED"),
                        {QStringLiteral("财务收支:流水"), QStringLiteral(" 财务收支 :对账"), QStringLiteral("数据分析:看板")}};
    EXPECT_EQ(TenantsViewModel::moduleSummary(company), QStringLiteral("财务收支、数据分析"));
    company.enabledModules.clear();
    EXPECT_EQ(TenantsViewModel::moduleSummary(company), QString());
}

// The development backend's companies, signed in as the demo administrator.
class Companies : public ::testing::Test {
public:
    DemoSession session;

    // Runs initialize() to its end, so with READ the first page is already in data() when the test
    // gets the view model.
    std::unique_ptr<TenantsViewModel> make(bool administrator = true, QStringList rights = kCompanyRights)
    {
        auto vm = std::make_unique<TenantsViewModel>(session.repos.tenants, snapshotOf(administrator, false, rights));
        runTask(vm->initialize());
        return vm;
    }
    // Filters by method as well, because listing and creating share one path and requestsTo() does
    // not tell them apart.
    std::vector<testsupport::RecordedRequest> requests(const char* method, const char* path) const
    {
        std::vector<testsupport::RecordedRequest> out;
        for (const auto& r : session.server.requestsTo(path)) {
            if (r.method == method) {
                out.push_back(r);
            }
        }
        return out;
    }
};

TEST_F(Companies, SavingChecksTheFieldsInOrderAndSendsTheDraft)
{
    auto vm = make();
    ASSERT_TRUE(vm->data());
    // The size of the demo data; the 27 expected after the creation below depends on it.
    EXPECT_EQ(vm->data()->total, 26);
    struct Case {
        const char* label;
        EditorValues values;
        QString failure;
    };
    // The last case expects phone, nickname, then tenant_code, although newCompany lists the code
    // before the phone. All failures are reported together, not just the first.
    const std::vector<Case> cases = {
        {"a lower-case code", newCompany("acme", "", "王丽"),
         QStringLiteral("tenant_code=公司编码限 1–64 位大写字母、数字、下划线或短横线")},
        {"a 65-character code", newCompany(std::string(65, 'A').c_str(), "", "王丽"),
         QStringLiteral("tenant_code=公司编码限 1–64 位大写字母、数字、下划线或短横线")},
        {"all three wrong, in field order", newCompany("a b", "12345", ""),
         QStringLiteral("phone=请输入有效的中国大陆手机号;nickname=请输入姓名;tenant_code=公司编码限 1–64 位大写字母、数字、下划线或短横线")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(failureOf([&] { runTask(vm->saveTenant(c.values, std::nullopt)); }), c.failure);
    }
    // The rejected drafts never reached the server, so the single POST counted further down
    // belongs to the valid draft.
    EXPECT_TRUE(requests("POST", "/api/platform/tenants").empty());

    // An empty code and a phone of spaces are not sent; the name loses its inner spaces.
    const auto created =
        runTask(vm->saveTenant(newCompany("", "   ", "王 丽", "  东方明珠 文旅  "), std::nullopt));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->user.nickname, QStringLiteral("王丽"));
    const auto posts = requests("POST", "/api/platform/tenants");
    ASSERT_EQ(posts.size(), 1u);
    // ordered_json compares objects with their key order, so this fixes the order of the fields
    // too. The blank phone travels as null while tenant_code has no key at all, and the company
    // name is trimmed outside but keeps its inner space.
    EXPECT_EQ(OJson::parse(posts[0].body),
              OJson::parse(R"({"name":"东方明珠 文旅","administrator":{"phone":null,"nickname":"王丽","staff_no":null}})"));
    EXPECT_EQ(vm->data()->total, 27);  // reloaded

    // An edit sends only the name.
    const TenantEntry first = vm->data()->items.at(1);
    // Passing an existing entry makes this an edit, which has no new account to hand back, hence
    // the empty result.
    EXPECT_FALSE(runTask(vm->saveTenant({{QStringLiteral("name"), QStringLiteral(" 新名称 ")}}, first)));
    const auto puts = requests("PUT", (std::string("/api/platform/tenants/") + first.id.value().toStdString()).c_str());
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(OJson::parse(puts[0].body), OJson::parse(R"({"name":"新名称"})"));
    EXPECT_EQ(vm->data()->items.at(1).name, QStringLiteral("新名称"));
}

TEST_F(Companies, RightsDecideWhatRunsAndWhatReloads)
{
    // Holds both rights but is not an administrator, so the rights alone are not enough to create
    // a company.
    auto notAdministrator = make(false);
    EXPECT_FALSE(notAdministrator->canCreate());
    EXPECT_EQ(failureOf([&] { runTask(notAdministrator->saveTenant(newCompany("", "", "王丽"), std::nullopt)); }),
              QStringLiteral("仅平台管理员可开通公司"));

    // Without READ nothing loads, and a successful add reloads nothing either.
    auto writer = make(true, {QStringLiteral("SYSTEM_TENANT_MANAGEMENT.WRITE")});
    EXPECT_FALSE(writer->data());
    EXPECT_TRUE(runTask(writer->saveTenant(newCompany("", "", "王丽"), std::nullopt)));
    EXPECT_TRUE(requests("GET", "/api/platform/tenants").size() == 1);  // the first view model's load only
    EXPECT_FALSE(writer->data());

    auto reader = make(true, {QStringLiteral("SYSTEM_TENANT_MANAGEMENT.READ")});
    const TenantEntry customer = reader->data()->items.at(1);
    // A missing WRITE right is answered with false here, not with an exception as in saveTenant
    // above.
    EXPECT_FALSE(runTask(reader->toggleStatus(customer)));
    EXPECT_FALSE(reader->canReorder());
}

TEST_F(Companies, SwitchingDeletingReorderingAndSearching)
{
    auto vm = make();
    const TenantEntry platform = vm->data()->items.at(0);
    ASSERT_EQ(platform.type, QStringLiteral("PLATFORM"));
    // The platform's own company can be neither disabled nor deleted, even with both rights.
    EXPECT_FALSE(runTask(vm->toggleStatus(platform)));
    EXPECT_FALSE(runTask(vm->remove(platform)));

    const TenantEntry customer = vm->data()->items.at(1);
    ASSERT_TRUE(customer.enabled());
    EXPECT_TRUE(runTask(vm->toggleStatus(customer)));
    EXPECT_EQ(vm->data()->items.at(1).status, QStringLiteral("DISABLED"));

    // A search is carried into the reorder request.
    runTask(vm->search(QStringLiteral(" 科技 ")));
    // The reorder needs two rows that match the search.
    ASSERT_GE(vm->data()->items.size(), 2);
    const QString firstId = vm->data()->items.at(0).id.value();
    EXPECT_TRUE(runTask(vm->reorder(0, 1)));
    const auto order = requests("PUT", "/api/platform/tenants/order");
    ASSERT_EQ(order.size(), 1u);
    const OJson body = OJson::parse(order[0].body);
    // The search text is sent trimmed, together with the page.
    EXPECT_EQ(body["name"], "科技");
    EXPECT_EQ(body["page"], 1);
    EXPECT_EQ(body["page_size"], 10);
    EXPECT_EQ(vm->data()->items.at(1).id.value(), firstId);

    // A page of one company offers no drag.
    runTask(vm->search(QStringLiteral("贵阳")));
    EXPECT_EQ(vm->data()->items.size(), 1);
    EXPECT_FALSE(vm->canReorder());

    // Deleting the only company of the last page returns to the new last page.
    runTask(vm->search(QString()));
    // 26 companies at 10 a page leave 6 on page 3. The refused deletion of the platform company
    // above did not change that count.
    runTask(vm->goToPage(3));
    ASSERT_EQ(vm->data()->items.size(), 6);
    // Index 0 each time, because the reload moves the remaining rows up. Five deletions leave one
    // row, so the page stays 3; the sixth leaves 20 companies and only two pages.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(runTask(vm->remove(vm->data()->items.at(0))));
    }
    EXPECT_EQ(vm->page(), 3);
    EXPECT_TRUE(runTask(vm->remove(vm->data()->items.at(0))));
    EXPECT_EQ(vm->page(), 2);
    EXPECT_EQ(vm->data()->items.size(), 10);
}

TEST_F(Companies, GrantsFollowTheCompanyAndReloadTheList)
{
    auto vm = make();
    // grants() hands over a raw pointer that the caller owns. For the platform company the right
    // to write is there, yet its grants are not editable.
    std::unique_ptr<TenantGrantsViewModel> platform(vm->grants(vm->data()->items.at(0)));
    EXPECT_FALSE(platform->editable());
    EXPECT_TRUE(platform->canWrite());
    const TenantEntry customer = vm->data()->items.at(1);
    std::unique_ptr<TenantGrantsViewModel> grants(vm->grants(customer));
    EXPECT_TRUE(grants->editable());
    runTask(grants->refresh());
    ASSERT_TRUE(grants->data());
    EXPECT_GE(grants->data()->modules().size(), 40);
    // Looks for a module that is neither built in nor granted yet, so that granting it must
    // visibly change the company.
    std::optional<ModuleOption> closed;
    for (const ModuleOption& m : grants->data()->modules()) {
        if (!grants->data()->grantOf(m) && !m.builtin) {
            closed = m;
            break;
        }
    }
    ASSERT_TRUE(closed);
    // Counted just before the change, so the check below proves exactly one list reload.
    const std::size_t loads = requests("GET", "/api/platform/tenants").size();
    EXPECT_TRUE(runTask(grants->setGrantExpiry(*closed, std::nullopt, std::nullopt)));
    EXPECT_EQ(requests("GET", "/api/platform/tenants").size(), loads + 1);
    EXPECT_TRUE(vm->data()->items.at(1).enabledModules.contains(closed->name));
    grants->dispose();
}

class ScriptedCompanies : public ::testing::Test {
public:
    testsupport::LoopbackServer server;
    // Members are built in this order: api needs the origin of a running server, and repos needs
    // api.
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    TenancyRepositories repos = TenancyRepositories::remote(api);
};

TEST_F(ScriptedCompanies, MalformedPagesShowTheAdministratorText)
{
    // Each body is valid JSON with one departure: total is a string, items is an object, or the
    // page comes without its envelope.
    for (const Answer& answer : {Answer::envelope(R"({"items":[],"total":"0","page":1,"page_size":10})"),
                                 Answer::envelope(R"({"items":{},"total":0,"page":1,"page_size":10})"),
                                 Answer::json(200, R"({"items":[],"total":0,"page":1,"page_size":10})")}) {
        server.on("GET", "/api/platform/tenants", answer);
        TenantsViewModel vm(repos.tenants, snapshotOf(true, false, kCompanyRights));
        runTask(vm.initialize());
        EXPECT_EQ(vm.error(), QStringLiteral("请联系管理员"));
        EXPECT_FALSE(vm.data());
    }
}

TEST_F(ScriptedCompanies, ACreationWithoutItsAdministratorIsUnconfirmedAndTheListReloads)
{
    server.on("GET", "/api/platform/tenants", Answer::envelope(R"({"items":[],"total":0,"page":1,"page_size":10})"));
    // The answer names the new company but carries no administrator account. The company may exist
    // by now, so the user is told to check, and the list is loaded again despite the failure.
    server.on("POST", "/api/platform/tenants", Answer::envelope(R"({"tenant":{"id":"20999"}})"));
    TenantsViewModel vm(repos.tenants, snapshotOf(true, false, kCompanyRights));
    runTask(vm.initialize());
    EXPECT_EQ(failureOf([&] { runTask(vm.saveTenant(newCompany("", "", "王丽"), std::nullopt)); }),
              QStringLiteral("创建结果未确认，请刷新列表核对后再操作"));
    const auto all = server.requestsTo("/api/platform/tenants");
    ASSERT_EQ(all.size(), 3u);  // load, create, reload
    EXPECT_EQ(all.back().method, "GET");
}

} // namespace
