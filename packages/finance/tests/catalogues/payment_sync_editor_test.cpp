// The bill-sync editor as tables: a configuration, then the user's steps,
// then what the editor concludes and what it would send.

#include "finance/view_models/catalogues/payment_sync_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace finance;
using foundation::PickedFile;

namespace {

const QStringList kAlipayFiles{QStringLiteral("app_private_key"), QStringLiteral("app_public_key_certificate"),
                               QStringLiteral("alipay_public_key_certificate"),
                               QStringLiteral("alipay_root_certificate")};

PaymentSyncAccount alipayConfig(QStringList files = kAlipayFiles)
{
    PaymentSyncAccount account;
    account.id = DomainId(QStringLiteral("7301"));
    account.merchantId = QStringLiteral("2088");
    account.appId = QStringLiteral("2021001");
    account.configuredFiles = std::move(files);
    account.autoSync = true;
    account.autoReceipt = true;
    account.updatedAt = QStringLiteral("v1");
    return account;
}

PaymentSyncAccount wxpayConfig()
{
    PaymentSyncAccount account;
    account.id = DomainId(QStringLiteral("7302"));
    account.merchantId = QStringLiteral("1650");
    account.serialNo = QStringLiteral("5A1B2C");
    account.publicKeyId = QStringLiteral("PUB_KEY_ID_0116");
    account.configuredFiles = {QStringLiteral("merchant_private_key"), QStringLiteral("wechatpay_public_key")};
    account.updatedAt = QStringLiteral("v2");
    return account;
}

PickedFile file(const char* name)
{
    return PickedFile{QString::fromLatin1(name), QByteArray("-----BEGIN KEY-----")};
}

using Step = std::function<void(PaymentSyncEditor&)>;

Step value(const char* field, const char* text)
{
    return [=](PaymentSyncEditor& e) { e.setValue(QString::fromLatin1(field), QString::fromUtf8(text)); };
}
Step pick(const char* key)
{
    return [=](PaymentSyncEditor& e) { e.pick(QString::fromLatin1(key), file(key)); };
}
Step remove(const char* key)
{
    return [=](PaymentSyncEditor& e) { e.remove(QString::fromLatin1(key)); };
}
Step undo(const char* key)
{
    return [=](PaymentSyncEditor& e) { e.undo(QString::fromLatin1(key)); };
}
Step pickAllAlipay()
{
    return [](PaymentSyncEditor& e) {
        for (const QString& key : kAlipayFiles) {
            e.pick(key, file("k.pem"));
        }
    };
}

struct Case {
    std::string name;
    const PaymentSyncChannel* channel;
    std::optional<PaymentSyncAccount> config;
    std::vector<Step> steps;
    std::optional<QString> error;
    bool ready;
    bool changed;
    bool autoSync;  // the editor's switch afterwards
    std::string payload;  // of payload(none, none)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PaymentSyncEditorTable : public ::testing::TestWithParam<Case> {};

TEST_P(PaymentSyncEditorTable, ConcludesAndBuildsThePayload)
{
    const Case& c = GetParam();
    PaymentSyncEditor editor(c.channel);
    editor.reset(c.config);
    for (const Step& step : c.steps) {
        step(editor);
    }
    EXPECT_EQ(editor.validationError(), c.error);
    EXPECT_EQ(editor.ready(), c.ready);
    EXPECT_EQ(editor.changed(), c.changed);
    EXPECT_EQ(editor.autoSync(), c.autoSync);
    EXPECT_EQ(editor.payload(std::nullopt, std::nullopt).dump(), c.payload);
}

const PaymentSyncChannel* alipay = &PaymentSyncChannel::alipay();
const PaymentSyncChannel* wxpay = &PaymentSyncChannel::wxpay();

INSTANTIATE_TEST_SUITE_P(
    Cases, PaymentSyncEditorTable,
    ::testing::Values(
        Case{"complete_alipay_config_as_loaded", alipay, alipayConfig(), {}, std::nullopt, true, false, true,
             R"({"config_id":"7301","app_id":"2021001","auto_sync":true,"auto_receipt":true})"},
        Case{"empty_appid_fails_the_pattern", alipay, std::nullopt, {}, QStringLiteral("请输入 1 至 32 位数字 AppID"),
             false, false, false, R"({"app_id":"","auto_sync":false,"auto_receipt":false})"},
        Case{"new_appid_without_files_is_valid_but_not_ready", alipay, std::nullopt, {value("app_id", "123")},
             std::nullopt, false, true, false, R"({"app_id":"123","auto_sync":false,"auto_receipt":false})"},
        Case{"new_appid_with_four_new_files_is_ready", alipay, std::nullopt, {value("app_id", "123"), pickAllAlipay()},
             std::nullopt, true, true, false, R"({"app_id":"123","auto_sync":false,"auto_receipt":false})"},
        Case{"letters_in_appid", alipay, alipayConfig(), {value("app_id", "12a")},
             QStringLiteral("请输入 1 至 32 位数字 AppID"), false, true, true,
             R"({"config_id":"7301","app_id":"12a","auto_sync":false,"auto_receipt":false})"},
        Case{"changed_appid_with_three_of_four_files", alipay, alipayConfig(),
             {value("app_id", "999"), pick("app_private_key"), pick("app_public_key_certificate"),
              pick("alipay_public_key_certificate")},
             QStringLiteral("请同时选择四份凭证文件"), false, true, true,
             R"({"config_id":"7301","app_id":"999","auto_sync":false,"auto_receipt":false})"},
        Case{"changed_appid_with_all_four_files", alipay, alipayConfig(), {value("app_id", "999"), pickAllAlipay()},
             std::nullopt, true, true, true,
             R"({"config_id":"7301","app_id":"999","auto_sync":true,"auto_receipt":true})"},
        Case{"removing_an_uploaded_file", alipay, alipayConfig(), {remove("alipay_root_certificate")}, std::nullopt,
             false, true, false,
             R"({"config_id":"7301","app_id":"2021001","auto_sync":false,"auto_receipt":false,)"
             R"("removed_credentials":["alipay_root_certificate"]})"},
        Case{"undo_restores_the_switches", alipay, alipayConfig(),
             {remove("alipay_root_certificate"), undo("alipay_root_certificate")}, std::nullopt, true, false, true,
             R"({"config_id":"7301","app_id":"2021001","auto_sync":true,"auto_receipt":true})"},
        Case{"undo_while_another_file_is_picked_keeps_the_switches_off", alipay, alipayConfig(),
             {remove("alipay_root_certificate"), pick("app_private_key"), undo("alipay_root_certificate")},
             std::nullopt, true, true, false,
             R"({"config_id":"7301","app_id":"2021001","auto_sync":false,"auto_receipt":false})"},
        Case{"removed_files_are_listed_in_removal_order", alipay, alipayConfig(),
             {remove("app_public_key_certificate"), remove("app_private_key")}, std::nullopt, false, true, false,
             R"({"config_id":"7301","app_id":"2021001","auto_sync":false,"auto_receipt":false,)"
             R"("removed_credentials":["app_public_key_certificate","app_private_key"]})"},
        Case{"picking_a_removed_key_takes_it_off_the_removed_list", alipay, alipayConfig(),
             {remove("app_private_key"), pick("app_private_key")}, std::nullopt, true, true, false,
             R"({"config_id":"7301","app_id":"2021001","auto_sync":false,"auto_receipt":false})"},
        Case{"removing_a_picked_file_without_a_saved_one_leaves_the_slot_empty", alipay, std::nullopt,
             {value("app_id", "1"), pickAllAlipay(), remove("app_private_key")}, std::nullopt, false, true, false,
             R"({"app_id":"1","auto_sync":false,"auto_receipt":false})"},
        Case{"removing_a_picked_replacement_also_removes_the_saved_file", alipay, alipayConfig(),
             {pick("app_private_key"), remove("app_private_key")}, std::nullopt, false, true, false,
             R"({"config_id":"7301","app_id":"2021001","auto_sync":false,"auto_receipt":false,)"
             R"("removed_credentials":["app_private_key"]})"},
        Case{"incomplete_saved_config_shows_the_switches_off", alipay, alipayConfig({QStringLiteral("app_private_key")}),
             {}, std::nullopt, false, true, false,
             R"({"config_id":"7301","app_id":"2021001","auto_sync":false,"auto_receipt":false})"},
        Case{"wxpay_as_loaded_has_neither_config_id_nor_auto_receipt", wxpay, wxpayConfig(), {}, std::nullopt, true,
             false, false, R"({"serial_no":"5A1B2C","public_key_id":"PUB_KEY_ID_0116","auto_sync":false})"},
        Case{"wxpay_serial_changed_without_a_new_private_key", wxpay, wxpayConfig(), {value("serial_no", "abc123")},
             QStringLiteral("更换商户 API 证书序列号时请同时上传配套的商户 API 证书私钥"), false, true, false,
             R"({"serial_no":"abc123","public_key_id":"PUB_KEY_ID_0116","auto_sync":false})"},
        Case{"wxpay_serial_changed_with_a_new_private_key", wxpay, wxpayConfig(),
             {value("serial_no", "abc123"), pick("merchant_private_key")}, std::nullopt, true, true, false,
             R"({"serial_no":"abc123","public_key_id":"PUB_KEY_ID_0116","auto_sync":false})"},
        Case{"wxpay_public_key_id_changed_without_its_key", wxpay, wxpayConfig(),
             {value("public_key_id", "PUB_KEY_ID_9")},
             QStringLiteral("更换微信支付公钥 ID时请同时上传配套的微信支付公钥"), false, true, false,
             R"({"serial_no":"5A1B2C","public_key_id":"PUB_KEY_ID_9","auto_sync":false})"},
        Case{"wxpay_public_key_id_without_its_prefix", wxpay, wxpayConfig(), {value("public_key_id", "KEY_1")},
             QStringLiteral("请填写商户 API 证书序列号和微信支付公钥 ID"), false, true, false,
             R"({"serial_no":"5A1B2C","public_key_id":"KEY_1","auto_sync":false})"},
        Case{"no_channel_is_never_ready", nullptr, std::nullopt, {}, std::nullopt, false, false, false,
             R"({"auto_sync":false})"}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(PaymentSyncEditorTest, GivenSwitchesOverrideTheEditorsButOnlyWhenReady)
{
    PaymentSyncEditor editor(alipay);
    editor.reset(alipayConfig());
    EXPECT_EQ(editor.payload(false, std::nullopt).dump(),
              R"({"config_id":"7301","app_id":"2021001","auto_sync":true,"auto_receipt":false})");
    editor.setAutoSync(false);
    EXPECT_TRUE(editor.changed());
    EXPECT_EQ(editor.payload(std::nullopt, true)["auto_sync"], true);
    editor.remove(QStringLiteral("app_private_key"));
    EXPECT_EQ(editor.payload(true, true)["auto_sync"], false);
    EXPECT_EQ(editor.payload(true, true)["auto_receipt"], false);
}

TEST(PaymentSyncEditorTest, ResetDropsPickedAndRemovedFilesAndPicksReplaceInPlace)
{
    PaymentSyncEditor editor(alipay);
    editor.reset(alipayConfig());
    editor.pick(QStringLiteral("app_private_key"), file("a.pem"));
    editor.pick(QStringLiteral("alipay_root_certificate"), file("b.crt"));
    editor.pick(QStringLiteral("app_private_key"), file("c.pem"));
    ASSERT_EQ(editor.files().size(), 2u);
    EXPECT_EQ(editor.files()[0].first, QStringLiteral("app_private_key"));
    EXPECT_EQ(editor.files()[0].second.name, QStringLiteral("c.pem"));
    editor.remove(QStringLiteral("app_public_key_certificate"));
    editor.setValue(QStringLiteral("app_id"), QStringLiteral("5"));
    editor.reset(alipayConfig());
    EXPECT_TRUE(editor.files().empty());
    EXPECT_TRUE(editor.removed().isEmpty());
    EXPECT_EQ(editor.value(QStringLiteral("app_id")), QStringLiteral("2021001"));
    EXPECT_FALSE(editor.changed());
    // The payload never carries file contents.
    editor.pick(QStringLiteral("app_private_key"), file("secret.pem"));
    EXPECT_EQ(editor.payload(std::nullopt, std::nullopt).dump().find("BEGIN"), std::string::npos);
}

} // namespace
