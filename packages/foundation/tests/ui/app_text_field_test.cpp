/*
 * Drives the text field through focus changes, clicks, key presses and pastes, and checks its
 * errors, limits, masking and caret. The fixture stacks the fields under a plain line edit that
 * takes the focus first, so a field under test starts unfocused. A test adds its fields, calls
 * show() and then acts on them. Results come back through the field's getters and through
 * callbacks that write into locals of the test, and setParams() plays the part of a screen that
 * syncs its state into an existing field.
 */
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/theme/app_theme.h"
#include "support/typing.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

class TextFieldFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        other->setObjectName(QStringLiteral("other"));
        layout->addWidget(other);
        window.resize(400, 300);
    }

    // Must be called after SetUp() has made the layout. The window owns the returned field, so a
    // caller deletes it only to be rid of it early.
    AppTextField* add(const AppTextFieldParams& params, const QString& key)
    {
        auto* field = new AppTextField(params, &window);
        field->setObjectName(key);
        layout->addWidget(field);
        return field;
    }

    // Focus works once the window is active, hence the wait before setFocus(). ASSERT_TRUE returns
    // from the function it stands in, so this helper has to be void.
    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }

    QWidget window;
    QVBoxLayout* layout = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(TextFieldFixture, GivenErrorShowsUntilTheUserTurnsToTheField)
{
    int clears = 0;
    AppTextFieldParams params;
    params.errorText = QStringLiteral("原密码错误");
    // Counts the calls to the screen, which are more than the errors removed: one click makes two.
    params.onClearError = [&] { ++clears; };
    AppTextField* field = add(params, QStringLiteral("current-password"));
    show();

    ASSERT_EQ(field->shownError(), QStringLiteral("原密码错误"));
    EXPECT_TRUE(field->errorLine()->isVisible());
    EXPECT_EQ(field->errorLine()->text(), "原密码错误");
    EXPECT_EQ(field->errorLine()->palette().color(QPalette::WindowText).rgba(), 0xFF853B3Bu);
    EXPECT_EQ(field->errorLine()->font().pixelSize(), 12);

    // A first click into the unfocused field: the focus gain and the press both clear.
    QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
    EXPECT_FALSE(field->shownError());
    EXPECT_FALSE(field->errorLine()->isVisible());
    EXPECT_EQ(clears, 2);

    // The screen re-syncs with the same error: it stays cleared.
    field->setParams(params);
    // The field remembers that this error was cleared, so passing the same text again does not
    // bring it back. A different text, as at the end of the test, does.
    EXPECT_FALSE(field->shownError());

    // Focusing a field without an error still tells the screen.
    other->setFocus();
    field->lineEdit()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(clears, 3);

    // A new server error is shown again.
    params.errorText = QStringLiteral("新密码不能与原密码相同");
    field->setParams(params);
    EXPECT_EQ(field->shownError(), QStringLiteral("新密码不能与原密码相同"));
}

TEST_F(TextFieldFixture, ValidationErrorsShowOnValidateAndClearTheSameWay)
{
    AppTextFieldParams params;
    // An empty optional means valid; a string is the error to show.
    params.validator = [](const QString& text) -> std::optional<QString> {
        return text.isEmpty() ? std::optional<QString>(QStringLiteral("请输入密码")) : std::nullopt;
    };
    AppTextField* field = add(params, QStringLiteral("new-password"));
    AppTextFieldParams second;
    second.initialValue = QStringLiteral("ok");
    second.validator = params.validator;
    AppTextField* filled = add(second, QStringLiteral("confirm-new-password"));
    show();

    EXPECT_FALSE(field->shownError()); // disabled autovalidation: nothing until the form is validated
    // One invalid field is enough to make the whole form fail, even though the filled one passes
    // and shows no error.
    EXPECT_FALSE(validateForm(&window));
    EXPECT_EQ(field->shownError(), QStringLiteral("请输入密码"));
    EXPECT_FALSE(filled->shownError());
    EXPECT_TRUE(other->hasFocus()); // validating does not move the focus

    QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
    EXPECT_FALSE(field->shownError());
    // Now neither field is empty, so the form passes.
    QTest::keyClicks(field->input(), QStringLiteral("ab"));
    EXPECT_TRUE(validateForm(&window));
}

TEST_F(TextFieldFixture, TypingTabAndEnterWorkAsOnTheDesktop)
{
    QStringList changes;
    QStringList submitted;
    AppTextFieldParams first;
    first.onChanged = [&](const QString& t) { changes.append(t); };
    first.onFieldSubmitted = [&](const QString& t) { submitted.append(t); };
    AppTextField* account = add(first, QStringLiteral("account"));
    AppTextFieldParams pin;
    pin.inputFormatters = {InputFormatters::digitsOnly()};
    pin.maxLength = 6;
    // Validates after the user's edits, so this field shows its error without a validateForm()
    // call, unlike the fields in the test above.
    pin.autovalidateMode = AutovalidateMode::OnUserInteraction;
    pin.validator = [](const QString& t) -> std::optional<QString> {
        return t.size() == 6 ? std::nullopt : std::optional<QString>(QStringLiteral("请输入 6 位数字"));
    };
    pin.onFieldSubmitted = [&](const QString& t) { submitted.append(t); };
    AppTextField* code = add(pin, QStringLiteral("admin-password"));
    show();

    account->lineEdit()->setFocus();
    testsupport::typeText(account->lineEdit(), QStringLiteral("张三"));
    // Each typed character reports the whole text so far, not just the new part.
    EXPECT_EQ(changes, QStringList({"张", "张三"}));
    QTest::keyClick(account->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted, QStringList({"张三"}));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(code->lineEdit()->hasFocus());
    // The formatter drops the letter and leaves 123. Three digits are not six, so the validator's
    // error appears while typing.
    QTest::keyClicks(code->lineEdit(), QStringLiteral("12a3"));
    EXPECT_EQ(code->text(), "123"); // the letter is refused
    EXPECT_EQ(code->shownError(), QStringLiteral("请输入 6 位数字"));
    // 4, 5 and 6 fill the field to its limit of six; 7 and 8 are refused. The text is now valid
    // and the error goes by itself.
    QTest::keyClicks(code->lineEdit(), QStringLiteral("45678"));
    EXPECT_EQ(code->text(), "123456");
    EXPECT_FALSE(code->shownError());
    // Key_Enter is the keypad key and Key_Return the main one, used for the account above. Both
    // must submit.
    QTest::keyClick(code->lineEdit(), Qt::Key_Enter);
    EXPECT_EQ(submitted, QStringList({"张三", "123456"}));

    QTest::keyClick(code->lineEdit(), Qt::Key_Backtab);
    EXPECT_TRUE(account->lineEdit()->hasFocus());
}

TEST_F(TextFieldFixture, LinesMaskingAndResyncInPlace)
{
    AppTextFieldParams notes;
    // More than one line makes the field use a QPlainTextEdit, reached through textEdit(), where
    // Return inserts a line break.
    notes.maxLines = 3;
    AppTextField* multi = add(notes, QStringLiteral("notes"));
    AppTextFieldParams secret;
    secret.obscureText = true;
    secret.initialValue = QStringLiteral("abc");
    AppTextField* password = add(secret, QStringLiteral("password"));
    show();

    ASSERT_TRUE(multi->isMultiline());
    EXPECT_EQ(multi->effectiveKeyboardType(), KeyboardType::Multiline);
    EXPECT_TRUE(multi->textEdit()->inputMethodHints().testFlag(Qt::ImhMultiLine));
    multi->textEdit()->setFocus();
    testsupport::typeText(multi->textEdit(), QStringLiteral("一"));
    QTest::keyClick(multi->textEdit(), Qt::Key_Return);
    testsupport::typeText(multi->textEdit(), QStringLiteral("二"));
    EXPECT_EQ(multi->text(), "一\n二");
    QTest::keyClick(multi->textEdit(), Qt::Key_Tab); // Tab moves on instead of inserting
    EXPECT_TRUE(password->lineEdit()->hasFocus());
    EXPECT_EQ(multi->text(), "一\n二");

    ASSERT_FALSE(password->isMultiline());
    EXPECT_EQ(password->effectiveKeyboardType(), KeyboardType::Text);
    // The mask affects the display alone: text() still returns the three real characters.
    EXPECT_EQ(password->lineEdit()->displayText(), QStringLiteral("•••"));

    // A re-sync keeps the text, the caret and the focus.
    password->lineEdit()->setCursorPosition(1);
    secret.enabled = true;
    secret.decoration.hintText = QStringLiteral("请输入密码");
    password->setParams(secret);
    EXPECT_EQ(password->text(), "abc");
    EXPECT_EQ(password->lineEdit()->cursorPosition(), 1);
    EXPECT_TRUE(password->lineEdit()->hasFocus());

    secret.enabled = false;
    password->setParams(secret);
    EXPECT_FALSE(password->lineEdit()->isEnabled());
    // Keys sent straight to a disabled input must not change the text either.
    QTest::keyClicks(password->input(), QStringLiteral("x"));
    EXPECT_EQ(password->text(), "abc");
}

TEST_F(TextFieldFixture, TheCaretTakesTheGivenColour)
{
    AppTextFieldParams params;
    params.cursorColor = QColor(0xFF, 0xCD, 0x00);
    params.initialValue = QStringLiteral("abc");
    AppTextField* field = add(params, QStringLiteral("login-password"));
    show();
    field->lineEdit()->setFocus();
    field->lineEdit()->setCursorPosition(1);
    // Renders the line edit and counts the pixels that match the colour exactly. The count falling
    // to 0 without focus shows that nothing else in the field is drawn in it.
    const auto caretPixels = [&](const QColor& colour) {
        const QImage image = field->lineEdit()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GE(caretPixels(*params.cursorColor), 20); // a 2-pixel bar the height of a line
    field->lineEdit()->clearFocus();
    EXPECT_EQ(caretPixels(*params.cursorColor), 0);
}

// A pasted or typed text is cut to the limit in UTF-16 units, never between
// the two halves of a character, in one line and in several.
TEST_F(TextFieldFixture, TheLengthLimitNeverSplitsACharacter)
{
    // One visible character but two UTF-16 units, a surrogate pair, which is what QString::size()
    // counts.
    const QString emoji = QStringLiteral("😀");
    struct Row {
        const char* name;
        int maxLines;
        QString before;
        // Caret position before the paste, in UTF-16 units.
        int caret;
        QString paste;
        QString kept;
    };
    // The repeated run is 4 units long, and 255 = 63 * 4 + 3. The last 3 units take the two plain
    // characters, and the one left over cannot hold the pair, so 254 are kept. In the third row
    // 251 units leave room for 4: one plain character and one pair use 3, the second pair is
    // dropped, and the text after the caret survives.
    const std::vector<Row> rows{
        {"a pasted run cut after a whole pair", 1, {}, 0, QStringLiteral("原因😀").repeated(400),
         QStringLiteral("原因😀").repeated(63) + QStringLiteral("原因")},
        {"the same in several lines", 3, {}, 0, QStringLiteral("原因😀").repeated(400),
         QStringLiteral("原因😀").repeated(63) + QStringLiteral("原因")},
        {"a paste in the middle keeps what follows", 1, QStringLiteral("a").repeated(250) + QStringLiteral("末"), 250,
         QStringLiteral("原😀😀"), QStringLiteral("a").repeated(250) + QStringLiteral("原😀末")},
        {"one unit of room takes no pair", 1, QStringLiteral("a").repeated(254), 254, emoji,
         QStringLiteral("a").repeated(254)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList changes;
        AppTextFieldParams params;
        params.maxLength = 255;
        params.maxLines = row.maxLines;
        params.initialValue = row.before;
        params.onChanged = [&](const QString& text) { changes.append(text); };
        AppTextField* field = add(params, QStringLiteral("reason"));
        show();
        QWidget* input = field->input();
        input->setFocus();
        // lineEdit() is null for a field of several lines, so the caret is set through the text
        // edit there.
        if (field->lineEdit() != nullptr) {
            field->lineEdit()->setCursorPosition(row.caret);
        } else {
            QTextCursor cursor = field->textEdit()->textCursor();
            cursor.setPosition(row.caret);
            // textCursor() returns a copy, so moving it has no effect until it is set back.
            field->textEdit()->setTextCursor(cursor);
        }
        QApplication::clipboard()->setText(row.paste);
        QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);

        EXPECT_EQ(field->text(), row.kept);
        EXPECT_LE(field->text().size(), 255);
        EXPECT_TRUE(field->text().isValidUtf16());
        // A paste that is refused completely may report no change, as in the last row, so the
        // starting text stands in for the last report.
        EXPECT_EQ(changes.isEmpty() ? row.before : changes.last(), row.kept);
        // Typing a pair once the field is full changes nothing.
        QTest::sendKeyEvent(QTest::Press, input, Qt::Key_unknown, emoji, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, input, Qt::Key_unknown, emoji, Qt::NoModifier);
        // With 254 of 255 units used one is free, and a pair needs two, so the text must stay as
        // it is.
        if (row.kept.size() >= 254) {
            EXPECT_EQ(field->text(), row.kept);
        }
        // The callback holds a reference to this row's changes list, so the field must go before
        // the list does. It also clears the layout for the next row.
        delete field;
    }
}

} // namespace
