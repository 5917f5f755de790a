/*
 * Checks how the finance models read server JSON and how the category tree orders, groups and
 * labels its entries. The parsing tests start from one valid JSON object, change a key through
 * `with` and `removed`, and compare the text that `formatMessage` catches with the expected
 * message. The tree tests build small lists through `category` and compare codes or id and label
 * pairs in exact order. No state is shared between tests, so they can run in any order.
 */
#include "finance/models/finance_category.h"
#include "finance/models/finance_overview.h"
#include "finance/tests/finance_failure.h"

#include <gtest/gtest.h>

using namespace finance;
using finance::testing::formatMessage;
using finance::testing::removed;
using finance::testing::with;
using foundation::DomainId;
using foundation::Json;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// A null `parent` leaves `parentId` unset, which makes the category top level. Passing text sets
// it even when no category with that id is in the list, as the tests for unknown parents do.
FinanceCategory category(const char* id, const char* code, const char* name, const char* parent = nullptr,
                         std::int64_t sort = 0)
{
    FinanceCategory c;
    c.id = DomainId(u(id));
    c.code = u(code);
    c.name = u(name);
    if (parent != nullptr) {
        c.parentId = DomainId(u(parent));
    }
    c.sort = sort;
    return c;
}

QStringList codesOf(const QList<FinanceCategory>& list)
{
    QStringList codes;
    for (const auto& c : list) {
        codes.append(c.code);
    }
    return codes;
}

using Options = FinanceCategoryTree::Options;

} // namespace

TEST(FinanceCategory, ReadsCodeFallbackAndSort)
{
    // This object parses without failure, so a row that changes one key below can blame its result
    // on that key.
    const Json base = Json::parse(R"({"id":"1","code":"TRAVEL","name":"差旅","parent_id":null,"icon_asset_id":"9","sort":3})");
    const auto c = FinanceCategory::fromJson(base);
    EXPECT_EQ(c.code, u("TRAVEL"));
    EXPECT_EQ(c.iconAssetId, DomainId(u("9")));
    EXPECT_EQ(c.sort, 3);
    // A missing code takes the name as its code, so the category still has something to be looked
    // up by.
    EXPECT_EQ(FinanceCategory::fromJson(with(base, "code", removed())).code, u("差旅"));
    EXPECT_EQ(FinanceCategory::fromJson(with(base, "code", nullptr)).label(), u("差旅"));
    // With a null code and the name PLIMO, the label comes out translated. The next two lines mark
    // the limit: DEVELOP as both code and name is translated as well, but code PLIMO with the name
    // 项目 keeps 项目, so a name that differs from the code wins over the translation.
    EXPECT_EQ(FinanceCategory::fromJson(with(with(base, "code", nullptr), "name", "PLIMO")).label(), u("普丽摩"));
    EXPECT_EQ(FinanceCategory::fromJson(with(with(base, "code", "DEVELOP"), "name", "DEVELOP")).label(), u("公司内部"));
    EXPECT_EQ(FinanceCategory::fromJson(with(with(base, "code", "PLIMO"), "name", "项目")).label(), u("项目"));
    // An absent sort counts as 0, while a null sort is a failure in the table below. Absent and
    // null must therefore stay two separate cases in the parser.
    EXPECT_EQ(FinanceCategory::fromJson(with(base, "sort", removed())).sort, 0);
    // The row with 1.0 is rejected although its value is whole, because JSON stores it as a real
    // number. Ids given as numbers are refused in the same strict way: 1 fails where "1" passes.
    for (const auto& [name, object, message] :
         std::vector<std::tuple<const char*, Json, const char*>>{
             {"null sort", with(base, "sort", nullptr), "接口字段 sort 必须为整数"},
             {"real sort", with(base, "sort", 1.0), "接口字段 sort 必须为整数"},
             {"number code", with(base, "code", 1), "接口字段 code 必须为字符串"},
             {"no name", with(base, "name", removed()), "接口字段 name 必须为字符串"},
             {"number parent", with(base, "parent_id", 2), "后端 ID 必须字符串化"},
             {"number id", with(base, "id", 1), "后端 ID 必须字符串化"}}) {
        // When parsing succeeds, `formatMessage` returns its marker instead of a message, so a row
        // that wrongly parses shows up as a mismatch here and cannot pass unnoticed.
        EXPECT_EQ(formatMessage([&] { FinanceCategory::fromJson(object); }), u(message)) << name;
    }
}

TEST(FinanceCategory, ValidCode)
{
    EXPECT_TRUE(FinanceCategory::validCode(u("TRAVEL_FEE")));
    // 120 characters is the longest accepted code; the list below holds the same letter 121 times
    // and must fail. That list also rules out empty text, lower case, hyphens, digits and Chinese
    // characters, while the underscore above is allowed.
    EXPECT_TRUE(FinanceCategory::validCode(QString(120, u'A')));
    for (const QString& bad : {QString(), u("travel"), u("TRAVEL-FEE"), u("旅费"), u("TRAVEL1"), QString(121, u'A')}) {
        EXPECT_FALSE(FinanceCategory::validCode(bad)) << bad.toStdString();
    }
}

TEST(FinanceCategoryTree, RepeatedCodeReplacesInPlace)
{
    // Ids 1 and 3 share code A. By code, the later entry takes over the place of the first, so the
    // order stays A, B and the front entry is named 丙. By id nothing collides, and all three
    // remain.
    const FinanceCategoryTree tree({category("1", "A", "甲"), category("2", "B", "乙"), category("3", "A", "丙")});
    EXPECT_EQ(codesOf(tree.categoriesByCode()), (QStringList{u("A"), u("B")}));
    EXPECT_EQ(tree.categoriesByCode().front().name, u("丙"));
    EXPECT_EQ(tree.categoriesById().size(), 3);
}

TEST(FinanceCategoryTree, ChildrenByParentOrder)
{
    // ZOO and CAR tie at sort 1, and CAR is expected first although ZOO was given first, so input
    // order does not settle a tie. ORPHAN names parent 99, which is not in the list, and is
    // grouped with the top level.
    const FinanceCategoryTree tree({category("1", "ZOO", "动物", nullptr, 1), category("2", "ANT", "蚂蚁", "1", 2),
                                    category("3", "BEE", "蜜蜂", "1", 2), category("4", "APE", "猿", "1", 1),
                                    category("5", "CAR", "车", nullptr, 1), category("6", "ORPHAN", "孤儿", "99", 0)});
    const auto children = tree.childrenByParent();
    // The lines below index both groups directly, so the test has to stop here if there are fewer.
    ASSERT_EQ(children.size(), 2u);
    // Keys in order of first meeting: ORPHAN (sort 0, parent unknown) opens the top level.
    EXPECT_FALSE(children[0].first.has_value());
    EXPECT_EQ(codesOf(children[0].second), (QStringList{u("ORPHAN"), u("CAR"), u("ZOO")}));
    EXPECT_EQ(children[1].first, DomainId(u("1")));
    EXPECT_EQ(codesOf(children[1].second), (QStringList{u("APE"), u("ANT"), u("BEE")}));

    // BEE moves to order 0 and now comes before ORPHAN, so its parent's key is met first.
    const auto dragged = tree.childrenByParent({{DomainId(u("3")), 0}});
    EXPECT_EQ(dragged[0].first, DomainId(u("1")));
    // The override touches BEE alone. APE and ANT keep their stored sorts 1 and 2 and follow it in
    // that order.
    EXPECT_EQ(codesOf(dragged[0].second), (QStringList{u("BEE"), u("APE"), u("ANT")}));
}

TEST(FinanceCategoryTree, PathLabels)
{
    // Two parents labelled 差旅, each with a child 交通: all four paths repeat.
    const FinanceCategoryTree tree({category("1", "TRAVEL", "差旅", nullptr, 1), category("2", "TRAVEL_B", "差旅", nullptr, 2),
                                    category("3", "BUS", "交通", "1"), category("4", "TRAIN", "交通", "2"),
                                    category("5", "PLIMO", "PLIMO", nullptr, 3), category("6", "AD", "广告", "5"),
                                    category("7", "LOST", "失联", "42", 4)});
    // Options run depth first: a parent, then its children, then the next parent. A repeated path
    // gets its own category's code in brackets, on the last part only, so 差旅 / 交通 becomes 差旅 /
    // 交通（BUS） and 差旅 / 交通（TRAIN）. LOST has an unknown parent and is labelled as if it were top
    // level.
    EXPECT_EQ(tree.optionsById(), (Options{{u("1"), u("差旅（TRAVEL）")},
                                           {u("3"), u("差旅 / 交通（BUS）")},
                                           {u("2"), u("差旅（TRAVEL_B）")},
                                           {u("4"), u("差旅 / 交通（TRAIN）")},
                                           {u("5"), u("普丽摩")},
                                           {u("6"), u("普丽摩 / 广告")},
                                           {u("7"), u("失联")}}));
    // Leaving out id 1 also drops its child 3, as moving a category under its own descendant would
    // form a cycle. Repeats are counted among what is left: 差旅 now occurs once and needs no code.
    EXPECT_EQ(tree.optionsById(DomainId(u("1")), u(" > ")), (Options{{u("2"), u("差旅")},
                                                                     {u("4"), u("差旅 > 交通")},
                                                                     {u("5"), u("普丽摩")},
                                                                     {u("6"), u("普丽摩 > 广告")},
                                                                     {u("7"), u("失联")}}));
    // Id 6 has no children, so leaving it out removes one of the seven options.
    EXPECT_EQ(tree.optionsById(DomainId(u("6"))).size(), 6u);
}

TEST(FinanceCategoryTree, ParentCycleEndsWithoutLabels)
{
    // Ids 1 and 2 are each other's parent and id 3 is its own, so walking up from them never
    // reaches a top level. The walk has to notice this and end, or this test would not finish.
    const FinanceCategoryTree tree({category("1", "A", "甲", "2"), category("2", "B", "乙", "1"),
                                    category("3", "SELF", "自身", "3"), category("4", "TOP", "顶层")});
    EXPECT_EQ(tree.optionsById(), (Options{{u("4"), u("顶层")}}));
    // Grouping looks at the direct parent and does not walk up, so the cycle does no harm here.
    // The four keys are parents 2, 1 and 3 and the empty key that holds TOP.
    EXPECT_EQ(tree.childrenByParent().size(), 4u);
}

TEST(FinanceOverview, ReadsAndChecksCurrencyFirst)
{
    // 100 - 30 gives 70, but the object says 71. The difference lets the check below tell a value
    // that was read from one that was calculated.
    const Json base = Json::parse(R"({"currency":"CNY","start_date":"2026-01-01","end_date":"2026-12-31",
        "cash_in_cent":100,"cash_out_cent":30,"net_cashflow_cent":71})");
    const auto o = FinanceOverview::fromJson(base);
    EXPECT_EQ(o.netCashflow.cents, 71);  // the server's figure, not recomputed
    // The second row has two faults, a foreign currency and a missing amount. Expecting the
    // currency message proves that the currency is checked before the amounts are read.
    for (const auto& [name, object, message] : std::vector<std::tuple<const char*, Json, const char*>>{
             {"usd", with(base, "currency", "USD"), "当前财务模块仅支持 CNY"},
             {"usd and no amounts", with(with(base, "currency", "USD"), "cash_in_cent", removed()), "当前财务模块仅支持 CNY"},
             {"no currency", with(base, "currency", removed()), "接口字段 currency 必须为字符串"},
             {"no start date", with(base, "start_date", removed()), "接口字段 start_date 必须为字符串"},
             {"real cash in", with(base, "cash_in_cent", 1.5), "接口金额必须为安全范围内的整数分"}}) {
        EXPECT_EQ(formatMessage([&] { FinanceOverview::fromJson(object); }), u(message)) << name;
    }
}

TEST(FinanceTrend, ReadsPointsStrictly)
{
    const Json point = Json::parse(R"({"bucket_date":"2026-01-01","cash_in_cent":10,"cash_out_cent":5,
        "net_cashflow_cent":5,"movement_count":2})");
    Json trend = Json::parse(R"({"start_date":"2026-01-01","end_date":"2026-01-31","granularity":"WEEK","points":[]})");
    // An empty list of points is valid, but a missing list is a failure in the table below.
    EXPECT_TRUE(FinanceTrend::fromJson(trend).points.isEmpty());
    trend["points"].push_back(point);
    EXPECT_EQ(FinanceTrend::fromJson(trend).points.front().cashOut.cents, 5);
    // Faults inside a point come through the trend with the point's own message. The two rows that
    // change a point replace the whole list, so the valid point added above cannot hide the fault.
    for (const auto& [name, object, message] : std::vector<std::tuple<const char*, Json, const char*>>{
             {"no count", with(trend, "points", Json::array({with(point, "movement_count", removed())})),
              "接口字段 movement_count 必须为整数"},
             {"bad net", with(trend, "points", Json::array({with(point, "net_cashflow_cent", "5")})),
              "接口金额必须为安全范围内的整数分"},
             {"no points", with(trend, "points", removed()), "接口列表格式不正确"},
             {"point not object", with(trend, "points", Json::array({1})), "接口对象格式不正确"},
             {"no granularity", with(trend, "granularity", removed()), "接口字段 granularity 必须为字符串"}}) {
        EXPECT_EQ(formatMessage([&] { FinanceTrend::fromJson(object); }), u(message)) << name;
    }
}

TEST(FinanceImportJob, ReadsStatusAndResult)
{
    // `position` is required, but the two proof counters may be absent and then read as 0. A null
    // counter is still refused, as the first row of the table shows.
    const Json base = Json::parse(R"({"state":"RUNNING","position":3})");
    const auto s = FinanceImportJobStatus::fromJson(base);
    EXPECT_EQ(s.proofPosition, 0);
    EXPECT_EQ(s.proofTotal, 0);
    EXPECT_FALSE(s.message.has_value());
    // A null result means the same as no result, and the status reads without failure.
    EXPECT_FALSE(FinanceImportJobStatus::fromJson(with(base, "result", nullptr)).result.has_value());
    const auto done = FinanceImportJobStatus::fromJson(
        with(base, "result", Json::parse(R"({"created":2,"duplicates":[1]})")));
    // The result is dereferenced below, so the test must stop here when it is empty.
    ASSERT_TRUE(done.result.has_value());
    EXPECT_EQ(done.result->duplicates, (QList<std::int64_t>{1}));
    // `replaced` and `unlinked` may be missing and then read as empty lists, whereas a result
    // without `duplicates` fails below.
    EXPECT_TRUE(done.result->replaced.isEmpty());
    EXPECT_TRUE(done.result->unlinked.isEmpty());
    for (const auto& [name, object, message] : std::vector<std::tuple<const char*, Json, const char*>>{
             {"null proof total", with(base, "proof_total", nullptr), "接口字段 proof_total 必须为整数"},
             {"text proof position", with(base, "proof_position", "1"), "接口字段 proof_position 必须为整数"},
             {"no position", with(base, "position", removed()), "接口字段 position 必须为整数"},
             {"number message", with(base, "message", 1), "接口字段 message 必须为字符串"},
             {"result list", with(base, "result", Json::array()), "接口对象格式不正确"},
             {"no duplicates", with(base, "result", Json::parse(R"({"created":2})")), "接口列表格式不正确"},
             {"text item", with(base, "result", Json::parse(R"({"created":2,"duplicates":[],"replaced":["1"]})")),
              "接口列表项必须为整数"},
             {"real item", with(base, "result", Json::parse(R"({"created":2,"duplicates":[1.0]})")),
              "接口列表项必须为整数"}}) {
        EXPECT_EQ(formatMessage([&] { FinanceImportJobStatus::fromJson(object); }), u(message)) << name;
    }
}

TEST(AlipayImportAccount, ReadsStrictly)
{
    const Json base = Json::parse(R"({"login_account":"a@b.cn","account_no":"2088","updated_at":"2026-01-01T00:00:00Z"})");
    EXPECT_EQ(AlipayImportAccount::fromJson(base).accountNo, u("2088"));
    EXPECT_EQ(formatMessage([&] { AlipayImportAccount::fromJson(with(base, "account_no", nullptr)); }),
              u("接口字段 account_no 必须为字符串"));
    // A bare date has no offset and so does not name one instant. It is refused instead of being
    // read in some assumed time zone.
    EXPECT_EQ(formatMessage([&] { AlipayImportAccount::fromJson(with(base, "updated_at", "2026-01-01")); }),
              u("时间点必须携带 Z 或明确偏移，最多三位毫秒"));
}
