// The ledger's form blocks driven offscreen as a user would.

#include "finance/ui/ledger/ledger_form.h"

#include "finance/view_models/ledger/finance_form_view_model.h"
#include "foundation/core/api_failure.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/field/text_controller.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/event_loop.h"
#include "support/run_task.h"
#include "support/typing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace finance;
using foundation::FieldFailures;
using foundation::TextController;
using testsupport::runTask;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// Stands in wherever a Task<void> callback is required but should have no effect; the co_return is
// what makes this empty body a coroutine.
QCoro::Task<void> nothing() { co_return; }

// Gives each test a fresh form view model and an empty window. Members are destroyed in reverse
// order of declaration, so the window and the widgets in it go before the form, repository and
// client that those widgets were built on.
class LedgerFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets added to this layout are reparented to the window, which then deletes them; that
        // is why the tests create them with new and never delete them.
        layout = new QVBoxLayout(&window);
        // A neutral place for the focus, so that a field under test starts without it and a later
        // setFocus on that field is a real focus change.
        other = new QLineEdit(&window);
        layout->addWidget(other);
        window.resize(500, 400);
    }

    // Call this after the widgets are in the layout. The window has to be active before setFocus
    // is used, because Qt gives keyboard focus only to widgets of the active window.
    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }

    // Puts a field error on each key, as a rejected body would.
    void failFields(const QStringList& keys)
    {
        FieldFailures::Fields fields;
        for (const QString& key : keys) {
            fields.emplace_back(key, u("请填写"));
        }
        // The first callable throws instead of returning JSON, so the second one has nothing to
        // receive. runTask finishes the send before returning, which means the errors can be read
        // from the form straight after this helper.
        runTask(form.send([fields]() -> foundation::Json { throw FieldFailures(fields); },
                          [](foundation::Json) { return nothing(); }));
    }

    // The callables these tests give to send throw or return JSON on the spot, so the address
    // needs nothing listening on it.
    foundation::ApiClient api{QStringLiteral("http://127.0.0.1:9")};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    FinanceFormViewModel form{repository, [] { return nothing(); }, [] { return true; }};
    QWidget window;
    QVBoxLayout* layout = nullptr;
    QLineEdit* other = nullptr;
};

// The 120 px minimum is more than twice the 50 px row, so a row that holds its height and one that
// grows give clearly different results.
QWidget* tallLabel()
{
    auto* label = new QLabel(u("一\n二\n三\n四\n五"));
    label->setMinimumHeight(120);
    return label;
}

} // namespace

TEST(SheetColorsTest, EachAppearanceHasItsFiveColours)
{
    const SheetColors light = SheetColors::forAppearance(true);
    // Values are packed as 0xAARRGGBB. Both dividers are translucent: alpha 0x1F is 31 of 255,
    // about 12%, and the dark 0x2E is 46 of 255, about 18%. The other colours are opaque.
    EXPECT_EQ(light.background.rgba(), 0xFFF2F2F7u);
    EXPECT_EQ(light.panel.rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(light.divider.rgba(), 0x1F3C3C43u);
    EXPECT_EQ(light.segmentTrack.rgba(), 0xFFE3E3E8u);
    EXPECT_EQ(light.selectedSegment.rgba(), 0xFFFFFFFFu);

    QWidget root;
    auto* child = new QWidget(&root);
    // The appearance is set on the root but looked up through the child, so the lookup has to
    // reach the ancestor's setting.
    foundation::WorkspaceAppearance(false).applyTo(&root);
    const SheetColors dark = SheetColors::of(child);
    EXPECT_EQ(dark.background.rgba(), 0xFF1C1C1Eu);
    EXPECT_EQ(dark.panel.rgba(), 0xFF2C2C2Eu);
    EXPECT_EQ(dark.divider.rgba(), 0x2EFFFFFFu);
    EXPECT_EQ(dark.segmentTrack.rgba(), 0xFF2C2C2Eu);
    EXPECT_EQ(dark.selectedSegment.rgba(), 0xFF636366u);
}

TEST(SheetThemeTest, TextsAtFourteenRegularAndFloatingLabelsAtTheirOwnSize)
{
    const auto& theme = foundation::AppTheme::of(true);
    // The second argument changes only the floating label: 16 here, and 12 when it is left out, as
    // checked further down. The three text fonts are expected at 14.
    const SheetTheme sheet = _sheetTheme(theme, 16);
    for (const QFont& font : {sheet.titleMedium, sheet.bodyLarge, sheet.label}) {
        EXPECT_EQ(font.pixelSize(), 14);
        EXPECT_EQ(font.weight(), QFont::Normal);
    }
    EXPECT_EQ(sheet.floatingLabel.pixelSize(), 16);
    EXPECT_EQ(_sheetTheme(theme).floatingLabel.pixelSize(), 12);
    EXPECT_EQ(sheet.labelColor, theme.colors().onSurfaceVariant);
}

TEST_F(LedgerFormTest, ErrorRowsAreKeyedByRowAndColumnAndShowOnlyWithAMessage)
{
    // The error lists mirror the cell rows, with indexes from zero. The message sits in row 0,
    // column 1, hence the name finance-error-0-1; the second row has one cell and one empty entry.
    auto* group = new FormGroup({{new QLabel("a"), new QLabel("b")}, {new QLabel("c")}}, nullptr, true,
                                {{std::nullopt, u("请填写金额")}, {std::nullopt}});
    layout->addWidget(group);
    show();

    auto* error = group->findChild<foundation::InputErrorText*>("finance-error-0-1");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), u("请填写金额"));
    EXPECT_EQ(group->findChild<foundation::InputErrorText*>("finance-error-0-0"), nullptr);
    // A row whose errors are all none gets no error row.
    EXPECT_EQ(group->findChild<foundation::InputErrorText*>("finance-error-1-0"), nullptr);
    const int groupHeight = group->height();

    // Moves the single message from row 0 to row 1. One error row disappears and another appears,
    // so the group must keep its height; a leftover row would make it taller.
    group->setErrors({{std::nullopt, std::nullopt}, {u("请填写备注")}});
    // Lets the pending layout work run before the height is read.
    QApplication::processEvents();
    EXPECT_EQ(group->findChild<foundation::InputErrorText*>("finance-error-0-1"), nullptr);
    ASSERT_NE(group->findChild<foundation::InputErrorText*>("finance-error-1-0"), nullptr);
    EXPECT_TRUE(group->findChild<foundation::InputErrorText*>("finance-error-1-0")->isVisible());
    EXPECT_EQ(group->height(), groupHeight);
}

TEST_F(LedgerFormTest, RowsAreFiftyHighExactlyUnlessTheGroupMayGrow)
{
    // The last argument decides whether a row may grow. With false the 120 px label is held to 50;
    // with true it stretches its row, while a short label still gets the full 50, which is
    // therefore a minimum as well.
    auto* fixed = new FormGroup({{tallLabel(), new QLabel("x")}}, nullptr, false);
    auto* growing = new FormGroup({{tallLabel()}}, nullptr, true);
    auto* small = new FormGroup({{new QLabel("y")}}, nullptr, true);
    layout->addWidget(fixed);
    layout->addWidget(growing);
    layout->addWidget(small);
    show();
    EXPECT_EQ(fixed->rowWidget(0)->height(), 50);
    EXPECT_GT(growing->rowWidget(0)->height(), 50);
    EXPECT_EQ(small->rowWidget(0)->height(), 50);
    // Elements share the row equally (less the 1-px line between them).
    const auto cells = fixed->rowWidget(0)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // The direct children are cell, line, cell, so indexes 0 and 2 are the elements. The widths
    // may differ by one pixel because of rounding: a 478 px row leaves 477 after the line, split
    // into 239 and 238.
    ASSERT_EQ(cells.size(), 3);
    EXPECT_NEAR(cells[0]->width(), cells[2]->width(), 1);
}

TEST_F(LedgerFormTest, SegmentsCallBackAndOnlyTheValueMovesTheSelection)
{
    QStringList chosen;
    auto* segments = new Segments(QStringLiteral("INCOME"), {{"INCOME", u("收入")}, {"OUTCOME", u("支出")}},
                                  [&](const QString& value) { chosen.append(value); });
    layout->addWidget(segments);
    show();
    EXPECT_EQ(segments->height(), 32);
    QAbstractButton* income = segments->findChild<QAbstractButton*>("finance-segment-INCOME");
    QAbstractButton* outcome = segments->findChild<QAbstractButton*>("finance-segment-OUTCOME");
    ASSERT_TRUE(income && outcome);
    EXPECT_TRUE(income->isChecked());
    EXPECT_FALSE(outcome->isChecked());

    QTest::mouseClick(outcome, Qt::LeftButton);
    // Comparing the whole list also proves that one click calls back exactly once.
    EXPECT_EQ(chosen, QStringList{"OUTCOME"});
    // The owner decides: until it syncs, the selection stays.
    EXPECT_TRUE(income->isChecked());
    EXPECT_FALSE(outcome->isChecked());

    // sync takes the same three arguments as the constructor: value, options and callback. Passing
    // the new value here is the step an owner performs after accepting a choice.
    segments->sync(QStringLiteral("OUTCOME"), {{"INCOME", u("收入")}, {"OUTCOME", u("支出")}},
                   [&](const QString& value) { chosen.append(value); });
    EXPECT_TRUE(outcome->isChecked());
    EXPECT_FALSE(income->isChecked());
    // The highlight slides over 160 ms to the new segment.
    ASSERT_TRUE(testsupport::waitUntil([&] { return segments->highlightRect() == QRectF(outcome->geometry()); }));
}

TEST_F(LedgerFormTest, SegmentsWithoutCallbackIgnoreClicksButShowTheValue)
{
    // Leaving out the callback is what makes the control read-only; there is no separate flag.
    auto* segments = new Segments(QStringLiteral("OUTCOME"), {{"INCOME", u("收入")}, {"OUTCOME", u("支出")}});
    layout->addWidget(segments);
    show();
    EXPECT_TRUE(segments->isReadOnly());
    QAbstractButton* income = segments->segment("INCOME");
    QTest::mouseClick(income, Qt::LeftButton);
    EXPECT_FALSE(income->isChecked());
    EXPECT_TRUE(segments->segment("OUTCOME")->isChecked());
    // Compared without waiting, unlike after a sync: the first highlight must already lie on the
    // selected segment, with no slide towards it.
    EXPECT_EQ(segments->highlightRect(), QRectF(segments->segment("OUTCOME")->geometry()));
}

TEST_F(LedgerFormTest, FieldIsKeyedByItsLabelAndFollowsItsController)
{
    TextController title(u("房租"));
    LedgerField* field = _field(u("标题"), &title, form, "title", {.maxLength = 5});
    layout->addWidget(field);
    show();
    EXPECT_EQ(field->objectName(), u("标题"));
    EXPECT_EQ(field->text(), u("房租"));
    title.setText(u("水电费"));
    EXPECT_EQ(field->text(), u("水电费"));
    // Text set through the controller leaves the cursor at its end, here after three characters.
    EXPECT_EQ(field->lineEdit()->cursorPosition(), 3);

    field->lineEdit()->setFocus();
    // Moves to the end without selecting, so the typed text is appended and does not replace what
    // is there.
    field->lineEdit()->end(false);
    // Three characters are present and three are typed, which makes six against a limit of five,
    // so only the last one is dropped.
    testsupport::typeText(field->lineEdit(), u("一二三"));
    // The limit cuts the input, and the controller hears what the field kept.
    EXPECT_EQ(title.text(), u("水电费一二"));
    EXPECT_TRUE(field->errorLine()->isHidden());
}

TEST_F(LedgerFormTest, TypingCallsOnChangedThenClearsTheMessageAndTheFieldError)
{
    TextController amount;
    QStringList seen;
    // The callback appends "!" while the field error still exists, which records the order of
    // events: the owner is called first and the error is cleared afterwards.
    LedgerField* field = _field(u("金额（元）"), &amount, form, "amount",
                                {.money = true, .onChanged = [&](const QString& text) {
                                     // Still there when the owner hears the change.
                                     seen.append(text + (form.fieldError("amount") ? "!" : ""));
                                 }});
    layout->addWidget(field);
    show();
    EXPECT_EQ(field->effectiveKeyboardType(), foundation::KeyboardType::Decimal);
    // Two keys fail so that the checks can show that only this field's own error is cleared and
    // the one for title stays.
    failFields({"amount", "title"});
    ASSERT_TRUE(form.fieldError("amount").has_value());

    // Clicking into the field puts the focus there, which clears its error already.
    other->setFocus();
    field->lineEdit()->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(form.fieldError("amount").has_value());
    EXPECT_TRUE(form.fieldError("title").has_value());

    // The field already has the focus now, so no focus change can clear the new error and typing
    // has to do it.
    failFields({"amount", "title"});
    QTest::keyClicks(field->lineEdit(), "12.5");
    EXPECT_EQ(amount.text(), "12.5");
    // The error is present for the first key and gone for later ones, so the record starts with
    // "1!" and ends with a plain "12.5".
    EXPECT_EQ(seen.first(), "1!");
    EXPECT_EQ(seen.last(), "12.5");
    EXPECT_FALSE(form.fieldError("amount").has_value());
    EXPECT_TRUE(form.fieldError("title").has_value());

    // A form message (a refused build) goes as soon as the user types.
    runTask(form.send([]() -> foundation::Json { throw foundation::ApiFailure(u("金额超出可记录范围")); },
                      [](foundation::Json) { return nothing(); }));
    // A plain ApiFailure ends up as the form's message, whereas FieldFailures ends up under the
    // keys of single fields.
    ASSERT_TRUE(form.message().has_value());
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    // Removing the 5 from "12.5" leaves a trailing point, which the money field must accept as a
    // state in the middle of typing.
    EXPECT_EQ(amount.text(), "12.");
    EXPECT_FALSE(form.message().has_value());
}

TEST_F(LedgerFormTest, SoftWrapFieldKeepsOneLogicalLineAndMultilineKeepsBreaks)
{
    TextController name;
    TextController remark;
    // Both modes use a text edit and differ in what they do with line breaks: softWrap discards
    // them, multiline passes them on to the controller.
    LedgerField* wrap = _field(u("付款方名称"), &name, form, "payer_name", {.lines = FieldLines::softWrap});
    LedgerField* multi = _field(u("备注"), &remark, form, "remark", {.lines = FieldLines::multiline});
    layout->addWidget(wrap);
    layout->addWidget(multi);
    show();
    ASSERT_NE(wrap->textEdit(), nullptr);
    wrap->textEdit()->setFocus();
    QTest::keyClicks(wrap->textEdit(), "ab");
    QTest::keyClick(wrap->textEdit(), Qt::Key_Return);
    QTest::keyClicks(wrap->textEdit(), "c");
    // The Return between "ab" and "c" leaves no trace, not even a space.
    EXPECT_EQ(name.text(), "abc");
    // Mixes both break styles, since pasted text does not pass through the key handling that stops
    // Return.
    QApplication::clipboard()->setText(u("第一行\n第二行\r\n第三行"));
    wrap->textEdit()->paste();
    EXPECT_EQ(name.text(), u("abc第一行第二行第三行"));
    // Checks the document itself, because a break could be stripped for the controller and still
    // remain in the editor.
    EXPECT_EQ(wrap->textEdit()->document()->blockCount(), 1);

    multi->textEdit()->setFocus();
    QTest::keyClicks(multi->textEdit(), "x");
    QTest::keyClick(multi->textEdit(), Qt::Key_Return);
    QTest::keyClicks(multi->textEdit(), "y");
    EXPECT_EQ(remark.text(), "x\ny");
}

TEST_F(LedgerFormTest, FieldIsDisabledWhenAskedOrWhileTheEditorSends)
{
    TextController text;
    LedgerField* field = _field(u("标题"), &text, form, "title", {.enabled = false});
    layout->addWidget(field);
    show();
    EXPECT_FALSE(field->lineEdit()->isEnabled());
    // Replaces the options as a whole; with enabled not given, the default enables the field
    // again.
    field->setOptions({});
    EXPECT_TRUE(field->lineEdit()->isEnabled());

    bool sawDisabled = false;
    runTask(form.send([] { return foundation::Json::object(); },
                      [&](foundation::Json) -> QCoro::Task<void> {
                          co_await QCoro::sleepFor(std::chrono::milliseconds(30));
                          // Read inside the second callable, while the send is still unfinished.
                          // The short sleep before it gives the event loop time to bring the
                          // form's state to the field.
                          sawDisabled = !field->lineEdit()->isEnabled();
                      }));
    EXPECT_TRUE(sawDisabled);
}
