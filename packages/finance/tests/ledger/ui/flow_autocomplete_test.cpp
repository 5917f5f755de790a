// The flow autocomplete and the frequent-account offer, driven by keys and
// mouse offscreen.

#include "finance/ui/ledger/flow_autocomplete.h"

#include "finance/ui/ledger/ledger_form.h"
#include "foundation/core/api_client.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/field/text_controller.h"

#include "support/deferred.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/typing.h"
#include "support/virtual_timers.h"

#include "draft_stores.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace finance;
using foundation::TextController;
using testsupport::Answer;
using testsupport::Deferred;
using testsupport::drainEvents;
using testsupport::RecordedRequest;
using testsupport::waitUntil;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// The smallest option type the autocomplete template needs here; the describe callback in make()
// turns it into what a row shows.
struct Item {
    QString id;
    QString title;
    QString detail;
};

// A container that records the Escape presses that reach it.
class Sheet : public QWidget {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The press is counted and then passed on as usual. Qt offers a key press that the focused
        // widget did not accept to its parent, so the count rises only when the field has let the
        // Escape through.
        if (event->key() == Qt::Key_Escape) {
            ++escapes;
        }
        QWidget::keyPressEvent(event);
    }
};

foundation::AppTextField* plainField(QWidget* parent)
{
    return new foundation::AppTextField({}, parent);
}

// Sends the press and release directly, because the auto-repeat flag has to be set and
// QTest::keyClick has no argument for it. sendEvent delivers at once, so the effect can be checked
// on the next line.
void press(QWidget* target, Qt::Key key, bool repeat = false)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(target, &up);
}

// The field under test sits inside a Sheet, next to a plain line edit that can take the focus
// away. The debounce runs on virtual time and the search and deletion callbacks are scripted
// through the members below, so no server is needed.
class AutocompleteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* content = new QWidget;
        window.setChild(content);
        auto* column = new QVBoxLayout(content);
        other = new QLineEdit(content);
        column->addWidget(other);
        // The field's parent, so an Escape the field does not use arrives here and is counted.
        sheet = new Sheet;
        new QVBoxLayout(sheet);
        column->addWidget(sheet);
        column->addStretch(1);
        window.resize(500, 500);
    }

    // Search answers come from `answers` in order, or at once from `items`.
    FlowAutocomplete<Item>* make(bool manualEntry = false, bool deletable = true)
    {
        FlowAutocomplete<Item>::Params params;
        params.keyPrefix = QStringLiteral("test-field");
        params.controller = &text;
        // Every query is recorded first, then answered in one of three ways: by the next prepared
        // answer, by a failure if searchFails is set, or from the current items. The items are not
        // filtered by the query, so a test sets them to what the search should find.
        params.search = [this](QString query) -> QCoro::Task<QList<Item>> {
            searches.append(query);
            if (!answers.empty()) {
                // Taken out of the queue before the wait, so a second search that starts meanwhile
                // gets the next answer and not the same one.
                auto answer = answers.front();
                answers.erase(answers.begin());
                co_return co_await answer;
            }
            if (searchFails) {
                throw foundation::ApiFailure(u("当前角色没有经营收支编辑权限"));
            }
            // A copy: co_return of a named member would move it away.
            co_return QList<Item>(items);
        };
        // Writes the title back into the text like a real owner. The field must not take this for
        // typing and search again.
        params.onSelected = [this](const Item& item) {
            chosen.append(item.id);
            text.setText(item.title);
        };
        params.describe = [](const Item& item) {
            return FlowOptionDescription{item.detail, foundation::DomainId(item.id), item.title};
        };
        if (deletable) {
            // The item is taken by value since the coroutine outlives the call. It is recorded
            // before the wait and removed only after it, so a failed deletion leaves the list as
            // it was.
            params.onDelete = [this](Item item) -> QCoro::Task<void> {
                deleted.append(item.id);
                if (deleteAnswer) {
                    co_await *deleteAnswer;
                }
                items.removeIf([&](const Item& i) { return i.id == item.id; });
            };
        }
        params.manualEntry = manualEntry;
        params.fieldBuilder = plainField;
        // This timer moves only through timers.advance(), which lets tests check the debounce to
        // the millisecond without real waiting.
        auto timer = timers.make();
        debounce = timer.get();
        params.timer = std::move(timer);
        auto* field = new FlowAutocomplete<Item>(std::move(params), sheet);
        sheet->layout()->addWidget(field);
        return field;
    }

    // Focus changes need an active window. The focus is then parked on the other edit, so that
    // focus() below is a real change and makes the field search.
    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }

    QWidget* input(FlowAutocompleteCore* field) const { return field->field()->input(); }

    void focus(FlowAutocompleteCore* field)
    {
        input(field)->setFocus(Qt::MouseFocusReason);
        // The search is a coroutine even when its answer is ready, so the event loop gets a short
        // turn before the panel is checked.
        drainEvents(std::chrono::milliseconds(5));
    }

    // Rows are named by the key prefix and the option's id, so id 2 is test-field-2. Null means
    // there is no such row.
    QWidget* row(const char* id) const
    {
        return window.findChild<QWidget*>(QStringLiteral("test-field-") + QString::fromLatin1(id));
    }

    // Empty when there is no caption label, so a comparison with an expected text fails without a
    // null access.
    QString caption() const
    {
        auto* label = window.findChild<QLabel*>(QStringLiteral("test-field-options-caption"));
        return label ? label->text() : QString();
    }

    foundation::AppToastHost window;
    Sheet* sheet = nullptr;
    QLineEdit* other = nullptr;
    TextController text;
    testsupport::VirtualTimers timers;
    testsupport::VirtualTimers::Timer* debounce = nullptr;
    QList<Item> items{{"1", "上海云栖", "3105"}, {"2", "杭州星河", "5719"}, {"3", "李晓明", u("无账号")}};
    // Used from the front, one for each search; while it is empty, the searches answer from items.
    std::vector<Deferred<QList<Item>>> answers;
    bool searchFails = false;
    QStringList searches;
    QStringList chosen;
    QStringList deleted;
    // Unset, a deletion ends at once; set, it waits until the test resolves or fails it.
    std::optional<Deferred<void>> deleteAnswer;
};

} // namespace

TEST(FlowAccountFieldTest, FocusListsUpToFiftyAtOnceAndEnterFillsNameAndAccount)
{
    testsupport::LoopbackServer server;
    // The second account has a null number, which the list must show as "无账号" and not as an empty
    // detail.
    server.on("GET", "/api/finance/flow-accounts", [](const RecordedRequest&) {
        return Answer::envelope(R"([{"id":"5501","name":"上海云栖网络科技有限公司","account":"31050161393600001234"},
                                   {"id":"5506","name":"王芳","account":null}])");
    });
    foundation::ApiClient api(QString::fromStdString(server.origin()));
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    finance::testing::NoDrafts drafts;
    FinanceViewModel finance(repository, false, true, true, QStringLiteral("20001.1"), drafts, nullptr, nullptr, [] {});

    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    column->addWidget(other);
    TextController name;
    TextController account;
    testsupport::VirtualTimers timers;
    auto* field = flowAccountField(
        finance, QStringLiteral("payer_name"), &name,
        [&](const FinanceFlowAccount& chosen) {
            name.setText(chosen.name);
            account.setText(chosen.account);
        },
        [](QWidget* parent) { return plainField(parent); }, &window);
    column->addWidget(field);
    window.resize(500, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();

    field->field()->input()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return field->panelShown(); }));
    // Focusing the empty field sends exactly one request, with the limit of 50. The keyword is
    // left out altogether and not sent empty.
    const auto asked = server.requestsTo("/api/finance/flow-accounts");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].queryValue("limit"), std::optional<std::string>("50"));
    EXPECT_FALSE(asked[0].queryValue("keyword").has_value());
    EXPECT_EQ(field->panel()->objectName(), "finance-flow-account-payer_name-options");
    ASSERT_NE(window.findChild<QWidget*>("finance-flow-account-payer_name-5506"), nullptr);
    // The first row is highlighted from the start, so Enter fills the form without an arrow key.
    EXPECT_EQ(field->highlighted(), 0);
    const auto detail = window.findChild<QWidget*>("finance-flow-account-payer_name-5506")->findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* label : detail) {
        // A label's accessible name is preferred to its text, and the text is used where no name
        // is set.
        texts.append(label->accessibleName().isEmpty() ? label->text() : label->accessibleName());
    }
    EXPECT_TRUE(texts.contains(u("无账号")));

    press(field->field()->input(), Qt::Key_Return);
    EXPECT_EQ(name.text(), u("上海云栖网络科技有限公司"));
    EXPECT_EQ(account.text(), "31050161393600001234");
    EXPECT_EQ(field->field()->text(), u("上海云栖网络科技有限公司"));
    EXPECT_FALSE(field->panelShown());
    // The owner's writes start no search.
    drainEvents(std::chrono::milliseconds(250));
    EXPECT_EQ(server.requestsTo("/api/finance/flow-accounts").size(), 1u);
    finance.dispose();
}

// With "a" at 0 ms and "b" at 150, the second key restarts the 200 ms. At 349 nothing has been
// asked, and at 350 a single search goes out for "ab".
TEST_F(AutocompleteTest, TwoKeystrokesWithinTheDebounceAskOnceAfterTheSecond)
{
    auto* field = make();
    show();
    focus(field);
    ASSERT_EQ(searches, QStringList{""});
    ASSERT_TRUE(field->panelShown());

    testsupport::typeText(input(field), "a");
    // Typing hides the old list at once, so that no row can be chosen for a text that has already
    // changed.
    EXPECT_FALSE(field->panelShown());
    timers.advance(std::chrono::milliseconds(150));
    testsupport::typeText(input(field), "b");
    EXPECT_FALSE(field->panelShown());
    timers.advance(std::chrono::milliseconds(199));
    EXPECT_EQ(searches.size(), 1);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(searches, (QStringList{"", "ab"}));
    drainEvents(std::chrono::milliseconds(5));
    EXPECT_TRUE(field->panelShown());
    EXPECT_EQ(timers.lastDelay(), std::chrono::milliseconds(200));
}

TEST_F(AutocompleteTest, LateOrSupersededAnswersChangeNothing)
{
    answers.resize(3);
    // Copies of the queued answers, which share their state with the queue. They are needed
    // because the search takes each answer out of the queue when it uses it.
    auto first = answers[0];
    auto second = answers[1];
    auto third = answers[2];
    auto* field = make();
    show();
    focus(field);  // asks with "" and waits
    testsupport::typeText(input(field), "x");
    timers.advance(std::chrono::milliseconds(200));  // asks with "x"
    ASSERT_EQ(searches, (QStringList{"", "x"}));
    // The answer to "" arrives when "x" has already been asked, so it must neither open the panel
    // nor fill the options.
    first.resolve(items);
    drainEvents(std::chrono::milliseconds(5));
    EXPECT_FALSE(field->panelShown());
    EXPECT_TRUE(field->options().isEmpty());
    second.resolve(QList<Item>{items[1]});
    drainEvents(std::chrono::milliseconds(5));
    ASSERT_TRUE(field->panelShown());
    EXPECT_EQ(field->options().size(), 1);

    // An answer that comes after the field lost the focus is dropped too.
    testsupport::typeText(input(field), "y");
    timers.advance(std::chrono::milliseconds(200));
    other->setFocus();
    third.resolve(items);
    drainEvents(std::chrono::milliseconds(5));
    EXPECT_FALSE(field->panelShown());
    // Still the single option of the second answer: the dropped one, which had three, did not
    // replace it.
    EXPECT_EQ(field->options().size(), 1);
}

// Without manual entry an empty list offers nothing to do, so no panel is shown; a failed search
// is treated alike.
TEST_F(AutocompleteTest, AnEmptyOrFailedAnswerClosesThePanelOverFrequentAccounts)
{
    auto* field = make();
    show();
    items.clear();
    focus(field);
    EXPECT_FALSE(field->panelShown());
    searchFails = true;
    testsupport::typeText(input(field), "z");
    timers.advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(field->panelShown());
}

TEST_F(AutocompleteTest, RightClickArmsARowAndAClickDeletesIt)
{
    deleteAnswer.emplace();
    auto* field = make();
    show();
    focus(field);
    ASSERT_TRUE(field->panelShown());
    QTest::mouseClick(row("2"), Qt::RightButton);
    // The right click only marks the row for deletion. Nothing is deleted until a left click on
    // the same row follows.
    EXPECT_EQ(field->armedId(), foundation::DomainId("2"));
    auto* bin = window.findChild<QLabel*>("test-field-2-delete");
    ASSERT_NE(bin, nullptr);
    EXPECT_TRUE(bin->isVisible());
    EXPECT_EQ(bin->accessibleName(), u("删除常用账号"));
    // Enter does nothing while a row is armed.
    press(input(field), Qt::Key_Return);
    EXPECT_TRUE(chosen.isEmpty());
    // Arming another row disarms the first; right-clicking it again disarms it.
    QTest::mouseClick(row("1"), Qt::RightButton);
    EXPECT_EQ(field->armedId(), foundation::DomainId("1"));
    QTest::mouseClick(row("1"), Qt::RightButton);
    EXPECT_FALSE(field->armedId().has_value());

    QTest::mouseClick(row("2"), Qt::RightButton);
    // On an armed row the left click deletes instead of choosing. The row is disarmed and marked
    // as being deleted in the same step, while the answer is still open.
    QTest::mouseClick(row("2"), Qt::LeftButton);
    EXPECT_EQ(deleted, QStringList{"2"});
    EXPECT_EQ(field->deletingId(), foundation::DomainId("2"));
    EXPECT_FALSE(field->armedId().has_value());
    // While it runs: no clicks on that row, no right clicks anywhere.
    QTest::mouseClick(row("2"), Qt::LeftButton);
    QTest::mouseClick(row("3"), Qt::RightButton);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_FALSE(field->armedId().has_value());
    EXPECT_EQ(deleted.size(), 1);

    deleteAnswer->resolve();
    drainEvents(std::chrono::milliseconds(5));
    EXPECT_FALSE(field->deletingId().has_value());
    ASSERT_TRUE(field->panelShown());
    EXPECT_EQ(row("2"), nullptr);
    EXPECT_EQ(searches.size(), 2);  // the list is asked for again, keeping the panel open
    EXPECT_EQ(field->options().size(), 2);
    EXPECT_EQ(field->field()->input(), QApplication::focusWidget());
}

// The panel stays open after a deletion even when nothing is left, unlike after an ordinary empty
// search. The caption depends on the text: with none there are no accounts at all, with some there
// is just no match.
TEST_F(AutocompleteTest, DeletingTheLastAccountKeepsThePanelWithItsEmptyText)
{
    items = {{"9", u("王芳"), u("无账号")}};
    auto* field = make();
    show();
    focus(field);
    QTest::mouseClick(row("9"), Qt::RightButton);
    QTest::mouseClick(row("9"), Qt::LeftButton);
    drainEvents(std::chrono::milliseconds(5));
    ASSERT_TRUE(field->panelShown());
    EXPECT_EQ(caption(), u("暂无常用账号"));

    items = {{"8", u("王五"), "1"}};
    // Set through the controller while the field has the focus, this counts as a change of text
    // and starts the debounced search.
    text.setText(u("王"));
    timers.advance(std::chrono::milliseconds(200));
    QTest::mouseClick(row("8"), Qt::RightButton);
    QTest::mouseClick(row("8"), Qt::LeftButton);
    drainEvents(std::chrono::milliseconds(5));
    ASSERT_TRUE(field->panelShown());
    EXPECT_EQ(caption(), u("没有匹配的常用账号"));
}

TEST_F(AutocompleteTest, AFailedDeletionIsToastedAndTheOptionStays)
{
    deleteAnswer.emplace();
    auto* field = make();
    show();
    focus(field);
    QTest::mouseClick(row("1"), Qt::RightButton);
    QTest::mouseClick(row("1"), Qt::LeftButton);
    deleteAnswer->fail(foundation::ApiFailure(u("常用账号不存在或已删除")));
    drainEvents(std::chrono::milliseconds(5));
    // The scripted deletion failed before it reached the removal. The row must be back in its
    // normal state, neither armed nor being deleted, and the reason is toasted.
    EXPECT_NE(row("1"), nullptr);
    EXPECT_FALSE(field->armedId().has_value());
    EXPECT_FALSE(field->deletingId().has_value());
    EXPECT_EQ(field->options().size(), 3);
    ASSERT_NE(window.current(), nullptr);
    EXPECT_EQ(window.current()->message(), u("常用账号不存在或已删除"));
}

TEST_F(AutocompleteTest, EscapeClosesOnlyThePanelAndTheSecondReachesTheSheet)
{
    auto* field = make();
    show();
    focus(field);
    ASSERT_TRUE(field->panelShown());
    // The first Escape is used up by the open panel. With the panel closed the field has no use
    // for the second, so it travels on to the sheet.
    QTest::keyClick(input(field), Qt::Key_Escape);
    EXPECT_FALSE(field->panelShown());
    EXPECT_EQ(sheet->escapes, 0);
    QTest::keyClick(input(field), Qt::Key_Escape);
    EXPECT_EQ(sheet->escapes, 1);
}

TEST_F(AutocompleteTest, ArrowsWrapRepeatsMoveButNeverChoose)
{
    auto* field = make(true);
    show();
    // Set before the focus, because in manual-entry mode an empty text would not search and no
    // panel would open.
    text.setText("x");
    focus(field);
    ASSERT_TRUE(field->panelShown());
    // In manual-entry mode no row is highlighted at first, since Enter must be able to take the
    // typed number; the frequent-account list starts at row 0.
    EXPECT_EQ(field->highlighted(), -1);
    // Nothing highlighted: Enter belongs to the field.
    press(input(field), Qt::Key_Return);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(caption(), u("选择关联记录，或按回车手动添加交易号"));

    // From no highlight, Up goes to the last of three rows, 2, and Down wraps from there to 0. Two
    // held-down repeats then reach 2 and a third wraps to 0 again.
    press(input(field), Qt::Key_Up);
    EXPECT_EQ(field->highlighted(), 2);
    press(input(field), Qt::Key_Down);
    EXPECT_EQ(field->highlighted(), 0);
    press(input(field), Qt::Key_Down, true);
    press(input(field), Qt::Key_Down, true);
    EXPECT_EQ(field->highlighted(), 2);
    press(input(field), Qt::Key_Down, true);
    EXPECT_EQ(field->highlighted(), 0);
    // Only the real press chooses. The two repeats of a held Enter must not choose again or reach
    // the form as further presses.
    press(input(field), Qt::Key_Return);
    press(input(field), Qt::Key_Return, true);
    press(input(field), Qt::Key_Return, true);
    EXPECT_EQ(chosen, QStringList{"1"});
}

TEST_F(AutocompleteTest, ManualEntryTellsTheUserToTypeTheNumber)
{
    auto* field = make(true, false);
    show();
    focus(field);
    // An empty text asks nothing in manual-entry mode.
    EXPECT_TRUE(searches.isEmpty());
    items.clear();
    text.setText("T1");
    timers.advance(std::chrono::milliseconds(200));
    // In this mode the panel opens even without a match, since its caption is where the user
    // learns that the number can be typed by hand. A failed search keeps it open too, with a
    // caption of its own.
    ASSERT_TRUE(field->panelShown());
    EXPECT_EQ(caption(), u("没有匹配的流水，可手填交易号后回车"));
    searchFails = true;
    text.setText("T12");
    timers.advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(field->panelShown());
    EXPECT_EQ(caption(), u("搜索失败，仍可手填交易号后回车"));
    // Without onDelete a right click arms nothing.
    searchFails = false;
    items = {{"4", "A", "B"}};
    text.setText("T123");
    timers.advance(std::chrono::milliseconds(200));
    QTest::mouseClick(row("4"), Qt::RightButton);
    EXPECT_FALSE(field->armedId().has_value());
}

TEST_F(AutocompleteTest, ThePanelIsWideEnoughAndTheFocusNeverLeavesTheField)
{
    auto* field = make();
    // Narrower than the panel may be, so the panel's minimum width of 260 has to show.
    field->setFixedWidth(120);
    show();
    focus(field);
    QWidget* panel = field->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->width(), 260);
    EXPECT_LE(panel->height(), 240);
    // The panel is not placed relative to the field, so the point 2 pixels below the field's lower
    // left corner is mapped into the panel's parent before the positions are compared.
    const QPoint below = field->field()->mapTo(panel->parentWidget(), QPoint(0, field->field()->height() + 2));
    EXPECT_EQ(panel->pos(), below);

    // A click on the panel near its corner, not aimed at a row. It must neither take the focus
    // from the field nor close the panel.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(10, 8));
    EXPECT_EQ(QApplication::focusWidget(), input(field));
    EXPECT_TRUE(field->panelShown());
    QTest::mouseClick(row("2"), Qt::LeftButton);
    EXPECT_EQ(chosen, QStringList{"2"});
    EXPECT_EQ(QApplication::focusWidget(), input(field));
    EXPECT_FALSE(field->panelShown());
    EXPECT_EQ(text.text(), u("杭州星河"));
    // Twice the debounce passes and the count is still the one search from the focus, so the title
    // written by onSelected started none.
    timers.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(searches.size(), 1);
}

namespace {

// Opens the real offer dialog over a plain window and keeps what it returned, so that each button
// can be checked by its result.
class OfferDialogTest : public ::testing::Test {
protected:
    void open(QList<FinanceFlowAccountPair> pairs)
    {
        window.resize(800, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The outer optional is filled when the dialog has closed. The inner one is empty if it
        // closed without a result, and otherwise holds the chosen pairs, which may be an empty
        // list.
        result = std::make_shared<std::optional<std::optional<QList<FinanceFlowAccountPair>>>>();
        // The callback holds its own share of the result, so it has somewhere valid to write even
        // if the dialog ends late.
        auto outcome = result;
        QCoro::connect(foundation::showAppDialog<QList<FinanceFlowAccountPair>>(
                           &window, [pairs] { return new FlowAccountOfferDialog(pairs); }, std::nullopt, false),
                       &window, [outcome](std::optional<QList<FinanceFlowAccountPair>> r) { *outcome = r; });
        ASSERT_TRUE(waitUntil([this] { return window.findChild<FlowAccountOfferDialog*>() != nullptr; }));
    }

    QAbstractButton* button(const char* key) const { return window.findChild<QAbstractButton*>(key); }

    void click(const char* key)
    {
        QAbstractButton* b = button(key);
        ASSERT_NE(b, nullptr) << key;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        QApplication::processEvents();
    }

    // Waits for the dialog to end and removes the outer layer. If it never ends, the caller gets
    // the same empty value as for no result, but the failed EXPECT has already told the two apart.
    std::optional<QList<FinanceFlowAccountPair>> closed()
    {
        EXPECT_TRUE(waitUntil([this] { return result->has_value(); }));
        return result->value_or(std::nullopt);
    }

    QWidget window;
    std::shared_ptr<std::optional<std::optional<QList<FinanceFlowAccountPair>>>> result;
    // The second pair has an empty first value, to show that such a pair is listed and saved like
    // a full one.
    const QList<FinanceFlowAccountPair> pairs{{"6222", u("上海云栖")}, {"", u("王芳")}};
};

} // namespace

TEST_F(OfferDialogTest, EveryPairStartsCheckedAndSaveGivesTheCheckedOnes)
{
    open(pairs);
    EXPECT_EQ(window.findChild<FlowAccountOfferDialog*>()->width(), 380);
    EXPECT_TRUE(button("finance-flow-account-offer-0")->isChecked());
    EXPECT_TRUE(button("finance-flow-account-offer-1")->isChecked());
    // The row with the empty value still has both of its labels.
    EXPECT_TRUE(button("finance-flow-account-offer-1")->findChildren<QLabel*>().size() == 2);
    // Unchecks the first pair, so only the second may come back.
    click("finance-flow-account-offer-0");
    click("finance-flow-account-offer-save");
    const auto saved = closed();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, (QList<FinanceFlowAccountPair>{pairs[1]}));
}

TEST_F(OfferDialogTest, NothingCheckedDisablesSave)
{
    open(pairs);
    click("finance-flow-account-offer-0");
    click("finance-flow-account-offer-1");
    EXPECT_FALSE(button("finance-flow-account-offer-save")->isEnabled());
    // Checking one pair again is enough to enable the button, and only that pair is returned.
    click("finance-flow-account-offer-1");
    EXPECT_TRUE(button("finance-flow-account-offer-save")->isEnabled());
    click("finance-flow-account-offer-save");
    EXPECT_EQ(closed(), (QList<FinanceFlowAccountPair>{pairs[1]}));
}

TEST_F(OfferDialogTest, SkipGivesAnEmptyList)
{
    open(pairs);
    click("finance-flow-account-offer-skip");
    const auto skipped = closed();
    // Skipping is an answer, a list with nothing in it, and must not be mistaken for closing the
    // dialog, which gives no list at all.
    ASSERT_TRUE(skipped.has_value());
    EXPECT_TRUE(skipped->isEmpty());
}

TEST_F(OfferDialogTest, TheCloseButtonGivesNoResult)
{
    open(pairs);
    click("finance-flow-account-offer-close");
    EXPECT_FALSE(closed().has_value());
}
