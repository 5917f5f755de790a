// Finance catalogues of the development backend: about forty categories over
// three levels (the PLIMO and DEVELOP groups, the four well-known PLIMO_*
// codes), a dozen generated icons served as plain PNG files, and the
// library's upload, order and delete.

#include "support/dev_backend_features.h"
#include "support/dev_backend_finance_flows.h"
#include "support/dev_backend_keep.h"
#include "support/dev_backend_png.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

// An uploaded icon keeps the bytes it came with; only the seeded ones are drawn here.
struct Icon {
    std::string id;
    std::string bytes;
};

// The tree is held as a flat list linked by parentId, so a category's level is not stored but
// follows from its chain of parents.
struct Category {
    std::string id;
    std::string parentId;  // empty: top level
    std::string iconId;    // empty: none
    std::string code;
    std::string name;
    // Position among the siblings, counted from 1. The list itself is not kept in this order.
    long long sort = 0;
};

// One instance is shared by the handlers, the state callbacks and the ledger's lookup. The mutex
// is not recursive, so the helpers that take a Finance leave locking to their caller.
struct Finance {
    std::mutex mutex;
    std::vector<Icon> icons;
    std::vector<Category> categories;
    // The counters only move forward, so the id of a deleted row is not given out again. After
    // seeding, the next icon is 9113.
    long long nextIcon = 9101;
    long long nextCategory = 6201;
    // Set at mounting and left out of the saved state, so restored icons get URLs of the server
    // now running.
    std::string origin;
};

DEV_KEEP_FIELDS(Category, id, parentId, iconId, code, name, sort)

void to_json(Json& out, const Icon& icon)
{
    // The bytes are binary and JSON strings must be valid UTF-8, hence the base64 form.
    out = {{"id", icon.id}, {"png", devBase64(icon.bytes)}};
}

void from_json(const Json& in, Icon& icon)
{
    icon.id = in.at("id").get<std::string>();
    icon.bytes = devFromBase64(in.at("png").get<std::string>());
}

// A 64 × 64 icon: a coloured square with a lighter disc.
std::string iconPng(int n)
{
    const unsigned char hues[12][3] = {{0x40, 0x9e, 0xff}, {0x67, 0xc2, 0x3a}, {0xe9, 0x78, 0x3d}, {0xf5, 0x6c, 0x6c},
                                       {0x90, 0x93, 0x99}, {0x8e, 0x5c, 0xd9}, {0x13, 0xc2, 0xc2}, {0xfa, 0xad, 0x14},
                                       {0x2f, 0x54, 0xeb}, {0xeb, 0x2f, 0x96}, {0x52, 0xc4, 0x1a}, {0x72, 0x2e, 0xd1}};
    // The lambda below keeps a pointer into the local table, so it may be used only while this
    // call runs.
    const auto* base = hues[n % 12];
    // Radii run 10, 14, 18, 22, all below 32, so the disc stays inside the square. For n = 5 it is
    // 14.
    const int radius = 10 + (n % 4) * 4;
    return devPng(64, 64, [base, radius](std::uint32_t x, std::uint32_t y) {
        // The cast comes before the subtraction; unsigned coordinates left of the centre would
        // wrap round.
        const int dx = static_cast<int>(x) - 32;
        const int dy = static_cast<int>(y) - 32;
        const bool disc = dx * dx + dy * dy <= radius * radius;
        // Inside the disc each channel's distance to white shrinks to a third: 0x40 is 64, 191
        // short of 255, and becomes 255 - 63 = 192.
        const auto tone = [disc](unsigned char c) { return static_cast<unsigned char>(disc ? 255 - (255 - c) / 3 : c); };
        return DevRgb{tone(base[0]), tone(base[1]), tone(base[2])};
    });
}

// Builds the starting catalogue. Icons come first because categories refer to them by id, and a
// parent is added before its children because they need the id that add returns.
std::shared_ptr<Finance> seed()
{
    auto data = std::make_shared<Finance>();
    for (int i = 0; i < 12; ++i) {
        data->icons.push_back({std::to_string(data->nextIcon++), iconPng(i)});
    }
    // Looks up by position, which gives the ids 9101 to 9112 here because nothing has been
    // reordered yet.
    const auto icon = [&data](int i) { return data->icons[static_cast<std::size_t>(i)].id; };
    const auto add = [&data](const std::string& parent, const std::string& code, const std::string& name,
                             long long sort, const std::string& iconId = {}) {
        data->categories.push_back({std::to_string(data->nextCategory++), parent, iconId, code, name, sort});
        // Returned as a copy, so the ids kept below stay valid when the vector grows and moves its
        // rows.
        return data->categories.back().id;
    };
    // Ids follow the order of these calls: this one is 6201, DEVELOP 6202, OFFICE 6203. Putting a
    // row in between shifts the ids after it.
    const std::string plimo = add("", "PLIMO", "PLIMO", 1, icon(0));
    const std::string develop = add("", "DEVELOP", "DEVELOP", 2, icon(1));
    const std::string office = add("", "OFFICE", "行政办公", 3, icon(2));
    const std::string payment = add(plimo, "PLIMO_USER_PAYMENT", "用户付费", 1, icon(3));
    add(payment, "PLIMO_PAYMENT_VIP", "会员订阅", 1);
    add(payment, "PLIMO_PAYMENT_AVATAR", "AI 头像", 2);
    add(payment, "PLIMO_PAYMENT_COIN", "金币充值", 3);
    add(plimo, "PLIMO_USER_PAYMENT_FEE", "支付手续费", 2, icon(4));
    const std::string refund = add(plimo, "PLIMO_USER_REFUND", "用户退款", 3, icon(5));
    add(refund, "PLIMO_REFUND_ORIGINAL", "原路退款", 1);
    add(refund, "PLIMO_REFUND_MANUAL", "人工退款", 2);
    add(plimo, "PLIMO_KOL_WITHDRAW", "KOL 提现", 4, icon(6));
    const std::string ai = add(plimo, "PLIMO_AI_COST", "AI 成本", 5, icon(7));
    add(ai, "PLIMO_AI_IMAGE", "图像生成", 1);
    add(ai, "PLIMO_AI_TEXT", "文本生成", 2);
    add(ai, "PLIMO_AI_VIDEO", "视频生成", 3);
    // Without an icon of its own; flowCategory gives its flows the icon of PLIMO, 9101.
    add(plimo, "PLIMO_ADS", "投放推广", 6);
    add(plimo, "PLIMO_STORE_FEE", "应用商店分成", 7);
    const std::string cloud = add(develop, "DEVELOP_CLOUD", "云服务", 1, icon(8));
    add(cloud, "DEVELOP_CLOUD_SERVER", "服务器", 1);
    add(cloud, "DEVELOP_CLOUD_STORAGE", "对象存储", 2);
    add(cloud, "DEVELOP_CLOUD_CDN", "CDN 流量", 3);
    add(cloud, "DEVELOP_CLOUD_SMS", "短信", 4);
    const std::string tools = add(develop, "DEVELOP_TOOLS", "开发工具", 2, icon(9));
    add(tools, "DEVELOP_TOOLS_IDE", "IDE 授权", 1);
    add(tools, "DEVELOP_TOOLS_CI", "持续集成", 2);
    add(develop, "DEVELOP_DOMAIN", "域名证书", 3);
    add(develop, "DEVELOP_OUTSOURCE", "外包开发", 4);
    const std::string staff = add(office, "OFFICE_STAFF", "人员薪酬", 1, icon(10));
    add(staff, "OFFICE_STAFF_SALARY", "工资", 1);
    add(staff, "OFFICE_STAFF_BONUS", "奖金", 2);
    add(staff, "OFFICE_STAFF_INSURANCE", "社保公积金", 3);
    add(office, "OFFICE_RENT", "房租物业", 2, icon(11));
    add(office, "OFFICE_SUPPLIES", "办公用品", 3);
    add(office, "OFFICE_TRAVEL", "差旅交通", 4);
    add(office, "OFFICE_MEAL", "团建餐饮", 5);
    add(office, "OFFICE_TAX", "税费", 6);
    add(office, "OFFICE_TRAINING", "培训学习", 7);
    // A top-level category without an icon has no ancestor to borrow from, so its flows carry a
    // null icon id and an empty URL.
    add("", "INTEREST", "利息收入", 4);
    add("", "OTHER", "其他", 5);
    return data;
}

// Inside the data "none" is an empty string, while the replies say null.
Json idOrNull(const std::string& id)
{
    return id.empty() ? Json(nullptr) : Json(id);
}

// Rows go out in stored order with their sort value, so a reader must sort siblings itself. The
// icon is the category's own, not an inherited one. The caller holds the lock.
Json categoryList(const Finance& data)
{
    Json list = Json::array();
    for (const Category& c : data.categories) {
        list.push_back({{"id", c.id},
                        {"parent_id", idOrNull(c.parentId)},
                        {"icon_asset_id", idOrNull(c.iconId)},
                        {"code", c.code},
                        {"name", c.name},
                        {"sort", c.sort}});
    }
    return list;
}

Json iconEntry(const Finance& data, const Icon& icon)
{
    // The URL ends in .png whatever file was uploaded; the file route below cuts the ending off to
    // find the id.
    return {{"id", icon.id}, {"url", data.origin + "/files/finance/icons/" + icon.id + ".png"}};
}

// A missing key or a value that is no array gives an empty list, and entries that are not strings
// are dropped. The order handlers then find a mismatch with the current rows and refuse.
std::vector<std::string> idList(const Json& body, const char* key)
{
    std::vector<std::string> ids;
    const auto it = body.find(key);
    if (it == body.end() || !it->is_array()) {
        return ids;
    }
    for (const Json& v : *it) {
        if (v.is_string()) {
            ids.push_back(v.get<std::string>());
        }
    }
    return ids;
}

// "/api/finance/icons/9105" gives "9105"; a path ending in a slash gives "", which matches no
// row's id.
std::string lastSegment(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// A category as the ledger's flows carry it, with the icon of its nearest
// ancestor that has one; the caller holds the lock.
std::optional<Json> flowCategory(const Finance& data, const std::string& idOrCode)
{
    // The pointer leads into the vector, so it is good only while the lock is held and no category
    // is added or erased.
    const auto byId = [&data](const std::string& id) -> const Category* {
        for (const Category& c : data.categories) {
            if (c.id == id) {
                return &c;
            }
        }
        return nullptr;
    };
    // An id match wins; codes are tried only when there is none, and then the first row with that
    // code is taken.
    const Category* found = byId(idOrCode);
    for (const Category& c : data.categories) {
        if (found == nullptr && c.code == idOrCode) {
            found = &c;
        }
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    const Category* withIcon = found;
    // PLIMO_PAYMENT_VIP has no icon, so one step up to PLIMO_USER_PAYMENT finds 9104 and stops.
    // The walk also ends at the top level, at a parent that is not in the list, or after eight
    // steps, so a loop of parents cannot hang it.
    for (int depth = 0; withIcon != nullptr && withIcon->iconId.empty() && depth < 8; ++depth) {
        withIcon = withIcon->parentId.empty() ? nullptr : byId(withIcon->parentId);
    }
    const std::string icon = withIcon != nullptr ? withIcon->iconId : std::string();
    // Id, code and name are those of the category found; only the icon may come from an ancestor.
    return Json{{"id", found->id},
                {"code", found->code},
                {"name", found->name},
                {"icon_asset_id", idOrNull(icon)},
                {"icon_url", icon.empty() ? std::string() : data.origin + "/files/finance/icons/" + icon + ".png"}};
}

void mountDevFinance(DevRoutes& server, DevBackend& backend)
{
    // Each handler captures this shared pointer, so the data lives as long as any of them does.
    auto data = seed();
    data->origin = server.origin();
    // The first function writes the state and the second reads it back; their four keys must stay
    // the same on both sides.
    backend.keep(
        "finance.categories",
        [data] {
            std::lock_guard lock(data->mutex);
            return Json{{"icons", data->icons},
                        {"categories", data->categories},
                        {"next_icon", data->nextIcon},
                        {"next_category", data->nextCategory}};
        },
        [data](const Json& in) {
            // Both lists are converted before the lock is taken, so a malformed one throws while
            // the current lists are still untouched.
            auto icons = in.at("icons").get<std::vector<Icon>>();
            auto categories = in.at("categories").get<std::vector<Category>>();
            std::lock_guard lock(data->mutex);
            data->icons = std::move(icons);
            data->categories = std::move(categories);
            // The counters come back with the lists; otherwise new rows could take ids that
            // restored rows already have.
            data->nextIcon = in.at("next_icon").get<long long>();
            data->nextCategory = in.at("next_category").get<long long>();
        });
    // Holds the backend by reference, so the backend must outlive the routes. Handlers ask it
    // before they take the lock.
    const auto guard = [&backend](const RecordedRequest& request) { return backend.accountOf(request).has_value(); };
    // Lets the ledger resolve a flow's category from this live catalogue, so a renamed category
    // shows its new name at the next lookup. It takes the lock itself and must not be called by
    // code that already holds it.
    devLedger(backend).setCategoryLookup([data](const std::string& idOrCode) {
        std::lock_guard lock(data->mutex);
        return flowCategory(*data, idOrCode);
    });

    // Icon files are served without the token, like every file URL.
    server.onPrefix("GET", "/files/finance/icons/", [data](const RecordedRequest& request) {
        std::lock_guard lock(data->mutex);
        std::string name = lastSegment(request.path);
        // "9105.png" becomes "9105"; a name without a dot stays whole, because find then returns
        // npos.
        name = name.substr(0, name.find('.'));
        for (const Icon& icon : data->icons) {
            if (icon.id == name) {
                return Answer::text(200, icon.bytes, "image/png");
            }
        }
        return Answer::text(404, "not found");
    });

    server.onPrefix("GET", "/api/finance/icons", [data, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        std::lock_guard lock(data->mutex);
        Json list = Json::array();
        for (const Icon& icon : data->icons) {
            list.push_back(iconEntry(*data, icon));
        }
        return devOk(list);
    });
    server.onPrefix("POST", "/api/finance/icons", [data, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        // The part must be named "file" and carry a filename, so a plain form field of that name
        // does not count as an upload.
        const auto part = std::find_if(request.parts.begin(), request.parts.end(),
                                       [](const RecordedPart& p) { return p.name == "file" && p.filename; });
        if (part == request.parts.end() || part->content.empty()) {
            return devFailure(400, 400, "请选择图标文件");
        }
        std::lock_guard lock(data->mutex);
        // New icons go to the head of the library, which is why the reply can take the front
        // entry.
        data->icons.insert(data->icons.begin(), Icon{std::to_string(data->nextIcon++), part->content});
        return devOk(iconEntry(*data, data->icons.front()));
    });
    server.onPrefix("PUT", "/api/finance/icons/order", [data, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        const auto body = devBody(request);
        if (!body) {
            return devFailure(400, 400, "请求格式不正确");
        }
        std::lock_guard lock(data->mutex);
        std::vector<std::string> current;
        for (const Icon& icon : data->icons) {
            current.push_back(icon.id);
        }
        const auto previous = idList(*body, "previous_ids");
        const auto ordered = idList(*body, "ordered_ids");
        // The client's earlier order must equal the current one exactly, position by position, so
        // a stale page gets 409. The test comes first because the reorder changes the list as soon
        // as it succeeds. The new order must hold the same ids, so a missing or repeated one is
        // refused as well.
        if (previous != current ||
            !devReorderInPlace(data->icons, current, ordered, [](const Icon& icon) { return icon.id; })) {
            return devFailure(409, 409, "图标已变更，请刷新后重试");
        }
        return devOk(nullptr);
    });
    server.onPrefix("DELETE", "/api/finance/icons/", [data, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        const std::string id = lastSegment(request.path);
        std::lock_guard lock(data->mutex);
        const auto it = std::find_if(data->icons.begin(), data->icons.end(), [&id](const Icon& i) { return i.id == id; });
        if (it == data->icons.end()) {
            return devFailure(404, 404, "图标不存在");
        }
        // A category stores only the icon's id, so deleting an icon in use would leave that id
        // pointing at nothing. All twelve seeded icons start in use; 9105, for one, belongs to
        // PLIMO_USER_PAYMENT_FEE.
        if (std::any_of(data->categories.begin(), data->categories.end(),
                        [&id](const Category& c) { return c.iconId == id; })) {
            return devFailure(409, 409, "该图标正在被收支分类使用，不能删除");
        }
        data->icons.erase(it);
        return devOk(nullptr);
    });

    // One handler serves both read routes, so they return the same list.
    const auto list = [data, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        std::lock_guard lock(data->mutex);
        return devOk(categoryList(*data));
    };
    server.onPrefix("GET", "/api/finance/category-catalog", list);
    server.onPrefix("GET", "/api/finance/categories", list);
    server.onPrefix("PUT", "/api/finance/categories", [data, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        const auto body = devBody(request);
        if (!body) {
            return devFailure(400, 400, "请求格式不正确");
        }
        std::lock_guard lock(data->mutex);
        // The prefix route also receives the order path, so it is told apart here before the body
        // is read as a category.
        if (request.path == "/api/finance/categories/order") {
            // A null or missing parent_id reads as "", which is how top-level rows store their
            // parent, so the same loop covers that level.
            const std::string parent = devText(*body, "parent_id");
            std::vector<std::string> siblings;
            for (const Category& c : data->categories) {
                if (c.parentId == parent) {
                    siblings.push_back(c.id);
                }
            }
            auto previous = idList(*body, "previous_ids");
            auto ordered = idList(*body, "ordered_ids");
            auto a = previous;
            auto b = siblings;
            auto c = ordered;
            // Sorted copies compare members and ignore order. Unlike the icon library, the
            // previous order need not match; it is enough that both lists name exactly the current
            // siblings, each once.
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            std::sort(c.begin(), c.end());
            if (a != b || c != b) {
                return devFailure(409, 409, "分类已变更，请刷新后重试");
            }
            // Only the sort values change, the rows stay where they are. For the children of
            // PLIMO_USER_PAYMENT, the order 6207, 6205, 6206 gives them sort 1, 2 and 3.
            for (std::size_t i = 0; i < ordered.size(); ++i) {
                for (Category& category : data->categories) {
                    if (category.id == ordered[i]) {
                        category.sort = static_cast<long long>(i) + 1;
                    }
                }
            }
            return devOk(nullptr);
        }
        const std::string id = devText(*body, "id");
        const std::string code = devText(*body, "code");
        const std::string name = devText(*body, "name");
        const std::string parent = devText(*body, "parent_id");
        const std::string icon = devText(*body, "icon_asset_id");
        if (code.empty() || name.empty()) {
            return devFailure(400, 400, "分类名称和编码不能为空");
        }
        // Codes must be unique because flowCategory also finds categories by code. The row being
        // edited is skipped so that it can keep its own code; a new one has an empty id and is
        // compared with every row.
        for (const Category& c : data->categories) {
            if (c.code == code && c.id != id) {
                return devFailure(400, 400, "分类编码已存在");
            }
        }
        if (!parent.empty() && std::none_of(data->categories.begin(), data->categories.end(),
                                            [&parent](const Category& c) { return c.id == parent; })) {
            return devFailure(400, 400, "上级分类不存在");
        }
        // An empty id means a new category, placed after its last sibling: under PLIMO, with sorts
        // 1 to 7, it gets 8, and a first child gets 1.
        if (id.empty()) {
            long long sort = 0;
            for (const Category& c : data->categories) {
                if (c.parentId == parent) {
                    sort = std::max(sort, c.sort);
                }
            }
            data->categories.push_back({std::to_string(data->nextCategory++), parent, icon, code, name, sort + 1});
        } else {
            const auto it = std::find_if(data->categories.begin(), data->categories.end(),
                                         [&id](const Category& c) { return c.id == id; });
            if (it == data->categories.end()) {
                return devFailure(404, 404, "分类不存在");
            }
            // The four fields are replaced together, so an absent icon_asset_id clears the icon
            // and an absent parent_id moves the row to the top level. The sort value stays, even
            // under a new parent.
            it->code = code;
            it->name = name;
            it->parentId = parent;
            it->iconId = icon;
        }
        // The whole list goes back, so the caller sees the new id and sort without a second
        // request.
        return devOk(categoryList(*data));
    });
    server.onPrefix("DELETE", "/api/finance/categories/", [data, guard](const RecordedRequest& request) {
        if (!guard(request)) {
            return devUnauthorised();
        }
        const std::string id = lastSegment(request.path);
        std::lock_guard lock(data->mutex);
        const auto it = std::find_if(data->categories.begin(), data->categories.end(),
                                     [&id](const Category& c) { return c.id == id; });
        if (it == data->categories.end()) {
            return devFailure(404, 404, "分类不存在");
        }
        // Children hold their parent's id, so a category can go only once it has none; a branch is
        // deleted from its leaves upwards.
        if (std::any_of(data->categories.begin(), data->categories.end(),
                        [&id](const Category& c) { return c.parentId == id; })) {
            return devFailure(409, 409, "该分类下还有子分类，不能删除");
        }
        // From here on the ledger's lookup finds neither this id nor its code and returns nullopt.
        data->categories.erase(it);
        return devOk(nullptr);
    });
}

} // namespace testsupport
