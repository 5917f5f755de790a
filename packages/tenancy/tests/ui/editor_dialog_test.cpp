// The tenancy form, the created-account notice and the status switch, driven
// offscreen as a user drives them; pictures of both looks go to the temp directory.
#include "tenancy/ui/core/editor_dialog.h"
#include "tenancy/ui/core/management_status.h"
#include "tenancy/view_models/core/input_rules.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/resource_view_model.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/deferred.h"
#include "support/event_loop.h"
#include "support/run_task.h"
#include "support/typing.h"
#include "support/virtual_timers.h"

#include <QDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tenancy;
using namespace foundation;
using testsupport::Deferred;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

// A window whose content sits under a toast host, as the application mounts it.
class Screen : public ::testing::Test {
protected:
    // Qt's parent chain owns the widgets below the window, so host and page stay raw pointers. The
    // timer factory is set before any toast appears, which puts toast lifetimes under toastTimers
    // instead of the real clock.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        host = new AppToastHost(window.get());
        layout->addWidget(host);
        page = new QWidget;
        host->setChild(page);
        host->setTimerFactory([this] { return toastTimers.make(); });
        window->show();
        drainEvents();
    }

    // Opens the form and keeps its answer.
    void open(EditorDialogParams params)
    {
        // Cleared first, so the answer of an earlier dialog in the same test cannot be taken for
        // this one's.
        result.reset();
        // A coroutine lambda without captures: parameters are copied into the coroutine's frame,
        // while captures would die with this temporary closure at the first wait. The task itself
        // is dropped, since QCoro starts it at once and it fills result when the dialog closes.
        [](Screen* self, QWidget* context, EditorDialogParams p) -> QCoro::Task<void> {
            const bool saved = co_await showEditorDialog(context, std::move(p));
            self->result = saved;
        }(this, page, std::move(params));
        // A failed ASSERT leaves only open(), not the test that called it.
        ASSERT_TRUE(waitUntil([this] { return dialog() != nullptr; }));
        drainEvents();
    }

    // Searched anew on each call, so it turns null once the dialog is gone; tests wait on that
    // before opening the next form.
    EditorDialog* dialog() const { return window->findChild<EditorDialog*>(QStringLiteral("editor-dialog")); }
    // Field widgets are named after their key, so "phone" finds "edit-phone".
    AppTextField* field(const char* key) const
    {
        return window->findChild<AppTextField*>(QStringLiteral("edit-") + QLatin1String(key));
    }
    // Null when the form is read-only, as such a form has no footer.
    AppButton* saveButton() const { return window->findChild<AppButton*>(QStringLiteral("editor-save")); }
    QLabel* generalError() const { return window->findChild<QLabel*>(QStringLiteral("editor-error")); }
    // Replaces the present text. The characters are typed, not set through setText, so input
    // formatters act on them as they would for a user.
    void typeInto(const char* key, const QString& text)
    {
        QLineEdit* edit = field(key)->lineEdit();
        edit->setFocus();
        edit->selectAll();
        testsupport::typeText(edit, text);
    }
    void clickSave() { QTest::mouseClick(saveButton(), Qt::LeftButton); }

    // A form with one field of each kind the tests need: a name that must be filled and is
    // formatted while typed, an optional phone with a validator, an email without one, and a
    // status chosen from a list with a preset value. Forms that are never saved pass a null
    // submit.
    static EditorDialogParams accountForm(EditorViewModel::Submit submit)
    {
        EditorDialogParams params;
        params.title = QStringLiteral("添加账号");
        params.fields = {
            EditField{QStringLiteral("nickname"), QStringLiteral("姓名"), QString(),
                      [](const QString& text) { return userNameError(text); }, std::nullopt, 80,
                      {userNameInputFormatter}},
            EditField{QStringLiteral("phone"), QStringLiteral("手机号"), QString(),
                      [](const QString& text) { return optionalPhoneError(text); }, std::nullopt, 11, {}},
            EditField{QStringLiteral("email"), QStringLiteral("邮箱"), QString(), nullptr, std::nullopt, 100, {}},
            EditField{QStringLiteral("status"), QStringLiteral("状态"), QStringLiteral("ENABLED"), nullptr,
                      QList<QPair<QString, QString>>{{QStringLiteral("ENABLED"), QStringLiteral("启用")},
                                                     {QStringLiteral("DISABLED"), QStringLiteral("禁用")}},
                      100, {}},
        };
        params.onSubmit = std::move(submit);
        return params;
    }

    std::unique_ptr<QWidget> window;
    AppToastHost* host = nullptr;
    QWidget* page = nullptr;
    // Empty while the dialog is open, then true after a save or false after a plain close.
    std::optional<bool> result;
    testsupport::VirtualTimers toastTimers;  // never advanced: a toast stays
};

} // namespace

// The submit waits on answer, so the form stays in its saving state until the test resolves it.
// That leaves time for a second click and for looking at the locked controls.
TEST_F(Screen, TwoQuickClicksSendOneRequestAndASaveClosesWithTrue)
{
    Deferred<> answer;
    int submits = 0;
    EditorValues sent;
    open(accountForm([&](EditorValues values) -> QCoro::Task<void> {
        ++submits;
        sent = values;
        co_await answer;
    }));
    typeInto("nickname", QStringLiteral("王 丽"));  // the space is dropped as typed
    typeInto("phone", QStringLiteral("13800138000"));
    typeInto("email", QStringLiteral(" li@example.com "));
    clickSave();
    // Arrives while the first submit is still pending and must not start another.
    clickSave();
    drainEvents();
    EXPECT_EQ(submits, 1);
    EXPECT_TRUE(saveButton()->isLoading());
    EXPECT_FALSE(field("nickname")->lineEdit()->isEnabled());
    // The form passes on what its fields hold: the email keeps its outer spaces, the name lost its
    // inner one to the formatter while typing, and the untouched status goes out with its preset
    // value.
    EXPECT_EQ(sent, (EditorValues{{QStringLiteral("nickname"), QStringLiteral("王丽")},
                                  {QStringLiteral("phone"), QStringLiteral("13800138000")},
                                  {QStringLiteral("email"), QStringLiteral(" li@example.com ")},
                                  {QStringLiteral("status"), QStringLiteral("ENABLED")}}));
    // Only now does the submit finish, which closes the dialog with true.
    answer.resolve();
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    EXPECT_EQ(result, true);
}

TEST_F(Screen, InvalidFieldsStopTheSaveAndEnterNeverSaves)
{
    int submits = 0;
    open(accountForm([&](EditorValues) -> QCoro::Task<void> {
        ++submits;
        co_return;
    }));
    // Ten digits, one short of a mobile number. The name is left empty, so the form has two
    // invalid fields.
    typeInto("phone", QStringLiteral("1380013800"));
    // Qt reports the main Return key and the keypad's Enter as different keys, so both are
    // pressed.
    QTest::keyClick(field("phone")->lineEdit(), Qt::Key_Return);
    QTest::keyClick(field("phone")->lineEdit(), Qt::Key_Enter);
    drainEvents();
    EXPECT_EQ(submits, 0);
    clickSave();
    drainEvents();
    EXPECT_EQ(submits, 0);
    // The save click checks all fields at once, including the name that was never touched, and
    // shows both errors together.
    EXPECT_EQ(field("nickname")->shownError(), QStringLiteral("请输入姓名"));
    EXPECT_EQ(field("phone")->shownError(), QStringLiteral("请输入有效的中国大陆手机号"));
    EXPECT_FALSE(result.has_value());
}

TEST_F(Screen, FieldFailuresStandUnderTheirFieldsAndFocusClearsOnlyItsOwn)
{
    open(accountForm([](EditorValues) -> QCoro::Task<void> {
        // Suspends once, so the failure arrives from the event loop after the click has returned,
        // as a server's answer would. The next test covers a submit that throws before any wait.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw FieldFailures({{QStringLiteral("phone"), QStringLiteral("手机号已被使用")},
                             {QStringLiteral("nickname"), QStringLiteral("姓名已存在")}});
    }));
    typeInto("nickname", QStringLiteral("王丽"));
    clickSave();
    ASSERT_TRUE(waitUntil([this] { return field("phone")->shownError().has_value(); }));
    EXPECT_EQ(field("phone")->shownError(), QStringLiteral("手机号已被使用"));
    EXPECT_EQ(field("nickname")->shownError(), QStringLiteral("姓名已存在"));
    // Both failures found their field, so nothing is left over for the general line.
    EXPECT_FALSE(generalError()->isVisible());
    EXPECT_TRUE(dialog() != nullptr);

    // Focusing the phone removes its error from the widget and, as checked below, from the view
    // model. The name keeps its own until it is dealt with.
    field("phone")->lineEdit()->setFocus(Qt::MouseFocusReason);
    drainEvents();
    EXPECT_EQ(field("phone")->shownError(), std::nullopt);
    EXPECT_EQ(field("nickname")->shownError(), QStringLiteral("姓名已存在"));
    EXPECT_FALSE(dialog()->viewModel()->fieldErrors().contains(QStringLiteral("phone")));
}

TEST_F(Screen, FailuresWithoutAFieldOfTheFormBecomeTheGeneralError)
{
    struct Case {
        const char* label;
        std::function<void()> fail;
        QString shown;
    };
    // A failure for tenant_code has no field here, so its message moves to the general line
    // instead of being lost. A server's message is shown as it is, but the technical text of a
    // FormatFailure is replaced by a plain request to contact the administrator.
    const std::vector<Case> cases = {
        {"field failures of no field of the form",
         [] { throw FieldFailures({{QStringLiteral("tenant_code"), QStringLiteral("公司编码已存在")}}); },
         QStringLiteral("公司编码已存在")},
        {"a server failure", [] { throw ApiFailure(QStringLiteral("无权操作"), 403); }, QStringLiteral("无权操作")},
        {"a malformed answer", [] { throw FormatFailure(QStringLiteral("接口对象格式不正确")); }, QStringLiteral("请联系管理员")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto fail = c.fail;
        // The co_return makes this lambda a coroutine, so the exception is stored in its task and
        // surfaces where the task is awaited. Without it, the throw would escape from the call
        // itself.
        open(accountForm([fail](EditorValues) -> QCoro::Task<void> {
            fail();  // before the first wait
            co_return;
        }));
        typeInto("nickname", QStringLiteral("王丽"));
        clickSave();
        ASSERT_TRUE(waitUntil([this] { return generalError()->isVisible(); }));
        EXPECT_EQ(generalError()->text(), c.shown);
        // The button has left its loading state, so the user can try again.
        EXPECT_FALSE(saveButton()->isLoading());
        // Focusing a field clears the general error.
        field("phone")->lineEdit()->setFocus(Qt::MouseFocusReason);
        drainEvents();
        EXPECT_FALSE(generalError()->isVisible());
        closeAppDialog(dialog(), false);
        // Waits for the widget to go as well as for the answer; otherwise open() in the next round
        // could find the old dialog and return too early.
        ASSERT_TRUE(waitUntil([this] { return result.has_value() && dialog() == nullptr; }));
    }
}

TEST_F(Screen, ClosingDuringASaveClosesWithFalseAndTheLateAnswerChangesNothing)
{
    Deferred<> answer;
    bool disposedRan = false;
    // A QPointer becomes null when its object is destroyed, which lets the end of the test see
    // that the form state is gone.
    QPointer<EditorViewModel> form;
    EditorDialogParams params = accountForm([&](EditorValues) -> QCoro::Task<void> { co_await answer; });
    params.onDispose = [&] { disposedRan = true; };
    open(std::move(params));
    form = dialog()->viewModel();
    typeInto("nickname", QStringLiteral("王丽"));
    clickSave();
    drainEvents();
    // Makes sure the submit is really suspended; without this, the close might not happen during a
    // save.
    ASSERT_TRUE(answer.awaited());
    AppDialogHeader* header = dialog()->findChild<AppDialogHeader*>();
    QTest::mouseClick(header->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    EXPECT_EQ(result, false);
    // The answer can arrive before the dialog widget is deleted, so the two are awaited
    // separately.
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));
    EXPECT_TRUE(disposedRan);
    // Resumes the submit after its dialog has gone. The answer already given must stay false.
    answer.resolve();
    drainEvents();
    EXPECT_EQ(result, false);
    EXPECT_TRUE(form.isNull());  // the dialog's own form state went with it
}

TEST_F(Screen, ReadOnlyLockedAndUnsavableForms)
{
    EditorDialogParams readOnly = accountForm(nullptr);
    readOnly.readOnly = true;
    open(std::move(readOnly));
    // A read-only form drops the whole footer, whereas the unsavable form below keeps its button
    // and only disables it.
    EXPECT_EQ(saveButton(), nullptr);
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("editor-footer")), nullptr);
    EXPECT_FALSE(field("nickname")->lineEdit()->isEnabled());
    closeAppDialog(dialog(), false);
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));

    EditorDialogParams unsavable = accountForm(nullptr);
    unsavable.canSave = false;
    open(std::move(unsavable));
    EXPECT_FALSE(saveButton()->isEnabled());
    // Saving can be allowed while the form is open; the button follows at once.
    dialog()->setCanSave(true);
    EXPECT_TRUE(saveButton()->isEnabled());
    closeAppDialog(dialog(), false);
    ASSERT_TRUE(waitUntil([this] { return dialog() == nullptr; }));

    // Locked fields are neither editable nor validated.
    int submits = 0;
    EditorDialogParams locked = accountForm([&](EditorValues) -> QCoro::Task<void> {
        ++submits;
        co_return;
    });
    locked.fieldsLocked = true;
    open(std::move(locked));
    EXPECT_FALSE(field("nickname")->lineEdit()->isEnabled());
    // The name is still empty, which stopped the save in the earlier test. Here the submit runs,
    // because locked fields skip their validators.
    clickSave();
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    EXPECT_EQ(submits, 1);
}

TEST_F(Screen, TheCreatedAccountNoticeShowsTheUserName)
{
    struct Case {
        std::optional<QString> company;
        QString title;
        QString label;
    };
    // Without a company the notice has a general title and label. With one, the company's name
    // becomes the title and the label speaks of the administrator's user name.
    for (const Case& c : std::vector<Case>{{std::nullopt, QStringLiteral("账号已创建"), QStringLiteral("用户名：")},
                                           {QStringLiteral("示例科技"), QStringLiteral("示例科技"), QStringLiteral("管理员用户名：")}}) {
        CreatedAccount account{UserEntry{DomainId(QStringLiteral("51")), QStringLiteral("wang.li"), QString(),
                                         QStringLiteral("王丽"), QStringLiteral("ENABLED"), std::nullopt, std::nullopt,
                                         std::nullopt, {}, false, false}};
        bool closed = false;
        // Takes its data as parameters for the same reason as open(). The flag is set only after
        // the notice has been closed.
        [](QWidget* context, CreatedAccount a, std::optional<QString> company, bool* done) -> QCoro::Task<void> {
            co_await showCreatedAccount(context, a, company);
            *done = true;
        }(page, account, c.company, &closed);
        QWidget* notice = nullptr;
        // The assignment inside the condition is intended: each poll stores what it found, so
        // notice is set when the wait succeeds.
        ASSERT_TRUE(waitUntil([&] { return (notice = window->findChild<QWidget*>(QStringLiteral("created-account-dialog"))); }));
        EXPECT_EQ(notice->findChild<QLabel*>(QStringLiteral("app-dialog-title"))->text(), c.title);
        EXPECT_EQ(notice->findChild<QLabel*>(QStringLiteral("created-account-label"))->text(), c.label);
        auto* username = notice->findChild<QLabel*>(QStringLiteral("created-account-username"));
        EXPECT_EQ(username->text(), QStringLiteral("wang.li"));
        // Selectable text lets the user copy the name to pass it on.
        EXPECT_TRUE(username->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        EXPECT_EQ(notice->findChild<QLabel*>(QStringLiteral("created-account-note"))->text(),
                  QStringLiteral("请将用户名交给账号使用者，并提醒其及时登录。"));
        QTest::mouseClick(notice->findChild<AppButton*>(QStringLiteral("created-account-confirm")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return closed; }));
    }
}

namespace {

// A list whose load fails, to leave an error in the view model.
class FailingList : public ResourceViewModel<int> {
protected:
    // The co_return is never reached, but it makes fetch() a coroutine. The failure then travels
    // in the task, and refresh() turns it into error() instead of throwing.
    QCoro::Task<int> fetch() override
    {
        throw ApiFailure(QStringLiteral("网络错误"));
        co_return 0;
    }
};

} // namespace

TEST_F(Screen, ASwitchActionToastsOnlyWhenItWorkedWithoutError)
{
    // Never refreshed, so it has no error and stands for a list that is fine.
    FailingList clean;
    FailingList failed;
    testsupport::runTask(failed.refresh());
    ASSERT_TRUE(failed.error().has_value());

    struct Case {
        const char* label;
        bool answer;
        const ResourceViewModelBase* model;
        bool toast;
    };
    // The toast needs both a true answer and a model without an error; the second and third cases
    // each take away one of them.
    for (const Case& c : std::vector<Case>{{"worked", true, &clean, true},
                                           {"refused", false, &clean, false},
                                           {"worked but left an error", true, &failed, false}}) {
        SCOPED_TRACE(c.label);
        // The toast timers never advance, so a toast from the previous case would stay and be
        // mistaken for this one's.
        host->dismiss();
        drainEvents();
        // The row that starts the action is rebuilt before it answers.
        auto* row = new QWidget(page);
        Deferred<bool> answer;
        runSwitchAction(row, [&answer]() -> QCoro::Task<bool> { co_return co_await answer; }, c.model,
                        QStringLiteral("禁用成功"));
        // Deleted while the action is still waiting, so showing the toast afterwards cannot depend
        // on the row that was passed in.
        delete row;
        answer.resolve(c.answer);
        drainEvents();
        if (c.toast) {
            ASSERT_NE(host->current(), nullptr);
            EXPECT_EQ(host->current()->message(), QStringLiteral("禁用成功"));
            EXPECT_EQ(host->current()->type(), QStringLiteral("success"));
            // Checks the delay asked of the timer, so the test need not wait for it.
            EXPECT_EQ(toastTimers.lastDelay(), std::chrono::milliseconds(800));
        } else {
            // A dismissed toast may still be held by the host, so a hidden one counts as none.
            EXPECT_TRUE(host->current() == nullptr || !host->current()->isVisible());
        }
    }
}

TEST_F(Screen, TheStatusSwitchShowsTheRowAndLeavesTheChangeToItsAction)
{
    // One widget is reused for all cases, so sync() has to replace everything the previous row
    // left behind.
    auto* status = new ManagementStatus(page);
    int toggles = 0;
    struct Case {
        QString status;
        bool deleted;
        bool on;
        QString label;
    };
    // Only ENABLED switches it on; LOCKED looks the same as DISABLED. Deletion changes the label
    // alone, so a deleted row that is ENABLED still shows the switch on.
    for (const Case& c : std::vector<Case>{{QStringLiteral("ENABLED"), false, true, QStringLiteral("启用")},
                                           {QStringLiteral("DISABLED"), false, false, QStringLiteral("禁用")},
                                           {QStringLiteral("LOCKED"), false, false, QStringLiteral("禁用")},
                                           {QStringLiteral("ENABLED"), true, true, QStringLiteral("已注销")}}) {
        status->sync(c.status, QStringLiteral("王丽"), c.deleted, [&toggles]() -> QCoro::Task<void> {
            ++toggles;
            co_return;
        });
        EXPECT_EQ(status->switchButton()->value(), c.on);
        EXPECT_EQ(status->labelText()->text(), c.label);
        EXPECT_EQ(status->switchButton()->accessibleName(), QStringLiteral("王丽状态：") + c.label);
    }
    // Qt does not show a child that is added to an already visible parent, so it is shown by hand
    // before the click.
    status->show();
    // The row is still the last case of the loop, ENABLED and deleted, and its action runs all the
    // same.
    QTest::mouseClick(status->switchButton(), Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(status->switchButton()->value());  // still the row's status
    // With a null action the click has nothing to run, so the count stays at 1.
    status->sync(QStringLiteral("ENABLED"), QStringLiteral("王丽"), false, nullptr);
    QTest::mouseClick(status->switchButton(), Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
}
