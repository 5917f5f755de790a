/*
 * Drives the sheet that creates and edits ledger flows with typed keys and clicks, against a
 * loopback server answered by the development backend. The fixture signs in and builds one view
 * model; open() then makes an editor with a hand-fired draft timer, reads the draft, shows the
 * sheet and waits for the categories. Input runs through the sheet's form state into the editor
 * and out as HTTP requests, and tests check the widgets, the recorded requests and the stored
 * flows. A save may stop at field errors, at the question about a duplicate or at the offer to
 * remember an account, which has to be settled before the sheet closes. Drafts stay in one memory
 * store per test, so a second sheet can restore them, provided the first editor was disposed.
 */
#include "finance/ui/ledger/flow_dialog.h"

#include "finance/ui/catalogues/cascade_picker.h"
#include "finance/ui/common/finance_dialog.h"
#include "finance/ui/common/finance_widgets.h"
#include "finance/ui/ledger/flow_autocomplete.h"
#include "finance/ui/ledger/ledger_form.h"
#include "finance/ui/ledger/proof_attachments.h"
#include "finance/view_models/catalogues/finance_icon_catalog.h"
#include "finance/view_models/ledger/finance_view_model.h"
#include "foundation/core/api_failure.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/field/text_controller.h"
#include "foundation/ui/menu/app_menu.h"
#include "foundation/ui/picker/app_date_time_picker_dialog.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/dev_backend_finance_flows.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/virtual_timers.h"

#include "draft_stores.h"
#include "leaf_category.h"
#include "png_bytes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

using namespace finance;
using foundation::DomainId;
using foundation::Json;
using foundation::PickedFile;
using testsupport::Answer;
using testsupport::drainEvents;
using testsupport::runTask;
using testsupport::waitUntil;
using finance::testing::MemoryDrafts;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

QByteArray png() { return finance::testing::solidPng(QSize(60, 40)); }

// Served in the account list and as the single account, so both agree. Linked to an expense,
// account_name fills payer_name, login_account fills payer_account and account_no fills payer_id.
const char* kAlipay = R"({"id":"31","channel_type":"ALIPAY","short_name":"主账户","account_name":"苏州栎川信息科技有限公司",
  "account_no":"2088000000000001","login_account":"finance@lichuan.example","status":"ENABLED",
  "updated_at":"2026-01-01T00:00:00.000Z"})";

// Members are built from top to bottom and lean on earlier ones: the client needs the server's
// origin, the repository needs the client, and the catalog needs the repository. Reordering them
// would break construction.
struct FlowDialogTest : ::testing::Test {
    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    FinanceIconCatalog catalog{repository};
    MemoryDrafts store;
    std::unique_ptr<FinanceViewModel> model;
    std::unique_ptr<FinanceFlowEditor> editor;
    testsupport::VirtualTimers timers;
    // Points to the timer that the current editor's services own, so it is valid as long as that
    // editor lives and is replaced by the next open().
    testsupport::VirtualTimers::Timer* debounce = nullptr;
    // What the file picker returns when an upload button is clicked. It is copied and not cleared,
    // so a second click would bring the same files again.
    QList<PickedFile> nextPick;
    std::unique_ptr<foundation::AppToastHost> window;
    QWidget* page = nullptr;
    // Turns null by itself when the sheet is deleted, so open() can test it while waiting.
    QPointer<FlowDialog> dialog;
    std::optional<std::optional<DomainId>> result;  // set once the sheet closed

    FlowDialogTest()
    {
        backend.mount(server);
        testsupport::signInAsDemo(api);
        model = std::make_unique<FinanceViewModel>(repository, false, true, true, u("u1.t1"), store, nullptr, &catalog,
                                                   [] {});
    }

    ~FlowDialogTest() override
    {
        // The window goes first, because the sheet in it was built on the editor and the model.
        // The editor is disposed before the model that made it, and the catalog last, as the model
        // was given a pointer to it.
        window.reset();
        if (editor) {
            editor->dispose();
        }
        model->dispose();
        catalog.dispose();
    }

    // Tests call this before open(), as the sheet loads its account choices by itself. The list
    // calls the account ENABLED in either case; with false the single account answers DISABLED, as
    // if it had been switched off between listing and choosing.
    void serveAccounts(bool enabledOnPrefill = true)
    {
        server.on("GET", "/api/finance/channel-account-options", [](const testsupport::RecordedRequest&) {
            return Answer::envelope(std::string("[") + kAlipay + "]");
        });
        server.on("GET", "/api/finance/channel-account-options/31", [enabledOnPrefill](const testsupport::RecordedRequest&) {
            Json account = Json::parse(kAlipay);
            account["status"] = enabledOnPrefill ? "ENABLED" : "DISABLED";
            return Answer::envelope(account.dump());
        });
    }

    void open(const char* recordType = "OUTCOME", std::optional<FinanceFlow> original = std::nullopt, bool dark = false)
    {
        // The raw pointer is taken before the timer is moved into the services, since manual is
        // empty afterwards.
        auto manual = timers.make();
        debounce = manual.get();
        FinanceFlowEditor::Services services;
        services.pickAttachments = [this]() -> QCoro::Task<QList<PickedFile>> {
            QList<PickedFile> files = nextPick;
            co_return files;
        };
        services.debounce = std::move(manual);
        // Destroys the previous editor, so a test that opens a second sheet first closes the old
        // one and disposes its editor.
        editor = model->_editor(u(recordType), std::move(original), std::move(services));
        // The draft is read to its end before the sheet is built, so the sheet starts from the
        // restored texts and can report a failed read as it opens.
        runTask(editor->loadDraft());
        // A second open() reuses the window, so dark has an effect just when the window is first
        // made.
        if (!window) {
            window = std::make_unique<foundation::AppToastHost>();
            page = new QWidget;
            window->setChild(page);
            window->resize(900, 1100);
            if (dark) {
                foundation::WorkspaceAppearance(false).applyTo(window.get());
            }
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        // Without this a second sheet would look closed at once, with the result of the first.
        result.reset();
        FinanceViewModel* m = model.get();
        FinanceFlowEditor* e = editor.get();
        QCoro::connect(showFinanceDialog<DomainId>(page,
                                                   [this, m, e] {
                                                       dialog = new FlowDialog(*m, *e, {}, {}, {});
                                                       return dialog.data();
                                                   }),
                       window.get(), [this](std::optional<DomainId> id) { result = id; });
        ASSERT_TRUE(waitUntil([this] { return dialog && dialog->isVisible(); }));
        // The categories may arrive after the sheet is shown. fillExpense() picks a leaf from this
        // tree, so tests must not go on before it is filled.
        ASSERT_TRUE(waitUntil([this] { return !dialog->state().categoryTree().categoriesById().isEmpty(); }));
        drainEvents();
    }

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        for (T* widget : window->findChildren<T*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    foundation::AppTextField* partyField(const QString& key) const
    {
        auto* cell = find<FlowAutocompleteCore>(u("finance-flow-account-") + key);
        return cell ? cell->field() : nullptr;
    }

    // These fields bear their label as object name, so they are found by the text a user reads.
    // Null when the field is absent or hidden.
    QLineEdit* line(const QString& fieldName) const
    {
        auto* field = find<foundation::AppTextField>(fieldName);
        return field ? field->lineEdit() : nullptr;
    }

    void type(QWidget* input, const QString& text)
    {
        ASSERT_NE(input, nullptr);
        input->setFocus();
        // Key by key, as a keyboard would send them (Chinese text included).
        for (const QChar c : text) {
            // A digit gets its key code, for example Key_0 + 7 for a 7; other characters get 0 and
            // are carried by the text alone. The input receives single key presses, so its masks
            // and filters act as they do for a user.
            QKeyEvent press(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(input, &press);
            QKeyEvent release(QEvent::KeyRelease, c.isDigit() ? Qt::Key_0 + c.digitValue() : 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(input, &release);
        }
        drainEvents();
    }

    // Fills what a saved expense needs.
    void fillExpense(const char* title, const char* number)
    {
        // Texts are set on the controllers, which bypasses the keyboard; the tests about masks
        // type instead. The amount 12.50 leaves as 1250 in the request.
        dialog->controller(u("title"))->setText(u(title));
        dialog->controller(u("amount"))->setText(u("12.50"));
        dialog->controller(u("paid_at"))->setText(u("2026-01-05 09:30:00"));
        dialog->controller(u("payee_name"))->setText(u("杭州云栖咖啡有限公司"));
        dialog->controller(u("payee_account"))->setText(u("6222 0000 1111"));
        dialog->controller(u("channel_trans_no"))->setText(u(number));
        dialog->state().setCategory(firstCategory());
        // NO_NEED lets the save pass without files, whereas a COMPLETED status without its proof
        // stops it with a field error.
        dialog->state().setStatus(u("invoice_status"), u("NO_NEED"));
        dialog->state().setStatus(u("reimbursement_status"), u("NO_NEED"));
        dialog->state().setStatus(u("tax_status"), u("NO_NEED"));
        dialog->state().setChannel(u("WXPAY"));
        // The own merchant number that a linked account would bring.
        dialog->controller(u("payer_id"))->setText(u("1601234567"));
    }

    QString firstCategory() const { return finance::testing::leafCategory(dialog->state().categoryTree()); }

    void save()
    {
        auto* button = find<QAbstractButton>(u("finance-form-save"));
        ASSERT_NE(button, nullptr);
        // Waits for the button, clicks and returns. The outcome comes later, so the caller has to
        // wait for the effect it expects.
        ASSERT_TRUE(waitUntil([button] { return button->isEnabled(); }));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    CascadePicker* channelPicker() const
    {
        // The named widget lies within the picker, so the search climbs the parents until it meets
        // the picker itself.
        for (QWidget* w = find(u("finance-channel-picker")); w != nullptr; w = w->parentWidget()) {
            if (auto* picker = qobject_cast<CascadePicker*>(w)) {
                return picker;
            }
        }
        return nullptr;
    }

    // What the editor says after a failed save.
    std::string why() const
    {
        // Joins message, failure and field errors into one line, so a wait that runs out tells in
        // the test output what stopped the save.
        std::string text = editor->message().value_or(QString()).toStdString() + " | " +
                           editor->failure().value_or(QString()).toStdString();
        for (const auto& [key, message] : editor->fieldErrors()) {
            text += " | " + key.toStdString() + ": " + message.toStdString();
        }
        return text;
    }

    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    // Chooses a channel, or an account under its channel, through the picker's menus.
    void chooseChannel(const char* channel, const char* account = nullptr)
    {
        CascadePicker* picker = channelPicker();
        ASSERT_NE(picker, nullptr);
        click(picker->field());
        ASSERT_TRUE(waitUntil([picker] { return picker->isMenuOpen(); }));
        QWidget* top = picker->menus()[0]->findChild<QWidget*>(u("cascade-item-") + u(channel));
        ASSERT_NE(top, nullptr) << channel;
        if (account == nullptr) {
            click(top);
        } else {
            // An account is reached by hovering over its channel, which opens the second menu; a
            // click there would choose the channel itself.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(top, &enter);
            ASSERT_GE(picker->menus().size(), 2);
            QWidget* sub = picker->menus()[1]->findChild<QWidget*>(u("cascade-item-") + u(account));
            ASSERT_NE(sub, nullptr) << account;
            click(sub);
        }
        ASSERT_TRUE(waitUntil([picker] { return !picker->isMenuOpen(); }));
        drainEvents();
    }

    // After a save: takes the offer of new frequent accounts when one comes, and waits for the close.
    void settleOffer(bool take)
    {
        // After a good save the sheet either closes or shows the offer first, so the wait accepts
        // both. If the offer came, the click on save or skip leads to the close.
        ASSERT_TRUE(waitUntil([this] { return result.has_value() || find(u("finance-flow-account-offer")) != nullptr; }))
            << why();
        if (!result) {
            click(find(take ? u("finance-flow-account-offer-save") : u("finance-flow-account-offer-skip")));
            ASSERT_TRUE(waitUntil([this] { return result.has_value(); })) << why();
        }
    }

    QString toast() const
    {
        const auto* current = window ? window->current() : nullptr;
        return current != nullptr && current->isVisible() ? current->message() : QString();
    }

    void grab(const QString& name)
    {
        // Pictures are written when the environment variable names a folder. Otherwise this does
        // nothing, and no test outcome depends on it.
        if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
            drainEvents(std::chrono::milliseconds(400));
            window->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/" + name + ".png");
            // The whole form, also what lies below the fold.
            if (auto* scroll = window->findChild<QScrollArea*>(u("finance-flow-scroll"))) {
                scroll->widget()->grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/" + name + "-form.png");
            }
        }
    }

    std::optional<testsupport::RecordedRequest> last(const std::string& method, const std::string& path) const
    {
        std::optional<testsupport::RecordedRequest> found;
        // Runs through the whole list without stopping, so after repeated calls the latest request
        // is returned. Empty when there was none.
        for (const auto& r : server.requests()) {
            if (r.method == method && r.path == path) {
                found = r;
            }
        }
        return found;
    }
};

} // namespace

TEST_F(FlowDialogTest, ANewSheetStartsFromTheInitialFormAndLeavesNoDraft)
{
    open("INCOME");
    auto* segments = find<Segments>(u("finance-record-type"));
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->value(), u("INCOME"));
    EXPECT_EQ(dialog->accessibleName(), u("新增收支流水"));
    for (const char* key : {"finance-status-invoice_status", "finance-status-reimbursement_status",
                            "finance-status-tax_status"}) {
        auto* choice = find<Choice>(u(key));
        ASSERT_NE(choice, nullptr) << key;
        EXPECT_EQ(choice->field()->params().value, u("PENDING")) << key;
    }
    EXPECT_EQ(dialog->state().channelValue(), u("请选择"));
    EXPECT_EQ(dialog->state().categoryValueLabel(), u("请选择分类"));
    EXPECT_FALSE(find(u("finance-draft-restored")));
    EXPECT_TRUE(find(u("finance-form-close")));
    EXPECT_FALSE(find(u("finance-proof-hint")));
    // The form still equals its initial state, so the sheet has nothing to keep as a draft when it
    // is deleted below.
    EXPECT_EQ(dialog->state().form(), dialog->state().initial());
    grab(u("finance-flow-new-light"));
    dialog.data()->deleteLater();  // closing untouched writes nothing
    drainEvents();
    EXPECT_TRUE(store.texts.empty());
}

TEST_F(FlowDialogTest, PaidTimeIsMaskedWhileTypingAndCompletedOnFocusLoss)
{
    open();
    QLineEdit* time = line(u("支付时间"));
    ASSERT_NE(time, nullptr);
    // Fourteen digits fill the mask, which puts in the separators itself. A further digit or a
    // letter is dropped, and Backspace takes one digit away, so 12:30:00 becomes 12:30:0.
    type(time, u("20260101123000"));
    EXPECT_EQ(time->text(), u("2026-01-01 12:30:00"));
    type(time, u("5"));  // a fifteenth digit
    EXPECT_EQ(time->text(), u("2026-01-01 12:30:00"));
    QTest::keyClick(time, Qt::Key_Backspace);
    EXPECT_EQ(time->text(), u("2026-01-01 12:30:0"));
    type(time, u("x"));
    EXPECT_EQ(time->text(), u("2026-01-01 12:30:0"));
    EXPECT_EQ(dialog->state().text(u("paid_at")), u("2026-01-01 12:30:0"));

    time->selectAll();
    QTest::keyClick(time, Qt::Key_Backspace);
    // Typed with separators and short parts. Losing the focus completes it: 9 becomes 09, 5
    // becomes 05, and the missing seconds become 00.
    type(time, u("2026-01-01 9:5"));
    line(u("标题"))->setFocus();
    drainEvents();
    EXPECT_EQ(time->text(), u("2026-01-01 09:05:00"));
}

// A typed time that no calendar has is told in the paid time's own words.
TEST_F(FlowDialogTest, AnImpossiblePaidTimeShowsTheFieldsFormatMessage)
{
    open();
    fillExpense("绿植租摆", "");
    QLineEdit* time = line(u("支付时间"));
    ASSERT_NE(time, nullptr);
    // These have the right shape, so the mask lets them through: 30 February, hour 24 and month
    // 13. The calendar check comes with the save.
    for (const char* impossible : {"2026-02-30 12:00:00", "2026-01-01 24:00:00", "2026-13-01 10:00:00"}) {
        SCOPED_TRACE(impossible);
        time->selectAll();
        QTest::keyClick(time, Qt::Key_Backspace);
        type(time, u(impossible));
        ASSERT_EQ(time->text(), u(impossible));
        save();
        ASSERT_TRUE(waitUntil([this] { return editor->fieldError(u("paid_at")).has_value(); }));
        drainEvents();
        QStringList shown;
        for (auto* error : window->findChildren<foundation::InputErrorText*>()) {
            if (error->isVisible()) {
                shown.append(error->text());
            }
        }
        // Exactly one visible error also shows that the rest of the form, including the empty
        // channel number, is accepted.
        EXPECT_EQ(shown, QStringList{u("请参考：2026-01-01 12:30:00的格式")});
        // The check comes before sending, so no submission may have reached the server.
        EXPECT_TRUE(server.requestsTo("/api/finance/flows/submissions").empty());
    }
}

// A completed status without its proof: the message wraps onto a second line
// in the narrow status cell, and the row below it makes room for it.
TEST_F(FlowDialogTest, StatusErrorsTakeTheRoomTheirLinesNeed)
{
    open();
    fillExpense("绿植租摆", "");
    dialog->state().setStatus(u("invoice_status"), u("COMPLETED"));
    dialog->state().setStatus(u("reimbursement_status"), u("COMPLETED"));
    save();
    ASSERT_TRUE(waitUntil([this] { return editor->fieldError(u("reimbursement_status")).has_value(); }));
    drainEvents(std::chrono::milliseconds(100));
    grab(u("finance-flow-status-errors"));
    for (const char* key : {"invoice_status", "reimbursement_status"}) {
        SCOPED_TRACE(key);
        QWidget* choice = find(u("finance-status-") + u(key));
        ASSERT_NE(choice, nullptr);
        foundation::InputErrorText* shown = nullptr;
        for (auto* error : window->findChildren<foundation::InputErrorText*>()) {
            if (error->isVisible() && error->text() == *editor->fieldError(u(key))) {
                shown = error;
            }
        }
        ASSERT_NE(shown, nullptr);
        // Both rectangles are mapped to the window, as positions within different parents couldn't
        // be compared.
        const QRect box(shown->mapTo(window.get(), QPoint()), shown->size());
        const QRect field(choice->mapTo(window.get(), QPoint()), choice->size());
        EXPECT_GE(box.top(), field.bottom()) << box.top() << " " << field.bottom();
        EXPECT_GE(shown->height(), shown->heightForWidth(shown->width())) << shown->width();
        // More than one and a half lines means that the text wraps. With a line spacing of 16 the
        // limit is 24: a single line of 16 stays below it, two lines of 32 pass. Without wrapping,
        // the height check above would say nothing about a second line.
        EXPECT_GT(shown->heightForWidth(shown->width()), QFontMetrics(shown->font()).lineSpacing() * 3 / 2);
        // Nothing of the group below lies under the message.
        QWidget* remark = find(u("备注"));
        ASSERT_NE(remark, nullptr);
        EXPECT_LE(box.bottom(), remark->mapTo(window.get(), QPoint()).y());
    }
}

TEST_F(FlowDialogTest, AnAlipayAccountFillsTheOwnPartyAndWeChatUnlinksIt)
{
    serveAccounts();
    open();
    // The accounts come with a request, so the menu may lack them until this holds.
    ASSERT_TRUE(waitUntil([this] { return !dialog->state().accountChoices().isEmpty(); }));
    chooseChannel("ALIPAY", "31");
    ASSERT_TRUE(waitUntil([this] { return dialog->state().linked(); }));
    drainEvents();
    EXPECT_EQ(dialog->state().channelValue(), u("支付宝 · 主账户"));
    auto* payerName = partyField(u("payer_name"));
    auto* payerAccount = partyField(u("payer_account"));
    ASSERT_NE(payerName, nullptr);
    // In an expense the own party is the payer, so the account fills the payer's fields. They are
    // locked while the link lasts, and the payee stays open for typing.
    EXPECT_EQ(payerName->text(), u("苏州栎川信息科技有限公司"));
    EXPECT_EQ(payerAccount->text(), u("finance@lichuan.example"));
    EXPECT_EQ(dialog->state().text(u("payer_id")), u("2088000000000001"));
    EXPECT_FALSE(payerName->input()->isEnabled());
    EXPECT_FALSE(payerAccount->input()->isEnabled());
    EXPECT_TRUE(partyField(u("payee_name"))->input()->isEnabled());
    // An expense through Alipay always offers the refund batch number.
    EXPECT_NE(find(u("退款批次号")), nullptr);
    grab(u("finance-flow-account-light"));

    // Changing the channel ends the link: the name and account that it filled in are cleared, and
    // the payer can be typed again.
    chooseChannel("WXPAY");
    EXPECT_FALSE(dialog->state().linked());
    EXPECT_EQ(payerName->text(), u(""));
    EXPECT_EQ(payerAccount->text(), u(""));
    EXPECT_TRUE(payerName->input()->isEnabled());
    EXPECT_EQ(find(u("退款批次号")), nullptr);
}

TEST_F(FlowDialogTest, ADisabledAccountIsRefusedWithItsMessage)
{
    // The account is still listed as enabled, so it can be chosen in the menu; the refusal comes
    // when the single account is fetched.
    serveAccounts(false);
    open();
    ASSERT_TRUE(waitUntil([this] { return !dialog->state().accountChoices().isEmpty(); }));
    chooseChannel("ALIPAY", "31");
    auto* retry = find<QAbstractButton>(u("finance-retry-accounts"));
    ASSERT_TRUE(waitUntil([this] { return find<QAbstractButton>(u("finance-retry-accounts")) != nullptr; }));
    // The button appears once the refusal has arrived, so a lookup from before the wait may have
    // found nothing.
    retry = find<QAbstractButton>(u("finance-retry-accounts"));
    EXPECT_EQ(retry->text(), u("重试加载渠道账号 · 该账号已变更或停用，请重新选择"));
    EXPECT_FALSE(dialog->state().linked());
    // The channel stays chosen, and just the link to the account is refused.
    EXPECT_EQ(dialog->state().channel(), u("ALIPAY"));
}

TEST_F(FlowDialogTest, BankHidesBothNumbersAndTheRecordTypeSwitchKeepsUnlinkedTexts)
{
    open();
    // Set before the channel is chosen, to show that BANK empties the number and doesn't merely
    // hide its field.
    dialog->controller(u("channel_trans_no"))->setText(u("T-1"));
    chooseChannel("BANK");
    dialog->controller(u("payer_name"))->setText(u("本公司"));
    EXPECT_NE(find(u("金额（元）")), nullptr);  // the rest of the group stays
    EXPECT_NE(partyField(u("payer_name")), nullptr);
    EXPECT_EQ(find(u("渠道方订单号（渠道方交易号）")), nullptr);
    EXPECT_EQ(find(u("退款批次号")), nullptr);
    EXPECT_EQ(dialog->state().text(u("channel_trans_no")), u(""));
    // With no account linked, switching the record type leaves the payer's text and the channel in
    // place.
    click(find(u("finance-segment-INCOME")));
    drainEvents();
    EXPECT_EQ(dialog->state().recordType(), u("INCOME"));
    EXPECT_EQ(dialog->state().text(u("payer_name")), u("本公司"));
    EXPECT_EQ(dialog->state().channel(), u("BANK"));
}

TEST_F(FlowDialogTest, FieldErrorsShowUnderTheirCells)
{
    open();
    fillExpense("", "");
    dialog->controller(u("amount"))->setText(u(""));
    dialog->controller(u("payer_id"))->setText(u(""));
    save();
    ASSERT_TRUE(waitUntil([this] { return editor->fieldError(u("title")).has_value(); }));
    drainEvents();
    EXPECT_NE(find(u("finance-error-0-0")), nullptr);  // the title
    // The missing merchant number is reported under payer_id, and its message points to the
    // channel picker, where an account brings it. The payer's account gets no error of its own.
    ASSERT_TRUE(editor->fieldError(u("payer_id")));
    EXPECT_FALSE(editor->fieldError(u("payer_account")));
    bool merchant = false;
    for (auto* error : window->findChildren<foundation::InputErrorText*>()) {
        merchant = merchant || (error->isVisible() && error->text() == u("缺少付款方商户号，请在支付渠道中选择本方渠道账号"));
    }
    EXPECT_TRUE(merchant);

    // Typing in the counterparty's account drops its channel number and keeps what was typed.
    dialog->controller(u("payee_id"))->setText(u("M-9"));
    QWidget* account = partyField(u("payee_account"))->input();
    type(account, u("88"));
    EXPECT_EQ(dialog->state().text(u("payee_account")), u("6222 0000 111188"));
    EXPECT_EQ(dialog->state().text(u("payee_id")), u(""));
    grab(u("finance-flow-errors-light"));
}

// An amount of 0 is a well-formed amount, so it goes to the server; the
// server's refusal is what the user reads, and the sheet keeps the input.
TEST_F(FlowDialogTest, AZeroAmountGoesOutAndTheServersRefusalIsShown)
{
    open();
    fillExpense("零元测试", "WX-ZERO-0001");
    dialog->controller(u("amount"))->setText(u("0"));
    save();
    ASSERT_TRUE(waitUntil([this] { return toast() == u("金额必须大于 0"); })) << why();
    const auto request = last("PUT", "/api/finance/flows/submissions");
    ASSERT_TRUE(request);
    // The amount must leave as the number 0, neither dropped as empty nor sent as a text.
    EXPECT_NE(request->body.find(R"("amount":0,)"), std::string::npos);
    EXPECT_FALSE(result.has_value()) << "the sheet stays open";
    EXPECT_EQ(dialog->state().text(u("amount")), u("0"));
    EXPECT_EQ(dialog->state().text(u("title")), u("零元测试"));
}

TEST_F(FlowDialogTest, ANewExpenseGoesOutAsMultipartWithItsProofsAndTypedParent)
{
    open();
    fillExpense("团队咖啡", "WX-NEW-0001");
    // A new flow has no id to upload to, so its files wait in the editor and travel with the save.
    nextPick = {PickedFile{u("小票.png"), png()}, PickedFile{u("发票.pdf"), "%PDF-1.4 demo"}};
    click(find(u("finance-payment-upload")));
    ASSERT_TRUE(waitUntil([this] { return editor->files(FinanceProofKind::payment()).size() == 2; }));
    // Not confirmed with Return, so no chip is made; the save still takes the text left in the
    // field as a parent number.
    type(line(u("关联的渠道方订单号（关联的渠道方交易号）")), u("WXPAY-4200730001"));
    grab(u("finance-flow-proofs-light"));
    save();
    // The new payee is offered as a frequent account; the own payer has no account typed.
    ASSERT_TRUE(waitUntil([this] { return find(u("finance-flow-account-offer")) != nullptr; })) << why();
    QWidget* offered = find(u("finance-flow-account-offer-0"));
    ASSERT_NE(offered, nullptr);
    bool listed = false;
    for (QLabel* label : offered->findChildren<QLabel*>()) {
        listed = listed || label->text().contains(u("杭州云栖咖啡有限公司"));
    }
    EXPECT_TRUE(listed);
    EXPECT_EQ(find(u("finance-flow-account-offer-1")), nullptr);
    grab(u("finance-flow-offer-light"));
    settleOffer(true);
    EXPECT_FALSE(*result);  // a new flow closes without a result
    // Taking the offer sends a request of its own, with the payee's account spaced as it was
    // entered.
    const auto remembered = last("POST", "/api/finance/flow-accounts");
    ASSERT_TRUE(remembered);
    EXPECT_NE(remembered->body.find("6222 0000 1111"), std::string::npos);
    const auto request = last("PUT", "/api/finance/flows/submissions");
    ASSERT_TRUE(request);
    // The flow as JSON comes first, then one part for each of the two files in the order they were
    // picked.
    ASSERT_EQ(request->parts.size(), 3u);
    EXPECT_EQ(request->parts[0].name, "flow");
    const Json body = Json::parse(request->parts[0].content);
    EXPECT_EQ(body["title"], "团队咖啡");
    EXPECT_EQ(body["amount"], 1250);
    EXPECT_EQ(body["parent_transaction_nos"], Json::array({"WXPAY-4200730001"}));
    EXPECT_EQ(request->parts[1].name, "payment_cert");
    EXPECT_EQ(request->parts[1].filename, "小票.png");
    EXPECT_EQ(request->parts[2].filename, "发票.pdf");
    EXPECT_EQ(request->parts[2].content, "%PDF-1.4 demo");
    bool stored = false;
    // A recorded request doesn't show that it was accepted, so the ledger is searched for the new
    // title.
    for (const Json& flow : testsupport::devLedger(backend).flows()) {
        stored = stored || flow["title"] == "团队咖啡";
    }
    EXPECT_TRUE(stored);
}

TEST_F(FlowDialogTest, ARepeatedChannelNumberOffersTheStoredFlow)
{
    const Json existing = testsupport::devLedger(backend).flows().front();
    const std::string number = existing["channel_trans_no"].get<std::string>();
    open();
    fillExpense("重复的流水", number.c_str());
    save();
    ASSERT_TRUE(waitUntil([this] { return editor->duplicateId().has_value(); })) << why();
    // The editor may know the duplicate's id before the question is on screen, so its heading is
    // awaited separately.
    ASSERT_TRUE(waitUntil([this] {
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == u("已有历史记录")) {
                return true;
            }
        }
        return false;
    }));
    QAbstractButton* cancel = nullptr;
    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->text() == u("修改渠道方订单号（渠道方交易号）")) {
            cancel = button;
        }
        if (button->isVisible() && button->text() == u("跳转对应收支记录")) {
            confirm = button;
        }
    }
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(confirm, nullptr);
    // Going back to the number keeps the sheet open and moves the focus to the field that needs
    // the change.
    click(cancel);
    QLineEdit* numberField = line(u("渠道方订单号（渠道方交易号）"));
    ASSERT_TRUE(waitUntil([numberField] { return numberField->hasFocus(); }));
    EXPECT_FALSE(result);

    // The number wasn't changed, so the same question must come again. Its button is looked up
    // within the wait, because the earlier pointers belong to the question already answered.
    save();
    QAbstractButton* again = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->text() == u("跳转对应收支记录")) {
                again = button;
            }
        }
        return again != nullptr;
    }));
    click(again);
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    // Jumping to the stored flow closes the sheet with that flow's id, although nothing was saved.
    EXPECT_EQ(*result, DomainId(QString::fromStdString(existing["id"].get<std::string>())));
}

TEST_F(FlowDialogTest, AnEditUploadsAProofAtOnceAndSavesWithItsVersion)
{
    const Json stored = testsupport::devLedger(backend).flows().front();
    const FinanceFlow flow = FinanceFlow::fromJson(stored);
    open(flow.recordType.toUtf8().constData(), flow);
    EXPECT_EQ(dialog->accessibleName(), u("编辑收支流水"));
    EXPECT_NE(find(u("finance-proof-hint")), nullptr);
    EXPECT_EQ(find(u("finance-form-close")), nullptr);
    nextPick = {PickedFile{u("回单.png"), png()}};
    click(find(u("finance-invoice-upload")));
    ASSERT_TRUE(waitUntil([this] { return editor->files(FinanceProofKind::invoice()).size() == 1; }));
    const std::string uploadPath = "/api/finance/flows/" + flow.id.value().toStdString() + "/proofs/invoice_cert";
    // A stored flow has an id, so the file goes up at once: the POST must be there before save is
    // pressed.
    ASSERT_TRUE(last("POST", uploadPath));
    dialog->controller(u("remark"))->setText(u("补开发票"));
    // Filled so that the save isn't stopped by a missing merchant number. The category below is
    // likewise filled if the stored flow has none.
    dialog->controller(u("payer_id"))->setText(u("M-1"));
    dialog->controller(u("payee_id"))->setText(u("M-2"));
    if (dialog->state().categoryId().isEmpty()) {
        dialog->state().setCategory(firstCategory());
    }
    grab(u("finance-flow-edit-light"));
    save();
    settleOffer(false);
    // An edit closes with its own id, unlike a new flow, which closes without one.
    EXPECT_EQ(*result, flow.id);
    const auto patch = last("PATCH", "/api/finance/flows/" + flow.id.value().toStdString());
    ASSERT_TRUE(patch);
    const Json body = Json::parse(patch->body);
    // The version sent is the updated_at with which the sheet was opened, even though a proof was
    // uploaded in the meantime.
    EXPECT_EQ(body["expected_updated_at"], stored["updated_at"]);
    EXPECT_EQ(body["remark"], "补开发票");
    EXPECT_EQ(body["invoice_asset_ids"].size(), 1u);
}

TEST_F(FlowDialogTest, AClosedSheetKeepsItsDraftAndResetDropsIt)
{
    open();
    type(line(u("标题")), u("午餐"));
    QTest::mouseClick(find(u("finance-form-close")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    drainEvents();
    // The test hasn't fired the draft timer, so it is the close that wrote the draft.
    ASSERT_EQ(store.texts.size(), 1u);
    // Done by hand because open() replaces the editor. The store belongs to the fixture and hands
    // the draft to the next one.
    editor->dispose();
    editor.reset();

    open();
    EXPECT_NE(find(u("finance-draft-restored")), nullptr);
    EXPECT_EQ(line(u("标题"))->text(), u("午餐"));
    grab(u("finance-flow-restored-light"));
    click(find(u("finance-form-reset")));
    drainEvents();
    EXPECT_EQ(line(u("标题"))->text(), u(""));
    EXPECT_EQ(find(u("finance-draft-restored")), nullptr);
    // The stored draft may be removed a little after the form is cleared, so this is awaited.
    ASSERT_TRUE(waitUntil([this] { return store.texts.empty(); }));
}

TEST_F(FlowDialogTest, AFailingDraftWriteIsToastedWhileTheSheetIsOpen)
{
    open();
    // Set after open(), so the sheet loads normally and the write is what fails.
    store.failWrite = true;
    type(line(u("标题")), u("打车"));
    ASSERT_TRUE(debounce->active());
    // The timer is virtual, so waiting wouldn't start the write; the test has to fire it.
    debounce->fire();
    ASSERT_TRUE(waitUntil([this] { return toast() == FinanceFlowEditor::saveFailedText; }));
}

TEST_F(FlowDialogTest, AtTheDefaultWindowSizeEveryProofCanBeScrolledToAndTheFooterStaysUnderTheBody)
{
    open();
    window->resize(1280, 720);
    drainEvents(std::chrono::milliseconds(100));
    auto* scroll = window->findChild<QScrollArea*>(u("finance-flow-scroll"));
    ASSERT_NE(scroll, nullptr);
    QWidget* save = find(u("finance-form-save"));
    ASSERT_NE(save, nullptr);
    const QRect viewport(scroll->viewport()->mapTo(window.get(), QPoint(0, 0)), scroll->viewport()->size());
    const QRect footer(save->mapTo(window.get(), QPoint(0, 0)), save->size());
    EXPECT_LE(viewport.bottom(), window->height()) << "the body ends inside the window";
    EXPECT_LT(viewport.bottom(), footer.top()) << "the footer lies under the body, not over it";
    for (const char* key : {"finance-payment-upload", "finance-invoice-upload", "finance-reimbursement-upload"}) {
        QWidget* upload = find(u(key));
        ASSERT_NE(upload, nullptr) << key;
        // Margins of 0 scroll no further than needed. The button must then lie wholly inside the
        // viewport, which fails if the form's end can't be reached.
        scroll->ensureWidgetVisible(upload, 0, 0);
        drainEvents();
        const QRect shown(upload->mapTo(scroll->viewport(), QPoint(0, 0)), upload->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << key << " comes into view";
    }
}

TEST_F(FlowDialogTest, AThemeSwitchRestylesTheFieldLabelsAsAFreshSheetOfThatLook)
{
    open();
    // Looks the label up on each call, so the second reading doesn't depend on the widget having
    // survived the theme switch.
    auto labelSheet = [this] {
        QWidget* title = find(u("标题"));
        auto* label = title != nullptr ? title->findChild<QLabel*>(u("input-label")) : nullptr;
        return label != nullptr ? label->styleSheet() : QString();
    };
    const QString light = labelSheet();
    foundation::WorkspaceAppearance(false).applyTo(window.get());
    drainEvents(std::chrono::milliseconds(50));
    const QString switched = labelSheet();
    EXPECT_NE(switched, light);
    // The colour is compared with its alpha, in the form #AARRGGBB, because that is how it stands
    // in the style sheet.
    EXPECT_TRUE(switched.contains(foundation::AppTheme::of(false).colors().onSurfaceVariant.name(QColor::HexArgb)))
        << switched.toStdString();
}

TEST_F(FlowDialogTest, TheDarkSheet)
{
    serveAccounts();
    open("OUTCOME", std::nullopt, true);
    ASSERT_TRUE(waitUntil([this] { return !dialog->state().accountChoices().isEmpty(); }));
    chooseChannel("ALIPAY", "31");
    ASSERT_TRUE(waitUntil([this] { return dialog->state().linked(); }));
    editor->addParent(u("WXPAY-4200730001"));
    nextPick = {PickedFile{u("小票.png"), png()}, PickedFile{u("合同.pdf"), "%PDF"}};
    click(find(u("finance-payment-upload")));
    ASSERT_TRUE(waitUntil([this] { return editor->files(FinanceProofKind::payment()).size() == 2; }));
    grab(u("finance-flow-new-dark"));
    CascadePicker* picker = channelPicker();
    click(picker->field());
    ASSERT_TRUE(waitUntil([picker] { return picker->isMenuOpen(); }));
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        drainEvents(std::chrono::milliseconds(400));
        QPixmap picture = window->grab();
        QPainter painter(&picture);
        // The menus are windows of their own, so a picture of the sheet lacks them. They are
        // painted on at their screen position, mapped into the window.
        for (auto* menu : picker->menus()) {
            painter.drawPixmap(window->mapFromGlobal(menu->pos()), menu->grab());
        }
        // The painter has to finish with the pixmap before it is saved.
        painter.end();
        picture.save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/finance-flow-channel-menu-dark.png");
    }
    picker->closeMenu();
    drainEvents();
}

TEST_F(FlowDialogTest, ThePickerStartsAtNowAndWritesSeconds)
{
    open();
    dialog->controller(u("paid_at"))->setText(u("2999-01-01 00:00:00"));  // in the future
    click(find(u("finance-time-picker")));
    ASSERT_TRUE(waitUntil([this] { return find(u("finance-time-picker-dialog")) != nullptr; }));
    auto* picker = find<foundation::AppDateTimePickerDialog>(u("finance-time-picker-dialog"));
    // A picker that started from the field would show the year 2999, so its date is compared with
    // today's in display time.
    const auto now = foundation::AppTime::toDisplay(
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
    EXPECT_EQ(picker->state().date, now.date());
    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* button : picker->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->text() == u("确定")) {
            confirm = button;
        }
    }
    ASSERT_NE(confirm, nullptr);
    // Worked out before the click, as the picker goes away with it. The 19 characters checked
    // below are a full time with seconds, such as 2026-01-01 12:30:00.
    const QString expected = financePickedTime(picker->state().value());
    click(confirm);
    ASSERT_TRUE(waitUntil([this] { return find(u("finance-time-picker-dialog")) == nullptr; }));
    drainEvents();
    EXPECT_EQ(line(u("支付时间"))->text(), expected) << toast().toStdString();
    EXPECT_EQ(expected.size(), 19);
}

TEST_F(FlowDialogTest, TypedNumbersBecomeChipsAndBackspaceTakesOneBack)
{
    open();
    QLineEdit* input = line(u("关联的渠道方订单号（关联的渠道方交易号）"));
    ASSERT_NE(input, nullptr);
    type(input, u("T-1"));
    QTest::keyClick(input, Qt::Key_Return);
    // A number with a colon stays one entry, and its chip is named by the whole text.
    type(input, u("T-2:R-2"));
    QTest::keyClick(input, Qt::Key_Return);
    drainEvents();
    EXPECT_TRUE(input->hasFocus());
    EXPECT_EQ(input->text(), u(""));
    ASSERT_NE(find(u("finance-parent-tag-T-1")), nullptr);
    ASSERT_NE(find(u("finance-parent-tag-T-2:R-2")), nullptr);
    // The last argument marks the event as auto-repeat. A Backspace held down to empty the field
    // would otherwise go on into the chips; taking one back needs a new key press.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(input, &held);  // a repeat removes nothing
    EXPECT_EQ(editor->parents().size(), 2);
    QTest::keyClick(input, Qt::Key_Backspace);
    drainEvents();
    ASSERT_EQ(editor->parents().size(), 1);
    EXPECT_EQ(editor->parents()[0].label, u("T-1"));
    EXPECT_EQ(find(u("finance-parent-tag-T-2:R-2")), nullptr);

    // A stored flow found by its channel number joins as a linked chip.
    const Json stored = testsupport::devLedger(backend).flows().front();
    const QString number = QString::fromStdString(stored["channel_trans_no"].get<std::string>());
    const QString id = QString::fromStdString(stored["id"].get<std::string>());
    type(input, number);
    auto* search = dialog->findChild<FlowAutocompleteCore*>(u("finance-parent"));
    ASSERT_NE(search, nullptr);
    // The options must be there before Down marks one and Return takes it; earlier, Return would
    // turn the typed number into a plain chip.
    ASSERT_TRUE(waitUntil([search] { return search->panelShown() && !search->options().isEmpty(); }));
    QTest::keyClick(input, Qt::Key_Down);
    QTest::keyClick(input, Qt::Key_Return);
    drainEvents();
    QWidget* chip = find(u("finance-parent-id-") + id);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->findChild<QLabel*>(u("finance-parent-text"))->text(), number + u(" · ID ") + id);
    EXPECT_EQ(input->text(), u(""));
}

TEST_F(FlowDialogTest, AFailedDraftReadIsToastedAsTheSheetOpens)
{
    // Set before open(), which reads the draft before the sheet exists. The failure has to be kept
    // until there is a sheet to report it.
    store.failRead = true;
    open();
    ASSERT_TRUE(waitUntil([this] { return toast() == FinanceFlowEditor::readFailedText; }));
}

TEST_F(FlowDialogTest, SendingMakesTheSheetReadOnly)
{
    const auto submit = server.route("PUT", "/api/finance/flows/submissions");
    ASSERT_TRUE(submit);
    // Wraps the handler that was there: the answer stays the same but comes 600 ms later, which
    // leaves time to look at the sheet while it is sending.
    server.on("PUT", "/api/finance/flows/submissions", [submit](const testsupport::RecordedRequest& request) {
        Answer answer = submit(request);
        answer.delay = std::chrono::milliseconds(600);
        return answer;
    });
    open();
    fillExpense("慢一点的保存", "WX-SLOW-0001");
    save();
    ASSERT_TRUE(waitUntil([this] { return editor->busy(); }));
    drainEvents();
    EXPECT_EQ(find(u("finance-form-close")), nullptr);
    EXPECT_TRUE(find<Segments>(u("finance-record-type"))->isReadOnly());
    EXPECT_FALSE(line(u("标题"))->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>(u("finance-form-reset"))->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>(u("finance-payment-upload"))->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>(u("finance-time-picker"))->isEnabled());
    // A choice without a selection callback can't change its value, which is how the status cells
    // become read-only.
    EXPECT_FALSE(find<Choice>(u("finance-status-tax_status"))->field()->params().onSelected);
    // Lets the delayed answer arrive and the sheet close, so no save is still running when the
    // fixture is torn down.
    settleOffer(false);
}

TEST_F(FlowDialogTest, AnEditedFlowWhoseCategoryLeftTheTreeKeepsItsStoredName)
{
    Json stored = testsupport::devLedger(backend).flows().front();
    // The served tree doesn't hold this id, so the label and the code in the draft have to come
    // from the flow itself.
    stored["category_id"] = "999999";
    stored["category_code"] = "RETIRED";
    stored["category_name"] = "已停用的分类";
    open(stored["finance_type"].get<std::string>().c_str(), FinanceFlow::fromJson(stored));
    EXPECT_EQ(dialog->state().categoryId(), u("999999"));
    EXPECT_EQ(dialog->state().categoryValueLabel(), u("已停用的分类"));
    EXPECT_EQ(dialog->state().draft({}).categoryCode, u("RETIRED"));
    EXPECT_NE(find(u("finance-form-cancel")), nullptr);
    click(find(u("finance-form-cancel")));
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    // Cancelling an edit gives back the flow's id too, not an empty result.
    EXPECT_EQ(*result, DomainId(QString::fromStdString(stored["id"].get<std::string>())));
}
