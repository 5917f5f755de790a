// The demo ledger's stored proofs and the detail's extras: proof previews and
// originals of stored flows, the access URL of an asset, the proof pictures
// themselves (served without the token, like every file URL), and a flow
// with three raw statement records and related flows.

#include "support/dev_backend_features.h"
#include "support/dev_backend_finance_flows.h"
#include "support/dev_backend_png.h"

#include <string>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

const std::string kFlowsPrefix = "/api/finance/flows/";
const std::string kProofFiles = "/files/finance/proofs/";

// Without a slash rfind returns npos, and adding one wraps it to 0, so the whole text is returned.
std::string lastSegment(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// Asset ids are plain numbers. An empty text is refused too, since proofPng hands the id to
// stoull, which throws when there are no digits.
bool digits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A scanned receipt: a white page with a tinted head and a few text lines.
std::string proofPng(const std::string& assetId)
{
    // The picture depends on the id alone, so one asset looks the same on every request. Asset
    // 880101 gives 1 and takes the second head colour.
    const unsigned seed = static_cast<unsigned>(std::stoull(assetId) % 5);
    const DevRgb heads[] = {{0x40, 0x9e, 0xff}, {0xe9, 0x78, 0x3d}, {0x67, 0xc2, 0x3a}, {0x8e, 0x5c, 0xd9},
                            {0xf5, 0x6c, 0x6c}};
    const DevRgb head = heads[seed];
    return devPng(268, 200, [head, seed](std::uint32_t x, std::uint32_t y) {
        if (y < 36) {
            return head;
        }
        // Text lines are 6 pixels high and start every 24 pixels from y 50, five in all. Their
        // right ends vary by 0, 40 or 80 pixels: with seed 1 the line at y 50 runs to x 248 and
        // the one at y 74 to 208. For y below 50 the unsigned subtraction wraps, but the y >= 50
        // test rules those rows out.
        const bool line = (y - 50) % 24 < 6 && y >= 50 && y < 170 && x >= 20 && x < 248 - ((y / 24 + seed) % 3) * 40;
        return line ? DevRgb{0xd0, 0xd4, 0xdb} : DevRgb{0xff, 0xff, 0xff};
    });
}

Json fileOf(const std::string& origin, const std::string& assetId)
{
    return {{"url", origin + kProofFiles + assetId + ".png"}};
}

// Looks through all three proof lists. The contains test is needed because the flow is const,
// where indexing a missing key is undefined.
bool holdsAsset(const Json& flow, const std::string& assetId)
{
    for (const char* key : {"payment_asset_ids", "invoice_asset_ids", "reimbursement_asset_ids"}) {
        if (flow.contains(key) && flow[key].is_array()) {
            for (const Json& id : flow[key]) {
                if (id.is_string() && id.get<std::string>() == assetId) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Stored proofs on a few flows, and the campaign's statement with three rows.
void enrich(DevLedger& ledger)
{
    long long nextAsset = 880101;
    // Ids are handed out in call order, so the same ledger gets the same asset numbers on each
    // start.
    const auto asset = [&nextAsset] { return std::to_string(nextAsset++); };
    ledger.update([&](std::vector<Json>& flows) {
        int withProofs = 0;
        for (Json& flow : flows) {
            Json& raw = flow["channel_raw_data"];
            // The limit of three keeps a flow that already has its three records from growing
            // again.
            if (raw.is_object() && raw["records"].is_array() && raw["records"].size() < 3) {
                // This is a copy and not a reference, because the push_back calls below may move
                // the array's elements.
                const Json first = raw["records"].empty() ? Json::object() : raw["records"][0];
                Json second = first;
                second["摘要"] = "联名推广服务费 第二期";
                second["收入金额"] = nullptr;
                second["附言"] = "";
                Json third = {{"交易时间", first.value("交易时间", "")},
                              {"对方户名", first.value("对方户名", "")},
                              {"对方账号", "   "},
                              {"收入金额", 0},
                              {"扩展信息", {{"批次", "B-202612"}, {"复核", true}}},
                              {"摘要", "银行代收手续费冲正"}};
                raw["records"].push_back(second);
                raw["records"].push_back(third);
                // One asset sits in both the payment and the invoice list. If this is the first
                // flow served, the shared asset is 880101, payments hold 880102 and 880101, and
                // invoices 880101 and 880103.
                const std::string shared = asset();
                flow["payment_asset_ids"] = Json::array({asset(), shared});
                flow["invoice_asset_ids"] = Json::array({shared, asset()});
                flow["reimbursement_asset_ids"] = Json::array();
                flow["remark"] = "联名推广服务费，含两期";
            } else if (flow.value("finance_type", "") == "OUTCOME" && withProofs < 6 &&
                       flow["payment_asset_ids"].is_array() && flow["payment_asset_ids"].empty()) {
                // At most six expense flows without payment proofs get one, and the second, fourth
                // and sixth also get a reimbursement proof.
                ++withProofs;
                flow["payment_asset_ids"] = Json::array({asset()});
                if (withProofs % 2 == 0) {
                    flow["reimbursement_asset_ids"] = Json::array({asset()});
                }
            }
        }
    });
}

} // namespace

void mountDevFinanceDetail(DevRoutes& server, DevBackend& backend)
{
    DevLedger& ledger = devLedger(backend);
    // The proofs are added before the handlers are registered, so no request handled by them sees
    // the flows half filled.
    enrich(ledger);
    const std::string origin = server.origin();

    // "/api/finance/flows/{id}/invoices/{asset}" and its "/preview".
    ledger.onFlowGet([&ledger, origin](const RecordedRequest& request) -> std::optional<Answer> {
        std::string rest = request.path.substr(kFlowsPrefix.size());
        const auto slash = rest.find('/');
        if (slash == std::string::npos) {
            return std::nullopt;
        }
        const std::string flowId = rest.substr(0, slash);
        rest = rest.substr(slash);
        const std::string invoices = "/invoices/";
        if (rest.rfind(invoices, 0) != 0) {
            return std::nullopt;
        }
        rest = rest.substr(invoices.size());
        // "/preview" has eight characters, and the size must exceed that so an id remains:
        // "880101/preview" gives 880101.
        const bool preview = rest.size() > 8 && rest.compare(rest.size() - 8, 8, "/preview") == 0;
        const std::string assetId = preview ? rest.substr(0, rest.size() - 8) : rest;
        if (!digits(assetId)) {
            return std::nullopt;
        }
        const auto flow = ledger.find(flowId);
        if (!flow) {
            return devFailure(404, 404, "流水不存在或已删除");
        }
        // The asset must be listed on the very flow in the path; another flow's asset is answered
        // as missing.
        if (!holdsAsset(*flow, assetId)) {
            return devFailure(404, 404, "凭证不存在");
        }
        if (preview) {
            // Each proof has one page, so a request without a page or with page 1 is served and
            // any other page is refused.
            const auto page = request.query.find("page");
            if (page != request.query.end() && page->second != "1") {
                return devFailure(400, 400, "页码超出范围");
            }
            Json answer = fileOf(origin, assetId);
            answer["pages"] = 1;
            return devOk(answer);
        }
        return devOk(fileOf(origin, assetId));
    });

    server.onPrefix("GET", "/api/assets/", [&backend, origin](const RecordedRequest& request) {
        if (!backend.accountOf(request)) {
            return devUnauthorised();
        }
        const std::string prefix = "/api/assets/";
        const std::string rest = request.path.substr(prefix.size());
        const auto slash = rest.find('/');
        // Any numeric id gets a URL without a look at the ledger, because the pictures are drawn
        // from the number and not stored.
        if (slash == std::string::npos || rest.substr(slash) != "/access" || !digits(rest.substr(0, slash))) {
            return devFailure(404, 404, "接口不存在");
        }
        return devOk(fileOf(origin, rest.substr(0, slash)));
    });

    server.onPrefix("GET", kProofFiles, [](const RecordedRequest& request) {
        std::string name = lastSegment(request.path);
        // Cuts the extension, so "880101.png" becomes "880101"; a name without a dot stays whole.
        name = name.substr(0, name.find('.'));
        if (!digits(name)) {
            return Answer::text(404, "not found");
        }
        return Answer::text(200, proofPng(name), "image/png");
    });
}

} // namespace testsupport
