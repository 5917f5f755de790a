// The kit's keyboard rule, driven with keys as a keyboard user drives it:
// where a dialog opens its focus, Esc, where the focus goes back, the focus
// ring, Tab order, and a repeated Enter after a confirm.

#include "foundation/ui/dialog/keyboard_focus.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/dialog/admin_password_dialog.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/dialog/popconfirm.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/theme/app_theme.h"

#include "support/event_loop.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace foundation;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

QWidget* focused() { return QApplication::focusWidget(); }

QString focusedName()
{
    return focused() != nullptr ? focused()->objectName() : QStringLiteral("<none>");
}

// Sends the key to the focus widget, or to the active window when nothing has the focus. The fatal
// assertion returns from this helper only, so a calling test carries on after a failure here.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = focused() != nullptr ? focused() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

class KeyboardFocusTest : public ::testing::Test {
public:
    // Focus can be observed only while the window is active, so the fixture waits for activation
    // before a test body runs. The check is an EXPECT because fatal assertions cannot be used in a
    // constructor.
    KeyboardFocusTest()
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        opener = new AppButton(QStringLiteral("打开"));
        opener->setObjectName(QStringLiteral("opener"));
        opener->setOnPressed([] {});
        table = new ManagementTable;
        // A page: its action over its table, in the page frame.
        layout->addWidget(new WorkPanel(table, nullptr, {opener}), 1);
        window->resize(900, 640);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The ring test ends with the dark theme installed, and the theme outlives the fixture.
    // Putting the default one back keeps later tests independent of the order they run in.
    ~KeyboardFocusTest() override { AppTheme::install(AppPalette::theme()); }

    // Rows of the table, each with a "go-<key>" action that calls onRowAction.
    void showRows(const QStringList& keys)
    {
        rows = keys;
        ManagementTableParams params;
        params.headers = {QStringLiteral("名称"), QStringLiteral("操作")};
        params.columns = {TableColumn::growing(120), TableColumn::fixed(140)};
        params.rowCount = static_cast<int>(keys.size());
        // The key list is captured by value, here and in the cell builder, so both callbacks stay
        // valid after this method has returned.
        params.rowKey = [keys](int r) { return keys.at(r); };
        params.cellBuilder = [this, keys](int r, int column, QWidget* previous) -> QWidget* {
            const QString key = keys.at(r);
            if (column == 0) {
                // The previous widget may be null or of another type; the cast gives null in both
                // cases and a new label is made.
                auto* label = qobject_cast<QLabel*>(previous);
                label = label != nullptr ? label : new QLabel;
                label->setText(key);
                return label;
            }
            // Kept with its row: reordered rows keep the focus chain of the old order.
            auto* button = qobject_cast<AppButton*>(previous);
            button = button != nullptr ? button : new AppButton(QStringLiteral("处理"));
            button->setObjectName(QStringLiteral("go-") + key);
            // Set again on each build, so a reused button reports the key of the row it now stands
            // for and not the one it was created with.
            button->setOnPressed([this, key] {
                // Tests that set no handler leave this empty, and calling an empty std::function
                // would throw.
                if (onRowAction) {
                    onRowAction(key);
                }
            });
            return button;
        };
        table->sync(std::move(params));
        drainEvents();
    }

    // Finds a visible widget by its object name. Hidden widgets of the same name are passed over,
    // and the result is null when none is visible, so callers that use it directly need the row to
    // be on show.
    QWidget* named(const QString& name) const
    {
        for (QWidget* w : window->findChildren<QWidget*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }

    AppOverlayHost* host() const { return AppOverlayHost::of(window.get()); }
    // Counts the non-null entries of the host's list, so an emptied slot does not pass for an open
    // dialog.
    int layers() const
    {
        int n = 0;
        for (const auto& layer : host()->layers()) {
            n += layer != nullptr ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<QWidget> window;
    AppButton* opener = nullptr;
    ManagementTable* table = nullptr;
    QStringList rows;
    std::function<void(const QString&)> onRowAction;
    // Holds the started coroutines for the length of the test. Declared after the window, it is
    // destroyed before it.
    std::vector<QCoro::Task<void>> running;
};

// A form with the header's close, a label and two fields, the second made first.
QWidget* formDialog()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("form"));
    auto* layout = new QGridLayout(box);
    layout->addWidget(new AppDialogHeader(AppDialogHeader::titleText(QStringLiteral("编辑")), nullptr,
                                          [box] { closeAppDialog(box); }),
                      0, 0, 1, 2);
    auto* second = new QLineEdit;
    second->setObjectName(QStringLiteral("form-second"));
    auto* first = new QLineEdit;
    first->setObjectName(QStringLiteral("form-first"));
    layout->addWidget(new QLabel(QStringLiteral("名称")), 1, 0);
    layout->addWidget(first, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("备注")), 2, 0);
    layout->addWidget(second, 2, 1);
    auto* save = new DialogActionButton(QStringLiteral("保存"), [box] { closeAppDialog(box, true); }, QStringLiteral("primary"));
    save->setObjectName(QStringLiteral("form-save"));
    layout->addWidget(save, 3, 1, Qt::AlignRight);
    return box;
}

// A prompt without a field: close, "取消" (plain) and a filled "确定".
QWidget* promptDialog()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("prompt"));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new AppDialogHeader(AppDialogHeader::titleText(QStringLiteral("提示")), nullptr,
                                          [box] { closeAppDialog(box); }));
    auto* row = new QHBoxLayout;
    auto* cancel = new DialogActionButton(QStringLiteral("取消"), [box] { closeAppDialog(box, false); },
                                          QStringLiteral("default"), false);
    cancel->setObjectName(QStringLiteral("prompt-cancel"));
    auto* ok = new DialogActionButton(QStringLiteral("确定"), [box] { closeAppDialog(box, true); }, QStringLiteral("primary"));
    ok->setObjectName(QStringLiteral("prompt-ok"));
    row->addWidget(cancel);
    row->addWidget(ok);
    layout->addLayout(row);
    return box;
}

TEST_F(KeyboardFocusTest, ADialogOpensOnItsFirstFieldAConfirmationOnItsConfirmButton)
{
    // One row per way of opening a dialog. enterAnswers picks how it is answered: with true, Enter
    // on the focused button must give true; with false, the focus sits in a text field and Esc
    // must give false.
    struct Case {
        const char* name;
        std::function<QCoro::Task<bool>(QWidget*)> open;
        QString opening;
        bool enterAnswers;
    };
    const std::vector<Case> cases{
        {"form", [](QWidget* w) -> QCoro::Task<bool> { co_return (co_await showAppDialog<bool>(w, formDialog)).value_or(false); },
         QStringLiteral("form-first"), false},
        {"prompt", [](QWidget* w) -> QCoro::Task<bool> { co_return (co_await showAppDialog<bool>(w, promptDialog)).value_or(false); },
         QStringLiteral("prompt-ok"), true},
        {"confirmAction", [](QWidget* w) { return confirmAction(w, QStringLiteral("确定启用？")); },
         QStringLiteral("dialog-confirm"), true},
        {"popconfirm", [](QWidget* w) { return showPopconfirm(w, QStringLiteral("确定删除？"), QStringLiteral("删除")); },
         QStringLiteral("popconfirm-confirm"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opener->setOnPressed([] {});
        opener->setFocus(Qt::TabFocusReason);
        bool answered = false;
        std::optional<bool> answer;
        // The coroutine works through references to answer, answered and c, which belong to this
        // iteration. Waiting for answered below therefore also makes sure it has finished with
        // them before the next case starts.
        auto run = [&]() -> QCoro::Task<void> {
            answer = co_await c.open(opener);
            answered = true;
        };
        running.push_back(run());
        // A QCoro task starts running at once and control comes back at its first suspension. No
        // events are drained before this check, so the dialog must have placed its focus while
        // opening.
        EXPECT_EQ(focusedName(), c.opening);
        if (c.enterAnswers) {
            press(Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return answered; }));
            EXPECT_EQ(answer, true) << "Enter confirms";
        } else {
            press(Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return answered; }));
            EXPECT_EQ(answer, false);
        }
        // Also checked without draining: the focus has to be back by the time the caller's
        // coroutine has resumed.
        EXPECT_EQ(focused(), opener) << "the focus is back on the opener";
        drainEvents();
    }
}

TEST_F(KeyboardFocusTest, ADialogWhoseFieldsComeLaterGetsItsFocusOnTheFirstOfThem)
{
    // Filled in by the builder lambda, so the test can add to the dialog's content after it has
    // opened.
    QPointer<QWidget> body;
    auto run = [&]() -> QCoro::Task<void> {
        co_await showAppDialog<bool>(opener, [&body] {
            auto* box = new QWidget;
            auto* layout = new QVBoxLayout(box);
            layout->addWidget(new AppDialogHeader(AppDialogHeader::titleText(QStringLiteral("详情")), nullptr,
                                                  [box] { closeAppDialog(box); }));
            body = box;
            return box;
        });
    };
    opener->setFocus(Qt::TabFocusReason);
    running.push_back(run());
    // The header's close button is the one control so far. The focus is expected on the layer
    // itself, which leaves it free to move on when a field appears.
    EXPECT_EQ(focused(), host()->top()) << "not the close button: " << focusedName().toStdString();
    // The loaded body arrives.
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("loaded-field"));
    body->layout()->addWidget(field);
    // Adding the field does not have to move the focus within the call, so this waits for it
    // instead of checking directly.
    ASSERT_TRUE(waitUntil([] { return focusedName() == QStringLiteral("loaded-field"); })) << focusedName().toStdString();
    press(Qt::Key_Escape);
    EXPECT_EQ(focused(), opener);
}

TEST_F(KeyboardFocusTest, ThePasswordPromptKeepsItsInputWhateverIsClickedInsideIt)
{
    opener->setFocus(Qt::MouseFocusReason);
    std::optional<QString> password;
    bool answered = false;
    auto run = [&]() -> QCoro::Task<void> {
        password = co_await showAdminPasswordDialog(opener);
        answered = true;
    };
    running.push_back(run());
    // The dialog is found below the window because it is a layer inside it, not a top-level window
    // of its own.
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("admin-password-field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(focused(), field);
    // The second click of a double-click on the button that opened it lands on the dialog's title.
    QWidget* title = window->findChild<AdminPasswordDialog*>()->findChild<QWidget*>(QStringLiteral("app-dialog-title"));
    QTest::mouseDClick(title, Qt::LeftButton);
    EXPECT_EQ(focused(), field) << focusedName().toStdString();
    // Typed into whatever holds the focus, not into the field by name. The digits come back as the
    // password only if the click on the title left the focus where it was.
    QTest::keyClicks(focused(), QStringLiteral("246810"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(password, QStringLiteral("246810"));
}

TEST_F(KeyboardFocusTest, EscapeClosesTheTopLayerWhenTheFocusWasClearedInsideIt)
{
    bool answered = false;
    auto run = [&]() -> QCoro::Task<void> {
        co_await showAppDialog<bool>(opener, formDialog);
        answered = true;
    };
    opener->setFocus(Qt::TabFocusReason);
    running.push_back(run());
    // A form drops the focus before it validates, as the editors do on 保存.
    focused()->clearFocus();
    // press() looks up its target again, so the key goes to the widget that took the focus over
    // after it was cleared.
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(layers(), 0);
    EXPECT_EQ(focused(), opener) << (focused() ? focused()->metaObject()->className() : "none");

    // With no focus anywhere in the window, Esc still reaches the dialog.
    answered = false;
    // answered is reset before this second run because both runs share the flag; left at true, the
    // final wait would return at once and prove nothing.
    running.push_back(run());
    focused()->clearFocus();  // the dialog takes it
    ASSERT_EQ(focused(), host()->top());
    focused()->clearFocus();
    // The first clearFocus() hands the focus from the field to the layer, the second takes it from
    // the layer as well. Only then is the window without a focus widget, which is the state this
    // part is about.
    ASSERT_EQ(focused(), nullptr);
    QTest::keyClick(window.get(), Qt::Key_Escape);  // where a key goes without a focus widget
    ASSERT_TRUE(waitUntil([&] { return answered; }));
}

TEST_F(KeyboardFocusTest, TabFollowsTheReadingOrderAndStaysInsideTheDialog)
{
    auto run = [&]() -> QCoro::Task<void> { co_await showAppDialog<bool>(opener, formDialog); };
    running.push_back(run());
    ASSERT_EQ(focusedName(), QStringLiteral("form-first"));
    QStringList visited;
    // Four steps from the first field make a full round: second field, save, the header's close,
    // and the first field again. A stop on the opener or the table behind the dialog would show up
    // in the list.
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Tab);
        visited << focusedName();
    }
    EXPECT_EQ(visited, (QStringList{QStringLiteral("form-second"), QStringLiteral("form-save"),
                                    QStringLiteral("app-dialog-close"), QStringLiteral("form-first")}));
    // Backwards from the first field wraps to the close button, so the cycle is closed in both
    // directions.
    press(Qt::Key_Backtab);
    EXPECT_EQ(focusedName(), QStringLiteral("app-dialog-close"));
    press(Qt::Key_Escape);
}

TEST_F(KeyboardFocusTest, RowActionsAreReachedInRowOrderAndSpaceOrEnterTriggersThem)
{
    showRows({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Reordered: the rows keep their widgets, made in the old order.
    showRows({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")});
    QStringList pressed;
    onRowAction = [&](const QString& key) { pressed << key; };
    opener->setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab);
        visited << focusedName();
    }
    // The buttons were made in the order a, b, c, while the rows now read c, a, b. Tab has to
    // follow what is on screen.
    EXPECT_EQ(visited, (QStringList{QStringLiteral("go-c"), QStringLiteral("go-a"), QStringLiteral("go-b")}));
    // The three Tabs ended on "go-b", so Space triggers b. One step back is "go-a", which Enter
    // triggers, hence the order b, a.
    press(Qt::Key_Space);
    press(Qt::Key_Backtab);
    press(Qt::Key_Return);
    EXPECT_EQ(pressed, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

TEST_F(KeyboardFocusTest, WhenTheActionRemovesTheOpenersRowTheFocusGoesToTheTable)
{
    showRows({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    int confirmations = 0;
    int opened = 0;
    onRowAction = [&](const QString& key) {
        ++opened;
        // Captures nothing and takes what it needs as parameters, since those are copied into the
        // coroutine frame. Captures would live in this local lambda, which is gone when the
        // handler returns while the coroutine is still waiting for the confirmation.
        auto act = [](KeyboardFocusTest* self, QString key, int* confirmations) -> QCoro::Task<void> {
            QPointer<QWidget> context = self->named(QStringLiteral("go-") + key);
            // A cancelled confirmation ends here with the rows untouched, which the last part of
            // the test relies on.
            if (!co_await confirmAction(context, QStringLiteral("确定处理？"))) {
                co_return;
            }
            ++*confirmations;
            // Read after the answer, so the row is removed from the list as it stands then, not as
            // it stood when the dialog opened.
            QStringList rest = self->rows;
            rest.removeAll(key);
            self->showRows(rest);
        };
        running.push_back(act(this, key, &confirmations));
    };
    named(QStringLiteral("go-a"))->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_EQ(layers(), 1);
    ASSERT_EQ(focusedName(), QStringLiteral("dialog-confirm"));
    // Enter twice: the second arrives before the row has gone.
    press(Qt::Key_Return);
    // Were the focus already back on "go-a" and the key accepted there, this press would open a
    // second confirmation and opened would become 2.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return confirmations == 1 && rows.size() == 2; }));
    // The condition above can hold before a wrongly started confirmation shows itself. The extra
    // 50 ms give one time to appear before the counts are checked.
    drainEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(opened, 1) << "the second Enter started nothing";
    EXPECT_EQ(layers(), 0);
    // The button that opened the dialog went away with row a, so there is no opener to return to
    // and the table takes the focus.
    EXPECT_EQ(focused(), table) << focusedName().toStdString();

    // Cancelled: the focus goes back to the row's own action.
    named(QStringLiteral("go-b"))->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    drainEvents();
    EXPECT_EQ(focusedName(), QStringLiteral("go-b"));
    // Still b and c: one row was removed by the confirmed action, none by the cancelled one.
    EXPECT_EQ(rows.size(), 2);
}

TEST_F(KeyboardFocusTest, AControlReachedByTheKeyboardShowsARingAClickDoesNot)
{
    auto* page = new QWidget(window.get());
    auto* row = new QHBoxLayout(page);
    auto* filled = new AppButton(QStringLiteral("保存"));
    filled->setType(QStringLiteral("primary"));
    filled->setOnPressed([] {});
    auto* text = AppButton::textButton(QStringLiteral("详情"));
    text->setOnPressed([] {});
    auto* sw = new AppSwitch;
    sw->setOnChanged([](bool) {});
    auto* tabs = new AppSegmentedTabs<int>;
    tabs->setItems({{0, QStringLiteral("部门")}, {1, QStringLiteral("职位")}});
    tabs->setSelected(0);
    tabs->setOnChanged([](const int&) {});
    for (QWidget* w : QList<QWidget*>{filled, text, sw, tabs}) {
        row->addWidget(w);
    }
    static_cast<QVBoxLayout*>(window->layout())->insertWidget(0, page);
    drainEvents();
    // For the tabs the list holds the selected segment rather than the container, because the
    // segment is what takes the focus.
    const QList<QWidget*> controls{filled, text, sw, tabs->segment(0)};
    for (const bool light : {true, false}) {
        AppTheme::install(light ? AppPalette::theme() : AppPalette::darkTheme());
        // The colour expected under each theme, written out here so that the drawn pixels are
        // compared with a fixed value and not with the palette.
        const QColor ringColour = light ? QColor::fromRgb(0x1F6FD1) : QColor::fromRgb(0x79BBFF);
        for (QWidget* control : controls) {
            SCOPED_TRACE(std::string(control->metaObject()->className()) + (light ? " light" : " dark"));
            QTest::mouseClick(control, Qt::LeftButton);
            drainEvents();
            auto* ring = window->findChild<QWidget*>(QStringLiteral("keyboard-focus-ring"));
            // The ring widget may not exist yet or may be left hidden from an earlier round; both
            // count as no ring.
            EXPECT_TRUE(ring == nullptr || !ring->isVisible()) << "no ring after a click";
            // Reached with Tab from the control before it.
            const qsizetype at = controls.indexOf(control);
            // The first control has no predecessor in the list, so its Tab starts from the opener.
            QWidget* before = at > 0 ? controls[at - 1] : opener;
            // Focused with a mouse reason, so that a ring seen afterwards comes from the Tab step
            // and not from this preparation.
            before->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(before, Qt::Key_Tab);
            ASSERT_EQ(focused(), control) << focusedName().toStdString();
            drainEvents();
            // Looked up again because the first lookup may have found nothing, the ring having
            // been created since.
            ring = window->findChild<QWidget*>(QStringLiteral("keyboard-focus-ring"));
            ASSERT_NE(ring, nullptr);
            ASSERT_TRUE(ring->isVisible());
            const QImage shot = window->grab().toImage();
            // The ring's top edge, a little above the control or on its edge when clipped.
            const QPoint above = ring->mapTo(window.get(), QPoint(ring->width() / 2, ring->y() < control->y() ? 1 : 2));
            // The point is in window coordinates but the image is in device pixels: at a ratio of
            // 2, (100, 10) is read at (200, 20).
            const QColor seen = shot.pixelColor(above * shot.devicePixelRatio());
            // Adds up the differences of the three channels and leaves room for blending at the
            // edge. The light ring is (31, 111, 209); plain white would differ by 224 + 144 + 46 =
            // 414 and fail clearly.
            EXPECT_LT(std::abs(seen.red() - ringColour.red()) + std::abs(seen.green() - ringColour.green()) +
                          std::abs(seen.blue() - ringColour.blue()),
                      60)
                << "ring above the control: " << seen.name().toStdString();
        }
    }
}

} // namespace
