/*
 * Exercises modal layers laid over a live window: what may close the top one, which result its
 * task then yields, and where the keyboard focus goes. A test opens a layer with showAppDialog or
 * a related call, acts on it with synthetic clicks and keys, then hands the returned task to
 * runTask to read the result. The layer is already up when the opening call returns, so the input
 * can come before the task is run. Where a test checks that a widget has gone or stayed, it first
 * drains the event queue so that pending closes have taken effect.
 */
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/menu/app_menu.h"

#include "support/event_loop.h"
#include "support/typing.h"
#include "support/run_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace foundation;
using testsupport::runTask;

namespace {

// GoogleTest builds a new fixture for each test, so layers and focus do not carry over from one
// test to the next.
class AppDialogTest : public ::testing::Test {
public:
    AppDialogTest()
    {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        pageField_ = new QLineEdit(window_.get());
        pageField_->setObjectName(QStringLiteral("page-field"));
        layout->addWidget(pageField_);
        window_->resize(800, 600);
        window_->show();
        window_->activateWindow();
        // EXPECT is used because ASSERT contains a return statement that a constructor cannot
        // hold. The wait matters: QApplication::focusWidget(), which many key events below are
        // sent to, depends on an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        // Gives the page a focus owner before a dialog opens, so that a test can check that
        // closing the dialog brings the focus back here.
        pageField_->setFocus();
    }

    // A dialog with a text field and two buttons that close it with 1 and 2.
    static QWidget* numberDialog(const QString& name)
    {
        // Made without a parent. Once shown it sits inside the window's widget tree, which is why
        // find() can reach it through window_.
        auto* box = new QWidget;
        box->setObjectName(name);
        auto* layout = new QVBoxLayout(box);
        auto* field = new QLineEdit;
        // Child names derive from the dialog's own: "d" gives d-field, d-1 and d-2. Dialogs open
        // at the same time need different names, because find() searches the whole window.
        field->setObjectName(name + QStringLiteral("-field"));
        layout->addWidget(field);
        for (int n : {1, 2}) {
            auto* button = new QPushButton(QString::number(n));
            button->setObjectName(name + QStringLiteral("-%1").arg(n));
            // n is captured by value because it changes with the loop, and box is the context
            // object, so the connection ends when the dialog is destroyed. The result is passed as
            // an int, the type that showAppDialog<int> callers read back.
            QObject::connect(button, &QPushButton::clicked, box, [box, n] { closeAppDialog(box, n); });
            layout->addWidget(button);
        }
        return box;
    }

    // Searches all descendants of the window by type and object name. It returns null when nothing
    // matches, which the tests also use as proof that a dialog has been removed.
    template <typename T>
    T* find(const QString& name) const
    {
        return window_->findChild<T*>(name);
    }

    AppOverlayHost* host() const { return AppOverlayHost::of(window_.get()); }

    // Clicks the backdrop of whichever layer is on top at that moment. A failed assertion returns
    // from this helper alone, and the calling test carries on.
    void clickBarrier()
    {
        OverlayLayer* top = host()->top();
        ASSERT_NE(top, nullptr);
        // The point lies 5 pixels in from the layer's top left corner, so this is a barrier click
        // only as long as the dialog's content leaves that corner free.
        QTest::mouseClick(top, Qt::LeftButton, {}, QPoint(5, 5));
    }

    std::unique_ptr<QWidget> window_;
    // A child of window_, destroyed along with it, so it must not be used once a test has reset
    // the window.
    QLineEdit* pageField_ = nullptr;
};

TEST_F(AppDialogTest, ResultIsWhatTheDialogClosedWith)
{
    auto task = showAppDialog<int>(window_.get(), [] { return numberDialog(QStringLiteral("d")); });
    auto* two = find<QPushButton>(QStringLiteral("d-2"));
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(host()->isVisible());
    QTest::mouseClick(two, Qt::LeftButton);
    // The click above has already closed the dialog with 2; running the task now collects that
    // value. An empty optional would stand for a dismissal without an answer.
    EXPECT_EQ(runTask(std::move(task)), 2);
    testsupport::drainEvents();
    EXPECT_EQ(find<QWidget>(QStringLiteral("d")), nullptr);
    EXPECT_FALSE(host()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), pageField_) << "focus goes back to the page";
}

TEST_F(AppDialogTest, BarrierClickDismissesOnlyWhenAllowed)
{
    // The final false is what makes this barrier non-dismissible; the "loose" dialog below leaves
    // the argument out and gets the dismissible default.
    auto fixed = showAppDialog<int>(window_.get(), [] { return numberDialog(QStringLiteral("fixed")); }, std::nullopt,
                                    false);
    clickBarrier();
    testsupport::drainEvents();
    EXPECT_NE(find<QWidget>(QStringLiteral("fixed")), nullptr) << "a non-dismissible barrier keeps the dialog";

    // Opened while "fixed" is still up, so the next barrier click lands on this upper layer and
    // leaves the lower one alone.
    auto loose = showAppDialog<int>(window_.get(), [] { return numberDialog(QStringLiteral("loose")); });
    clickBarrier();
    EXPECT_EQ(runTask(std::move(loose)), std::nullopt);
    // With "loose" gone, "fixed" is the top layer again and can answer from its own button.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("fixed-1")), Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(fixed)), 1);
}

// A form with a text field (given "旧") and a drop-down (given "A").
QWidget* formDialog()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("form"));
    auto* layout = new QVBoxLayout(box);
    AppTextFieldParams text;
    text.initialValue = QStringLiteral("旧");
    auto* field = new AppTextField(text);
    field->setObjectName(QStringLiteral("form-text"));
    layout->addWidget(field);
    auto* choice = new AppDropdownField<QString>;
    choice->setObjectName(QStringLiteral("form-choice"));
    AppDropdownField<QString>::Params params;
    params.entries = {{QStringLiteral("A"), QStringLiteral("甲")}, {QStringLiteral("B"), QStringLiteral("乙")}};
    params.value = QStringLiteral("A");
    // The screen echoes the choice back, as screens over a view model do.
    params.onSelected = [choice, params](std::optional<QString> v) mutable {
        params.value = v;
        choice->setParams(params);
    };
    choice->setParams(params);
    layout->addWidget(choice);
    return box;
}

// Runs one barrier click per row against a newly built form. What counts is whether the user has
// left a field different from its starting value, not whether anything was touched or changed.
TEST_F(AppDialogTest, ABarrierClickKeepsAFormTheUserChanged)
{
    struct Row {
        const char* name;
        std::function<void(AppDialogTest&)> act;
        // True when the form must survive the barrier click.
        bool stays;
    };
    const std::vector<Row> rows{
        {"untouched", [](AppDialogTest&) {}, false},
        {"typed into", [](AppDialogTest& t) {
             QLineEdit* edit = t.find<AppTextField>(QStringLiteral("form-text"))->lineEdit();
             edit->setFocus();
             // Moves the cursor to the end without selecting, so the typed character is appended
             // to the initial text instead of replacing it.
             edit->end(false);
             testsupport::typeText(edit, QStringLiteral("新"));
         }, true},
        {"typed and put back", [](AppDialogTest& t) {
             QLineEdit* edit = t.find<AppTextField>(QStringLiteral("form-text"))->lineEdit();
             edit->setFocus();
             edit->end(false);
             testsupport::typeText(edit, QStringLiteral("新"));
             // The text goes from "旧" to "旧新" and back to "旧". It equals the initial value again,
             // so the form no longer counts as changed and the barrier closes it.
             QTest::keyClick(edit, Qt::Key_Backspace);
         }, false},
        {"set by the program", [](AppDialogTest& t) {
             // The text now differs from the initial "旧", yet the form still closes, because a
             // value set through setText is not a user's edit.
             t.find<AppTextField>(QStringLiteral("form-text"))->setText(QStringLiteral("载入"));
         }, false},
        {"another entry chosen", [](AppDialogTest& t) {
             auto* choice = t.find<AppDropdownField<QString>>(QStringLiteral("form-choice"));
             QTest::mouseClick(choice->box(), Qt::LeftButton);
             ASSERT_TRUE(choice->isMenuOpen());
             // Index 1 is the entry with value "B", while the form starts on "A".
             QTest::mouseClick(choice->menu()->item(1), Qt::LeftButton);
             ASSERT_EQ(choice->value(), QStringLiteral("B"));
         }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto shown = showAppDialogAny(window_.get(), formDialog);
        row.act(*this);
        clickBarrier();
        testsupport::drainEvents();
        QWidget* form = find<QWidget>(QStringLiteral("form"));
        // Stops the whole test on a mismatch, since the close below would otherwise work on the
        // wrong state.
        ASSERT_EQ(form != nullptr, row.stays);
        if (row.stays) {
            closeAppDialog(form);  // it still closes from its own controls
        }
        // Both paths end without a value: a dismissed form gives none, and closeAppDialog was
        // called without a result.
        EXPECT_FALSE(runTask(std::move(shown)).has_value());
        // Lets the closed form go before the next row builds another one under the same object
        // name.
        testsupport::drainEvents();
    }
}

TEST_F(AppDialogTest, EscapeAndStrayClosesTouchOnlyTheTopLayer)
{
    auto lower = showAppDialog<int>(window_.get(), [] { return numberDialog(QStringLiteral("lower")); });
    auto upper = showAppDialog<int>(window_.get(), [] { return numberDialog(QStringLiteral("upper")); });

    // Neither 7 nor 8 may turn up as a result: both calls must be ignored, and the two tasks later
    // finish with nullopt.
    closeAppDialog(find<QWidget>(QStringLiteral("lower")), 7);  // a dialog under another layer
    closeAppDialog(pageField_, 8);                              // not a dialog at all
    testsupport::drainEvents();
    EXPECT_NE(find<QWidget>(QStringLiteral("lower")), nullptr);
    EXPECT_NE(find<QWidget>(QStringLiteral("upper")), nullptr);

    // The focus is inside "upper", the layer opened last, so the key reaches that one first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(upper)), std::nullopt);
    testsupport::drainEvents();
    EXPECT_NE(find<QWidget>(QStringLiteral("lower")), nullptr) << "Esc closed only the top layer";
    // Closing the upper layer hands the focus back into the lower one, which is what lets the next
    // Escape reach it.
    EXPECT_TRUE(find<QWidget>(QStringLiteral("lower"))->isAncestorOf(QApplication::focusWidget()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(lower)), std::nullopt);
}

// A pop-up is the innermost layer: one Escape closes it alone, whether a
// page's own Escape shortcut covers its anchor or a dialog lies under it.
TEST_F(AppDialogTest, EscapeWithAPopupOpenClosesOnlyThePopup)
{
    ASSERT_NE(host(), nullptr);
    int pageEscapes = 0;
    // WidgetWithChildrenShortcut makes the shortcut active while the focus is on the window or any
    // of its child widgets, so it covers pageField_, the menu's anchor.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window_.get(), nullptr, nullptr,
                                 Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, [&] { ++pageEscapes; });
    const QList<AppMenuEntry> entries{{QStringLiteral("编辑"), {}, true, false, {}, {}},
                                      {QStringLiteral("删除"), {}, true, false, {}, {}}};
    // Owned by their anchors, which the dialog takes with it.
    auto& menu = *new AppMenu(pageField_);
    menu.setEntries(entries);
    menu.popup();
    ASSERT_TRUE(menu.isOpen());
    ASSERT_TRUE(menu.item(0)->hasFocus());
    // Two receivers compete for this key, the menu and the page's shortcut. The counter staying at
    // 0 shows that the menu used it up.
    QTest::keyClick(menu.item(0), Qt::Key_Escape);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(pageEscapes, 0);
    // (The offscreen platform leaves the focus in the closed pop-up; the keys go where a desktop sends them.)
    QTest::keyClick(pageField_, Qt::Key_Escape);
    EXPECT_EQ(pageEscapes, 1) << "the next Escape is the page's again";

    auto dialog = showAppDialog<int>(window_.get(), [] { return numberDialog(QStringLiteral("dialog")); });
    auto* field = find<QLineEdit>(QStringLiteral("dialog-field"));
    // Anchored to a field inside the dialog, so three layers are stacked: page, dialog, pop-up.
    // Two Escapes peel off the upper two in turn.
    auto& inner = *new AppMenu(field);
    inner.setEntries(entries);
    inner.popup();
    ASSERT_TRUE(inner.isOpen());
    QTest::keyClick(inner.item(0), Qt::Key_Escape);
    EXPECT_FALSE(inner.isOpen());
    testsupport::drainEvents();
    EXPECT_NE(find<QWidget>(QStringLiteral("dialog")), nullptr) << "the dialog under the pop-up stays";
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(dialog)), std::nullopt);
    // Still 1 after two more Escapes, one taken by the inner menu and one by the dialog.
    EXPECT_EQ(pageEscapes, 1) << "the dialog's Escape is the dialog's alone";
}

TEST_F(AppDialogTest, FocusStaysInsideTheTopDialog)
{
    auto task = showAppDialog<int>(window_.get(), [] { return numberDialog(QStringLiteral("d")); });
    auto* field = find<QLineEdit>(QStringLiteral("d-field"));
    EXPECT_EQ(QApplication::focusWidget(), field) << "the first control takes the focus";
    QTest::keyClick(field, 'x');
    EXPECT_EQ(field->text(), QStringLiteral("x"));
    EXPECT_TRUE(pageField_->text().isEmpty());

    QStringList visited;
    // Four steps over three focusable controls show the wrap: from d-field to d-1, d-2, back to
    // d-field, then d-1 again.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, (QStringList{"d-1", "d-2", "d-field", "d-1"})) << "Tab cycles within the dialog";

    // Code can also try to pull the focus out. It must end up on the layer itself or on something
    // inside it.
    pageField_->setFocus();
    EXPECT_TRUE(host()->top()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == host()->top());

    QTest::mouseClick(pageField_, Qt::LeftButton);
    EXPECT_NE(QApplication::focusWidget(), pageField_) << "the barrier takes clicks meant for the page";
    // Passes the field instead of the dialog's root widget: any widget inside the top dialog is
    // enough to identify it.
    closeAppDialog(field, 1);
    EXPECT_EQ(runTask(std::move(task)), 1);
}

TEST_F(AppDialogTest, ClosingTheWindowAnswersNone)
{
    auto task = showAppDialog<int>(window_.get(), [] { return numberDialog(QStringLiteral("d")); });
    // Destroys the window with the dialog still open. The pending task must finish with an empty
    // answer instead of waiting for good.
    window_.reset();
    EXPECT_EQ(runTask(std::move(task)), std::nullopt);
}

// Tries four ways of ending the confirmation. Each dismissal gives a plain false, so a caller need
// not tell "declined" from "closed".
TEST_F(AppDialogTest, ConfirmActionIsTrueOnlyWhenConfirmed)
{
    struct Case {
        const char* name;
        std::function<void(AppDialogTest&)> act;
        bool expected;
    };
    const std::vector<Case> cases{
        {"confirm button", [](AppDialogTest& t) { QTest::mouseClick(t.find<QWidget>("dialog-confirm"), Qt::LeftButton); },
         true},
        {"header close", [](AppDialogTest& t) { QTest::mouseClick(t.find<QWidget>("app-dialog-close"), Qt::LeftButton); },
         false},
        {"barrier", [](AppDialogTest& t) { t.clickBarrier(); }, false},
        {"escape", [](AppDialogTest&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        auto task = confirmAction(window_.get(), QStringLiteral("确定删除该公司吗？"));
        auto* confirm = find<AppButton>(QStringLiteral("dialog-confirm"));
        ASSERT_NE(confirm, nullptr) << c.name;
        EXPECT_EQ(confirm->text(), QStringLiteral("确认"));
        EXPECT_EQ(confirm->type(), QStringLiteral("danger")) << "destructive by default";
        EXPECT_EQ(find<QLabel>(QStringLiteral("app-dialog-title"))->text(), QStringLiteral("确认操作"));
        EXPECT_EQ(find<QLabel>(QStringLiteral("confirm-action-message"))->text(), QStringLiteral("确定删除该公司吗？"));
        c.act(*this);
        EXPECT_EQ(runTask(std::move(task)), c.expected) << c.name;
        testsupport::drainEvents();
        // Besides checking the removal, this keeps the next case from finding the previous
        // dialog's buttons by the same names.
        EXPECT_EQ(find<QWidget>(QStringLiteral("confirm-action-dialog")), nullptr) << c.name;
    }
}

TEST(ActionButtonLook, DangerForcesTheType)
{
    // Asks for "primary" and sets danger as well; danger wins.
    ActionButton button(QStringLiteral("删除"), [] {}, ActionButton::Options{.type = QStringLiteral("primary"), .solid = false, .danger = true, .icon = {}});
    EXPECT_EQ(button.type(), QStringLiteral("danger"));
    ActionButton disabled(QStringLiteral("编辑"), {});
    EXPECT_FALSE(disabled.isEnabled()) << "no action disables the button";
    // This button does have an action, unlike the one above, so it is the trailing flags that
    // disable it. Its size is still expected to be 64 by 32.
    DialogActionButton busy(QStringLiteral("确认"), [] {}, QStringLiteral("primary"), true, true);
    EXPECT_FALSE(busy.isEnabled());
    EXPECT_EQ(busy.size(), QSize(64, 32));
}

} // namespace

TEST_F(AppDialogTest, ALayerThatRefusesEscStaysWhileALayerOverItStillCloses)
{
    OverlayOptions fixed;
    fixed.barrierDismissible = false;
    // Switched off separately from the barrier, so that both ways of dismissing this layer without
    // an answer are closed.
    fixed.escapeCloses = false;
    auto lower = showAppOverlayAny(window_.get(), [] { return numberDialog(QStringLiteral("lower")); }, fixed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    testsupport::drainEvents();
    ASSERT_NE(find<QWidget>(QStringLiteral("lower")), nullptr);

    // The refusal belongs to the lower layer alone: Escape must still close a default dialog on
    // top of it, and must not fall through to the one below.
    auto upper = showAppDialog<int>(window_.get(), [] { return numberDialog(QStringLiteral("upper")); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(runTask(std::move(upper)), std::nullopt);
    testsupport::drainEvents();
    ASSERT_NE(find<QWidget>(QStringLiteral("lower")), nullptr);

    QTest::mouseClick(find<QPushButton>(QStringLiteral("lower-2")), Qt::LeftButton);
    // The overlay's result is type-erased. The cast works because numberDialog closes with an int;
    // an empty or differently typed result would throw std::bad_any_cast.
    EXPECT_EQ(std::any_cast<int>(runTask(std::move(lower))), 2);
}
