// The account editor driven as a user would, against the development
// backend's accounts and bill-sync settings.

#include "finance/ui/catalogues/account_editor.h"
#include "finance/ui/catalogues/credential_field.h"
#include "finance/ui/common/file_remove_button.h"
#include "finance/ui/common/finance_widgets.h"

#include "foundation/core/api_client.h"
#include "foundation/core/api_failure.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/menu/app_menu.h"

#include "support/demo_sign_in.h"
#include "support/dev_backend.h"
#include "support/dev_backend_finance_flows.h"
#include "support/event_loop.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/typing.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace finance;
using foundation::Json;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

template <typename T = QWidget>
T* shown(QWidget* root, const QString& name)
{
    for (auto* w : root->findChildren<T*>(name)) {
        if (w->isVisibleTo(root)) {
            return w;
        }
    }
    return nullptr;
}

foundation::AppTextField* field(QWidget* root, const char* key)
{
    return shown<foundation::AppTextField>(root, QString::fromLatin1(key));
}

void typeInto(foundation::AppTextField* f, const QString& text)
{
    f->lineEdit()->setFocus();
    f->lineEdit()->selectAll();
    QTest::keyClick(f->lineEdit(), Qt::Key_Backspace);
    testsupport::typeText(f->lineEdit(), text);
}

void click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void chooseType(QWidget* root, int index)
{
    auto* choice = shown<Choice>(root, QStringLiteral("channel-account-type"));
    ASSERT_NE(choice, nullptr);
    choice->field()->openMenu();
    ASSERT_TRUE(waitUntil([choice] { return choice->field()->isMenuOpen(); }));
    click(choice->field()->menu()->item(index));
}

struct AccountEditorTest : ::testing::Test {
    AccountEditorTest()
    {
        backend.mount(server);
        testsupport::signInAsDemo(api);
    }
    ~AccountEditorTest() override
    {
        window.reset();
        for (auto* m : models) {
            m->dispose();
            delete m;
        }
    }

    FinanceChannelAccountsViewModel* model(bool canEdit, bool canEditSync, bool canReadSync,
                                           FinanceChannelAccountsViewModel::AfterLinked afterLinked = {})
    {
        auto* m = new FinanceChannelAccountsViewModel(repository, canEdit, std::move(afterLinked), canEditSync,
                                                      canReadSync);
        models.push_back(m);
        return m;
    }
    FinanceChannelAccount account(const char* id)
    {
        return runTask(repository.channelAccount(DomainId(QString::fromLatin1(id))));
    }
    AccountEditor* open(FinanceChannelAccountsViewModel* m, std::optional<FinanceChannelAccount> account,
                        std::optional<FinanceFlowSummary> flow = std::nullopt)
    {
        window = std::make_unique<QWidget>();
        window->resize(460, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* editor = new AccountEditor(
            m, [this] { ++closed; },
            [this]() -> QCoro::Task<std::optional<foundation::PickedFile>> {
                ++picks;
                if (pickFailure) {
                    throw foundation::ApiFailure(*pickFailure);
                }
                co_return nextPick;
            },
            std::move(account), std::move(flow), window.get());
        layout->addWidget(editor);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(waitUntil([editor] { return !editor->syncLoading(); }));
        return editor;
    }
    QString errorLine() const
    {
        auto* line = window->findChild<QLabel*>(QStringLiteral("channel-account-error"));
        return line->isVisibleTo(window.get()) ? line->text() : QString();
    }

    testsupport::LoopbackServer server;
    testsupport::DevBackend backend;
    foundation::ApiClient api{QString::fromStdString(server.origin())};
    RemoteFinanceRepository repository{FinanceApiService(api), api};
    std::vector<FinanceChannelAccountsViewModel*> models;
    std::unique_ptr<QWidget> window;
    int closed = 0;
    int picks = 0;
    std::optional<foundation::PickedFile> nextPick;
    std::optional<QString> pickFailure;
};

TEST_F(AccountEditorTest, ANewAccountChecksItsFieldsFollowsItsTypeAndSendsTheBankFields)
{
    auto* m = model(true, true, true);
    AccountEditor* editor = open(m, std::nullopt);
    QWidget* root = window.get();
    EXPECT_EQ(shown(root, QStringLiteral("channel-account-sync")), nullptr);
    EXPECT_EQ(shown(root, QStringLiteral("channel-account-binding-notice")), nullptr);

    click(shown(root, QStringLiteral("channel-account-save")));
    auto* choice = shown<Choice>(root, QStringLiteral("channel-account-type"));
    EXPECT_EQ(choice->field()->shownError(), QStringLiteral("请选择渠道类型"));
    EXPECT_EQ(field(root, "channel-account-short_name")->shownError(), QStringLiteral("请填写简称"));
    EXPECT_EQ(field(root, "channel-account-account_name")->shownError(), QStringLiteral("请填写账号名称"));
    EXPECT_EQ(field(root, "channel-account-account_no")->shownError(), QStringLiteral("请填写账号"));
    EXPECT_EQ(field(root, "channel-account-login_account")->params().decoration.hintText, QStringLiteral("选填"));
    EXPECT_TRUE(server.requestsTo("POST", "/api/finance/channel-accounts").empty());

    chooseType(root, 1);  // 支付宝
    EXPECT_EQ(editor->channel(), QStringLiteral("ALIPAY"));
    EXPECT_NE(shown(root, QStringLiteral("channel-account-payment")), nullptr);
    EXPECT_EQ(field(root, "channel-account-account_no")->params().decoration.hintText, QStringLiteral("请输入商户 PID"));
    // A shown error follows the field's new name; one now met goes.
    EXPECT_EQ(field(root, "channel-account-account_no")->shownError(), QStringLiteral("请填写商户 PID"));
    EXPECT_EQ(choice->field()->shownError(), std::nullopt);
    EXPECT_EQ(field(root, "channel-account-short_name")->shownError(), QStringLiteral("请填写简称"));
    EXPECT_EQ(field(root, "channel-account-bank_name"), nullptr);
    typeInto(field(root, "channel-account-login_account"), QStringLiteral("pay@example.com"));

    chooseType(root, 2);  // 银行
    EXPECT_EQ(field(root, "channel-account-account_no")->shownError(), QStringLiteral("请填写账号"));
    EXPECT_EQ(field(root, "channel-account-account_name")->shownError(), QStringLiteral("请填写开户户名"));
    EXPECT_EQ(field(root, "channel-account-login_account")->text(), QString());
    ASSERT_NE(field(root, "channel-account-bank_name"), nullptr);
    EXPECT_EQ(shown(root, QStringLiteral("channel-account-payment")), nullptr);
    EXPECT_EQ(field(root, "channel-account-account_name")->params().decoration.hintText, QStringLiteral("请输入开户户名"));
    EXPECT_EQ(field(root, "channel-account-mobile")->accessibleName(), QStringLiteral("银行预留手机号"));
    typeInto(field(root, "channel-account-short_name"), QStringLiteral("建行户"));
    typeInto(field(root, "channel-account-account_name"), QStringLiteral("  杭州特维克  "));
    typeInto(field(root, "channel-account-account_no"), QStringLiteral("6217000000000009"));
    typeInto(field(root, "channel-account-bank_name"), QStringLiteral("建设银行"));
    click(shown(root, QStringLiteral("channel-account-use-account-name")));
    EXPECT_EQ(field(root, "channel-account-holder_name")->text(), QStringLiteral("  杭州特维克  "));

    click(shown(root, QStringLiteral("channel-account-save")));
    ASSERT_TRUE(waitUntil([this] { return closed == 1; }));
    const auto body = Json::parse(server.requestsTo("POST", "/api/finance/channel-accounts").back().body);
    EXPECT_EQ(body.dump(), Json({{"channel_type", "BANK"},
                                 {"status", "ENABLED"},
                                 {"short_name", "建行户"},
                                 {"account_name", "杭州特维克"},
                                 {"account_no", "6217000000000009"},
                                 {"login_account", ""},
                                 {"bank_name", "建设银行"},
                                 {"mobile", ""},
                                 {"holder_name", "杭州特维克"}})
                               .dump());
    EXPECT_TRUE(editor->saving());  // closed with the button still busy
}

TEST_F(AccountEditorTest, AnAccountFromAFlowStartsFromItsChannelAndOwnPartyAndSendsThePayoutMark)
{
    std::vector<std::optional<DomainId>> linked;
    auto* creator = model(true, false, false,
                          [&linked](std::optional<FinanceFlowSummary>, std::optional<DomainId> id,
                                    std::optional<Json>) -> QCoro::Task<void> {
                              linked.push_back(id);
                              co_return;
                          });
    std::optional<FinanceFlowSummary> unset;
    for (const Json& stored : testsupport::devLedger(backend).flows()) {
        if (stored["channel_account"].is_null() && stored["payment_channel"] == "ALIPAY") {
            unset = FinanceFlowSummary::fromJson(stored);
            break;
        }
    }
    ASSERT_TRUE(unset.has_value());
    FinanceFlowSummary flow = *unset;
    // The form trims what the statement gave.
    flow.ownName = QStringLiteral(" ") + flow.ownName + QStringLiteral(" ");
    AccountEditor* editor = open(creator, std::nullopt, flow);
    QWidget* root = window.get();
    EXPECT_EQ(editor->channel(), QStringLiteral("ALIPAY"));
    EXPECT_EQ(field(root, "channel-account-account_name")->text(), flow.ownName.trimmed());
    EXPECT_EQ(field(root, "channel-account-account_no")->text(), flow.ownNumber.trimmed());
    EXPECT_EQ(shown(root, QStringLiteral("channel-account-sync")), nullptr);
    typeInto(field(root, "channel-account-short_name"), QStringLiteral("流水账户"));
    click(shown(root, QStringLiteral("channel-account-payment")));
    EXPECT_TRUE(editor->paymentAccount());
    EXPECT_TRUE(server.requestsTo("PATCH", "/api/finance/channel-accounts/").empty());

    click(shown(root, QStringLiteral("channel-account-save")));
    ASSERT_TRUE(waitUntil([this] { return closed == 1; }));
    const auto body = Json::parse(server.requestsTo("POST", "/api/finance/channel-accounts").back().body);
    EXPECT_EQ(body["payment_account"], true);
    EXPECT_EQ(body["source_flow_id"], flow.id.value().toStdString());
    EXPECT_FALSE(body.contains("bank_name"));
    EXPECT_EQ(linked.size(), 1u);
}

TEST_F(AccountEditorTest, AConfiguredAccountLocksItsIdentityAndItsCredentialsCanBeReplacedAndRestored)
{
    auto* m = model(true, true, true);
    AccountEditor* editor = open(m, account("8101"));
    QWidget* root = window.get();
    ASSERT_NE(shown(root, QStringLiteral("channel-account-binding-notice")), nullptr);
    auto* choice = shown<Choice>(root, QStringLiteral("channel-account-type"));
    EXPECT_FALSE(choice->field()->isFieldEnabled());
    EXPECT_FALSE(field(root, "channel-account-account_no")->params().enabled);
    EXPECT_TRUE(field(root, "channel-account-short_name")->params().enabled);
    EXPECT_EQ(field(root, "channel-account-app-id")->text(), QStringLiteral("2021000000000001"));
    auto* autoSync = shown<foundation::AppSwitch>(root, QStringLiteral("alipay-auto-sync"));
    ASSERT_NE(autoSync, nullptr);
    EXPECT_TRUE(autoSync->value());
    EXPECT_TRUE(autoSync->hasAction());
    for (const char* key : {"app_private_key", "app_public_key_certificate", "alipay_public_key_certificate",
                            "alipay_root_certificate"}) {
        auto* file = shown(root, QStringLiteral("credential-file-") + QLatin1String(key));
        ASSERT_NE(file, nullptr) << key;
        EXPECT_TRUE(file->accessibleName().endsWith(QStringLiteral("，已上传")));
    }

    // Remove one: the switches go off and cannot be turned; undo brings them back.
    click(shown(root, QStringLiteral("credential-remove-alipay_root_certificate")));
    EXPECT_EQ(shown(root, QStringLiteral("credential-file-alipay_root_certificate")), nullptr);
    EXPECT_FALSE(autoSync->value());
    EXPECT_FALSE(autoSync->hasAction());
    EXPECT_TRUE(editor->syncChanged());
    EXPECT_FALSE(choice->field()->isFieldEnabled());
    click(shown(root, QStringLiteral("credential-undo-alipay_root_certificate")));
    EXPECT_TRUE(autoSync->value());
    EXPECT_FALSE(editor->syncChanged());

    // Replace it through the picker: the slot shows the file as waiting.
    click(shown(root, QStringLiteral("credential-remove-app_private_key")));
    nextPick = foundation::PickedFile{QStringLiteral("app.pem"), QByteArray("KEY")};
    click(shown(root, QStringLiteral("credential-upload-app_private_key")));
    ASSERT_TRUE(waitUntil([root] { return shown(root, QStringLiteral("credential-pending-app_private_key")) != nullptr; }));
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(shown(root, QStringLiteral("credential-file-app_private_key"))->accessibleName().endsWith(
        QStringLiteral("，待保存")));

    // A picker failure is the error line; the slot stays as it was.
    click(shown(root, QStringLiteral("credential-remove-app_private_key")));
    pickFailure = QStringLiteral("请选择不超过 64 KB 的支付凭证");
    click(shown(root, QStringLiteral("credential-upload-app_private_key")));
    ASSERT_TRUE(waitUntil([this] { return !errorLine().isEmpty(); }));
    EXPECT_EQ(errorLine(), QStringLiteral("请选择不超过 64 KB 的支付凭证"));
    EXPECT_NE(shown(root, QStringLiteral("credential-upload-app_private_key")), nullptr);
}

TEST_F(AccountEditorTest, TurningAutoSyncOnWithARefusedCredentialVerifiesThenTurnsItOffAgain)
{
    auto* m = model(true, true, true);
    AccountEditor* editor = open(m, account("8101"));
    QWidget* root = window.get();
    auto* autoSync = shown<foundation::AppSwitch>(root, QStringLiteral("alipay-auto-sync"));

    // Off first: a switch save that succeeds and reloads the configuration.
    click(autoSync);
    ASSERT_TRUE(waitUntil([editor] { return !editor->saving(); }));
    EXPECT_FALSE(autoSync->value());
    EXPECT_EQ(closed, 0);
    const Json off = Json::parse(server.requestsTo("PUT", "/api/finance/alipay-accounts/channel/8101").back().parts[0].content);
    EXPECT_EQ(off["auto_sync"], false);
    EXPECT_FALSE(off.contains("channel"));

    click(shown(root, QStringLiteral("credential-remove-app_private_key")));
    nextPick = foundation::PickedFile{QStringLiteral("invalid-app.pem"), QByteArray("BAD")};
    click(shown(root, QStringLiteral("credential-upload-app_private_key")));
    ASSERT_TRUE(waitUntil([root] { return shown(root, QStringLiteral("credential-pending-app_private_key")) != nullptr; }));
    ASSERT_TRUE(autoSync->hasAction());
    click(autoSync);
    EXPECT_TRUE(editor->verifying());
    auto* spinner = shown(root, QStringLiteral("channel-account-verifying"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->accessibleName(), QStringLiteral("正在验证凭证"));
    ASSERT_TRUE(waitUntil([editor] { return !editor->saving(); }));
    EXPECT_FALSE(editor->verifying());
    EXPECT_FALSE(autoSync->value());
    auto* note = shown<QLabel>(root, QStringLiteral("channel-account-credential-error"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("凭证错误"));
    EXPECT_EQ(errorLine(), QString());  // shown under the switch instead
    // The reload dropped the refused file.
    EXPECT_EQ(shown(root, QStringLiteral("credential-pending-app_private_key")), nullptr);
    EXPECT_EQ(note->text().indexOf(QStringLiteral("BAD")), -1);
}

TEST_F(AccountEditorTest, BillSyncRulesStopASaveBeforeAnythingIsSent)
{
    auto* m = model(true, true, true);
    open(m, account("8105"));  // WeChat Pay without a configuration
    QWidget* root = window.get();
    typeInto(field(root, "channel-account-account_no"), QStringLiteral("1650000099"));
    typeInto(field(root, "wxpay-serial"), QStringLiteral("ABC"));
    click(shown(root, QStringLiteral("channel-account-save")));
    EXPECT_EQ(errorLine(), QStringLiteral("请先单独保存商户号，再配置账单同步"));

    open(m, account("8104"));  // configured WeChat Pay
    root = window.get();
    bool namesTheMerchantNumber = false;
    for (auto* label : shown(root, QStringLiteral("channel-account-binding-notice"))->findChildren<QLabel*>()) {
        namesTheMerchantNumber = namesTheMerchantNumber || label->text().startsWith(QStringLiteral("已绑定支付商户，渠道类型和微信商户号不可修改。"));
    }
    EXPECT_TRUE(namesTheMerchantNumber);
    typeInto(field(root, "wxpay-serial"), QStringLiteral("abcdef01"));
    click(shown(root, QStringLiteral("channel-account-save")));
    EXPECT_EQ(errorLine(), QStringLiteral("更换商户 API 证书序列号时请同时上传配套的商户 API 证书私钥"));
    EXPECT_TRUE(server.requestsTo("PUT", "/api/finance/wxpay-accounts/channel/8104").empty());
    EXPECT_TRUE(server.requestsTo("PUT", "/api/finance/wxpay-accounts/channel/8105").empty());
    EXPECT_TRUE(server.requestsTo("PUT", "/api/finance/channel-accounts/8104").empty());

    // An empty AppID reads "选填" and keeps both switches off.
    open(m, account("8102"));
    root = window.get();
    EXPECT_EQ(field(root, "channel-account-app-id")->params().decoration.hintText, QStringLiteral("选填"));
    EXPECT_FALSE(shown<foundation::AppSwitch>(root, QStringLiteral("alipay-auto-sync"))->hasAction());
    EXPECT_FALSE(shown<foundation::AppSwitch>(root, QStringLiteral("alipay-auto-receipt"))->hasAction());
}

TEST_F(AccountEditorTest, EachRightShowsItsOwnReadOnlyParts)
{
    // Sync read only: the files as texts, nothing to press.
    auto* reader = model(true, false, true);
    open(reader, account("8101"));
    QWidget* root = window.get();
    EXPECT_EQ(shown<QLabel>(root, QStringLiteral("credential-state-app_private_key"))->text(), QStringLiteral("已上传"));
    EXPECT_EQ(shown(root, QStringLiteral("credential-remove-app_private_key")), nullptr);
    EXPECT_EQ(shown(root, QStringLiteral("credential-upload-app_private_key")), nullptr);
    EXPECT_FALSE(shown<foundation::AppSwitch>(root, QStringLiteral("alipay-auto-sync"))->hasAction());
    EXPECT_FALSE(field(root, "channel-account-app-id")->params().enabled);
    EXPECT_NE(shown(root, QStringLiteral("channel-account-save")), nullptr);  // the account fields still save

    open(reader, account("8105"));
    EXPECT_EQ(shown<QLabel>(window.get(), QStringLiteral("credential-state-merchant_private_key"))->text(),
              QStringLiteral("未上传"));

    // No right at all: every field read-only, no sync section, no button.
    auto* viewer = model(false, false, false);
    open(viewer, account("8101"));
    root = window.get();
    EXPECT_FALSE(field(root, "channel-account-short_name")->params().enabled);
    EXPECT_EQ(shown(root, QStringLiteral("channel-account-sync")), nullptr);
    EXPECT_EQ(shown(root, QStringLiteral("channel-account-save")), nullptr);
    EXPECT_FALSE(shown<foundation::AppSwitch>(root, QStringLiteral("channel-account-payment"))->hasAction());

    // The account's own grant: the fields stay read-only, the sync section is editable.
    FinanceChannelAccount granted = account("8101");
    granted.adminPaymentConfig = true;
    open(viewer, granted);
    root = window.get();
    EXPECT_FALSE(field(root, "channel-account-short_name")->params().enabled);
    EXPECT_TRUE(field(root, "channel-account-app-id")->params().enabled);
    EXPECT_NE(shown(root, QStringLiteral("credential-remove-app_private_key")), nullptr);
    EXPECT_NE(shown(root, QStringLiteral("channel-account-save")), nullptr);
    EXPECT_TRUE(shown<foundation::AppSwitch>(root, QStringLiteral("alipay-auto-sync"))->hasAction());
}

} // namespace

namespace {

TEST_F(AccountEditorTest, ThePayoutSwitchOfASavedAlipayAccountTakesEffectAtOnceAndTheNextSaveCarriesItsVersion)
{
    auto* m = model(true, true, true);
    AccountEditor* editor = open(m, account("8101"));
    QWidget* root = window.get();
    auto* payout = shown<foundation::AppSwitch>(root, QStringLiteral("channel-account-payment"));
    ASSERT_NE(payout, nullptr);
    EXPECT_FALSE(payout->value());
    click(payout);
    ASSERT_TRUE(waitUntil([editor] { return !editor->saving(); }));
    EXPECT_TRUE(payout->value());
    ASSERT_EQ(server.requestsTo("PATCH", "/api/finance/channel-accounts/8101/payment-account").size(), 1u);
    EXPECT_EQ(closed, 0);

    // The mark changed the account's version; the field save must send the new one.
    typeInto(field(root, "channel-account-short_name"), QStringLiteral("日常收款（打款）"));
    click(shown(root, QStringLiteral("channel-account-save")));
    ASSERT_TRUE(waitUntil([this] { return closed == 1; })) << errorLine().toStdString();
    const auto body = Json::parse(server.requestsTo("PUT", "/api/finance/channel-accounts/8101").back().body);
    EXPECT_FALSE(body.contains("payment_account"));  // a saved Alipay account keeps it apart
}

TEST_F(AccountEditorTest, LabelsStandAboveTheirControlsWhenTheRowIsNarrow)
{
    auto* m = model(true, true, true);
    open(m, account("8104"));
    auto* row = qobject_cast<AccountFormRow*>(field(window.get(), "channel-account-short_name")->parentWidget());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->besideControl());
    EXPECT_EQ(row->label()->width(), 132);  // WeChat Pay with its bill-sync section
    EXPECT_EQ(row->label()->accessibleName(), QStringLiteral("简称，必填"));
    window->resize(320, 900);
    ASSERT_TRUE(waitUntil([row] { return !row->besideControl(); }));
    EXPECT_TRUE(waitUntil([row] { return row->label()->geometry().bottom() <= row->control()->geometry().top(); }));
}

// The type menu shows each channel's mark in its own colours (WeChat green,
// Alipay blue, the bank's red), not as a square of the text colour.
TEST_F(AccountEditorTest, TheTypeMenuShowsTheChannelMarksInTheirColours)
{
    auto* m = model(true, true, true);
    open(m, std::nullopt);
    auto* choice = shown<Choice>(window.get(), QStringLiteral("channel-account-type"));
    ASSERT_NE(choice, nullptr);
    choice->field()->openMenu();
    ASSERT_TRUE(waitUntil([choice] { return choice->field()->isMenuOpen(); }));
    testsupport::drainEvents();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QWidget* item = choice->field()->menu()->item(i);
        ASSERT_NE(item, nullptr);
        const QImage picture = item->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                coloured += c.hsvSaturation() > 120 && c.value() > 100 ? 1 : 0;
            }
        }
        EXPECT_GT(coloured, 20);
    }
    choice->field()->closeMenu();
}

} // namespace
