/*
 * Checks the configuration editor against canned server answers: what it loads, which edits it
 * refuses and the exact JSON it produces. Chain editors first read the model list through a cache,
 * while model editors are built from one item alone. A typical test changes the editor's public
 * fields, calls validate and compares either the returned body or the ordered list of failures.
 * Bodies are mostly compared as dumps, so the order of JSON members counts as well as their
 * values.
 */
#include "projects/view_models/plimo_configuration_editor_model.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"

#include "plimo_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace projects;
using namespace plimotest;
using foundation::FieldFailures;
using foundation::FormatFailure;
using testsupport::runTask;

namespace {

// The rows stand for different rules: 1 is plainly usable, 2 must reason, 3 cannot reason, 4 is
// disabled, 5 cannot chat, and 6 and 7 share the key twice/same, so that a lookup finds two. The
// cache test also relies on there being seven.
Json catalogue()
{
    return Json::array({
        model("1", "openai", "gpt-4o"),
        model("2", "openai", "o3", "ENABLED", Json::array({"CHAT"}), "MUST"),
        model("3", "deepseek", "chat", "ENABLED", Json::array({"CHAT"}), "UNSUPPORTED"),
        model("4", "deepseek", "old", "DISABLED"),
        model("5", "minimax", "image", "ENABLED", Json::array({"IMAGE_GENERATION"})),
        model("6", "twice", "same"),
        model("7", "twice", "same"),
    });
}

struct EditorTest : ::testing::Test, ServerFixture {
    // Shared by the chain editors of one test. GoogleTest builds a new fixture for each test, so
    // the cache starts out unused, and as a member it outlives the editors local to the test body
    // that are given its address.
    PlimoModelCache cache;

    // Without an argument the editor is for a new chain; with one it edits that chain. The answer
    // is registered first because refresh may ask for it at once.
    std::unique_ptr<PlimoConfigurationEditorModel> chainEditor(std::optional<Json> chain = std::nullopt)
    {
        server.on("GET", "/api/projects/plimo/models", ok(page(catalogue(), -1, true, 1, 100)));
        std::optional<PlimoConfigurationItem> item;
        if (chain) {
            item = PlimoConfigurationItem::fromJson(*chain);
        }
        auto editor =
            std::make_unique<PlimoConfigurationEditorModel>(repository, PlimoConfigurationKind::chains, item, &cache);
        // Node checks look models up in this list, so the refresh has to finish before the editor
        // is handed out.
        runTask(editor->refresh());
        return editor;
    }
    // Needs neither cache nor refresh: the checks on a model definition work from the item and the
    // edited fields.
    std::unique_ptr<PlimoConfigurationEditorModel> modelEditor(Json json = model("1", "openai", "gpt-4o"))
    {
        return std::make_unique<PlimoConfigurationEditorModel>(repository, PlimoConfigurationKind::models,
                                                               PlimoConfigurationItem::fromJson(json));
    }
};

// Gives the failures in the order validate reports them, or an empty list when it passes. Any
// other exception goes through and fails the test.
FieldFailures::Fields failuresOf(const PlimoConfigurationEditorModel& editor)
{
    try {
        editor.validate();
    } catch (const FieldFailures& failures) {
        return failures.fields();
    }
    return {};
}

// Drops the messages, for tests that only care which fields fail and in what order.
std::vector<std::string> keysOf(const FieldFailures::Fields& fields)
{
    std::vector<std::string> out;
    for (const auto& [key, message] : fields) {
        out.push_back(key.toStdString());
    }
    return out;
}

// Writes the fields directly instead of going through selectNode, which throws for an unknown
// model and adjusts the reasoning switch. A test can thus build combinations that selecting would
// prevent.
void useNode(RouteNodeDraft& draft, const char* provider, const char* modelId, const char* attempts = "1")
{
    draft.provider = QString::fromUtf8(provider);
    draft.modelId = QString::fromUtf8(modelId);
    draft.attempts = QString::fromUtf8(attempts);
}

} // namespace

TEST_F(EditorTest, NewChainStartsWithOneDefaultNodeAndFailsOnNameThenModel)
{
    auto editor = chainEditor();
    ASSERT_EQ(editor->nodes().size(), 1);
    const RouteNodeDraft& draft = *editor->nodes()[0];
    EXPECT_EQ(draft.attempts, QStringLiteral("1"));
    EXPECT_EQ(draft.maxOutput, QStringLiteral("65535"));
    EXPECT_FALSE(draft.reasoning || draft.webSearch);
    // Only the name and the model may fail, which also shows that the default attempts and output
    // limit lie within their ranges.
    const auto fields = failuresOf(*editor);
    EXPECT_EQ(keysOf(fields), (std::vector<std::string>{"name", "node.0.model"}));
    EXPECT_EQ(fields[0].second, QStringLiteral("名称为空或过长"));
    EXPECT_EQ(fields[1].second, QStringLiteral("节点需要启用的对话模型"));
}

TEST_F(EditorTest, NodeChecksAsATable)
{
    struct Case {
        const char* name;
        const char* provider;
        const char* modelId;
        bool reasoning;
        bool webSearch;
        const char* attempts;
        const char* maxOutput;
        const char* temperature;
        const char* topP;
        // The part after "node.0."; an empty list means that the node must pass.
        std::vector<std::pair<std::string, std::string>> expected;  // key suffix, message
    };
    // A node's key must match exactly one enabled chat model, so a model listed twice is refused
    // like a disabled one. Temperature 2 passes and 2.1 fails. Top P has two messages: 1.5 is out
    // of range, while 0 gets the other one, as does 0.5 beside a temperature of 0.7. In that last
    // row only topP is reported, not the temperature.
    const std::vector<Case> cases{
        {"valid", "openai", "gpt-4o", false, false, "1", "65535", "", "", {}},
        {"disabled model", "deepseek", "old", false, false, "1", "1", "", "", {{"model", "节点需要启用的对话模型"}}},
        {"no chat", "minimax", "image", false, false, "1", "1", "", "", {{"model", "节点需要启用的对话模型"}}},
        {"listed twice", "twice", "same", false, false, "1", "1", "", "", {{"model", "节点需要启用的对话模型"}}},
        {"must reason", "openai", "o3", false, false, "1", "1", "", "", {{"reasoning", "思考开关不符合模型能力"}}},
        {"cannot reason", "deepseek", "chat", true, false, "1", "1", "", "",
         {{"reasoning", "思考开关不符合模型能力"}}},
        {"web search", "openai", "gpt-4o", false, true, "1", "1", "", "",
         {{"webSearch", "当前执行适配器尚未开放联网搜索"}}},
        {"attempts 0", "openai", "gpt-4o", false, false, "0", "1", "", "", {{"attempts", "调用次数需为 1–100"}}},
        {"attempts 101", "openai", "gpt-4o", false, false, "101", "1", "", "", {{"attempts", "调用次数需为 1–100"}}},
        {"output 100001", "openai", "gpt-4o", false, false, "1", "100001", "", "",
         {{"maxOutput", "输出上限需为 1–100000"}}},
        {"temperature 2", "openai", "gpt-4o", false, false, "1", "1", "2", "", {}},
        {"temperature 2.1", "openai", "gpt-4o", false, false, "1", "1", "2.1", "",
         {{"temperature", "采样参数超出范围"}}},
        {"temperature abc", "openai", "gpt-4o", false, false, "1", "1", "abc", "",
         {{"temperature", "采样参数超出范围"}}},
        {"top p 0.5", "openai", "gpt-4o", false, false, "1", "1", "", "0.5", {}},
        {"top p 0", "openai", "gpt-4o", false, false, "1", "1", "", "0",
         {{"topP", "Top P 必须大于 0，且不可同时指定 Temperature"}}},
        {"top p with temperature", "openai", "gpt-4o", false, false, "1", "1", "0.7", "0.5",
         {{"topP", "Top P 必须大于 0，且不可同时指定 Temperature"}}},
        {"top p 1.5", "openai", "gpt-4o", false, false, "1", "1", "", "1.5", {{"topP", "采样参数超出范围"}}},
    };
    auto editor = chainEditor();
    // The failures are compared as a whole list, so a missing name would spoil each case.
    editor->name = QStringLiteral("主链");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The editor holds its nodes by pointer, so writing through this reference changes what
        // validate sees. The one node is reused, and each case sets all the fields that the table
        // varies.
        RouteNodeDraft& draft = *editor->nodes()[0];
        useNode(draft, c.provider, c.modelId, c.attempts);
        draft.reasoning = c.reasoning;
        draft.webSearch = c.webSearch;
        draft.maxOutput = QString::fromUtf8(c.maxOutput);
        draft.temperature = QString::fromUtf8(c.temperature);
        draft.topP = QString::fromUtf8(c.topP);
        FieldFailures::Fields expected;
        for (const auto& [suffix, message] : c.expected) {
            expected.emplace_back(QStringLiteral("node.0.") + QString::fromStdString(suffix),
                                  QString::fromStdString(message));
        }
        EXPECT_EQ(failuresOf(*editor), expected);
    }
}

TEST_F(EditorTest, WrittenChainKeepsMemberOrderAndTheLoadedPlan)
{
    Json chain{{"id", "21"}, {"name", "主链"}, {"status", "ACTIVE"},
               {"route_plan", Json::array({node("openai", "gpt-4o", 2), node("openai", "o3")})}};
    // The model o3 must reason, so validate would refuse this node with the switch off.
    chain["route_plan"][1]["reasoning"] = true;
    chain["route_plan"][1]["temperature"] = 0.7;
    auto editor = chainEditor(chain);
    ASSERT_EQ(editor->nodes().size(), 2);
    // The number from the plan becomes field text here and is written back below as the number
    // 0.7.
    EXPECT_EQ(editor->nodes()[1]->temperature, QStringLiteral("0.7"));
    // The blanks around the new name must not reach the body, while expected_name keeps the name
    // as loaded.
    editor->name = QStringLiteral("  新名  ");
    const Json body = editor->validate();
    // The body carries the new state and, under the expected_ members, the state as loaded. An
    // empty temperature or Top P is written as null and not left out.
    EXPECT_EQ(body.dump(),
              Json({{"name", "新名"},
                    {"route_plan",
                     Json::array({Json{{"provider", "openai"}, {"model_id", "gpt-4o"}, {"attempts", 2},
                                       {"reasoning", false}, {"web_search", false}, {"temperature", nullptr},
                                       {"top_p", nullptr}, {"max_output_tokens", 65535}},
                                  Json{{"provider", "openai"}, {"model_id", "o3"}, {"attempts", 1},
                                       {"reasoning", true}, {"web_search", false}, {"temperature", 0.7},
                                       {"top_p", nullptr}, {"max_output_tokens", 65535}}})},
                    {"expected_name", "主链"},
                    {"expected_route_plan", chain["route_plan"]}})
                  .dump());
}

TEST_F(EditorTest, RouteTotalsAndEmptyPlans)
{
    auto editor = chainEditor();
    editor->name = QStringLiteral("链");
    // A new chain already has one node, so this makes two.
    editor->addNode();
    useNode(*editor->nodes()[0], "openai", "gpt-4o", "60");
    useNode(*editor->nodes()[1], "openai", "gpt-4o", "50");
    // Each node is within 1–100, but 60 + 50 = 110 breaks the limit for the chain, which is
    // reported under "route" and not under a node. With 40 in the second node the sum is exactly
    // 100 and passes.
    const auto fields = failuresOf(*editor);
    ASSERT_EQ(keysOf(fields), std::vector<std::string>{"route"});
    EXPECT_EQ(fields[0].second, QStringLiteral("降级链累计调用次数不能超过 100"));
    editor->nodes()[1]->attempts = QStringLiteral("40");
    EXPECT_NO_THROW(editor->validate());

    // Unlike a new chain, a loaded one with an empty plan gets no default node. Its name comes
    // from the item, so only the route fails.
    auto empty = chainEditor(Json{{"id", "22"}, {"name", "空链"}, {"status", "ACTIVE"}, {"route_plan", Json::array()}});
    EXPECT_TRUE(empty->nodes().isEmpty());
    EXPECT_EQ(keysOf(failuresOf(*empty)), std::vector<std::string>{"route"});
}

TEST_F(EditorTest, NameLimitsCountUtf16UnitsAfterTrimming)
{
    struct Case {
        PlimoConfigurationKind kind;
        QString name;
        bool passes;
    };
    // One UTF-16 unit, so the repeat count is also the length being tested.
    const QString han(1, QChar(0x6a21));
    const QString surrogate = QString::fromUtf8("𠀀");  // two UTF-16 units
    // The limit is 128 units for a model and 100 for a chain. The third row has 2 + 128 + 1 = 131
    // units before trimming and passes. The 51 surrogate pairs are only 51 characters but 102
    // units, so they fail. Three blanks trim to an empty name, which fails as well.
    const std::vector<Case> cases{
        {PlimoConfigurationKind::models, han.repeated(128), true},
        {PlimoConfigurationKind::models, han.repeated(129), false},
        {PlimoConfigurationKind::models, QStringLiteral("  ") + han.repeated(128) + QStringLiteral(" "), true},
        {PlimoConfigurationKind::chains, han.repeated(100), true},
        {PlimoConfigurationKind::chains, han.repeated(101), false},
        {PlimoConfigurationKind::chains, surrogate.repeated(51), false},
        {PlimoConfigurationKind::chains, QStringLiteral("   "), false},
    };
    auto chains = chainEditor();
    useNode(*chains->nodes()[0], "openai", "gpt-4o");
    auto models = modelEditor();
    for (const Case& c : cases) {
        auto& editor = c.kind == PlimoConfigurationKind::models ? *models : *chains;
        editor.name = c.name;
        const auto keys = keysOf(failuresOf(editor));
        // Only the presence of the name key is judged, so failures of other fields do not matter
        // here. On a mismatch the length in UTF-16 units is printed.
        EXPECT_EQ(std::find(keys.begin(), keys.end(), "name") == keys.end(), c.passes) << c.name.size();
    }
}

TEST_F(EditorTest, ModelDefinitionAndAttachmentLimits)
{
    Json json = model("1", "openai", "gpt-4o");
    json["attachment"] = Json{{"FILE_TYPES", Json::array({"IMAGE"})}, {"MAX_FILE_COUNTS", 5},
                              {"MAX_FILE_BYTES", 10}, {"MAX_ALL_FILE_BYTES", 20}};
    struct Case {
        const char* name;
        QStringList files;
        const char* count;
        const char* bytes;
        const char* allBytes;
        std::vector<std::pair<std::string, std::string>> failures;
        // Cases that expect failures carry nullptr here, and it is never compared.
        Json attachment;  // when the check passes
    };
    // An empty limit is written as null. A count of "0" is too, but "0" bytes is refused, and so
    // is a count with a blank. Without a file type the limits are not checked: the count "abc"
    // becomes 0, and "-1" and "x" become null. A single-file limit may equal the overall one but
    // not exceed it. Failures come in the order bytes, allBytes, count, which differs from the
    // order of the fields in the table.
    const std::vector<Case> cases{
        {"as loaded", {"IMAGE"}, "5", "10", "20", {},
         Json{{"MAX_FILE_COUNTS", 5}, {"MAX_FILE_BYTES", 10}, {"MAX_ALL_FILE_BYTES", 20}, {"FILE_TYPES", {"IMAGE"}}}},
        {"count 0 means no limit", {"IMAGE"}, "0", "", "", {},
         Json{{"MAX_FILE_COUNTS", nullptr}, {"MAX_FILE_BYTES", nullptr}, {"MAX_ALL_FILE_BYTES", nullptr},
              {"FILE_TYPES", {"IMAGE"}}}},
        {"count with a blank", {"IMAGE"}, " 0", "", "", {{"count", "附件数量必须为正整数"}}, nullptr},
        {"no file type", {}, "abc", "-1", "x", {},
         Json{{"MAX_FILE_COUNTS", 0}, {"MAX_FILE_BYTES", nullptr}, {"MAX_ALL_FILE_BYTES", nullptr},
              {"FILE_TYPES", Json::array()}}},
        {"single above all", {"IMAGE"}, "", "20", "10", {{"bytes", "单文件上限不能大于全部文件上限"}}, nullptr},
        {"equal limits", {"IMAGE"}, "", "10", "10", {},
         Json{{"MAX_FILE_COUNTS", nullptr}, {"MAX_FILE_BYTES", 10}, {"MAX_ALL_FILE_BYTES", 10},
              {"FILE_TYPES", {"IMAGE"}}}},
        {"2^53", {"IMAGE"}, "", "9007199254740992", "", {{"bytes", "单文件字节上限必须为正整数"}}, nullptr},
        {"2^53 - 1", {"IMAGE"}, "", "", "9007199254740991", {},
         Json{{"MAX_FILE_COUNTS", nullptr}, {"MAX_FILE_BYTES", nullptr}, {"MAX_ALL_FILE_BYTES", 9007199254740991LL},
              {"FILE_TYPES", {"IMAGE"}}}},
        {"every limit wrong", {"IMAGE", "VIDEO"}, "1.5", "0", "abc",
         {{"bytes", "单文件字节上限必须为正整数"}, {"allBytes", "全部文件字节上限必须为正整数"},
          {"count", "附件数量必须为正整数"}},
         nullptr},
    };
    auto editor = modelEditor(json);
    EXPECT_EQ(editor->count, QStringLiteral("5"));
    editor->name = QStringLiteral(" 新模型名 ");
    // One editor serves the whole table, so each case sets all four attachment fields again; the
    // name stays as set above.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->files = c.files;
        editor->count = QString::fromUtf8(c.count);
        editor->bytes = QString::fromUtf8(c.bytes);
        editor->allBytes = QString::fromUtf8(c.allBytes);
        FieldFailures::Fields expected;
        for (const auto& [key, message] : c.failures) {
            expected.emplace_back(QString::fromStdString(key), QString::fromStdString(message));
        }
        EXPECT_EQ(failuresOf(*editor), expected);
        // validate throws when a failure is expected, so the body can only be read for passing
        // cases.
        if (expected.empty()) {
            const Json body = editor->validate();
            EXPECT_EQ(body["definition"]["attachment"].dump(), c.attachment.dump());
            EXPECT_EQ(body["definition"]["model_name"], "新模型名");
            // Stays the definition of the item as loaded, whatever has been edited since.
            EXPECT_EQ(body["expected_definition"].dump(), PlimoConfigurationItem::fromJson(json).definition().dump());
        }
    }
    // The last case leaves the limits "1.5", "0" and "abc" behind. Clearing the files turns their
    // checks off, so the empty capabilities are the only failure.
    editor->capabilities.clear();
    editor->files.clear();
    EXPECT_EQ(keysOf(failuresOf(*editor)), std::vector<std::string>{"capabilities"});
    // CHAT is switched on second on purpose: the written list has to follow the order of switching
    // on, not a sorted one.
    setOrderedMember(editor->capabilities, QStringLiteral("VIDEO_GENERATION"), true);
    setOrderedMember(editor->capabilities, QStringLiteral("CHAT"), true);
    const Json written = editor->validate();
    std::vector<std::string> keys;
    for (const auto& [key, value] : written["definition"].items()) {
        keys.push_back(key);
    }
    // The written definition ends with attachment, whereas PlimoConfigurationItem::definition ends
    // with status. The two orders are not interchangeable in a comparison of dumps.
    EXPECT_EQ(keys, (std::vector<std::string>{"provider", "model_id", "model_name", "capabilities", "reasoning",
                                              "web_search", "status", "attachment"}));
    EXPECT_EQ(editor->validate()["definition"]["capabilities"].dump(), R"(["VIDEO_GENERATION","CHAT"])");
}

TEST_F(EditorTest, MalformedItemsFailTheCreation)
{
    // Values of the wrong JSON type. The item itself accepts them, because fromJson reads only the
    // id; the exception comes from building the editor, which reads these members.
    const std::vector<std::pair<const char*, Json>> bad{
        {"reasoning", 1},
        {"capabilities", "CHAT"},
        {"attachment", Json::array()},
    };
    for (const auto& [key, value] : bad) {
        SCOPED_TRACE(key);
        Json json = model("1", "openai", "gpt-4o");
        json[key] = value;
        EXPECT_THROW(modelEditor(json), FormatFailure);
    }
    Json json = model("1", "openai", "gpt-4o");
    // The attachment is an object this time, but its list holds a number where the name of a file
    // type belongs.
    json["attachment"] = Json{{"FILE_TYPES", Json::array({1})}};
    EXPECT_THROW(modelEditor(json), FormatFailure);
    // The node has a provider and nothing else. The editor is built directly and without a
    // refresh, so the failure can only come from reading the item.
    Json chain{{"id", "9"}, {"name", "链"}, {"route_plan", Json::array({Json{{"provider", "openai"}}})}};
    EXPECT_THROW(PlimoConfigurationEditorModel(repository, PlimoConfigurationKind::chains,
                                               PlimoConfigurationItem::fromJson(chain)),
                 FormatFailure);
}

TEST_F(EditorTest, NodeOperations)
{
    auto editor = chainEditor();
    // Held by pointer, so that the node can be recognised after its position changes.
    const RouteNodeDraftPtr first = editor->nodes()[0];
    editor->removeNode(first);
    EXPECT_EQ(editor->nodes().size(), 1);  // the last node stays
    // Asks for 119 more nodes, which would make 120. The editor stops at 100 without throwing.
    for (int i = 1; i < 120; ++i) {
        editor->addNode();
    }
    EXPECT_EQ(editor->nodes().size(), 100);
    const RouteNodeDraftPtr third = editor->nodes()[2];
    // The node at index 2 moves to the front and those before it shift back by one, so first goes
    // from index 0 to 1.
    editor->reorderNode(2, 0);
    EXPECT_EQ(editor->nodes()[0], third);
    EXPECT_EQ(editor->nodes()[1], first);
    editor->removeNode(third);
    EXPECT_EQ(editor->nodes()[0], first);

    // The key has the form that modelKey builds. The next three selections depend on their order:
    // o3 turns reasoning on, which is what lets the gpt-4o step show that an optional model leaves
    // the switch alone, and chat then turns it off.
    editor->selectNode(first, QStringLiteral("openai/o3"));
    EXPECT_EQ(first->modelId, QStringLiteral("o3"));
    EXPECT_TRUE(first->reasoning);  // MUST
    editor->selectNode(first, QStringLiteral("openai/gpt-4o"));
    EXPECT_TRUE(first->reasoning);  // OPTIONAL leaves it
    editor->selectNode(first, QStringLiteral("deepseek/chat"));
    EXPECT_FALSE(first->reasoning);  // UNSUPPORTED
    // Both switches are set by hand so that a reset would show. Choosing a different provider
    // clears them together with the model, since the old model belongs to the old provider.
    first->reasoning = true;
    first->webSearch = true;
    editor->selectNodeProvider(first, QStringLiteral("deepseek"));  // same provider: nothing
    EXPECT_TRUE(first->reasoning);
    editor->selectNodeProvider(first, QStringLiteral("openai"));
    EXPECT_EQ(first->modelId, QString());
    EXPECT_FALSE(first->reasoning || first->webSearch);
    // An unknown key is a mistake of the calling code, not of the user's input, so it does not
    // arrive as FieldFailures.
    EXPECT_THROW(editor->selectNode(first, QStringLiteral("none/such")), std::invalid_argument);
}

TEST_F(EditorTest, ReadsTheModelListInPagesOfAHundred)
{
    struct Case {
        long long total;
        int emptyFrom;  // pages from this number on bring nothing
        std::vector<std::string> pages;
        qsizetype items;
    };
    // A total of 250 takes three pages, the last with 50 items. A total of 200 stops after two,
    // without asking for an empty third. In the last row the server announces 500 but has nothing
    // from page 2 on: the empty page ends the reading, which would otherwise go on asking. An
    // emptyFrom of 99 is out of reach here.
    const std::vector<Case> cases{
        {250, 99, {"1", "2", "3"}, 250},
        {200, 99, {"1", "2"}, 200},
        {500, 2, {"1", "2"}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        // Each case has its own server, so requests() holds the reads of that case alone.
        testsupport::LoopbackServer local;
        foundation::ApiClient api(QString::fromStdString(local.origin()));
        RemotePlimoConfigurationRepository repo(api);
        local.on("GET", "/api/projects/plimo/models", [c](const testsupport::RecordedRequest& r) {
            const int number = std::stoi(*r.queryValue("page"));
            Json items = Json::array();
            // With a total of 250, page 3 brings min(100, 250 - 200) = 50 items.
            const long long count = number >= c.emptyFrom ? 0 : std::min<long long>(100, c.total - (number - 1) * 100);
            for (long long i = 0; i < count; ++i) {
                // Ids differ across pages, as page 2 starts at 2001, but the model ids start again
                // at 0 on each page. The full count below therefore also shows that models with
                // equal keys are kept.
                items.push_back(model(std::to_string(number * 1000 + i + 1), "p", std::to_string(i)));
            }
            return ok(page(items, c.total, true, number, 100));
        });
        const auto all = runTask(PlimoConfigurationEditorModel::readModels(&repo));
        EXPECT_EQ(all.size(), c.items);
        std::vector<std::string> pages;
        for (const auto& r : local.requests()) {
            pages.push_back(*r.queryValue("page"));
            // Compares the query from page_size to its end: the empty keyword is still sent, and
            // no sort members follow it.
            EXPECT_EQ(r.rawQuery.substr(r.rawQuery.find("&page_size")), "&page_size=100&keyword=");
        }
        EXPECT_EQ(pages, c.pages);
    }
}

TEST_F(EditorTest, TheSharedCacheServesTheSecondEditor)
{
    auto first = chainEditor();
    auto second = chainEditor();
    // Both editors have refreshed by now. The second could have been answered by the server too,
    // so a count of one shows that its list came from the cache.
    EXPECT_EQ(server.requestsTo("/api/projects/plimo/models").size(), 1u);
    ASSERT_TRUE(second->data());
    EXPECT_EQ(second->data()->size(), 7);
}
