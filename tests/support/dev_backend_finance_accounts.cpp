// Payment-channel accounts of the development backend: eight accounts (three
// Alipay, one of them with complete bill-sync credentials and one the payout
// account; two WeChat Pay, one configured; three bank accounts), their
// versions with 409 on a stale write, and the bill-sync settings. Credential
// files are never kept: a save records only which keys the server holds. A
// picked file whose name begins with "invalid" is refused with the channel's
// credential error. An account made from a ledger flow checks the flow's
// version and becomes the channel account of the ledger's flows of that
// channel and number.

#include "support/dev_backend_features.h"
#include "support/dev_backend_keep.h"
#include "support/dev_backend_finance_flows.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

// The bill-sync half of an account. It is created by the first successful saveSync and dropped
// when the account changes channel. Alipay fills appId, while WeChat Pay fills serialNo and
// publicKeyId.
struct SyncSettings {
    std::string id;
    std::string appId;
    std::string serialNo;
    std::string publicKeyId;
    std::vector<std::string> credentials;  // keys held, in the channel's order
    bool autoSync = false;
    bool autoReceipt = false;
};

// updatedAt is the account's version: a client sends it back as expected_updated_at, and the two
// are compared as plain text. An empty sync means that bill sync was never set up, which differs
// from settings that hold no credentials.
struct Account {
    std::string id;
    std::string channel;
    std::string shortName;
    std::string accountName;
    std::string accountNo;
    std::string loginAccount;
    std::string bankName;
    std::string mobile;
    std::string holderName;
    bool enabled = true;
    bool payment = false;
    std::string updatedAt;
    std::optional<SyncSettings> sync;
};

// The mutex guards every other member. stamp and find do not lock, so their callers must already
// hold it; std::mutex cannot be locked twice by one thread.
struct Store {
    std::mutex mutex;
    std::vector<Account> accounts;
    // Both counters start just after the seeded ids, 8101 to 8108 for accounts and 7301 and 7302
    // for settings.
    long long nextAccount = 8109;
    long long nextSettings = 7303;
    int clock = 0;  // seconds after the base version

    // Versions come from a counter and not from the real time, so two saves within one second
    // still differ. The count 75, for example, gives 09:01:15. The hour is fixed and the minutes
    // wrap, so a text is unique among 3600 stamps in a row.
    std::string stamp()
    {
        ++clock;
        const int minutes = clock / 60;
        const int seconds = clock % 60;
        char text[40];
        std::snprintf(text, sizeof text, "2026-12-30T09:%02d:%02d.000+08:00", minutes % 60, seconds);
        return text;
    }
    // The pointer leads into the vector, so it is good only while the mutex is held and no account
    // is added. An unknown id gives null.
    Account* find(const std::string& id)
    {
        const auto it = std::find_if(accounts.begin(), accounts.end(), [&id](const Account& a) { return a.id == id; });
        return it == accounts.end() ? nullptr : &*it;
    }
};

// The lists name each member of the two structs, and the keep callbacks below depend on them when
// they turn accounts into JSON and back. A new member has to be added here as well.
DEV_KEEP_FIELDS(SyncSettings, id, appId, serialNo, publicKeyId, credentials, autoSync, autoReceipt)
DEV_KEEP_FIELDS(Account, id, channel, shortName, accountName, accountNo, loginAccount, bankName, mobile, holderName,
                enabled, payment, updatedAt, sync)

const std::vector<std::string>& credentialKeys(const std::string& channel)
{
    // The order here is the order in which saveSync stores the keys and settingsJson reports them.
    // The lists are static because callers get a reference. A bank account gets the empty list.
    static const std::vector<std::string> alipay{"app_private_key", "app_public_key_certificate",
                                                 "alipay_public_key_certificate", "alipay_root_certificate"};
    static const std::vector<std::string> wxpay{"merchant_private_key", "wechatpay_public_key"};
    static const std::vector<std::string> none;
    return channel == "ALIPAY" ? alipay : channel == "WXPAY" ? wxpay : none;
}

// Only the counts are compared. That is enough because saveSync stores nothing but the channel's
// own keys, each once: Alipay is complete at four and WeChat Pay at two. For a bank account both
// counts would be zero, so there it is the absent sync that makes the answer false.
bool complete(const Account& account)
{
    return account.sync && account.sync->credentials.size() == credentialKeys(account.channel).size();
}

std::shared_ptr<Store> seed()
{
    auto store = std::make_shared<Store>();
    // Each added account takes the next stamp, so 8101 starts at 09:00:01 and 8108 at 09:00:08,
    // and the first later change gets 09:00:09.
    const auto add = [&store](std::string id, std::string channel, std::string shortName, std::string name,
                              std::string no, std::string login, std::string bank, std::string mobile,
                              std::string holder, bool enabled, bool payment) {
        store->accounts.push_back(Account{std::move(id), std::move(channel), std::move(shortName), std::move(name),
                                          std::move(no), std::move(login), std::move(bank), std::move(mobile),
                                          std::move(holder), enabled, payment, store->stamp(), std::nullopt});
        return &store->accounts.back();
    };
    add("8101", "ALIPAY", "日常收款", "杭州特维克科技有限公司", "2088621000000011", "finance@tellwick.example", "",
        "13800138000", "陈静", true, false);
    add("8102", "ALIPAY", "打款专户", "杭州特维克科技有限公司", "2088621000000022", "payout@tellwick.example", "", "",
        "", true, true);
    add("8103", "ALIPAY", "旧收款账户", "杭州特维克网络有限公司", "2088621000000033", "", "", "", "", false, false);
    add("8104", "WXPAY", "微信商户", "杭州特维克科技有限公司", "1650000011", "", "", "", "陈静", true, false);
    add("8105", "WXPAY", "小程序收款", "杭州特维克科技有限公司", "1650000022", "", "", "", "", true, false);
    add("8106", "BANK", "招行基本户", "杭州特维克科技有限公司", "571900000000001", "", "招商银行杭州分行",
        "13800138000", "陈静", true, false);
    add("8107", "BANK", "工行一般户", "杭州特维克科技有限公司", "1202000000000002", "", "中国工商银行西湖支行", "",
        "", true, false);
    add("8108", "BANK", "备用卡", "陈静", "6222000000000003", "", "", "", "陈静", false, false);
    // The settings are attached by position once the list is filled: index 0 is account 8101 and
    // index 3 is 8104. Both hold their channel's full key list, so both count as configured and
    // their channel and number are locked.
    store->accounts[0].sync = SyncSettings{"7301", "2021000000000001",
                                           "",     "",
                                           credentialKeys("ALIPAY"), true,
                                           true};
    store->accounts[3].sync = SyncSettings{"7302", "", "5A1B2C3D4E5F60718293A4B5C6D7E8F9", "PUB_KEY_ID_0116500000112026",
                                           credentialKeys("WXPAY"), false, false};
    return store;
}

// The one JSON form of an account, used by the lists, the single reads and the link stored in
// ledger flows. The tail is the last four characters, so 2088621000000011 gives 0011; a number of
// four characters or fewer is given whole, which also keeps substr from starting before the text.
Json accountJson(const Account& a)
{
    return {{"id", a.id},
            {"channel_type", a.channel},
            {"short_name", a.shortName},
            {"account_name", a.accountName},
            {"account_tail", a.accountNo.size() > 4 ? a.accountNo.substr(a.accountNo.size() - 4) : a.accountNo},
            {"account_no", a.accountNo},
            {"login_account", a.loginAccount},
            {"bank_name", a.bankName},
            {"mobile", a.mobile},
            {"holder_name", a.holderName},
            {"payment_account", a.payment},
            {"alipay_configured", a.channel == "ALIPAY" && complete(a)},
            {"wxpay_configured", a.channel == "WXPAY" && complete(a)},
            {"admin_payment_config", false},
            {"status", a.enabled ? "ENABLED" : "DISABLED"},
            {"updated_at", a.updatedAt}};
}

// The account must have sync settings, since they are dereferenced unchecked; the GET handler
// tests for them first. The version sent is the account's own, because the settings have none of
// their own.
Json settingsJson(const Account& a)
{
    const SyncSettings& s = *a.sync;
    Json status = Json::object();
    // Every key of the channel is reported, with false for those not held, so a client sees what
    // is missing and not just what is there.
    for (const std::string& key : credentialKeys(a.channel)) {
        status[key] = std::find(s.credentials.begin(), s.credentials.end(), key) != s.credentials.end();
    }
    Json out = {{"id", s.id}, {"channel_account_id", a.id}, {"merchant_id", a.accountNo},
                {"merchant_name", a.accountName}};
    if (a.channel == "ALIPAY") {
        out["app_id"] = s.appId;
    } else {
        out["serial_no"] = s.serialNo;
        out["public_key_id"] = s.publicKeyId;
    }
    out["credential_status"] = status;
    out["auto_sync"] = s.autoSync;
    if (a.channel == "ALIPAY") {
        out["auto_receipt"] = s.autoReceipt;
    }
    out["updated_at"] = a.updatedAt;
    return out;
}

// The path must start with the prefix, which the prefix routes ensure. What follows the id is cut
// off: "8102/status" gives "8102". With no further slash the whole rest is the id, because find
// then returns npos.
std::string idAfter(const std::string& path, const std::string& prefix)
{
    std::string rest = path.substr(prefix.size());
    return rest.substr(0, rest.find('/'));
}

// Applies an account body; an error text when it is refused.
std::optional<std::string> applyFields(Store& store, Account& target, const Json& body, bool creating)
{
    // All checks run before the first assignment, so a refusal leaves the target untouched. The
    // callers still pass a copy or a new account, and they stamp the version themselves
    // afterwards.
    const std::string channel = devText(body, "channel_type");
    if (channel != "ALIPAY" && channel != "WXPAY" && channel != "BANK") {
        return "请选择渠道类型";
    }
    if (devText(body, "short_name").empty() || devText(body, "account_name").empty() || devText(body, "account_no").empty()) {
        return "简称、账号名称和账号不能为空";
    }
    // Once the credentials are complete they belong to one merchant, so the channel and number are
    // frozen while names, status and the other fields stay editable. An account with partial
    // credentials may still change both.
    if (!creating && complete(target) && (channel != target.channel || devText(body, "account_no") != target.accountNo)) {
        return "已绑定支付商户，渠道类型和商户号不可修改";
    }
    // A number must be unique within its channel, but the same number may exist on another
    // channel. Skipping the target's own id lets an edit keep its number. A new account must
    // therefore have its id before it gets here.
    for (const Account& other : store.accounts) {
        if (other.id != target.id && other.channel == channel && other.accountNo == devText(body, "account_no")) {
            return "该渠道账号已存在";
        }
    }
    // This has to be worked out before the next line overwrites the old channel.
    const bool channelChanged = channel != target.channel;
    target.channel = channel;
    target.shortName = devText(body, "short_name");
    target.accountName = devText(body, "account_name");
    target.accountNo = devText(body, "account_no");
    target.loginAccount = devText(body, "login_account");
    target.bankName = channel == "BANK" ? devText(body, "bank_name") : std::string();
    target.mobile = devText(body, "mobile");
    target.holderName = devText(body, "holder_name");
    // Any status text other than DISABLED leaves the account enabled.
    target.enabled = devText(body, "status") != "DISABLED";
    // A body without a boolean payment_account keeps the flag as it was, so a form that does not
    // show the flag cannot clear it by accident.
    if (const auto it = body.find("payment_account"); it != body.end() && it->is_boolean()) {
        target.payment = channel == "ALIPAY" && it->get<bool>();
    }
    // This is needed beside the check above: a payout account moved from Alipay to another channel
    // by a body without payment_account would otherwise keep its mark.
    if (channel != "ALIPAY") {
        target.payment = false;
    }
    // The held keys are named after the old channel and mean nothing to the new one, so the
    // settings go with it.
    if (channelChanged) {
        target.sync.reset();
    }
    return std::nullopt;
}

// Keeps at most one payout account. It does nothing unless the given account is marked, so
// clearing a mark never moves it elsewhere. An account that loses its mark gets a new version, and
// a client still holding the old one is then answered with 409.
void unmarkOthers(Store& store, const Account& marked)
{
    if (!marked.payment) {
        return;
    }
    for (Account& other : store.accounts) {
        if (other.id != marked.id && other.payment) {
            other.payment = false;
            other.updatedAt = store.stamp();
        }
    }
}

// The caller holds the store's mutex. Every check comes before the first write to the store, so a
// refused save changes no account, uses no settings id and moves no clock.
Answer saveSync(Store& store, const RecordedRequest& request, const std::string& channel, const std::string& id)
{
    Account* account = store.find(id);
    if (account == nullptr) {
        return devFailure(404, 404, "渠道账号不存在");
    }
    if (account->channel != channel) {
        return devFailure(400, 400, "该渠道不支持账单同步");
    }
    // The form is the part named "account" that has no file name; parts with a file name are taken
    // as credential files further down.
    const auto part = std::find_if(request.parts.begin(), request.parts.end(),
                                   [](const RecordedPart& p) { return p.name == "account" && !p.filename; });
    if (part == request.parts.end()) {
        return devFailure(400, 400, "请求格式不正确");
    }
    Json form;
    try {
        form = Json::parse(part->content);
    } catch (const Json::parse_error&) {
        return devFailure(400, 400, "请求格式不正确");
    }
    // Valid JSON such as a list or a number parses without error, but the member lookups below
    // need an object.
    if (!form.is_object()) {
        return devFailure(400, 400, "请求格式不正确");
    }
    const std::string expected = devText(form, "expected_updated_at");
    if (expected != account->updatedAt) {
        return devFailure(409, 409, "渠道账号已变更，请刷新后重试");
    }
    // The settings id is compared only for Alipay, and only when the form sends one and settings
    // exist. A first save therefore passes without it.
    if (account->sync && channel == "ALIPAY" && form.contains("config_id") &&
        devText(form, "config_id") != account->sync->id) {
        return devFailure(409, 409, "同步配置已变更，请刷新后重试");
    }
    const std::string credentialError =
        channel == "ALIPAY" ? "凭证错误" : "微信账单验证失败，请核对凭证或稍后重试";
    // Only the key names are collected; the file contents are looked at for emptiness and then
    // left behind.
    std::vector<std::string> picked;
    for (const RecordedPart& p : request.parts) {
        if (!p.filename) {
            continue;
        }
        // The part's name must be one of this channel's keys, so merchant_private_key sent to an
        // Alipay account is refused, as is an empty file.
        const auto& keys = credentialKeys(channel);
        if (std::find(keys.begin(), keys.end(), p.name) == keys.end() || p.content.empty()) {
            return devFailure(400, 400, "凭证文件不正确");
        }
        // rfind with position 0 tests the beginning only: "invalid-key.pem" is refused and
        // "my-invalid.pem" is accepted. Case matters.
        if (p.filename->rfind("invalid", 0) == 0) {
            return devFailure(400, 400, credentialError);
        }
        picked.push_back(p.name);
    }

    // The work is done on a copy, because the account fields and the auto-sync rule can still
    // refuse the save.
    Account updated = *account;
    // The form may carry the account's own fields in "channel", saved together with the settings.
    // That object has its own expected version, which must match the same stored one.
    if (const auto it = form.find("channel"); it != form.end() && it->is_object()) {
        if (devText(*it, "expected_updated_at") != account->updatedAt) {
            return devFailure(409, 409, "渠道账号已变更，请刷新后重试");
        }
        if (auto refused = applyFields(store, updated, *it, false)) {
            return devFailure(400, 400, *refused);
        }
    }
    // A first save takes the next settings id but does not yet advance the counter, since the save
    // can still fail below. From the seeded state the first new settings get 7303.
    SyncSettings settings = account->sync.value_or(SyncSettings{std::to_string(store.nextSettings), "", "", "", {}, false, false});
    if (channel == "ALIPAY") {
        settings.appId = devText(form, "app_id");
    } else {
        settings.serialNo = devText(form, "serial_no");
        settings.publicKeyId = devText(form, "public_key_id");
    }
    // Removals come before additions, so a key that is both removed and picked in one save ends up
    // held. Removing a key that is not held does nothing.
    if (const auto it = form.find("removed_credentials"); it != form.end() && it->is_array()) {
        for (const Json& key : *it) {
            if (key.is_string()) {
                std::erase(settings.credentials, key.get<std::string>());
            }
        }
    }
    // Replacing a file whose key is already held must not add the key twice, since completeness is
    // judged by the count.
    for (const std::string& key : picked) {
        if (std::find(settings.credentials.begin(), settings.credentials.end(), key) == settings.credentials.end()) {
            settings.credentials.push_back(key);
        }
    }
    // Rebuilding the list from the channel's keys puts it in their order and drops any other name.
    // Held as root certificate then private key, for instance, it becomes private key then root
    // certificate.
    std::vector<std::string> ordered;
    for (const std::string& key : credentialKeys(channel)) {
        if (std::find(settings.credentials.begin(), settings.credentials.end(), key) != settings.credentials.end()) {
            ordered.push_back(key);
        }
    }
    settings.credentials = ordered;
    const bool wantsSync = form.value("auto_sync", false);
    // With three of the four Alipay keys this is false, and a wish for auto sync is refused.
    // Saving the same keys with auto sync off is allowed.
    const bool full = settings.credentials.size() == credentialKeys(channel).size();
    if (wantsSync && !full) {
        return devFailure(400, 400, "凭证不完整，不能开启自动同步");
    }
    settings.autoSync = wantsSync;
    // Unlike auto sync, a receipt wish that cannot be met is stored as false without an error: for
    // WeChat Pay, or while credentials are incomplete.
    settings.autoReceipt = channel == "ALIPAY" && form.value("auto_receipt", false) && full;
    // This must look at the stored account before it is overwritten below, because the copy has
    // settings from here on.
    if (!account->sync) {
        ++store.nextSettings;
    }
    updated.sync = settings;
    updated.updatedAt = store.stamp();
    *account = updated;
    // The form's "channel" object may have marked this account for payouts, so the old mark is
    // cleared once the new state is stored.
    unmarkOthers(store, *account);
    return devOk(nullptr);
}

} // namespace

// The handlers share the store through copies of the pointer, which keep it alive after this
// function returns. The backend is held by reference and must outlive them.
void mountDevFinanceAccounts(DevRoutes& server, DevBackend& backend)
{
    auto store = seed();
    backend.keep(
        "finance.channel_accounts",
        [store] {
            // The accounts and counters are read under one lock, so a saved state never pairs an
            // account with a counter that would hand out its id again.
            std::lock_guard lock(store->mutex);
            return Json{{"accounts", store->accounts},
                        {"next_account", store->nextAccount},
                        {"next_settings", store->nextSettings},
                        {"clock", store->clock}};
        },
        [store](const Json& in) {
            // The accounts are converted before the lock is taken and anything is replaced, so a
            // list that cannot be read throws while the store is still whole.
            auto accounts = in.at("accounts").get<std::vector<Account>>();
            std::lock_guard lock(store->mutex);
            store->accounts = std::move(accounts);
            store->nextAccount = in.at("next_account").get<long long>();
            store->nextSettings = in.at("next_settings").get<long long>();
            store->clock = in.at("clock").get<int>();
        });
    const auto guard = [&backend](const RecordedRequest& request) { return backend.accountOf(request).has_value(); };
    const std::string base = "/api/finance/channel-accounts";
    // This lets the ledger read accounts without knowing the store. It takes the store's mutex, so
    // it must not be called by a thread that already holds it. It hands out a JSON copy, as a
    // pointer would not be valid after the unlock.
    devLedger(backend).setAccountLookup([store](const std::string& id) -> std::optional<Json> {
        std::lock_guard lock(store->mutex);
        const Account* account = store->find(id);
        return account != nullptr ? std::optional<Json>(accountJson(*account)) : std::nullopt;
    });

    server.on("GET", base, [store, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        std::lock_guard lock(store->mutex);
        Json list = Json::array();
        for (const Account& a : store->accounts) {
            list.push_back(accountJson(a));
        }
        return devOk(list);
    });
    server.onPrefix("GET", base + "/", [store, guard, base](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        std::lock_guard lock(store->mutex);
        // Whatever follows the id in the path is ignored here.
        const Account* account = store->find(idAfter(request.path, base + "/"));
        return account ? devOk(accountJson(*account)) : devFailure(404, 404, "渠道账号不存在");
    });
    // The entry sheet's account choices: the enabled accounts, and one
    // account read afresh to prefill the sheet's own party.
    server.on("GET", "/api/finance/channel-account-options", [store, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        std::lock_guard lock(store->mutex);
        Json list = Json::array();
        for (const Account& a : store->accounts) {
            if (a.enabled) {
                list.push_back(accountJson(a));
            }
        }
        return devOk(list);
    });
    server.onPrefix("GET", "/api/finance/channel-account-options/", [store, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        std::lock_guard lock(store->mutex);
        const Account* account = store->find(idAfter(request.path, "/api/finance/channel-account-options/"));
        return account ? devOk(accountJson(*account)) : devFailure(404, 404, "渠道账号不存在");
    });
    server.on("POST", base, [store, guard, &backend](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        const auto body = devBody(request);
        if (!body) {
            return devFailure(400, 400, "请求格式不正确");
        }
        DevLedger& ledger = devLedger(backend);
        const bool fromFlow = body->contains("source_flow_id");
        // The flow is checked before the store is locked and before an account id is used, so a
        // missing or changed flow leaves no trace.
        if (fromFlow) {
            const auto flow = ledger.find(devText(*body, "source_flow_id"));
            if (!flow) {
                return devFailure(404, 404, "流水不存在");
            }
            // An empty expected version is refused on its own, so it cannot match a flow that has
            // no version either.
            if (devText(*body, "expected_updated_at").empty() ||
                devText(*body, "expected_updated_at") != devText(*flow, "updated_at")) {
                return devFailure(409, 409, "流水已变更，请刷新后重试");
            }
        }
        std::lock_guard lock(store->mutex);
        Account account;
        // The id is set before applyFields, whose duplicate check tells accounts apart by it. The
        // counter moves on only after acceptance, so a refused account uses up no number.
        account.id = std::to_string(store->nextAccount);
        if (auto refused = applyFields(*store, account, *body, true)) {
            return devFailure(400, 400, *refused);
        }
        ++store->nextAccount;
        account.updatedAt = store->stamp();
        store->accounts.push_back(account);
        unmarkOthers(*store, store->accounts.back());
        if (fromFlow) {
            const Json linked = accountJson(account);
            ledger.update([&account, &linked](std::vector<Json>& flows) {
                // Flows match by channel and own number together, and one that already has an
                // account keeps it. The contains test comes first because indexing a missing key
                // on a non-const object would add it as null.
                for (Json& flow : flows) {
                    if (devText(flow, "payment_channel") == account.channel &&
                        devText(flow, "own_number") == account.accountNo &&
                        (!flow.contains("channel_account") || flow["channel_account"].is_null())) {
                        flow["channel_account"] = linked;
                    }
                }
            });
        }
        // The answer is the new id as text, not the account; a client that wants the version reads
        // the account afterwards.
        return devOk(account.id);
    });
    server.onPrefix("PUT", base + "/", [store, guard, base](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        const auto body = devBody(request);
        if (!body) {
            return devFailure(400, 400, "请求格式不正确");
        }
        std::lock_guard lock(store->mutex);
        Account* account = store->find(idAfter(request.path, base + "/"));
        if (account == nullptr) {
            return devFailure(404, 404, "渠道账号不存在");
        }
        // The version is compared under the same lock that covers the write, so of two edits based
        // on one version the second is refused.
        if (devText(*body, "expected_updated_at") != account->updatedAt) {
            return devFailure(409, 409, "渠道账号已变更，请刷新后重试");
        }
        // The fields go into a copy, and the stamp is taken after acceptance, so a refused edit
        // leaves both the account and its version alone.
        Account updated = *account;
        if (auto refused = applyFields(*store, updated, *body, false)) {
            return devFailure(400, 400, *refused);
        }
        updated.updatedAt = store->stamp();
        *account = updated;
        unmarkOthers(*store, *account);
        return devOk(nullptr);
    });
    server.onPrefix("PATCH", base + "/", [store, guard, base](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        const auto body = devBody(request);
        if (!body) {
            return devFailure(400, 400, "请求格式不正确");
        }
        std::lock_guard lock(store->mutex);
        Account* account = store->find(idAfter(request.path, base + "/"));
        if (account == nullptr) {
            return devFailure(404, 404, "渠道账号不存在");
        }
        if (devText(*body, "expected_updated_at") != account->updatedAt) {
            return devFailure(409, 409, "渠道账号已变更，请刷新后重试");
        }
        // The end of the path selects the action, but only after the id and version have been
        // checked. An unknown action on a stale version is therefore answered with 409 and not
        // 404.
        const bool status = request.path.ends_with("/status");
        const bool payout = request.path.ends_with("/payment-account");
        if (status) {
            const std::string value = devText(*body, "status");
            if (value != "ENABLED" && value != "DISABLED") {
                return devFailure(400, 400, "状态不正确");
            }
            account->enabled = value == "ENABLED";
            account->updatedAt = store->stamp();
            return devOk(nullptr);
        }
        if (payout) {
            // The type is tested first because get<bool> throws on anything that is not a boolean.
            const auto it = body->find("payment_account");
            if (it == body->end() || !it->is_boolean()) {
                return devFailure(400, 400, "请求格式不正确");
            }
            if (account->channel != "ALIPAY") {
                return devFailure(400, 400, "只有支付宝账号可以设为打款账号");
            }
            account->payment = it->get<bool>();
            account->updatedAt = store->stamp();
            // Setting the mark takes it from any other account; clearing it leaves no payout
            // account at all.
            unmarkOthers(*store, *account);
            // The new version goes back with the flag, so a client can make its next change
            // without reading the account again. The pointer is still good because no account was
            // added or removed.
            return devOk({{"payment_account", account->payment}, {"updated_at", account->updatedAt}});
        }
        return devFailure(404, 404, "接口不存在");
    });

    // The two channels share their handlers and differ in path and channel name. Both strings are
    // captured by value, as the loop variables end with each pass.
    for (const std::string channel : {"ALIPAY", "WXPAY"}) {
        const std::string path = channel == "ALIPAY" ? "/api/finance/alipay-accounts" : "/api/finance/wxpay-accounts";
        server.on("GET", path, [store, guard, channel](const RecordedRequest& request) {
            if (!guard(request)) {
                return devUnauthorised();
            }
            std::lock_guard lock(store->mutex);
            Json list = Json::array();
            const auto id = request.queryValue("channel_account_id");
            const Account* account = id ? store->find(*id) : nullptr;
            // The answer is a list of one or none. A missing or unknown id, an account of the
            // other channel and an account without settings all give the empty list, not an error.
            if (account != nullptr && account->channel == channel && account->sync) {
                list.push_back(settingsJson(*account));
            }
            return devOk(list);
        });
        server.onPrefix("PUT", path + "/channel/", [store, guard, channel, path](const RecordedRequest& request) {
            if (!guard(request)) {
                return devUnauthorised();
            }
            // saveSync does not lock, so the lock is taken here and held through its checks and
            // its write.
            std::lock_guard lock(store->mutex);
            return saveSync(*store, request, channel, idAfter(request.path, path + "/channel/"));
        });
    }
}

} // namespace testsupport
