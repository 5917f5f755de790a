// The whole client against the development backend, driven with keys only
// once a page is open: one form of each module group, and after every
// dialog closes, where the focus is.

#include "dev_backend_app.h"
#include "page_walk.h"

#include "finance/ui/ledger/flow_dialog.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/table/management_table.h"

#include "support/typing.h"

#include <QLabel>

using testsupport::shownWidget;
using testsupport::waitUntil;

namespace {

// Asked afresh at each use instead of kept in a variable, since a key press or a closing dialog
// can move the focus. Null when no widget of the application has it, which the helpers below have
// to allow for.
QWidget* focused() { return QApplication::focusWidget(); }

// Names a widget for failure messages: its class, its object name and the nearest ancestor that
// has a name. An unnamed QLineEdit under a widget named edit-phone reads "QLineEdit  in
// edit-phone". Null is accepted, so the result of focused() can be passed straight in.
std::string describe(const QWidget* w)
{
    if (w == nullptr) {
        return "<no focus>";
    }
    std::string path = std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (!p->objectName().isEmpty()) {
            return path + " in " + p->objectName().toStdString();
        }
    }
    return path;
}

// The search starts at `w` itself, so a widget carrying the name counts as inside it, as does a
// nested editor that holds the focus for a named field. Null gives false, which lets waits pass
// focused() without a check.
bool inside(const QString& name, const QWidget* w)
{
    for (; w != nullptr; w = w->parentWidget()) {
        if (w->objectName() == name) {
            return true;
        }
    }
    return false;
}

// Drives one signed-in client with the keyboard. tabTo() moves the focus to a named widget, then
// key() and type() act on whatever holds it, so the order of the calls decides where a key lands.
// The ASSERTs inside the void helpers end the helper, not the test; the bool helpers leave it to
// the caller to stop.
class KeyboardEndToEnd : public testsupport::DevBackendApp {
protected:
    // Where a key goes with no focus widget: the window.
    static QWidget* fallback()
    {
        // The active window comes first, so that an open dialog window is preferred to the main
        // window; a visible QMainWindow is the substitute when none is active. Null if there is
        // neither.
        if (QWidget* active = QApplication::activeWindow()) {
            return active;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && qobject_cast<QMainWindow*>(w) != nullptr) {
                return w;
            }
        }
        return nullptr;
    }
    // The offscreen platform leaves no window active after a pop-up closed; a desktop gives it back.
    static void reactivate()
    {
        // An open pop-up takes the keyboard without being the active window, so it is left alone
        // here; activating the main window at that moment would disturb the menu a test is walking
        // through.
        if (QApplication::activeWindow() == nullptr && QApplication::activePopupWidget() == nullptr) {
            if (QWidget* w = fallback()) {
                w->activateWindow();
                // The result is dropped on purpose: a window that does not become active in time
                // is no failure here, and shows up later in the focus the caller finds.
                static_cast<void>(QTest::qWaitForWindowActive(w));
            }
        }
    }
    static void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Comes before the focus is read: with no active window the application reports no focus
        // widget, and activating the window brings back the one it remembers. Read the other way
        // round, the key would go to the window instead of the field.
        reactivate();
        QWidget* target = focused() != nullptr ? focused() : fallback();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(k), modifiers);
    }
    static void type(const QString& text)
    {
        // Unlike key(), this has no window to fall back on, because text makes sense only in a
        // field. Callers bring the focus there first, with tabTo() or by waiting for the
        // application to move it.
        ASSERT_NE(focused(), nullptr);
        testsupport::typeText(focused(), text);
    }
    // Presses Tab until the focus is on (or inside) `name`; false after a lap without it.
    static bool tabTo(const QString& name, int limit = 150)
    {
        reactivate();
        for (int i = 0; i < limit; ++i) {
            // Looked at before the key is sent, so a focus that is already right costs no Tab and
            // stays put. With the limit of 150 the target must be at most 149 Tabs away.
            if (focused() != nullptr && (focused()->objectName() == name || inside(name, focused()))) {
                return true;
            }
            QTest::keyClick(focused() != nullptr ? focused() : fallback(), Qt::Key_Tab);
        }
        return false;
    }
    // Down (Up once Down goes no further) through an open menu until the
    // entry named or labelled `name` has the focus, then Enter.
    static bool pickInMenu(const QString& name, int limit = 60)
    {
        // Say the focus is on the third of four entries and the first is wanted: Down reaches the
        // fourth, the next Down moves nothing and turns the direction, and three Ups reach the
        // first. The turn that moved nothing counts towards the limit too.
        int direction = Qt::Key_Down;
        for (int i = 0; i < limit; ++i) {
            QWidget* at = focused();
            const auto* button = qobject_cast<QAbstractButton*>(at);
            // A label need only begin with `name`, so an entry whose text goes on after it still
            // matches, and the first such entry on the way is taken. Object names have to be
            // equal.
            if (at != nullptr && (at->objectName() == name || (button != nullptr && button->text().startsWith(name)))) {
                QTest::keyClick(at, Qt::Key_Return);
                return true;
            }
            // No focus means there is no menu left to walk, so this gives up at once instead of
            // using up the limit.
            if (at == nullptr) {
                return false;
            }
            QTest::keyClick(at, static_cast<Qt::Key>(direction));
            // Pointers are compared, so an unmoved focus is taken as the end of the list. This
            // relies on the menu not wrapping round; one that wraps would simply be walked in one
            // direction.
            if (focused() == at) {
                direction = direction == Qt::Key_Down ? Qt::Key_Up : Qt::Key_Down;
            }
        }
        return false;
    }

    // Opens the first page whose label is `label` or lies below it: "增长营销" also finds "增长营销/…",
    // while the slash keeps it from matching a longer word with the same beginning. Callers wrap
    // this in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT in here returns only from this
    // method and the test would go on with the wrong page.
    void open(const QString& label)
    {
        for (const auto& page : testsupport::workspacePages(*workspace())) {
            if (page.label == label || page.label.startsWith(label + QLatin1Char('/'))) {
                ASSERT_TRUE(testsupport::openWorkspacePage(*workspace(), page.code)) << label.toStdString();
                window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
                // From the page's frame, as a user who has just picked the page.
                workspace()->currentContent()->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        FAIL() << "no page " << label.toStdString();
    }

    // The focus after a close: on the page, never on the rail.
    void expectOnPage(const char* where) const
    {
        // isAncestorOf() is false for the widget itself and for widgets in another window. The
        // focus must therefore be on something within the content, and neither the bare content
        // frame nor a leftover dialog window passes.
        QWidget* content = workspace()->currentContent();
        EXPECT_TRUE(focused() != nullptr && content->isAncestorOf(focused()))
            << where << ": " << describe(focused()) << (QApplication::activeWindow() == nullptr ? " (inactive)" : "");
    }

    int layers() const
    {
        // The host's list may hold null entries, so its size is not the number of open layers; a
        // list of one null and one dialog counts as 1.
        int n = 0;
        for (const auto& layer : foundation::AppOverlayHost::of(workspace())->layers()) {
            n += layer != nullptr ? 1 : 0;
        }
        return n;
    }
};

// All the groups run in one session against one backend, so the recorded requests add up over the
// whole test and later steps start from what earlier ones left. ASSERT guards the steps that the
// rest depends on; EXPECT records a wrong focus and lets the walk go on.
TEST_F(KeyboardEndToEnd, OneFormOfEachModuleGroupByKeys)
{
    start();
    window->resize(1280, 720);

    // Sign in: account, Enter, password, Enter.
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("login-phone")) != nullptr; }));
    ASSERT_TRUE(tabTo(QStringLiteral("login-phone"))) << describe(focused());
    type(QString::fromLatin1(testsupport::DevBackend::kDemoAccount));
    key(Qt::Key_Return);
    // No Tab is sent here: the wait passes when the answer to the account lookup has made the form
    // move the focus to the password itself.
    ASSERT_TRUE(waitUntil([] { return inside(QStringLiteral("login-password"), focused()); })) << describe(focused());
    type(QString::fromLatin1(testsupport::DevBackend::kDefaultDemoPassword));
    key(Qt::Key_Return);
    // Both are needed, since being signed in does not yet mean the workspace is on screen, and the
    // next step opens a page in it.
    ASSERT_TRUE(waitUntil([this] { return session().signedIn() && workspaceShown(); })) << toast().toStdString();
    testsupport::settle(window.get());

    // 员工账号 → 添加 (添加用户), every field, 保存; the account's name is told, Enter closes it.
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("系统管理/员工账号")));
    // A known row shows that the list has arrived. Until then the add button may be disabled, and
    // Tab passes over disabled widgets.
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("user-row-10001")) != nullptr; })) << toast().toStdString();
    ASSERT_TRUE(tabTo(QStringLiteral("management-create"))) << describe(focused());
    // A QPointer turns null if the button is destroyed while the dialog is open, so the comparison
    // after closing cannot match a dead address.
    QPointer<QWidget> addUser = focused();
    key(Qt::Key_Return);
    // The role boxes appear with the data the dialog loads, so waiting for one of them also means
    // that the form below is complete enough to be walked.
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("role-binding-30002")) != nullptr; })) << toast().toStdString();
    EXPECT_TRUE(inside(QStringLiteral("edit-phone"), focused())) << "opens on its first field: " << describe(focused());
    ASSERT_TRUE(tabTo(QStringLiteral("edit-phone"))) << describe(focused());
    type(QStringLiteral("13912345678"));
    ASSERT_TRUE(tabTo(QStringLiteral("edit-nickname"))) << describe(focused());
    type(QStringLiteral("林小雨"));
    ASSERT_TRUE(tabTo(QStringLiteral("edit-staff_no"))) << describe(focused());
    type(QStringLiteral("S2027"));
    ASSERT_TRUE(tabTo(QStringLiteral("edit-email"))) << describe(focused());
    type(QStringLiteral("linxiaoyu@example.com"));
    ASSERT_TRUE(tabTo(QStringLiteral("add-assignment"))) << describe(focused());
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("assignment-department-0")) != nullptr; }));
    ASSERT_TRUE(tabTo(QStringLiteral("assignment-department-0"))) << describe(focused());
    // The first Down opens the menu on entry one, the next two go to entry three, and Enter takes
    // it. The count depends on the order of the departments in the backend's data.
    key(Qt::Key_Down);  // opens the menu on its first entry
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);  // 总部 / 财务部
    // The position picker's name holds the row and the chosen department: row 0 and department
    // 40003. Its appearance thus proves that the right department was picked, before anything is
    // chosen in it.
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("assignment-position-0-40003")) != nullptr; }))
        << describe(focused());
    ASSERT_TRUE(tabTo(QStringLiteral("assignment-position-0-40003"))) << describe(focused());
    key(Qt::Key_Down);
    key(Qt::Key_Return);  // 会计
    ASSERT_TRUE(tabTo(QStringLiteral("role-binding-30002"))) << describe(focused());
    key(Qt::Key_Space);
    ASSERT_TRUE(tabTo(QStringLiteral("editor-save"))) << describe(focused());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("created-account-dialog")) != nullptr; }))
        << toast().toStdString() << " " << describe(focused());
    // The focus is read directly here, without key() or tabTo() to wake the window first; with no
    // window active it would be null although the dialog remembers its button.
    reactivate();
    EXPECT_EQ(focused(), shownWidget(QStringLiteral("created-account-confirm")))
        << describe(focused()) << " active " << QApplication::activeWindow() << " window's " << describe(window->focusWidget());
    std::string body;
    // The list is fetched from the same path, so the method is checked and the body of the last
    // POST is kept. No POST leaves the body empty and fails the comparison.
    for (const auto& request : server.requestsTo("/api/users")) {
        if (request.method == "POST") {
            body = request.body;
        }
    }
    // Compared as text, so the order of the fields and the ids being strings are part of the
    // check. 40003 and 41004 come from the two menus, 30002 from the box set with Space.
    EXPECT_EQ(body, R"({"phone":"13912345678","nickname":"林小雨","staff_no":"S2027","email":"linxiaoyu@example.com",)"
                    R"("assignments":[{"department_id":"40003","position_id":"41004"}],"role_ids":["30002"]})");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("created-account-dialog")) == nullptr; }));
    // Back on 添加, or on its page while the list it reloads keeps it disabled.
    EXPECT_TRUE(focused() == addUser.data() ||
                (!addUser->isEnabled() && focused() == workspace()->currentContent()->findChild<foundation::WorkPanel*>()))
        << describe(focused()) << " 添加 enabled " << addUser->isEnabled();
    expectOnPage("添加用户");

    // 部门职位: 市场部 enabled through its confirmation, with Enter.
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("系统管理/部门职位")));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("organization-status-40007")) != nullptr; }));
    ASSERT_TRUE(tabTo(QStringLiteral("organization-status-40007"))) << describe(focused());
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("confirm-action-dialog")) != nullptr; }));
    // The confirming button must hold the focus at once, because the Enter that follows goes to
    // whatever has it.
    EXPECT_EQ(focused(), shownWidget(QStringLiteral("dialog-confirm"))) << describe(focused());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return toast() == QStringLiteral("启用成功"); })) << toast().toStdString();
    // The message alone does not show that the confirmation is gone; a layer still open would
    // cover the page and take the next keys.
    EXPECT_EQ(layers(), 0);
    expectOnPage("启用部门");
    // On the switch again, or on its list or page while they reload: never another row's action.
    EXPECT_TRUE(inside(QStringLiteral("organization-status-40007"), focused()) ||
                qobject_cast<foundation::ManagementTable*>(focused()) != nullptr ||
                qobject_cast<foundation::WorkPanel*>(focused()) != nullptr)
        << describe(focused());

    // 财务收支: a new expense entered on the ledger's sheet.
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("财务收支/收支流水")));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-expense-add")) != nullptr; })) << toast().toStdString();
    ASSERT_TRUE(tabTo(QStringLiteral("finance-expense-add"))) << describe(focused());
    QPointer<QWidget> addFlow = focused();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-flow-dialog")) != nullptr; })) << toast().toStdString();
    // The dialog is shown before its categories have arrived. Without this wait the category menu
    // further down could open with nothing in it, and pickInMenu() would not find the entry.
    ASSERT_TRUE(waitUntil([] {
        auto* sheet = qobject_cast<finance::FlowDialog*>(shownWidget(QStringLiteral("finance-flow-dialog")));
        return sheet != nullptr && !sheet->state().categoryTree().categoriesById().isEmpty();
    }));
    EXPECT_TRUE(inside(QStringLiteral("标题"), focused())) << "opens on its first field: " << describe(focused());
    ASSERT_TRUE(tabTo(QStringLiteral("标题"))) << describe(focused());
    type(QStringLiteral("办公室绿植租摆"));
    ASSERT_TRUE(tabTo(QStringLiteral("金额（元）"))) << describe(focused());
    type(QStringLiteral("388.80"));
    ASSERT_TRUE(tabTo(QStringLiteral("支付时间"))) << describe(focused());
    type(QStringLiteral("20260105093000"));
    ASSERT_TRUE(tabTo(QStringLiteral("finance-channel-picker"))) << describe(focused());
    key(Qt::Key_Space);
    ASSERT_TRUE(pickInMenu(QStringLiteral("cascade-item-BANK"))) << describe(focused());
    // Tab would go to the menu while it is still open, so the pop-up has to be gone before the
    // walk through the form continues.
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    ASSERT_TRUE(tabTo(QStringLiteral("finance-category-picker"))) << describe(focused());
    key(Qt::Key_Space);
    // pickInMenu() starts from the focused widget. Called before the menu is up, it would send its
    // arrow keys to the picker button.
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    ASSERT_TRUE(pickInMenu(QStringLiteral("行政办公"))) << describe(focused());
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    for (const auto& [field, text] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("finance-flow-account-payer_name"), QStringLiteral("苏州栎川信息科技有限公司")},
             {QStringLiteral("finance-flow-account-payer_account"), QStringLiteral("6222021234567890123")},
             {QStringLiteral("finance-flow-account-payee_name"), QStringLiteral("苏州青禾园艺有限公司")},
             {QStringLiteral("finance-flow-account-payee_account"), QStringLiteral("6217000011112222")}}) {
        ASSERT_TRUE(tabTo(field)) << field.toStdString() << ": " << describe(focused());
        type(text);
    }
    ASSERT_TRUE(tabTo(QStringLiteral("finance-form-save"))) << describe(focused());
    key(Qt::Key_Return);
    // Saving has two good outcomes: the dialog closes, or it first offers to keep the typed
    // accounts. The wait ends on either, and the offer is declined below so that both come to a
    // closed dialog.
    ASSERT_TRUE(waitUntil([] {
        return shownWidget(QStringLiteral("finance-flow-dialog")) == nullptr ||
               shownWidget(QStringLiteral("finance-flow-account-offer-skip")) != nullptr;
    })) << toast().toStdString();
    if (shownWidget(QStringLiteral("finance-flow-account-offer-skip")) != nullptr) {
        ASSERT_TRUE(tabTo(QStringLiteral("finance-flow-account-offer-skip"))) << describe(focused());
        key(Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("finance-flow-dialog")) == nullptr; })) << toast().toStdString();
    // One submission exactly: neither the Enter on the save button nor the one that declines the
    // offer may send the expense twice.
    EXPECT_EQ(server.requestsTo("/api/finance/flows/submissions").size(), 1u);
    // Stricter than after adding a user: here the very same button must have the focus, with no
    // page or list accepted in its place.
    EXPECT_EQ(focused(), addFlow.data()) << "back on the add button: " << describe(focused());
    expectOnPage("收支流水");

    // 增长营销: 打款 on 小鹿酱's ¥200.00 request, the password and Enter twice.
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("增长营销")));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("withdraw-kol-70001")) != nullptr; })) << toast().toStdString();
    ASSERT_TRUE(tabTo(QStringLiteral("withdraw-kol-70001"))) << describe(focused());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("withdraw-request-approve-90001")) != nullptr; }));
    ASSERT_TRUE(tabTo(QStringLiteral("withdraw-request-approve-90001"))) << describe(focused());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("admin-password-field")) != nullptr; }));
    EXPECT_EQ(focused(), shownWidget(QStringLiteral("admin-password-field"))) << describe(focused());
    type(QStringLiteral("123456"));
    // The first Enter confirms the password; the second follows without a wait, as from a user who
    // presses twice. It lands wherever the focus has gone, and must neither decide a request again
    // nor start the next one.
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    QWidget* requests = shownWidget(QStringLiteral("marketing-withdraw-requests-dialog"));
    ASSERT_NE(requests, nullptr);
    // The row's state is text in a label, so the labels are searched again at each try; the list
    // may build new ones when it changes. Hidden labels are skipped, as they would prove nothing
    // about the screen.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto* label : requests->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == QStringLiteral("打款中...")) {
                return true;
            }
        }
        return false;
    })) << toast().toStdString();
    // The checks below are about things that must not happen, and these cannot be waited for. The
    // pause gives a second decision or a new password prompt time to show itself before the
    // requests are counted.
    testsupport::drainEvents(std::chrono::milliseconds(200));
    EXPECT_EQ(server.requestsTo("/api/growth-marketing/plimo/withdraw-tasks/90001/decision").size(), 1u);
    EXPECT_EQ(server.requestsTo("/api/growth-marketing/plimo/withdraw-tasks/90002/decision").size(), 0u);
    EXPECT_EQ(shownWidget(QStringLiteral("admin-password-field")), nullptr) << "the second Enter opened nothing";
    // The focus belongs on the list as a whole. On the action of another request, one more Enter
    // would begin paying that one.
    EXPECT_NE(qobject_cast<foundation::ManagementTable*>(focused()), nullptr) << "on the list: " << describe(focused());
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("marketing-withdraw-requests-dialog")) == nullptr; }));
    expectOnPage("提现申请");

    // 用户管理: a Plimo user's detail, opened with Enter and closed with Esc.
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("用户管理")));
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("plimo-user-detail-30001")) != nullptr; })) << toast().toStdString();
    ASSERT_TRUE(tabTo(QStringLiteral("plimo-user-detail-30001"))) << describe(focused());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("plimo-detail-body")) != nullptr; })) << toast().toStdString();
    // The detail is a layer over the workspace; seeing exactly one here gives the later wait for
    // zero its meaning.
    EXPECT_EQ(layers(), 1);
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return layers() == 0; }));
    // Back on the row's detail button (the row may have been built again meanwhile).
    EXPECT_TRUE(focused() != nullptr && focused()->objectName() == QStringLiteral("plimo-user-detail-30001"))
        << describe(focused());
    expectOnPage("用户详情");
}

} // namespace
