// The list screens of the management page against the development backend.

#include "plimo_ui_fixture.h"

#include "foundation/ui/picker/menu_selector.h"
#include "foundation/ui/table/management_toolbar.h"

using namespace plimoui;

namespace {

using StatusSelector = foundation::MenuSelector<QString>;

// The status column is 7 for models and 2 for chains. Gives null when the cell is not drawn yet or
// holds no selector, so it can be polled inside waitUntil. A redraw may replace the cell, so fetch
// the selector again after each change.
StatusSelector* statusOf(foundation::ManagementTable* table, int row, int column)
{
    QWidget* cell = table->cellWidget(row, column);
    return cell != nullptr ? cell->findChild<StatusSelector*>(QStringLiteral("status-selector")) : nullptr;
}

} // namespace

TEST_F(PlimoPageTest, BothTabsShowTheirListsAndTheChainsOffer新增)
{
    open();
    EXPECT_EQ(view()->viewModel().kind(), PlimoConfigurationKind::models);
    EXPECT_EQ(table()->params().rowCount, 12);
    EXPECT_EQ(table()->params().headers.value(2), QStringLiteral("厂商"));
    EXPECT_FALSE(view()->notice()->isVisible());
    // Models cannot be created here. The button may be absent or merely hidden, and either is
    // accepted.
    EXPECT_TRUE(view()->toolbar()->createButton() == nullptr || !view()->toolbar()->createButton()->isVisible());
    const int gpt = rowOf(QStringLiteral("GPT-4o 通用对话"));
    // findChild searches below the cell and never returns the cell itself, so a cell that is a
    // plain label is picked up by the cast that follows.
    auto* attachment = table()->cellWidget(gpt, 6)->findChild<QLabel*>();
    if (attachment == nullptr) {
        attachment = qobject_cast<QLabel*>(table()->cellWidget(gpt, 6));
    }
    ASSERT_NE(attachment, nullptr);
    // Sizes are shown as raw byte counts: 20971520 is 20 × 1024 × 1024 for one file, and 104857600
    // is five times that for all together.
    EXPECT_EQ(attachment->text(), QStringLiteral("文档、图片\n数量：10\n单个/总字节：20971520 / 104857600"));
    grab(QStringLiteral("models-light"));

    showTab(PlimoConfigurationKind::chains);
    EXPECT_EQ(table()->params().rowCount, 3);
    EXPECT_TRUE(waitUntil([this] {
        return view()->toolbar()->createButton() != nullptr && view()->toolbar()->createButton()->isVisible();
    }));
    auto* nodes = qobject_cast<QLabel*>(table()->cellWidget(0, 1));
    ASSERT_NE(nodes, nullptr);
    // The tooltip carries the whole plan in order of execution, each node as provider/model ×
    // attempts.
    EXPECT_EQ(nodes->toolTip(),
              QStringLiteral("openai/gpt-4o × 3 → deepseek/deepseek-chat × 2 → qwen/qwen-max × 2"));
    grab(QStringLiteral("chains-light"));
    foundation::WorkspaceAppearance(false).applyTo(&toasts);
    grab(QStringLiteral("chains-dark"));
    foundation::WorkspaceAppearance(std::nullopt).applyTo(&toasts);
}

TEST_F(PlimoPageTest, TheStatusHeaderStandsCentredOverItsColumn)
{
    open();
    for (const auto kind : {PlimoConfigurationKind::models, PlimoConfigurationKind::chains}) {
        showTab(kind);
        // The status column's position differs between the two lists.
        const int column = kind == PlimoConfigurationKind::models ? 7 : 2;
        QLabel* header = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The header label has no name to look up, so it is matched by its text. The wait also
            // requires a first row, because the column's middle is measured on a real cell.
            for (auto* label : table()->header()->findChildren<QLabel*>()) {
                if (label->text() == QStringLiteral("状态") && label->isVisible()) {
                    header = label;
                }
            }
            return header != nullptr && table()->cellWidget(0, column) != nullptr;
        }));
        testsupport::drainEvents();
        // The status cell fills its column inside the padding; the header stands over its middle.
        QWidget* cell = table()->cellWidget(0, column);
        ASSERT_NE(cell, nullptr);
        // Both centres are converted to the table's coordinates, as the header and the cell have
        // different parents. Two pixels of slack absorb rounding.
        const int columnCentre = cell->mapTo(table(), cell->rect().center()).x();
        const int headerCentre = header->mapTo(table(), header->rect().center()).x();
        EXPECT_NEAR(headerCentre, columnCentre, 2);
    }
}

TEST_F(PlimoPageTest, StatusSelectorAsksForThePasswordOnlyForAnotherStatus)
{
    open();
    showTab(PlimoConfigurationKind::chains);
    StatusSelector* selector = statusOf(table(), 0, 2);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->label(), QStringLiteral("启用"));
    // Counts requests of any kind, so even a reload caused by picking the current status would be
    // noticed.
    const auto posts = server.requests().size();
    selector->openMenu();
    testsupport::drainEvents();
    click(selector->menuContent()->findChild<QWidget*>(QStringLiteral("menu-selector-item-0")));  // the shown one
    EXPECT_EQ(passwordField(), nullptr);
    EXPECT_EQ(server.requests().size(), posts);

    // The selector is looked up anew, since the first choice may have led to a redraw.
    selector = statusOf(table(), 0, 2);
    selector->openMenu();
    testsupport::drainEvents();
    click(selector->menuContent()->findChild<QWidget*>(QStringLiteral("menu-selector-item-1")));
    enterPassword();
    EXPECT_TRUE(toastIs(QStringLiteral("配置已更新"), QStringLiteral("success")));
    // The reload after the change may still be on its way: wait for the row, not for "loaded".
    EXPECT_TRUE(waitUntil([this] {
        StatusSelector* shown = statusOf(table(), 0, 2);
        return loaded(PlimoConfigurationKind::chains) && shown != nullptr && shown->label() == QStringLiteral("禁用");
    }));
}

TEST_F(PlimoPageTest, DeletingAModelInUseIsAnInformationAndCopyingAChainAddsIt)
{
    open();
    const int gpt = rowOf(QStringLiteral("GPT-4o 通用对话"));
    clickRow(gpt, QStringLiteral("row-delete"));
    enterPassword();
    // The password is right and the server still refuses, because a chain uses the model. This is
    // reported as information and not as an error, and the row count stays at 12.
    EXPECT_TRUE(toastIs(QStringLiteral("该模型仍被降级链「默认对话链」使用，无法删除"), QStringLiteral("info")));
    EXPECT_EQ(table()->params().rowCount, 12);

    const int unused = rowOf(QStringLiteral("通义千问极速"));
    clickRow(unused, QStringLiteral("row-delete"));
    enterPassword();
    EXPECT_TRUE(toastIs(QStringLiteral("模型已删除"), QStringLiteral("success")));
    // One of the 12 models is gone. The count is awaited together with the idle state, as the
    // toast may precede the reload.
    ASSERT_TRUE(waitUntil([this] { return loaded(PlimoConfigurationKind::models) && table()->params().rowCount == 11; }));

    showTab(PlimoConfigurationKind::chains);
    clickRow(0, QStringLiteral("row-copy"));
    enterPassword();
    EXPECT_TRUE(toastIs(QStringLiteral("降级链已复制"), QStringLiteral("success")));
    ASSERT_TRUE(waitUntil([this] { return rowOf(QStringLiteral("默认对话链_COPY")) >= 0; }));
    const auto items = view()->viewModel().items();
    // The copy takes over the source's plan unchanged. Row 0 is still the source, so the copy did
    // not push it from its place.
    EXPECT_EQ(items[rowOf(QStringLiteral("默认对话链_COPY"))].json()["route_plan"], items[0].json()["route_plan"]);
}

TEST_F(PlimoPageTest, DismissedPasswordSendsNothingAndAWrongOneIsAnErrorToast)
{
    open();
    showTab(PlimoConfigurationKind::chains);
    // Taken after the tab has loaded, so that its own requests are not counted against the
    // dismissed prompt.
    const auto before = server.requests().size();
    clickRow(2, QStringLiteral("row-delete"));
    dismissPassword();
    EXPECT_EQ(server.requests().size(), before);
    // Dismissing leaves the row usable: the same button opens a fresh prompt.
    clickRow(2, QStringLiteral("row-delete"));
    enterPassword(QStringLiteral("000000"));
    EXPECT_TRUE(toastIs(QStringLiteral("管理员密码错误"), QStringLiteral("error")));
}

TEST_F(PlimoPageTest, ReorderByTheIndexCellSavesTheNewOrder)
{
    open();
    showTab(PlimoConfigurationKind::chains);
    ASSERT_TRUE(table()->params().reorderEnabled);
    EXPECT_EQ(table()->params().dragHandleColumn, 0);
    // Calls the table's callback directly instead of dragging. Moving index 0 to 2 turns the order
    // a, b, c into b, c, a, so the default chain ends up last. No password is entered on this
    // path.
    table()->params().onReorder(0, 2);
    ASSERT_TRUE(waitUntil([this] { return loaded(PlimoConfigurationKind::chains) && !view()->viewModel().mutating(); }));
    EXPECT_EQ(view()->viewModel().items()[2].name(), QStringLiteral("默认对话链"));
    // The move is saved as one request for the whole order, not one per row.
    EXPECT_EQ(server.requestsTo("/api/projects/plimo/route-chains/order").size(), 1u);
    // A sort turns dragging off; sorting is offered once the list is idle again.
    ASSERT_TRUE(waitUntil([this] { return static_cast<bool>(table()->params().onSort); }));
    QTest::mouseClick(table()->findChild<QWidget*>(QStringLiteral("table-sort-0")), Qt::LeftButton);
    // The list starts ascending, so one click on the index header makes it descending. Positions
    // on screen then no longer match the saved order, and dragging is withdrawn.
    ASSERT_TRUE(waitUntil([this] { return view()->viewModel().ascending() == false && loaded(PlimoConfigurationKind::chains); }));
    EXPECT_TRUE(waitUntil([this] { return !table()->params().reorderEnabled; }));
}

TEST_F(PlimoPageTest, ReadOnlyLookWhenPublishingIsUnavailable)
{
    // Must come before open(), because the page learns while loading whether publishing is
    // available. The switch is shared by the tests, and TearDown turns it back on.
    testsupport::setDevPlimoPublishing(false);
    open();
    EXPECT_TRUE(view()->notice()->isVisible());
    EXPECT_EQ(view()->notice()->text(), QStringLiteral("普丽摩管理接口尚未配置，业务配置仅可查看。"));
    // For models the edit button stays usable and is relabelled, so the details can still be read
    // while deleting and changing the status are blocked.
    auto* look = qobject_cast<foundation::ActionButton*>(rowButton(0, QStringLiteral("row-edit")));
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->text(), QStringLiteral("查看"));
    EXPECT_FALSE(rowButton(0, QStringLiteral("row-delete"))->isEnabled());
    EXPECT_FALSE(statusOf(table(), 0, 7)->canOpen());
    EXPECT_FALSE(table()->params().reorderEnabled);
    grab(QStringLiteral("models-readonly"));
    click(look);
    ASSERT_TRUE(waitUntil([this] { return editor() != nullptr; }));
    EXPECT_EQ(inEditor<QLabel>(QStringLiteral("editor-title"))->text(), QStringLiteral("查看模型"));
    // The dialog opened this way has no save button at all, where a locked one would suggest that
    // saving might become possible.
    EXPECT_EQ(inEditor(QStringLiteral("configuration-save")), nullptr);
    EXPECT_TRUE(waitUntil([this] { return editor()->priceSection()->model()->data().has_value(); }));
    testsupport::drainEvents();
    EXPECT_EQ(inEditor(QStringLiteral("price-revise")), nullptr);
    foundation::closeAppDialog(editor());
    testsupport::drainEvents();

    showTab(PlimoConfigurationKind::chains);
    EXPECT_TRUE(view()->toolbar()->createButton() == nullptr || !view()->toolbar()->createButton()->isVisible());
    // Chains differ from models here: their edit button is disabled and does not turn into a way
    // to look.
    EXPECT_FALSE(rowButton(0, QStringLiteral("row-edit"))->isEnabled());
    EXPECT_FALSE(rowButton(0, QStringLiteral("row-copy"))->isEnabled());
}

// Checks the text functions on plain JSON, without a window or server. Members of the wrong shape
// must come out as a dash, so that one malformed item cannot break the whole list.
TEST(PlimoCellTexts, AttachmentNodesAndMalformedMembers)
{
    using projects::PlimoConfigurationItem;
    using foundation::Json;
    // `name` goes into the failure trace, as the cases share one check.
    struct Case {
        const char* name;
        Json attachment;
        QString expected;
    };
    // An empty type list means text only, while a list that is missing or not a list gives a dash.
    // In the second case the unknown type "X" is passed through as it is, the absent count and
    // total read 未配置, and the 5 bytes given appear as 5.
    const std::vector<Case> cases{
        {"no file type", Json{{"FILE_TYPES", Json::array()}}, QStringLiteral("文本；无附件")},
        {"no count", Json{{"FILE_TYPES", {"IMAGE", "AUDIO", "X"}}, {"MAX_FILE_BYTES", 5}},
         QStringLiteral("图片、音频、X\n数量：未配置\n单个/总字节：5 / 未配置")},
        {"not an object", Json::array(), QStringLiteral("—")},
        {"types not a list", Json{{"FILE_TYPES", "IMAGE"}}, QStringLiteral("—")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = PlimoConfigurationItem::fromJson(Json{{"id", "1"}, {"attachment", c.attachment}});
        EXPECT_EQ(projects::plimoAttachmentLabel(item), c.expected);
    }
    // Two node objects inside braces make a JSON array, and the text keeps its order: "a/b × 2"
    // first, then "c/d × 1".
    const auto chain = PlimoConfigurationItem::fromJson(
        Json{{"id", "2"}, {"route_plan", {{{"provider", "a"}, {"model_id", "b"}, {"attempts", 2}},
                                          {{"provider", "c"}, {"model_id", "d"}, {"attempts", 1}}}}});
    EXPECT_EQ(projects::plimoNodesText(chain), QStringLiteral("a/b × 2 → c/d × 1"));
    // A string where the plan should be a list, and a number where the capabilities should be.
    const auto odd = PlimoConfigurationItem::fromJson(Json{{"id", "3"}, {"route_plan", "x"}, {"capabilities", 1}});
    EXPECT_EQ(projects::plimoNodesText(odd), QStringLiteral("—"));
    EXPECT_EQ(projects::plimoCapabilitiesText(odd), QStringLiteral("—"));
    EXPECT_EQ(projects::plimoStatusLabel(projects::PlimoConfigurationKind::models, QStringLiteral("DEPRECATED")),
              QStringLiteral("已废弃"));
    // A status without a label of its own is shown by its raw value, so one added on the server
    // still appears.
    EXPECT_EQ(projects::plimoStatusLabel(projects::PlimoConfigurationKind::chains, QStringLiteral("NEW")),
              QStringLiteral("NEW"));
}

TEST_F(PlimoPageTest, RowsAreNumberedFromThePageStart)
{
    open();
    auto& models = *page->viewModel(PlimoConfigurationKind::models);
    // The size is set first, because page 2 exists only once the 12 models are split into tens.
    // Each task runs to its end before the next starts.
    testsupport::runTask(models.changePageSize(10));
    testsupport::runTask(models.goToPage(2));
    ASSERT_TRUE(waitUntil([this] { return table()->params().rowCount == 2; }));
    // Page 2 starts after 10 rows, so its first row is number 11 and the two rows read 11 and 12.
    EXPECT_EQ(table()->params().indexStart, 11);
}
