// The development backend's flow entry: new flows (JSON or multipart with
// their proofs), edits with their version check, proof uploads of stored
// flows, proof previews and the related-flow search, all over the demo ledger.

#include "support/dev_backend_features.h"
#include "support/dev_backend_finance_flows.h"
#include "support/dev_backend_keep.h"
#include "support/dev_backend_png.h"

#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

struct Upload {
    std::string name;
    std::string bytes;
};

// add and find take the mutex themselves, so code that already holds it, like the keep callbacks,
// must use the members directly. Ids count up from 880001 and are never reused while the counter
// runs.
struct Uploads {
    std::mutex mutex;
    std::map<std::string, Upload> files;
    long long next = 880001;

    std::string add(Upload upload)
    {
        std::lock_guard lock(mutex);
        const std::string id = std::to_string(next++);
        files.emplace(id, std::move(upload));
        return id;
    }
    // Returns a copy, bytes included, so the caller can use it after the lock is released.
    std::optional<Upload> find(const std::string& id)
    {
        std::lock_guard lock(mutex);
        const auto it = files.find(id);
        return it == files.end() ? std::nullopt : std::optional<Upload>(it->second);
    }
};

// The bytes are an arbitrary file and need not be valid UTF-8, which JSON text requires, so they
// are kept as base64. The library finds this function and its counterpart through the namespace of
// Upload, so they must stay beside it.
void to_json(Json& out, const Upload& upload)
{
    out = {{"name", upload.name}, {"bytes", devBase64(upload.bytes)}};
}

void from_json(const Json& in, Upload& upload)
{
    upload.name = in.at("name").get<std::string>();
    upload.bytes = devFromBase64(in.at("bytes").get<std::string>());
}

// Pairs the name a proof has in a request with the flow member that lists its asset ids. Both
// upload routes check kinds against this table.
const std::vector<std::pair<std::string, std::string>>& proofKinds()
{
    static const std::vector<std::pair<std::string, std::string>> kinds{
        {"payment_cert", "payment_asset_ids"},
        {"invoice_cert", "invoice_asset_ids"},
        {"reimbursement_cert", "reimbursement_asset_ids"},
    };
    return kinds;
}

// The time is UTC. strftime has no milliseconds, so they are added separately and padded to three
// digits: 7 becomes ".007Z". The text also serves as the flow's version.
std::string nowText()
{
    using namespace std::chrono;
    const auto now = time_point_cast<milliseconds>(system_clock::now());
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(now.time_since_epoch().count() % 1000));
    return std::string(buffer) + millis;
}

// The body's code differs from the HTTP status here, and data carries the id of the flow already
// stored, so the client can open that one.
Answer duplicateOf(const std::string& id)
{
    Json envelope = {{"code", 10019}, {"message", "已有历史记录"}, {"data", id}};
    return Answer::json(409, envelope.dump());
}

// What the server refuses outright; the client's own checks come first.
std::optional<std::string> refusal(const Json& body)
{
    const std::string type = devText(body, "finance_type");
    if (type != "INCOME" && type != "OUTCOME") {
        return "收支类型无效";
    }
    if (devText(body, "title").empty()) {
        return "标题不能为空";
    }
    // The amount must be a JSON integer above zero: 100 passes, while 12.5, "100" and 0 are
    // refused. The type is tested before the value is read.
    const auto amount = body.find("amount");
    if (amount == body.end() || !amount->is_number_integer() || amount->get<long long>() <= 0) {
        return "金额必须大于 0";
    }
    if (devText(body, "paid_at").empty()) {
        return "支付时间不能为空";
    }
    return std::nullopt;
}

// The category's name and icon as the ledger's other flows carry them.
void fillCategory(Json& flow, const std::vector<Json>& flows)
{
    // These are the fallbacks, with the code standing in for the name. They remain when the flow
    // has no category or no other flow knows it, and they also clear what an edited flow had from
    // its former category.
    flow["category_name"] = flow.value("category_code", Json(nullptr));
    flow["icon_asset_id"] = nullptr;
    flow["icon_url"] = "";
    if (!flow["category_id"].is_string()) {
        return;
    }
    const Json category = flow["category_id"];
    // Read through find: a flow the client made carries a category id but
    // none of the other members, and indexing a const object by a missing key
    // is undefined.
    const auto member = [](const Json& other, const char* key) {
        const auto found = other.find(key);
        return found != other.end() ? *found : Json(nullptr);
    };
    // The first flow with the same category id and a text code supplies all four members. Flows
    // that carry only the id are passed over, as they would spread empty names.
    for (const Json& other : flows) {
        if (member(other, "category_id") == category && member(other, "category_code").is_string()) {
            flow["category_code"] = member(other, "category_code");
            flow["category_name"] = member(other, "category_name");
            flow["icon_asset_id"] = member(other, "icon_asset_id");
            flow["icon_url"] = member(other, "icon_url").is_string() ? member(other, "icon_url") : Json("");
            return;
        }
    }
}

// Takes the body's fields into a stored flow.
void merge(Json& flow, const Json& body)
{
    // Only these members are taken, so a body cannot set the id, the tenant or the version. A
    // member the body leaves out keeps its stored value, while an explicit null overwrites it.
    for (const char* key :
         {"finance_type", "category_id", "category_code", "payment_channel", "paid_at", "title", "amount", "payer_name",
          "payer_account", "payer_id", "payer_bank_name", "payee_name", "payee_account", "payee_id", "payee_bank_name",
          "reimbursement_status", "tax_status", "invoice_status", "payment_asset_ids", "invoice_asset_ids",
          "reimbursement_asset_ids", "parent_ids", "parent_transaction_nos", "channel_trans_no", "channel_refund_no",
          "remark"}) {
        if (body.contains(key)) {
            flow[key] = body[key];
        }
    }
    // Indexing creates a missing member as null, so both an absent and a null text end up as the
    // empty string. The two parent lists below are made arrays in the same way.
    for (const char* key : {"payer_name", "payer_account", "payee_name", "payee_account", "channel_trans_no", "remark"}) {
        if (flow[key].is_null()) {
            flow[key] = "";
        }
    }
    if (!flow["parent_transaction_nos"].is_array()) {
        flow["parent_transaction_nos"] = Json::array();
    }
    if (!flow["parent_ids"].is_array()) {
        flow["parent_ids"] = Json::array();
    }
    // The own side is the payee of an income and the payer of an expense. It is derived after the
    // fields are merged, since an edit may change the type or either party. Accounts created from
    // a flow are matched against own_number.
    const bool income = devText(flow, "finance_type") == "INCOME";
    flow["own_name"] = income ? flow["payee_name"] : flow["payer_name"];
    flow["own_number"] = income ? flow["payee_account"] : flow["payer_account"];
}

// The own channel account the body names, if any, linked as the server links
// it; a body without one leaves the flow unlinked. Answers a refusal.
std::optional<std::string> linkOwnAccount(const DevLedger& ledger, Json& flow, const Json& body)
{
    // An edit has to repeat channel_account_id to keep the link, since leaving it out unlinks the
    // flow.
    const std::string id = devText(body, "channel_account_id");
    if (id.empty()) {
        flow["channel_account"] = nullptr;
        return std::nullopt;
    }
    if (!ledger.linkAccount(flow, id)) {
        return "渠道账号不存在";
    }
    return std::nullopt;
}

// The defaults are set first and the body is merged over them, so the client's values win where it
// sent any. Creation and update time start out equal.
Json newFlow(const std::string& id, const Json& body)
{
    Json flow;
    flow["id"] = id;
    flow["tenant_id"] = DevLedger::tenantId;
    flow["channel_refund_no"] = "";
    flow["payer_id"] = "";
    flow["payee_id"] = "";
    flow["payer_bank_name"] = "";
    flow["payee_bank_name"] = "";
    DevLedger::stampNew(flow);
    flow["created_at"] = nowText();
    flow["updated_at"] = flow["created_at"];
    merge(flow, body);
    return flow;
}

// A page of a proof drawn as a picture: the image itself when it is a PNG,
// otherwise a white sheet with grey lines.
std::string renderedPage(const Upload& upload)
{
    static const std::string signature("\x89PNG", 4);
    if (upload.bytes.rfind(signature, 0) == 0) {
        return upload.bytes;
    }
    return devPng(120, 160, [](std::uint32_t x, std::uint32_t y) {
        // The lines are three pixels high and repeat every 14, the first at y 28, within x 15 to
        // 105. The border is two pixels wide on all four sides of the 120 by 160 sheet.
        const bool line = y > 24 && y < 140 && y % 14 < 3 && x > 14 && x < 106;
        const bool border = x < 2 || y < 2 || x > 117 || y > 157;
        return line || border ? DevRgb{200, 204, 212} : DevRgb{255, 255, 255};
    });
}

// The picture travels inside the JSON as base64, so no second request is needed. Each proof is
// shown as one page.
Answer preview(Uploads& uploads, const std::string& id)
{
    const auto upload = uploads.find(id);
    if (!upload) {
        return devFailure(404, 404, "凭证不存在");
    }
    const QByteArray png = QByteArray::fromStdString(renderedPage(*upload));
    return devOk({{"pages", 1}, {"image", png.toBase64().toStdString()}});
}

std::string lower(std::string text)
{
    for (char& c : text) {
        // The cast matters for UTF-8 titles: their bytes may be negative as char, and tolower is
        // undefined for such values.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

void mountDevFinanceEntry(DevRoutes& server, DevBackend& backend)
{
    DevLedger& ledger = devLedger(backend);
    auto uploads = std::make_shared<Uploads>();
    backend.keep(
        "finance.proofs",
        [uploads] {
            std::lock_guard lock(uploads->mutex);
            return Json{{"files", uploads->files}, {"next", uploads->next}};
        },
        [uploads](const Json& in) {
            // The files are decoded before the lock is taken, so an unreadable state throws before
            // anything is replaced.
            auto files = in.at("files").get<std::map<std::string, Upload>>();
            std::lock_guard lock(uploads->mutex);
            uploads->files = std::move(files);
            uploads->next = in.at("next").get<long long>();
        });
    const auto signedIn = [&backend](const RecordedRequest& request) { return backend.accountOf(request).has_value(); };

    server.on("PUT", "/api/finance/flows/submissions", [&ledger, uploads, signedIn](const RecordedRequest& request) {
        if (!signedIn(request)) {
            return devUnauthorised();
        }
        // A flow arrives either as a plain JSON body or as a multipart request with a "flow" part.
        // Every other part is taken for a proof, and its name is checked later.
        std::optional<Json> body;
        std::vector<std::pair<std::string, Upload>> files;
        if (request.parts.empty()) {
            body = devBody(request);
        } else {
            for (const RecordedPart& part : request.parts) {
                if (part.name == "flow") {
                    // A parse error leaves the body empty, and the check after the loop then
                    // answers 422 for it, just as for a missing "flow" part.
                    try {
                        body = Json::parse(part.content);
                    } catch (const Json::parse_error&) {
                    }
                } else {
                    files.push_back({part.name, Upload{part.filename.value_or(""), part.content}});
                }
            }
        }
        if (!body || !body->is_object()) {
            return devFailure(422, 422, "请求内容无效");
        }
        if (auto refused = refusal(*body)) {
            return devFailure(422, 422, *refused);
        }
        // Only a flow with a transaction number can be a duplicate; flows entered without one are
        // never compared.
        const std::string number = devText(*body, "channel_trans_no");
        if (!number.empty()) {
            for (const Json& flow : ledger.flows()) {
                if (devText(flow, "channel_trans_no") == number) {
                    return duplicateOf(devText(flow, "id"));
                }
            }
        }
        // Proofs are stored only after the content and duplicate checks, so a request refused by
        // those leaves no files behind.
        for (const auto& [name, upload] : files) {
            bool known = false;
            for (const auto& [kind, key] : proofKinds()) {
                if (name == kind) {
                    known = true;
                    // The list is created when the body has none or a null, and otherwise the new
                    // ids are added to those the body already names. This must happen before
                    // newFlow, which copies the lists from the body.
                    if (!(*body)[key].is_array()) {
                        (*body)[key] = Json::array();
                    }
                    (*body)[key].push_back(uploads->add(upload));
                }
            }
            if (!known) {
                return devFailure(422, 422, "未知的凭证类型");
            }
        }
        Json flow = newFlow(ledger.nextId(), *body);
        // The category is looked up before the flow is added, among the flows already in the
        // ledger.
        fillCategory(flow, ledger.flows());
        if (auto refused = linkOwnAccount(ledger, flow, *body)) {
            return devFailure(422, 422, *refused);
        }
        ledger.add(flow);
        return devOk(flow);
    });

    server.onPrefix("PATCH", "/api/finance/flows/", [&ledger, signedIn](const RecordedRequest& request) {
        if (!signedIn(request)) {
            return devUnauthorised();
        }
        const std::string id = request.path.substr(std::string("/api/finance/flows/").size());
        const auto body = devBody(request);
        if (!body) {
            return devFailure(422, 422, "请求内容无效");
        }
        // find gives the handler its own value to edit. Only replace writes it back, so a refusal
        // on the way leaves the stored flow as it was.
        auto flow = ledger.find(id);
        if (!flow) {
            return devFailure(404, 404, "流水不存在或已删除");
        }
        // The version is checked before the content, so an outdated form gets the 409 even when
        // its fields are invalid too.
        if (devText(*body, "expected_updated_at") != devText(*flow, "updated_at")) {
            return devFailure(409, 409, "该流水已被他人修改，请刷新后重试");
        }
        if (auto refused = refusal(*body)) {
            return devFailure(422, 422, *refused);
        }
        merge(*flow, *body);
        // This has to follow merge, since it reads the category id the edit has just set.
        fillCategory(*flow, ledger.flows());
        if (auto refused = linkOwnAccount(ledger, *flow, *body)) {
            return devFailure(422, 422, *refused);
        }
        (*flow)["updated_at"] = nowText();
        ledger.replace(id, *flow);
        return devOk(*flow);
    });

    server.onPrefix("POST", "/api/finance/flows/", [&ledger, uploads, signedIn](const RecordedRequest& request) {
        if (!signedIn(request)) {
            return devUnauthorised();
        }
        // /api/finance/flows/{id}/proofs/{kind}
        const std::string rest = request.path.substr(std::string("/api/finance/flows/").size());
        // The text before "/proofs/" is the flow's id and the text after it the kind:
        // "12/proofs/invoice_cert" gives "12" and "invoice_cert".
        const auto slash = rest.find("/proofs/");
        if (slash == std::string::npos) {
            return devFailure(404, 404, "接口不存在");
        }
        const std::string id = rest.substr(0, slash);
        const std::string kind = rest.substr(slash + std::string("/proofs/").size());
        if (!ledger.find(id)) {
            return devFailure(404, 404, "流水不存在或已删除");
        }
        bool known = false;
        for (const auto& entry : proofKinds()) {
            known = known || entry.first == kind;
        }
        if (!known) {
            return devFailure(422, 422, "未知的凭证类型");
        }
        for (const RecordedPart& part : request.parts) {
            if (part.name == "file" && !part.content.empty()) {
                // The first "file" part with content is stored and its asset id returned; further
                // parts are ignored. The flow itself is not changed here: it shows the proof once
                // an edit names the id in one of its lists.
                return devOk(uploads->add(Upload{part.filename.value_or(""), part.content}));
            }
        }
        return devFailure(422, 422, "请选择凭证文件");
    });

    server.onPrefix("GET", "/api/finance/uploads/", [uploads, signedIn](const RecordedRequest& request) {
        if (!signedIn(request)) {
            return devUnauthorised();
        }
        const std::string rest = request.path.substr(std::string("/api/finance/uploads/").size());
        const auto slash = rest.find('/');
        // This preview needs no flow, so it also works for a file that has been uploaded but not
        // yet saved with one.
        if (slash == std::string::npos || rest.substr(slash) != "/preview") {
            return devFailure(404, 404, "接口不存在");
        }
        return preview(*uploads, rest.substr(0, slash));
    });

    // The previews of proofs uploaded here, once they belong to a stored flow.
    ledger.onFlowGet([uploads](const RecordedRequest& request) -> std::optional<Answer> {
        const std::string prefix = "/api/finance/flows/";
        const std::string rest = request.path.substr(prefix.size());
        const auto at = rest.find("/invoices/");
        if (at == std::string::npos) {
            return std::nullopt;
        }
        std::string asset = rest.substr(at + std::string("/invoices/").size());
        // The length test makes sure an id is left once the eight characters of "/preview" are cut
        // off.
        const bool wantsPreview = asset.size() > 8 && asset.substr(asset.size() - 8) == "/preview";
        if (!wantsPreview) {
            return std::nullopt;
        }
        asset = asset.substr(0, asset.size() - 8);
        // Ids that were not uploaded here get no answer from this hook, so the ledger's seeded
        // proofs are left to the detail's own hook.
        if (!uploads->find(asset)) {
            return std::nullopt;
        }
        return preview(*uploads, asset);
    });

    server.on("GET", "/api/finance/flows/related-options", [&ledger, signedIn](const RecordedRequest& request) {
        if (!signedIn(request)) {
            return devUnauthorised();
        }
        const std::string keyword = lower(request.queryValue("keyword").value_or(""));
        const std::string exclude = request.queryValue("exclude_id").value_or("");
        Json items = Json::array();
        for (const Json& flow : ledger.flows()) {
            const std::string id = devText(flow, "id");
            // An empty keyword gives an empty list and not the whole ledger. The excluded id keeps
            // a flow from being offered as related to itself.
            if (id == exclude || keyword.empty()) {
                continue;
            }
            // The id must match in full, while the transaction number and title match on any part,
            // with case ignored on both sides.
            const bool hit = id == keyword || lower(devText(flow, "channel_trans_no")).find(keyword) != std::string::npos ||
                             lower(devText(flow, "title")).find(keyword) != std::string::npos;
            if (!hit) {
                continue;
            }
            items.push_back({{"id", id},
                             {"title", flow["title"]},
                             {"finance_type", flow["finance_type"]},
                             {"amount", flow["amount"]},
                             {"channel_trans_no", devText(flow, "channel_trans_no")},
                             {"channel_refund_no", devText(flow, "channel_refund_no")}});
            // The search stops at 20 hits, in ledger order, so a broad keyword may leave later
            // matches out.
            if (items.size() >= 20) {
                break;
            }
        }
        return devOk(items);
    });
}

} // namespace testsupport
