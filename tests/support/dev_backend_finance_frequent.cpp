// The demo company's frequent counterparty accounts and the channel-account
// choices of the flow filters. The choices come from the demo ledger's own
// accounts of each side (keyed as the ledger's list filter reads them:
// payment channel, ":" and the own number); a bank account after the first
// has no short name.

#include "support/dev_backend_features.h"
#include "support/dev_backend_keep.h"
#include "support/dev_backend_finance_flows.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

// Answers the finance screens' requests for frequent counterparty accounts and for channel-account
// filter choices, each after a sign-in check. The frequent accounts live in one FrequentStore per
// backend, which the list, create and delete handlers and the two keep callbacks share under the
// store's mutex. The filter choices are worked out afresh from the ledger's flows on each request
// and never touch that store. Mounting registers the keep callbacks, puts the demo set back and
// then adds the routes.
struct FrequentAccount {
    std::string id;
    std::string name;
    std::string account;
};

std::vector<FrequentAccount> demoAccounts()
{
    return {
        {"5501", "上海云栖网络科技有限公司", "31050161393600001234"},
        {"5502", "杭州星河广告有限公司", "571908812210601"},
        {"5503", "李晓明", "13800138000"},
        {"5504", "深圳前海数据服务有限公司", "755912345610802"},
        {"5505", "北京字节跳动科技有限公司", "110060149018800045678"},
        {"5506", "王芳", ""},
        {"5507", "阿里云计算有限公司", "alipay-cloud@aliyun.com"},
        {"5508", "腾讯云计算（北京）有限责任公司", "wx-pay-1900000109"},
    };
}

// The keep callbacks below convert whole vectors of accounts to and from JSON through this, so a
// member added to the struct has to be named here as well to be carried along.
DEV_KEEP_FIELDS(FrequentAccount, id, name, account)

struct FrequentStore {
    // Guards both the list and the counter; handlers hold it until their answer is built, because
    // they read elements in place.
    std::mutex mutex;
    std::vector<FrequentAccount> accounts = demoAccounts();
    // The last number given out, not the next free one: creation increments first, so the first
    // new account gets 5601, clear of the demo ids 5501 to 5508.
    long long nextId = 5600;
};

// The map is keyed by the backend's address and entries are not removed, so the returned reference
// stays valid after the guard is released. The guard covers only the lookup; the store's contents
// need the store's own mutex.
FrequentStore& storeOf(DevBackend& backend)
{
    static std::mutex guard;
    static std::map<const DevBackend*, std::unique_ptr<FrequentStore>> stores;
    std::lock_guard lock(guard);
    auto& store = stores[&backend];
    if (!store) {
        store = std::make_unique<FrequentStore>();
    }
    return *store;
}

Json accountJson(const FrequentAccount& account)
{
    return {{"id", account.id}, {"name", account.name}, {"account", account.account}};
}

} // namespace

void mountDevFinanceFrequent(DevRoutes& server, DevBackend& backend)
{
    DevLedger& ledger = devLedger(backend);
    FrequentStore& store = storeOf(backend);
    backend.keep(
        "finance.frequent_accounts",
        [&store] {
            std::lock_guard lock(store.mutex);
            return Json{{"accounts", store.accounts}, {"next_id", store.nextId}};
        },
        [&store](const Json& in) {
            // Converted before the lock is taken and before anything is assigned, so a list that
            // does not convert throws and leaves the stored accounts as they were.
            auto accounts = in.at("accounts").get<std::vector<FrequentAccount>>();
            std::lock_guard lock(store.mutex);
            store.accounts = std::move(accounts);
            store.nextId = in.at("next_id").get<long long>();
        });
    {
        // A backend made where an earlier one lived starts from the demo set again.
        std::lock_guard lock(store.mutex);
        store.accounts = demoAccounts();
        store.nextId = 5600;
    }

    server.on("GET", "/api/finance/flows/channel-account-options", [&backend, &ledger](const RecordedRequest& request) {
        if (!backend.accountOf(request)) {
            return devUnauthorised();
        }
        const std::string side = request.queryValue("side").value_or("");
        // A missing side became an empty string above and is refused here too, as the choices
        // exist only for one side at a time.
        if (side != "INCOME" && side != "OUTCOME") {
            return devFailure(400, 400, "side 参数无效");
        }
        Json options = Json::array();
        std::set<std::string> seen;
        int banks = 0;
        // The ledger hands out a copy of its flows, so its lock is not held while the options are
        // built.
        for (const Json& flow : ledger.flows()) {
            if (devText(flow, "finance_type") != side) {
                continue;
            }
            const std::string channel = devText(flow, "payment_channel");
            const std::string number = devText(flow, "own_number");
            const std::string key = channel + ":" + number;
            // Flows without a channel are skipped before they reach the set. For the rest the
            // first flow with a key supplies the option, so a second "BANK:123" adds nothing and
            // options keep the order of first appearance.
            if (channel.empty() || !seen.insert(key).second) {
                continue;
            }
            // The bank counter moves only for BANK options, since the channel is tested first, and
            // only after repeats are dropped. It thus counts distinct bank accounts: the first
            // sees 0 and gets the name, later ones keep it empty.
            std::string shortName;
            if (channel == "WXPAY") {
                shortName = "微信收款商户";
            } else if (channel == "ALIPAY") {
                shortName = "支付宝企业户";
            } else if (channel == "BANK" && banks++ == 0) {
                shortName = "招行基本户";
            }
            Json option = {{"account_key", key},
                           {"channel_type", channel},
                           {"party_name", devText(flow, "own_name")},
                           {"short_name", shortName},
                           {"account_no", number}};
            // The tail is given only when it is shorter than the number: "31050161393600001234"
            // yields "1234", while a four-character number has no such field.
            if (number.size() > 4) {
                option["account_tail"] = number.substr(number.size() - 4);
            }
            options.push_back(option);
        }
        return devOk(options);
    });

    server.on("GET", "/api/finance/flow-accounts", [&backend, &store](const RecordedRequest& request) {
        if (!backend.accountOf(request)) {
            return devUnauthorised();
        }
        const std::string keyword = request.queryValue("keyword").value_or("");
        std::size_t limit = 1000;
        if (const auto given = request.queryValue("limit")) {
            try {
                limit = static_cast<std::size_t>(std::stoul(*given));
            } catch (const std::exception&) {
                return devFailure(400, 400, "limit 参数无效");
            }
        }
        Json answer = Json::array();
        std::lock_guard lock(store.mutex);
        for (const FrequentAccount& account : store.accounts) {
            // The limit counts matches already collected, not accounts looked at, so a match far
            // down the list is still found; a limit of 0 gives an empty list.
            if (answer.size() >= limit) {
                break;
            }
            // A plain case-sensitive substring test on either field: "138" finds 李晓明 among the
            // demo accounts through the number 13800138000.
            if (keyword.empty() || account.name.find(keyword) != std::string::npos ||
                account.account.find(keyword) != std::string::npos) {
                answer.push_back(accountJson(account));
            }
        }
        return devOk(answer);
    });

    server.on("POST", "/api/finance/flow-accounts", [&backend, &store](const RecordedRequest& request) {
        if (!backend.accountOf(request)) {
            return devUnauthorised();
        }
        const auto body = devBody(request);
        const std::string name = body ? devText(*body, "name") : std::string();
        const std::string account = body ? devText(*body, "account") : std::string();
        // An unreadable body also ends here, because it leaves the name empty. The account number
        // may be blank, as it is for one demo entry.
        if (name.empty()) {
            return devFailure(422, 422, "请填写名称");
        }
        std::lock_guard lock(store.mutex);
        // Posting the same name and number again answers the existing entry, so a repeated request
        // adds no second one. The same name with another number counts as new.
        for (const FrequentAccount& known : store.accounts) {
            if (known.name == name && known.account == account) {
                return devOk(accountJson(known));
            }
        }
        // New entries go to the front, so they lead the list; the answer below relies on that by
        // reading front() under the same lock.
        store.accounts.insert(store.accounts.begin(), {std::to_string(++store.nextId), name, account});
        return devOk(accountJson(store.accounts.front()));
    });

    server.onPrefix("DELETE", "/api/finance/flow-accounts/", [&backend, &store](const RecordedRequest& request) {
        if (!backend.accountOf(request)) {
            return devUnauthorised();
        }
        const std::string id = request.path.substr(std::string("/api/finance/flow-accounts/").size());
        std::lock_guard lock(store.mutex);
        const auto it = std::find_if(store.accounts.begin(), store.accounts.end(),
                                     [&](const FrequentAccount& account) { return account.id == id; });
        // Deleting the same id twice ends here the second time, since the first call has removed
        // the entry.
        if (it == store.accounts.end()) {
            return devFailure(404, 404, "常用账号不存在或已删除");
        }
        store.accounts.erase(it);
        return devOk(nullptr);
    });
}

} // namespace testsupport
