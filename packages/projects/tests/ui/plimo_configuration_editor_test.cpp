// The configuration editor and its price section, driven as a user would.

#include "plimo_ui_fixture.h"
#include "projects/ui/plimo_route_node_card.h"

#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/table/management_toolbar.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace plimoui;

namespace {

// Builds on PlimoPageTest with steps inside the open dialog. Its helpers look widgets up by object
// name at the time of the call and keep no pointers between calls, because the dialog redraws and
// closes during a test. Widget names and state keys differ: the field "configuration-name" reports
// under the key "name" in editor()->state().
class EditorTest : public PlimoPageTest {
protected:
    // Opens the chains tab and presses its create button, then waits for the editor's data and
    // lets the pending redraw run, so fields can be used on return. The new chain starts with one
    // node, whose fields are named "node.0.…".
    void openNewChain()
    {
        open();
        showTab(PlimoConfigurationKind::chains);
        click(view()->toolbar()->createButton());
        ASSERT_TRUE(waitUntil([this] { return editor() != nullptr && editor()->editor()->data().has_value(); }));
        testsupport::drainEvents();
    }
    // Gives the message drawn under a field, as opposed to the one held in state().errors. A name
    // that matches no feedback widget and a field without a message both yield nullopt, so an
    // expected absence says something only where the field is known to be there.
    std::optional<QString> shownError(const QString& field) const
    {
        auto* feedback = inEditor<foundation::InputFeedback>(field);
        return feedback != nullptr ? feedback->shownError() : std::nullopt;
    }
    // Brings the widget to the top of the dialog for a screenshot. ensureWidgetVisible alone stops
    // as soon as the widget is in view, so the bar is then set to the widget's y within the
    // scrolled content. The bar clamps that value, which leaves a widget near the end lower than
    // the top.
    void scrollEditorTo(QWidget* widget)
    {
        testsupport::drainEvents();
        auto* scroll = inEditor<QScrollArea>(QStringLiteral("editor-scroll"));
        ASSERT_NE(scroll, nullptr);
        scroll->ensureWidgetVisible(widget, 0, 0);
        scroll->verticalScrollBar()->setValue(widget->mapTo(scroll->widget(), QPoint(0, 0)).y());
    }
    // Null when the editor is open for viewing, which has no save button.
    QWidget* saveButton() const { return inEditor(QStringLiteral("configuration-save")); }
    void pressSave()
    {
        ASSERT_NE(saveButton(), nullptr);
        click(saveButton());
    }
    // Picks a model through the editor's view model instead of the menu, then lets the card
    // redraw. `node` must be an existing index, as it is not checked here.
    void chooseModel(int node, const QString& key)
    {
        const auto draft = editor()->editor()->nodes()[node];
        editor()->editor()->selectNode(draft, key);
        testsupport::drainEvents();
    }
};

} // namespace

TEST_F(EditorTest, EmptyChainNameIsShownUnderTheFieldUntilTheFirstKeystroke)
{
    openNewChain();
    EXPECT_EQ(inEditor<QLabel>(QStringLiteral("editor-title"))->text(), QStringLiteral("新增降级链"));
    pressSave();
    // Validation comes before the password: with errors present, save stops without opening the
    // prompt.
    EXPECT_EQ(passwordField(), nullptr) << "no prompt for invalid input";
    EXPECT_EQ(shownError(QStringLiteral("configuration-name")), QStringLiteral("名称为空或过长"));
    EXPECT_EQ(shownError(QStringLiteral("node.0.model")), QStringLiteral("节点需要启用的对话模型"));
    grab(QStringLiteral("chain-editor-errors"));
    typeInto(QStringLiteral("configuration-name"), QStringLiteral("x"));
    // The keystroke clears the message of its own field alone. The node's error, raised by the
    // same save, has to survive, or the user would lose sight of what is still missing.
    EXPECT_FALSE(shownError(QStringLiteral("configuration-name")));
    EXPECT_FALSE(editor()->state().errorFor(QStringLiteral("name")));
    EXPECT_TRUE(editor()->state().errorFor(QStringLiteral("node.0.model")));
}

TEST_F(EditorTest, DismissedPromptKeepsTheDialogAndItsInputAndSavingCreatesTheChain)
{
    openNewChain();
    typeInto(QStringLiteral("configuration-name"), QStringLiteral("weekend"));
    chooseModel(0, QStringLiteral("openai/gpt-4o"));
    typeInto(QStringLiteral("node.0.attempts"), QStringLiteral("2"));  // "1" becomes "12"
    pressSave();
    // `saving` is already set while the prompt is open, before anything is sent, which is what
    // locks the save button.
    ASSERT_TRUE(editor()->state().saving);
    EXPECT_FALSE(saveButton()->isEnabled());
    dismissPassword();
    ASSERT_NE(editor(), nullptr);
    EXPECT_FALSE(editor()->state().saving);
    // The state is back at once but the button is redrawn a turn later, hence the wait here and
    // the direct check on the line above.
    EXPECT_TRUE(waitUntil([this] { return saveButton()->isEnabled(); }));
    EXPECT_EQ(editor()->editor()->name, QStringLiteral("weekend"));
    EXPECT_EQ(editor()->editor()->nodes()[0]->attempts, QStringLiteral("12"));
    EXPECT_TRUE(server.requestsTo("/api/projects/plimo/route-chains").size() >= 1);
    // Loading the list reads from the same path that creating posts to, so the path's request
    // count is above zero before any save. Counting POSTs alone tells a create from a read: 0
    // after the dismissed prompt, 1 after the confirmed one.
    const auto creates = [this] {
        std::size_t n = 0;
        for (const auto& r : server.requestsTo("/api/projects/plimo/route-chains")) {
            n += r.method == "POST" ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(creates(), 0u);

    grab(QStringLiteral("chain-editor-light"));
    pressSave();
    enterPassword();
    EXPECT_TRUE(toastIs(QStringLiteral("配置已保存"), QStringLiteral("success")));
    // Success closes the dialog first; the new row appears once the list has been loaded again, so
    // it gets its own wait.
    ASSERT_TRUE(waitUntil([this] { return editor() == nullptr; }));
    EXPECT_EQ(creates(), 1u);
    ASSERT_TRUE(waitUntil([this] { return rowOf(QStringLiteral("weekend")) >= 0; }));
}

TEST_F(EditorTest, WriteRefusedForItsPasswordKeepsTheEditorAndSaysWhy)
{
    open();
    showTab(PlimoConfigurationKind::chains);
    openEditorOf(QStringLiteral("夜间低成本链"));
    EXPECT_EQ(inEditor<QLabel>(QStringLiteral("editor-title"))->text(), QStringLiteral("编辑降级链"));
    pressSave();
    // Differs from the fixture's default password, so the server turns the write down after the
    // prompt has closed.
    enterPassword(QStringLiteral("111111"));
    EXPECT_TRUE(toastIs(QStringLiteral("管理员密码错误"), QStringLiteral("error")));
    // Both halves matter: a closed editor would also have stopped saving, yet the typed input
    // would be gone.
    ASSERT_TRUE(waitUntil([this] { return editor() != nullptr && !editor()->state().saving; }));
    // The reason is told twice, in a toast that passes and in the editor's own message that stays
    // with the input.
    EXPECT_TRUE(waitUntil(
        [this] { return inEditor<QLabel>(QStringLiteral("editor-message"))->text() == QStringLiteral("管理员密码错误"); }));
}

// The server goes away while a model's edits are saved: the editor keeps them
// and says why, and the list, reloaded to nothing behind it, loads again once
// the editor is closed.
TEST_F(EditorTest, AFailedSaveKeepsTheInputAndClosingReloadsTheList)
{
    open();
    openEditorOf(QStringLiteral("GPT-4o 通用对话"));
    // Keys go in at the caret behind the existing name, so the result is the old name plus " v2".
    // It is read back and kept to compare after the failure.
    typeInto(QStringLiteral("configuration-name"), QStringLiteral(" v2"));
    const QString typed = editor()->editor()->name;
    ASSERT_TRUE(typed.endsWith(QStringLiteral(" v2")));
    // Holds the working list route so that it can be put back below, once the failed save has been
    // checked.
    const auto models = server.route("GET", "/api/projects/plimo/models");
    ASSERT_TRUE(models);
    // The prefix ends in a slash and so covers posts to paths below the models list, while the
    // list itself is cut off separately on the next statement.
    server.onPrefix("POST", "/api/projects/plimo/models/",
                    [](const testsupport::RecordedRequest&) { return testsupport::Answer::dropped(); });
    server.on("GET", "/api/projects/plimo/models", testsupport::Answer::dropped());

    pressSave();
    enterPassword();
    ASSERT_TRUE(waitUntil([this] { return editor() != nullptr && !editor()->state().saving; }));
    auto* message = inEditor<QLabel>(QStringLiteral("editor-message"));
    EXPECT_TRUE(waitUntil([&] { return message->isVisible(); }));
    EXPECT_EQ(message->text(), QStringLiteral("无法连接服务，请检查网络和后端地址"));
    EXPECT_EQ(inEditor<foundation::AppTextField>(QStringLiteral("configuration-name"))->text(), typed);
    EXPECT_TRUE(waitUntil([this] { return saveButton()->isEnabled(); }));
    // The reload behind the dialog failed too and left the list without data. This is the state
    // that closing the editor has to recover from.
    EXPECT_FALSE(page->viewModel(PlimoConfigurationKind::models)->hasData());
    grab(QStringLiteral("model-editor-save-failed"));

    // The route must work again before the dialog closes, since closing is what starts the reload.
    server.on("GET", "/api/projects/plimo/models", models);
    click(inEditor(QStringLiteral("app-dialog-close")));
    ASSERT_TRUE(waitUntil([this] { return editor() == nullptr; }));
    ASSERT_TRUE(waitUntil([this] { return loaded(PlimoConfigurationKind::models); }));
    EXPECT_TRUE(waitUntil([this] { return table() != nullptr && table()->params().rowCount > 0; }));
}

// At the default window size a copied chain's name shows whole, its start included.
TEST_F(EditorTest, TheNameFieldShowsALongNameWhole)
{
    // Replaces the 1400 by 900 window from SetUp before the page is built.
    toasts.resize(1280, 720);
    open();
    showTab(PlimoConfigurationKind::chains);
    openEditorOf(QStringLiteral("夜间低成本链"));
    typeInto(QStringLiteral("configuration-name"), QStringLiteral("_COPY"));
    auto* field = inEditor<foundation::AppTextField>(QStringLiteral("configuration-name"));
    ASSERT_NE(field, nullptr);
    QLineEdit* line = field->lineEdit();
    ASSERT_EQ(line->text(), QStringLiteral("夜间低成本链_COPY"));
    // A text that fits scrolls neither way: the caret at its start and at its
    // end lie the text's width apart.
    const auto caretX = [line] { return line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(); };
    line->home(false);
    testsupport::drainEvents();
    const int start = caretX();
    line->end(false);
    testsupport::drainEvents();
    const int end = caretX();
    EXPECT_NEAR(end - start, line->fontMetrics().horizontalAdvance(line->text()), 2)
        << "field " << line->width() << " wide";
    grab(QStringLiteral("chain-editor-default-window"));
}

TEST_F(EditorTest, NodesAddUpToAHundredAndADragClearsTheNodeMessages)
{
    openNewChain();
    auto* add = inEditor(QStringLiteral("route-add-node"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(inEditor(QStringLiteral("node.0.delete"))->isEnabled()) << "the last node stays";
    click(add);
    EXPECT_EQ(editor()->nodeCards().size(), 2);
    pressSave();
    ASSERT_TRUE(editor()->state().errorFor(QStringLiteral("node.1.model")));
    // The draft object itself is kept because both nodes are still empty and could not be told
    // apart by their values.
    const auto firstDraft = editor()->editor()->nodes()[0];

    // Drag the first card's handle below the second card.
    QWidget* handle = inEditor(QStringLiteral("route-node-drag-0"));
    ASSERT_NE(handle, nullptr);
    PlimoRouteNodeCard* second = editor()->nodeCards()[1];
    // The release is sent to the handle, so the drop point has to be in the handle's coordinates
    // even though it lies on another card. Two pixels above the lower edge puts it past the second
    // card's middle.
    const QPoint below = handle->mapFromGlobal(second->mapToGlobal(QPoint(20, second->height() - 2)));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, below);
    testsupport::drainEvents();
    EXPECT_EQ(editor()->editor()->nodes()[1], firstDraft);
    // Node errors are keyed by position. After the move "node.0.model" would point at a different
    // node, so a reorder drops the whole group, while the name's error has nothing to do with
    // order and stays.
    for (const auto& [key, message] : editor()->state().errors) {
        EXPECT_FALSE(key.startsWith(QStringLiteral("node."))) << key.toStdString();
    }
    EXPECT_TRUE(editor()->state().errorFor(QStringLiteral("name")));

    // Two nodes exist already, so indices 2 to 99 add 98 more and reach the limit of 100. They are
    // added through the view model, without 98 clicks.
    for (int i = 2; i < 100; ++i) {
        editor()->editor()->addNode();
    }
    // A long chain gets its cards over a few frames.
    EXPECT_TRUE(waitUntil([this] { return editor()->nodeCards().size() == 100; }));
    EXPECT_FALSE(inEditor(QStringLiteral("route-add-node"))->isEnabled());
}

TEST_F(EditorTest, NodeCardsLayOutByTheirWidth)
{
    openNewChain();
    PlimoRouteNodeCard* card = editor()->nodeCards()[0];
    // The layout expected from a card of the given width: whether it stands in one row, and how
    // many columns its options take.
    struct Case {
        int width;
        bool oneRow;
        int columns;
    };
    // The widths first shrink and then grow, so the same card has to change layout in both
    // directions: 380 gives two columns, 340 one, and 760 a single row with five.
    for (const Case& c : {Case{380, false, 2}, Case{340, false, 1}, Case{760, true, 5}}) {
        SCOPED_TRACE(c.width);
        // The checks follow without a return to the event loop, so they read the layout chosen for
        // this very width.
        card->resize(c.width, card->height());
        EXPECT_EQ(card->oneRow(), c.oneRow);
        EXPECT_EQ(card->optionColumns(), c.columns);
    }
    EXPECT_EQ(card->handle()->size(), QSize(28, 40));
    EXPECT_EQ(card->handle()->toolTip(), QStringLiteral("拖动调整执行顺序"));
}

TEST_F(EditorTest, KeystrokesInANodeKeepItsCardAndFocus)
{
    openNewChain();
    PlimoRouteNodeCard* card = editor()->nodeCards()[0];
    typeInto(QStringLiteral("node.0.temperature"), QStringLiteral("0.5"));
    // The same card object must still be there. If a change to the draft rebuilt the cards, the
    // field being typed in would be destroyed and the focus lost after the first key.
    EXPECT_EQ(editor()->nodeCards()[0], card);
    auto* field = inEditor<foundation::AppTextField>(QStringLiteral("node.0.temperature"));
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    EXPECT_EQ(editor()->editor()->nodes()[0]->temperature, QStringLiteral("0.5"));
}

TEST_F(EditorTest, PriceSectionRevisesFromTheTemplateAtOnce)
{
    open();
    openEditorOf(QStringLiteral("GPT 图像生成"));
    EXPECT_EQ(inEditor<QLabel>(QStringLiteral("editor-title"))->text(), QStringLiteral("编辑模型"));
    auto* section = editor()->priceSection();
    // Prices load separately from the model's own fields, so openEditorOf returning does not mean
    // they have arrived.
    ASSERT_TRUE(waitUntil([section] { return section->model()->data().has_value(); }));
    testsupport::drainEvents();
    click(inEditor(QStringLiteral("price-revise")));
    auto* json = inEditor<foundation::AppTextField>(QStringLiteral("price-config-json"));
    ASSERT_NE(json, nullptr);
    // The form opens with a price template as indented JSON. The space after the colon is part of
    // the text, and the replacement further down depends on the same spacing.
    EXPECT_TRUE(json->text().contains(QStringLiteral("\"cost_type\": \"CACHE_READ\"")));
    click(inEditor(QStringLiteral("price-submit")));
    // The template's blank prices are refused before any password is asked for. A blank does not
    // count as free, which has to be written as "0".
    EXPECT_EQ(passwordField(), nullptr);
    EXPECT_EQ(json->shownError(), QStringLiteral("每项单价必须显式填写十进制字符串；免费请填写 \"0\""));
    scrollEditorTo(section);
    grab(QStringLiteral("revision-form-light"));
    foundation::WorkspaceAppearance(false).applyTo(&toasts);
    grab(QStringLiteral("revision-form-dark"));
    foundation::WorkspaceAppearance(std::nullopt).applyTo(&toasts);

    // Typing clears the message; every price filled in goes through.
    typeInto(QStringLiteral("price-config-json"), QStringLiteral(" "));
    EXPECT_FALSE(json->shownError());
    // QString::replace changes each occurrence, so all blank prices in the template become "0.5"
    // in one go.
    json->setText(json->text().replace(QStringLiteral("\"unit_price\": \"\""), QStringLiteral("\"unit_price\": \"0.5\"")));
    // setText stands in for typing, so the section's model is given the same text before
    // submitting.
    section->model()->priceText = json->text();
    click(inEditor(QStringLiteral("price-submit")));
    enterPassword();
    EXPECT_TRUE(toastIs(QStringLiteral("价格已更新"), QStringLiteral("success")));
    // The toast can come before the section has read its prices again; waiting for it to be idle
    // with a current price avoids checking the old state.
    ASSERT_TRUE(waitUntil([section] { return section->model()->current().has_value() && !section->busy(); }));
    EXPECT_FALSE(section->model()->revising());
}

TEST_F(EditorTest, ScheduledVersionIsCancelledThenAScheduledRevisionIsListed)
{
    open();
    openEditorOf(QStringLiteral("GPT-4o 通用对话"));
    auto* section = editor()->priceSection();
    ASSERT_TRUE(waitUntil([section] { return section->model()->scheduled().has_value(); }));
    testsupport::drainEvents();
    // A scheduled version takes the place of the revise button: the note is shown and a further
    // revision is not offered until the schedule is cancelled.
    EXPECT_NE(inEditor(QStringLiteral("price-schedule-note")), nullptr);
    EXPECT_EQ(inEditor(QStringLiteral("price-revise")), nullptr);
    EXPECT_NE(inEditor(QStringLiteral("price-expander-history")), nullptr);
    click(inEditor(QStringLiteral("price-expander-history")));
    scrollEditorTo(section);
    grab(QStringLiteral("model-editor-light"));
    foundation::WorkspaceAppearance(false).applyTo(&toasts);
    grab(QStringLiteral("model-editor-dark"));
    foundation::WorkspaceAppearance(std::nullopt).applyTo(&toasts);

    click(inEditor(QStringLiteral("price-cancel-schedule")));
    // While the price action waits for its password the editor stays put.
    EXPECT_TRUE(editor()->state().priceBusy);
    EXPECT_FALSE(saveButton()->isEnabled());
    EXPECT_FALSE(inEditor(QStringLiteral("app-dialog-close"))->isVisible());
    // Escape is sent to the layer that holds the editor, not to the password prompt. The editor
    // must ignore it while the price action is pending, and the prompt stays open for the password
    // entered below.
    QWidget* layer = foundation::OverlayLayer::containing(editor());
    ASSERT_NE(layer, nullptr);
    QTest::keyClick(layer, Qt::Key_Escape);
    testsupport::drainEvents();
    ASSERT_NE(editor(), nullptr);
    // A refusal is toasted: its message at the top of the card is out of view.
    enterPassword(QStringLiteral("111111"));
    EXPECT_TRUE(toastIs(QStringLiteral("管理员密码错误"), QStringLiteral("error")));
    // The refused cancel leaves the schedule in place, so the same button can be pressed a second
    // time.
    ASSERT_TRUE(waitUntil([section] { return !section->busy() && section->model()->scheduled().has_value(); }));
    EXPECT_TRUE(waitUntil([this] { return inEditor(QStringLiteral("price-error")) != nullptr; }));
    click(inEditor(QStringLiteral("price-cancel-schedule")));
    enterPassword();
    EXPECT_TRUE(toastIs(QStringLiteral("预约已取消"), QStringLiteral("success")));
    ASSERT_TRUE(waitUntil([section] { return !section->busy() && !section->model()->scheduled(); }));
    EXPECT_TRUE(waitUntil([this] { return saveButton()->isEnabled(); }));

    ASSERT_TRUE(waitUntil([this] { return inEditor(QStringLiteral("price-revise")) != nullptr; }));
    click(inEditor(QStringLiteral("price-revise")));
    // Lies after the fixture's clock of 2026-12-01, so the new version is scheduled instead of
    // taking effect at once. No price is typed, and the form still goes through.
    typeInto(QStringLiteral("price-effective-at"), QStringLiteral("2027-03-01 00:00"));
    click(inEditor(QStringLiteral("price-submit")));
    enterPassword();
    EXPECT_TRUE(toastIs(QStringLiteral("调价已预约"), QStringLiteral("success")));
    ASSERT_TRUE(waitUntil([section] { return section->model()->scheduled().has_value() && !section->busy(); }));
    // The typed time is read as Beijing time, eight hours ahead of UTC: midnight on 1 March
    // becomes 16:00 on 28 February.
    EXPECT_EQ(foundation::jsonMember(section->model()->scheduled()->json(), "effective_from"), "2027-02-28T16:00:00.000Z");
}

TEST_F(EditorTest, DeprecatedAndReadOnlyModelsOfferNoRevision)
{
    open();
    openEditorOf(QStringLiteral("智谱清言旧版"));
    auto* section = editor()->priceSection();
    ASSERT_TRUE(waitUntil([section] { return section->model()->data().has_value(); }));
    testsupport::drainEvents();
    EXPECT_EQ(inEditor(QStringLiteral("price-revise")), nullptr);
    // The note is found by its text among the section's labels, and visibility counts as well,
    // since a hidden label would also be found.
    bool footnote = false;
    for (QLabel* label : section->findChildren<QLabel*>()) {
        footnote = footnote || (label->text() == QStringLiteral("已废弃模型的价格只读。") && label->isVisible());
    }
    EXPECT_TRUE(footnote);
    foundation::closeAppDialog(editor());
    testsupport::drainEvents();
    // open() overwrites `page`, so the first page has to go before a second is built in the same
    // holder. The editor is closed and its events are run beforehand.
    delete page;
    page = nullptr;

    open(false);
    openEditorOf(QStringLiteral("GPT-4o 通用对话"));
    // The earlier section belonged to the closed editor; the pointer has to be fetched again from
    // the new one.
    section = editor()->priceSection();
    ASSERT_TRUE(waitUntil([section] { return section->model()->data().has_value(); }));
    testsupport::drainEvents();
    EXPECT_EQ(inEditor<QLabel>(QStringLiteral("editor-title"))->text(), QStringLiteral("查看模型"));
    // This model does have a scheduled version, as the cancelling test shows, but a page opened
    // without write access displays neither its note nor its cancel button.
    EXPECT_EQ(inEditor(QStringLiteral("price-cancel-schedule")), nullptr);
    EXPECT_EQ(inEditor(QStringLiteral("price-schedule-note")), nullptr);
    EXPECT_EQ(saveButton(), nullptr);
}

TEST_F(EditorTest, SwitchingOffEveryCapabilityIsShownUnderTheCard)
{
    open();
    openEditorOf(QStringLiteral("GPT-4o 通用对话"));
    auto* chat = inEditor<foundation::AppSwitch>(QStringLiteral("switch-CHAT"));
    ASSERT_NE(chat, nullptr);
    // Chat is the one capability this model has switched on, so turning it off leaves none.
    click(chat);
    pressSave();
    auto* error = inEditor<QLabel>(QStringLiteral("capabilities-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("至少选择一种调用能力"));
    // Switching one back on clears the message right away, without another save.
    click(inEditor(QStringLiteral("switch-CHAT")));
    EXPECT_FALSE(inEditor<QLabel>(QStringLiteral("capabilities-error"))->isVisible());
}
