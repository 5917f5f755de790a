/*
 * Exercises the price form and version list of one configured model, with a settable clock and a
 * loopback server. make() registers the versions and loads them; tests then set priceText and
 * effectiveText directly, call validate() for a request body or FieldFailures, and pass that body
 * to revise(). Revising and cancelling go to the server and differ in whether a refusal reloads
 * the versions. Tables of inputs pin the rules for prices, local times and allowed actions.
 */
#include "projects/view_models/plimo_model_price_model.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/app_time.h"

#include "plimo_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace projects;
using namespace plimotest;
using foundation::AppTime;
using foundation::FieldFailures;
using testsupport::runTask;

namespace {

const QString kPassword = QStringLiteral("246810");

// Unit size and price are strings, so their decimal digits never pass through floating point.
Json priceConfig(const std::string& unitPrice = "2.5")
{
    return Json{{"calendar_valid_through", nullptr},
                {"rules", Json::array({Json{{"key", "standard"},
                                            {"when", Json{{"capability", {"CHAT"}}}},
                                            {"schedule", nullptr},
                                            {"rates", Json::array({Json{{"key", "input"},
                                                                        {"cost_type", "INPUT"},
                                                                        {"unit", "TOKEN"},
                                                                        {"modality", "ALL"},
                                                                        {"unit_size", "1000000"},
                                                                        {"unit_price", unitPrice}}})}}})}};
}

// A null effective_to means the version has no end, which decides below whether its id is sent as
// expected_active_price_id.
Json version(const std::string& id, const std::string& status, Json effectiveTo = nullptr)
{
    return Json{{"id", id},
                {"status", status},
                {"name", "v" + id},
                {"effective_from", "2026-01-01T00:00:00.000Z"},
                {"effective_to", std::move(effectiveTo)},
                {"timezone", "Asia/Shanghai"},
                {"price_config", priceConfig()}};
}

struct PriceTest : ::testing::Test, ServerFixture {
    // Midnight UTC, which is 08:00 in Asia/Shanghai. The model gets a lambda that reads this
    // member, so assigning it later moves the clock of a model already built, and the fixture must
    // outlive the model.
    foundation::Instant now = AppTime::parseInstant(QStringLiteral("2026-06-01T00:00:00.000Z"));

    std::unique_ptr<PlimoModelPriceModel> make(Json versions, bool canWrite = true,
                                               Json item = model("8", "openai", "gpt-4o"))
    {
        server.on("GET", "/api/projects/plimo/models/8/prices", ok(versions));
        auto m = std::make_unique<PlimoModelPriceModel>(repository, PlimoConfigurationItem::fromJson(item), canWrite,
                                                        [this] { return now; });
        // Already sends one GET for the versions, which the request counts in later tests include.
        runTask(m->refresh());
        return m;
    }
};

// Gives the message reported for one field, or nullopt when validate() passes. Other exception
// types aren't caught, so the wrong kind of failure fails the test.
std::optional<QString> failureUnder(const PlimoModelPriceModel& m, const char* key)
{
    try {
        m.validate();
    } catch (const FieldFailures& failures) {
        return failures.messageFor(QString::fromLatin1(key));
    }
    return std::nullopt;
}

QStringList ids(const PlimoConfigurationItems& items)
{
    QStringList out;
    for (const auto& item : items) {
        out.append(item.id().value());
    }
    return out;
}

} // namespace

TEST_F(PriceTest, VersionSetsAndWhatTheUserMayDo)
{
    // Status sorts the versions: ENABLED is the current one, SCHEDULED the scheduled one, and the
    // DISABLED ones form the history in the order received.
    auto m = make(Json::array({version("1", "DISABLED"), version("2", "ENABLED"), version("3", "SCHEDULED"),
                               version("4", "DISABLED")}));
    EXPECT_EQ(m->current()->id().value(), QStringLiteral("2"));
    EXPECT_EQ(m->scheduled()->id().value(), QStringLiteral("3"));
    EXPECT_EQ(ids(m->history()), (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
    EXPECT_FALSE(m->canRevise());
    EXPECT_TRUE(m->canCancelSchedule());
    // While version 3 is scheduled, startRevision() does nothing and the form stays closed.
    m->startRevision();
    EXPECT_FALSE(m->revising());

    struct Case {
        const char* name;
        Json versions;
        bool canWrite;
        std::string modelStatus;
        bool canRevise;
        bool canCancel;
    };
    // An empty list doesn't block a revision, but a DEPRECATED model does. The read-only row has a
    // scheduled version, so its false canCancel comes from the missing write right.
    const std::vector<Case> cases{
        {"current only", Json::array({version("2", "ENABLED")}), true, "ENABLED", true, false},
        {"no versions", Json::array(), true, "ENABLED", true, false},
        {"deprecated", Json::array({version("2", "ENABLED")}), true, "DEPRECATED", false, false},
        {"read only", Json::array({version("3", "SCHEDULED")}), false, "ENABLED", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto other = make(c.versions, c.canWrite, model("8", "openai", "gpt-4o", c.modelStatus));
        EXPECT_EQ(other->canRevise(), c.canRevise);
        EXPECT_EQ(other->canCancelSchedule(), c.canCancel);
    }
}

TEST_F(PriceTest, RevisionStartsFromTheTemplateWithoutACurrentPrice)
{
    auto m = make(Json::array());
    m->startRevision();
    ASSERT_TRUE(m->revising());
    // Just the start of the text is compared, including its two-space indent. unit_price is blank,
    // so the template can't be submitted as a free price without an edit.
    const std::string expected = R"({
  "calendar_valid_through": null,
  "rules": [
    {
      "key": "standard",
      "when": {
        "capability": [
          "CHAT"
        ],
        "service_tier": [
          "STANDARD"
        ]
      },
      "schedule": null,
      "rates": [
        {
          "key": "input",
          "cost_type": "INPUT",
          "unit": "TOKEN",
          "modality": "ALL",
          "unit_size": "1000000",
          "unit_price": ""
        },)";
    EXPECT_EQ(m->priceText.toStdString().substr(0, expected.size()), expected);
    EXPECT_NE(m->priceText.indexOf(QStringLiteral("\"cache_read\"")), -1);
    EXPECT_EQ(failureUnder(*m, "price"), QStringLiteral("每项单价必须显式填写十进制字符串；免费请填写 \"0\""));
    const Json body = [&] {
        // Fills in every blank price, since one left empty would make validate() throw. An
        // explicit "0" is accepted as free.
        m->priceText.replace(QStringLiteral("\"unit_price\": \"\""), QStringLiteral("\"unit_price\": \"0\""));
        return m->validate();
    }();
    EXPECT_EQ(body["timezone"], "Asia/Shanghai");
    // With no current price to name, the id is sent as null, whereas an empty effective time
    // leaves its key out altogether.
    EXPECT_TRUE(body["expected_active_price_id"].is_null());
    EXPECT_FALSE(body.contains("effective_from"));
}

TEST_F(PriceTest, UnitPriceTexts)
{
    auto m = make(Json::array({version("2", "ENABLED")}));
    // Up to 16 digits may stand before the point and 12 after it: 1234567890123456 passes and one
    // digit more fails. A minus sign, a leading zero, a bare trailing point and an exponent are
    // refused, and so is 12.5 as a JSON number, since the price must be a string.
    const std::vector<std::pair<Json, bool>> cases{
        {"0", true},      {"12.5", true},  {"0.000000000001", true}, {"1234567890123456", true},
        {"12345678901234567", false},      {"0.0000000000001", false}, {"-1", false}, {"01", false},
        {12.5, false},    {"", false},     {"1.", false},             {"1e3", false},
    };
    for (const auto& [price, passes] : cases) {
        SCOPED_TRACE(price.dump());
        Json config = priceConfig();
        config["rules"][0]["rates"][0]["unit_price"] = price;
        m->priceText = QString::fromStdString(config.dump());
        EXPECT_EQ(!failureUnder(*m, "price").has_value(), passes);
    }
    // Valid JSON that isn't an object gets the same message as unparsable text. Wrong shapes
    // further in must surface as a failure of the price field, not as a bare FormatFailure.
    const std::vector<std::pair<std::string, const char*>> shapes{
        {"not json", "价格配置必须为合法的 JSON 对象"},
        {"[]", "价格配置必须为合法的 JSON 对象"},
        {R"({"rules":[]})", "至少配置一条计价规则"},
        {R"({"rules":[{"rates":[]}]})", "每条规则至少需要一个费率"},
        {R"({"rules":{"a":1}})", "接口列表格式不正确"},
        {R"({"rules":[{"rates":"x"}]})", "接口列表格式不正确"},
        {R"({"rules":["x"]})", "接口对象格式不正确"},
    };
    for (const auto& [text, message] : shapes) {
        SCOPED_TRACE(text);
        m->priceText = QString::fromStdString(text);
        EXPECT_EQ(failureUnder(*m, "price"), QString::fromUtf8(message));
    }
}

TEST_F(PriceTest, EffectiveTimes)
{
    auto m = make(Json::array({version("2", "ENABLED")}));
    m->startRevision();
    // The 1988 row shows the order of the checks: that time is long past, yet it is refused for
    // falling into a clock change, so local existence is tested before the comparison with now.
    const std::vector<std::pair<const char*, const char*>> refused{
        {"2026-11-05T00:00", "生效时间格式应为 2026-11-05 00:00"},
        {"2026-11-5 00:00", "生效时间格式应为 2026-11-05 00:00"},
        {"2026-11-05 00:00:00", "生效时间格式应为 2026-11-05 00:00"},
        {"2026-02-30 10:00", "生效时间不是有效的日期"},
        {"2026-13-01 10:00", "生效时间不是有效的日期"},
        {"2026-11-05 24:00", "生效时间不是有效的日期"},
        {"2026-05-31 10:00", "生效时间必须晚于当前时间"},
        {"2026-06-01 08:00", "生效时间必须晚于当前时间"},  // exactly now
        {"1988-04-17 02:30", "当地时间不存在或有歧义，请选择明确的时间点"},
    };
    for (const auto& [text, message] : refused) {
        SCOPED_TRACE(text);
        m->effectiveText = QString::fromUtf8(text);
        EXPECT_EQ(failureUnder(*m, "effectiveAt"), QString::fromUtf8(message));
    }
    // With the clock set before that date the time lies in the future, so the refusal can't come
    // from being past.
    now = AppTime::parseInstant(QStringLiteral("1988-01-01T00:00:00.000Z"));
    m->effectiveText = QStringLiteral("1988-04-17 02:30");
    EXPECT_EQ(failureUnder(*m, "effectiveAt"), QStringLiteral("当地时间不存在或有歧义，请选择明确的时间点"));
    now = AppTime::parseInstant(QStringLiteral("2026-06-01T00:00:00.000Z"));
    // Surrounding blanks are trimmed. Asia/Shanghai is eight hours ahead of UTC, so local midnight
    // goes out as 16:00 on the day before.
    m->effectiveText = QStringLiteral(" 2026-11-05 00:00 ");
    const Json body = m->validate();
    EXPECT_EQ(body["effective_from"], "2026-11-04T16:00:00.000Z");
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"timezone", "price_config", "expected_active_price_id", "effective_from"}));
    EXPECT_EQ(body["expected_active_price_id"], "2");
    // startRevision() filled priceText from the current version; left unedited, it must come back
    // with the same keys in the same order.
    EXPECT_EQ(body["price_config"].dump(), priceConfig().dump());
}

TEST_F(PriceTest, BothFieldsReportedTogetherPriceFirst)
{
    auto m = make(Json::array({version("2", "ENABLED", "2027-01-01T00:00:00.000Z")}));
    m->priceText = QStringLiteral("{}");
    m->effectiveText = QStringLiteral("tomorrow");
    try {
        m->validate();
        FAIL();
    } catch (const FieldFailures& failures) {
        // Both problems arrive in one exception, so a form can mark both fields at once.
        ASSERT_EQ(failures.fields().size(), 2u);
        EXPECT_EQ(failures.fields()[0].first, QStringLiteral("price"));
        EXPECT_EQ(failures.fields()[1].first, QStringLiteral("effectiveAt"));
    }
    // Starting a revision replaces both spoiled texts, so validate() passes here.
    m->startRevision();
    EXPECT_TRUE(m->validate()["expected_active_price_id"].is_null());  // the current price already ends
}

TEST_F(PriceTest, RefusedRevisionKeepsTheFormAndReloads)
{
    auto m = make(Json::array({version("2", "ENABLED")}));
    m->startRevision();
    m->effectiveText = QStringLiteral("2026-11-05 00:00");
    const QString written = m->priceText;
    server.on("POST", "/api/projects/plimo/models/8/price", refused(409, 40903, "价格已被他人修改"));
    // A refusal is reported by a false result and revisionError(). The form stays open with its
    // texts, even though the versions are loaded again.
    EXPECT_FALSE(runTask(m->revise(m->validate(), kPassword)));
    EXPECT_TRUE(m->revising());
    EXPECT_EQ(m->revisionError(), QStringLiteral("价格已被他人修改"));
    EXPECT_EQ(m->priceText, written);
    EXPECT_EQ(m->effectiveText, QStringLiteral("2026-11-05 00:00"));
    EXPECT_EQ(server.requestsTo("/api/projects/plimo/models/8/prices").size(), 2u);
    const Json sent = bodyOf(server.requestsTo("/api/projects/plimo/models/8/price")[0]);
    EXPECT_EQ(sent["configuration"]["effective_from"], "2026-11-04T16:00:00.000Z");
    EXPECT_EQ(sent["admin_password"], "246810");

    server.on("POST", "/api/projects/plimo/models/8/price", ok(nullptr));
    // The same unedited form goes through this time, which closes it and clears the old error.
    EXPECT_TRUE(runTask(m->revise(m->validate(), kPassword)));
    EXPECT_FALSE(m->revising());
    EXPECT_FALSE(m->revisionError());
}

TEST_F(PriceTest, CancellingTheScheduledVersion)
{
    auto m = make(Json::array({version("2", "ENABLED"), version("3", "SCHEDULED")}));
    server.on("POST", "/api/projects/plimo/prices/3/disable", refused(500, 50000, "服务繁忙"));
    EXPECT_FALSE(runTask(m->cancelSchedule(kPassword)));
    EXPECT_EQ(m->error(), QStringLiteral("服务繁忙"));
    EXPECT_EQ(server.requestsTo("/api/projects/plimo/models/8/prices").size(), 1u);  // no reload

    server.on("POST", "/api/projects/plimo/prices/3/disable", ok(nullptr));
    // Success reloads the versions, so the list without version 3 must be in place before the
    // call.
    server.on("GET", "/api/projects/plimo/models/8/prices", ok(Json::array({version("2", "ENABLED")})));
    EXPECT_TRUE(runTask(m->cancelSchedule(kPassword)));
    EXPECT_FALSE(m->scheduled());
    EXPECT_TRUE(m->canRevise());
    // Nothing is scheduled any more, so this returns false without a request, and the disable
    // count stays at the two earlier calls.
    EXPECT_FALSE(runTask(m->cancelSchedule(kPassword)));
    EXPECT_EQ(server.requestsTo("/api/projects/plimo/prices/3/disable").size(), 2u);
}
