// The platform's companies, the module catalogue and each company's module grants.
#include "support/dev_backend_features.h"
#include "support/dev_backend_keep.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

// The id is the key that grants are stored under, and no request edits it. The code stays fixed as
// well, because renameModule() only compares it. A builtin module counts as enabled for a company
// without a grant, while platform only picks the audience named by available-modules.
struct CatalogueModule {
    std::string id;
    std::string code;
    std::string name;
    bool builtin = false;
    bool platform = false;
};

// A null date means that none is set. The member order matters, since company() fills a grant by
// position: status, start, expiry.
struct Grant {
    std::string status;
    Json startsAt = nullptr;
    Json expiresAt = nullptr;
};

// A customer record by default. A type other than CUSTOMER makes company() refuse changes and
// makes companyJson() report the whole catalogue as enabled.
struct Company {
    std::string id;
    std::string name;
    std::string code;
    std::string type = "CUSTOMER";
    std::string status = "ENABLED";
    // Deletion only sets this flag. The record keeps its place in the list, but find(), visible()
    // and the duplicate code check in create() pass over it.
    bool deleted = false;
    std::map<std::string, Grant> grants;  // by module id
};

// The lists cover each field of the three structs, which state() and restoreState() turn into JSON
// and back, so a new field needs adding here as well.
DEV_KEEP_FIELDS(CatalogueModule, id, code, name, builtin, platform)
DEV_KEEP_FIELDS(Grant, status, startsAt, expiresAt)
DEV_KEEP_FIELDS(Company, id, name, code, type, status, deleted, grants)

bool isText(const Json& body, const char* key) { return body.contains(key) && body.at(key).is_string(); }

// Appends the ids to out as it reads them, so after a false result out may hold the first few.
// Callers pass an empty vector and drop it on failure. An empty array is accepted.
bool idList(const Json& body, const char* key, std::vector<std::string>& out)
{
    if (!body.contains(key) || !body.at(key).is_array()) {
        return false;
    }
    for (const Json& id : body.at(key)) {
        if (!id.is_string()) {
            return false;
        }
        out.push_back(id.get<std::string>());
    }
    return true;
}

// Null is valid and means no date. For text only the length and five marker positions are checked,
// so "2026-06-30T15:59:59.000Z" passes with its 24 characters, and the same text without
// milliseconds does not. Both callers' later comparison relies on this one fixed shape.
bool validInstant(const Json& value)
{
    // The server's own check is stricter; this one catches what the client must never send.
    if (value.is_null()) {
        return true;
    }
    if (!value.is_string()) {
        return false;
    }
    const std::string& text = value.get_ref<const std::string&>();
    return text.size() == 24 && text[4] == '-' && text[10] == 'T' && text[19] == '.' && text.back() == 'Z';
}

// Holds the modules and companies in display order and answers the routes set up by
// mountDevCompanies(). The public methods take no lock themselves; the caller must hold the mutex
// for the whole call, because they work through pointers into the two vectors.
class CompanyData {
public:
    // Taken once per request by the guarded wrapper. It is not recursive, so a method that locked
    // it again would block itself.
    std::mutex mutex;

    CompanyData()
    {
        // Three levels of menu paths under the groups the workspace knows.
        struct Group {
            const char* label;
            const char* code;
            std::vector<std::pair<const char*, std::vector<const char*>>> menus;
        };
        // Each group holds menus and each menu its leaves. The order here sets the ids, the codes
        // and, through the module's position, which grants the sample companies receive, so
        // inserting an entry shifts all that follow.
        const std::vector<Group> groups = {
            {"团队协作", "TEAM", {{"沟通", {"企业邮箱", "即时消息", "公告"}}, {"文档", {"知识库", "共享文件"}}, {"会议", {"会议室", "纪要"}}}},
            {"工作任务", "TASK", {{"待办", {"待办事项", "提醒"}}, {"项目", {"项目看板", "里程碑", "工时"}}, {"审批", {"请假", "报销"}}}},
            {"用户管理", "USERS", {{"Plimo", {"用户列表", "用户画像"}}, {"会员", {"会员等级", "积分"}}, {"客服", {"工单", "回访"}}}},
            {"增长营销", "GROWTH", {{"活动", {"优惠券", "拼团", "秒杀"}}, {"渠道", {"推广链接", "提现审核"}}, {"内容", {"素材库", "投放计划"}}}},
            {"数据分析", "DATA", {{"经营", {"经营看板", "趋势"}}, {"产品", {"留存", "转化漏斗"}}, {"报表", {"日报", "月报"}}}},
            {"财务收支", "FINANCE", {{"流水", {"收支流水", "对账"}}, {"设置", {"分类管理", "渠道账户", "预算"}}, {"发票", {"开票", "收票"}}}},
            {"开发管理", "DEV", {{"配置", {"产品配置", "价格版本"}}, {"发布", {"版本发布", "灰度"}}, {"监控", {"告警", "日志检索"}}}},
            {"系统管理", "SYSTEM", {{"组织", {"公司管理", "员工账号", "部门职位"}}, {"权限", {"角色权限", "操作日志"}}}},
        };
        // Ids run on across the groups. TEAM has seven leaves, 60001 to 60007, then its home
        // module 60008, and TASK starts at 60009.
        int next = 60001;
        for (const Group& group : groups) {
            int menuIndex = 0;
            for (const auto& [menu, leaves] : group.menus) {
                ++menuIndex;
                int leafIndex = 0;
                for (const char* leaf : leaves) {
                    ++leafIndex;
                    CatalogueModule module;
                    module.id = std::to_string(next++);
                    // Menu and leaf numbers count from 1 within their parent, so the second leaf
                    // of the first TEAM menu becomes TEAM-M1-2, with the name 团队协作:沟通:即时消息.
                    module.code = std::string(group.code) + "-M" + std::to_string(menuIndex) + "-" + std::to_string(leafIndex);
                    module.name = std::string(group.label) + ":" + menu + ":" + leaf;
                    modules_.push_back(module);
                }
            }
            // A two-level module of the group as well.
            CatalogueModule overview;
            overview.id = std::to_string(next++);
            overview.code = std::string(group.code) + "-HOME";
            overview.name = std::string(group.label) + ":概览";
            modules_.push_back(overview);
        }
        // A few modules every company has, some of them the platform's own.
        for (CatalogueModule& module : modules_) {
            // The match is on the full generated name, so changing a label in the table above
            // without changing it here would lose the flag. It runs once at construction; a later
            // rename leaves the flags as they are.
            const std::string& name = module.name;
            if (name == "系统管理:组织:公司管理" || name == "系统管理:权限:操作日志") {
                module.builtin = true;
                module.platform = true;
            } else if (name == "系统管理:组织:员工账号" || name == "系统管理:权限:角色权限" ||
                       name == "系统管理:组织:部门职位") {
                module.builtin = true;
            }
        }

        // The one company whose type is not CUSTOMER. The values follow the field order of
        // Company, and its grants stay empty because companyJson() does not need them for this
        // type.
        companies_.push_back({"20001", "Tellwick 演示公司", "TELLWICK", "PLATFORM", "ENABLED", false, {}});
        const char* names[] = {"华东星辰科技有限公司", "北京云帆网络科技", "上海青禾文化传媒", "深圳前海数智科技",
                               "杭州西溪电子商务", "成都锦城软件",   "广州珠江物流",     "南京紫金教育",
                               "武汉光谷生物",     "西安古城旅游",   "苏州园林设计",     "天津港湾贸易",
                               "重庆山城餐饮",     "长沙岳麓出版",   "青岛海风食品",     "厦门鹭岛健康",
                               "宁波甬江制造",     "合肥科学岛能源", "郑州中原农业",     "昆明春城花卉",
                               "大连星海船舶",     "沈阳北方重工",   "福州闽江茶业",     "济南泉城医药",
                               "贵阳数谷云计算"};
        // The index varies the samples in a fixed way, so each start builds the same 25 companies,
        // with ids 20100 to 20124.
        int index = 0;
        for (const char* name : names) {
            Company company;
            company.id = std::to_string(20100 + index);
            company.name = name;
            // Indexes 3, 10, 17 and 24 get no code, which companyJson() reports as null. The
            // others get C1000 plus their index, such as C1004 for index 4.
            company.code = index % 7 == 3 ? "" : "C" + std::to_string(1000 + index);
            // Indexes 5, 11, 17 and 23 are disabled, so index 17 has neither a code nor an enabled
            // status.
            company.status = index % 6 == 5 ? "DISABLED" : "ENABLED";
            // Grants in every status, some expired and some not yet started.
            for (std::size_t m = 0; m < modules_.size(); ++m) {
                // Builtin modules need no grant, and leaving out about a third of the rest gives
                // each company modules it was never granted. For index 0 the positions 0, 3, 6 and
                // so on are skipped.
                if (modules_[m].builtin || (m + static_cast<std::size_t>(index)) % 3 == 0) {
                    continue;
                }
                Grant grant;
                // The remainder picks the kind of grant. For index 0, position 1 is suspended, 2
                // has an expiry, 4 has a start date, 5 is revoked, 7 is pending, and 8 leaves
                // remainder 0 and takes the default.
                switch ((m + static_cast<std::size_t>(index)) % 8) {
                case 1: grant.status = "SUSPENDED"; break;
                case 2: grant.status = "ENABLED"; grant.expiresAt = "2026-06-30T15:59:59.000Z"; break;
                case 4: grant.status = "ENABLED"; grant.startsAt = "2027-03-01T16:00:00.000Z"; break;
                case 5: grant.status = "REVOKED"; break;
                case 7: grant.status = "PENDING"; break;
                default:
                    grant.status = "ENABLED";
                    grant.startsAt = "2026-01-01T00:00:00.123Z";
                    // Even indexes get an expiry and odd ones run without an end. Both branches
                    // are wrapped in Json because the conditional needs one common type.
                    grant.expiresAt = index % 2 == 0 ? Json("2027-12-31T15:59:59.000Z") : Json(nullptr);
                }
                company.grants[modules_[m].id] = grant;
            }
            companies_.push_back(company);
            ++index;
        }
    }

    // Pages over the filtered companies, and total counts all matches rather than the page. The
    // page and page_size in the answer are the corrected values, which are the ones reorder() has
    // to be given.
    Answer list(const RecordedRequest& request)
    {
        // Text that is not a number reads as 0 and is raised to page 1.
        const int page = std::max(1, std::atoi(request.queryValue("page").value_or("1").c_str()));
        // A page_size of 500 becomes 100, and 0 or unreadable text becomes 1.
        const int size = std::clamp(std::atoi(request.queryValue("page_size").value_or("10").c_str()), 1, 100);
        const std::vector<Company*> shown = visible(request.queryValue("name"));
        Json items = Json::array();
        // Page 3 with size 10 covers positions 20 to 29. A page past the end gives an empty list,
        // not a failure.
        for (std::size_t i = static_cast<std::size_t>((page - 1) * size);
             i < shown.size() && i < static_cast<std::size_t>(page * size); ++i) {
            items.push_back(companyJson(*shown[i]));
        }
        return devOk({{"items", items}, {"total", shown.size()}, {"page", page}, {"page_size", size}});
    }

    // Adds an enabled customer without grants, so at first it has just the builtin modules. The
    // administrator is made up for the answer alone and is not stored in this class.
    Answer create(const Json& body)
    {
        if (!isText(body, "name") || body.at("name").get<std::string>().empty() || !body.contains("administrator") ||
            !body.at("administrator").is_object()) {
            return devFailure(400, 40001, "请填写公司名称和管理员");
        }
        const Json& administrator = body.at("administrator");
        if (!isText(administrator, "nickname") || administrator.at("nickname").get<std::string>().empty()) {
            return devFailure(400, 40001, "请填写管理员姓名");
        }
        Company company;
        // The number is used up even if the code check below then refuses the company, so ids may
        // have gaps but are not handed out twice.
        company.id = std::to_string(nextCompany_++);
        company.name = body.at("name").get<std::string>();
        // Without a tenant_code the id supplies one, such as T20500 for the first new company. An
        // empty text is kept as no code.
        company.code = isText(body, "tenant_code") ? body.at("tenant_code").get<std::string>() : "T" + company.id;
        for (const Company& other : companies_) {
            // A deleted company frees its code for reuse, and several companies may have none.
            if (!other.deleted && !other.code.empty() && other.code == company.code) {
                return devFailure(409, 40901, "公司编码已存在");
            }
        }
        companies_.push_back(company);
        // The user number grows separately from the company number and also forms the user name,
        // as in admin19000.
        const std::string userId = std::to_string(nextUser_++);
        const Json phone = isText(administrator, "phone") ? administrator.at("phone") : Json(nullptr);
        const Json user = {{"id", userId},
                           {"username", "admin" + userId},
                           {"phone", phone},
                           {"nickname", administrator.at("nickname")},
                           {"status", "ENABLED"},
                           {"management_role", "SUPER_ADMINISTRATOR"},
                           {"staff_no", nullptr},
                           {"email", nullptr},
                           {"assignments", Json::array()},
                           {"deleted_at", nullptr}};
        return devOk({{"tenant", companyJson(company)}, {"administrator", {{"user", user}}}});
    }

    // Moves companies within one page of the list. The client sends the ids it saw and the order
    // it wants; the page is worked out again with the same filter, and a difference means that the
    // list has changed since, which answers 409 instead of overwriting the newer order.
    Answer reorder(const Json& body)
    {
        std::vector<std::string> previous;
        std::vector<std::string> ordered;
        if (!idList(body, "previous_ids", previous) || !idList(body, "ordered_ids", ordered) ||
            !body.contains("page") || !body.at("page").is_number_integer() || !body.contains("page_size") ||
            !body.at("page_size").is_number_integer()) {
            return devFailure(400, 40001, "排序参数不正确");
        }
        const int page = body.at("page").get<int>();
        const int size = body.at("page_size").get<int>();
        const std::optional<std::string> name =
            isText(body, "name") ? std::optional<std::string>(body.at("name").get<std::string>()) : std::nullopt;
        // The pointers refer into companies_, so the ids are copied into current before the
        // reordering moves the elements about.
        const std::vector<Company*> shown = visible(name);
        std::vector<std::string> current;
        for (std::size_t i = static_cast<std::size_t>(std::max(0, (page - 1) * size));
             i < shown.size() && i < static_cast<std::size_t>(page * size); ++i) {
            current.push_back(shown[i]->id);
        }
        // The page's slots in the whole list take the new order.
        if (previous != current ||
            !devReorderInPlace(companies_, current, ordered, [](const Company& c) { return c.id; })) {
            return devFailure(409, 40902, "列表已变化，请刷新后重试");
        }
        return devOk(nullptr);
    }

    // Unlike reorder(), this takes the whole catalogue at once. The new order also becomes the
    // order of the modules in each answer that lists them.
    Answer moduleOrder(const Json& body)
    {
        std::vector<std::string> previous;
        std::vector<std::string> ordered;
        if (!idList(body, "previous_ids", previous) || !idList(body, "ordered_ids", ordered)) {
            return devFailure(400, 40001, "排序参数不正确");
        }
        std::vector<std::string> current;
        for (const CatalogueModule& module : modules_) {
            current.push_back(module.id);
        }
        // Sorted copies compare equal only if ordered is a rearrangement of the catalogue, so a
        // missing, unknown or repeated id is refused. Sorting the originals would lose the order
        // that is to be applied.
        std::vector<std::string> a = ordered;
        std::vector<std::string> b = current;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (previous != current || a != b) {
            return devFailure(409, 40903, "模块列表已变化，请刷新后重试");
        }
        // Built in full before modules_ is replaced, because module() looks the ids up in
        // modules_. The check above guarantees that each lookup finds an entry.
        std::vector<CatalogueModule> reordered;
        for (const std::string& id : ordered) {
            reordered.push_back(*module(id));
        }
        modules_ = reordered;
        return devOk(nullptr);
    }

    Answer renameModule(const std::string& id, const Json& body)
    {
        CatalogueModule* found = module(id);
        if (found == nullptr) {
            return devFailure(404, 40401, "模块不存在");
        }
        // The code must be sent along and match the stored one, so this route changes the name
        // alone. Grants refer to the id and are not affected.
        if (!isText(body, "module_name") || !isText(body, "module_code") ||
            body.at("module_code").get<std::string>() != found->code) {
            return devFailure(400, 40001, "模块参数不正确");
        }
        found->name = body.at("module_name").get<std::string>();
        return devOk(nullptr);
    }

    // /api/platform/tenants/{id}[/status|/available-modules|/entitlements[/{moduleId}]]
    Answer company(const std::string& method, const std::string& rest, const Json& body)
    {
        // A rest of "20100/entitlements/60003" gives the id 20100 and the tail
        // "entitlements/60003". Without a slash the whole rest is the id and the tail is empty,
        // which stands for the company itself.
        const std::size_t slash = rest.find('/');
        const std::string id = rest.substr(0, slash);
        const std::string tail = slash == std::string::npos ? "" : rest.substr(slash + 1);
        Company* company = find(id);
        if (company == nullptr) {
            return devFailure(404, 40402, "公司不存在");
        }
        // This concerns the company's type, not the builtin flag of a module. It blocks the
        // changes below but not the two GET lists.
        const bool builtIn = company->type != "CUSTOMER";
        if (method == "GET" && tail == "available-modules") {
            Json list = Json::array();
            for (const CatalogueModule& m : modules_) {
                list.push_back({{"id", m.id},
                                {"module_name", m.name},
                                {"module_code", m.code},
                                {"builtin", m.builtin},
                                {"module_audience", m.platform ? "PLATFORM" : "TENANT"}});
            }
            return devOk(list);
        }
        if (method == "GET" && tail == "entitlements") {
            Json list = Json::array();
            for (const CatalogueModule& m : modules_) {
                // Walking the catalogue rather than the grants keeps the answer in catalogue
                // order. Modules without a grant are left out.
                const auto grant = company->grants.find(m.id);
                if (grant != company->grants.end()) {
                    list.push_back({{"module_id", m.id},
                                    {"entitlement_status", grant->second.status},
                                    {"starts_at", grant->second.startsAt},
                                    {"expires_at", grant->second.expiresAt}});
                }
            }
            return devOk(list);
        }
        // A position of 0 means that the tail starts with this prefix; what follows it is the
        // module id.
        if (method == "PUT" && tail.rfind("entitlements/", 0) == 0) {
            const CatalogueModule* target = module(tail.substr(std::string("entitlements/").size()));
            if (target == nullptr) {
                return devFailure(404, 40401, "模块不存在");
            }
            if (builtIn || target->builtin) {
                return devFailure(403, 40301, "此模块授权不可修改");
            }
            // PENDING is missing on purpose of the check: it occurs in the sample grants but
            // cannot be set by a request. Both dates must be present as keys, even when they are
            // null.
            static const std::vector<std::string> statuses = {"ENABLED", "SUSPENDED", "REVOKED"};
            if (!isText(body, "status") ||
                std::find(statuses.begin(), statuses.end(), body.at("status").get<std::string>()) == statuses.end() ||
                !body.contains("starts_at") || !body.contains("expires_at") || !validInstant(body.at("starts_at")) ||
                !validInstant(body.at("expires_at"))) {
                return devFailure(400, 40001, "授权参数不正确");
            }
            const Json& starts = body.at("starts_at");
            const Json& expires = body.at("expires_at");
            // Same-format UTC texts compare as instants.
            if (starts.is_string() && expires.is_string() && !(expires.get<std::string>() > starts.get<std::string>())) {
                return devFailure(400, 40002, "到期时间必须晚于生效时间");
            }
            // Creates the grant or replaces it as a whole, so the dates of an earlier grant do not
            // survive.
            company->grants[target->id] = {body.at("status").get<std::string>(), starts, expires};
            return devOk(nullptr);
        }
        if (method == "PUT" && tail.empty()) {
            if (builtIn) {
                return devFailure(403, 40302, "平台内置公司不可编辑");
            }
            if (!isText(body, "name") || body.at("name").get<std::string>().empty()) {
                return devFailure(400, 40001, "请填写公司名称");
            }
            company->name = body.at("name").get<std::string>();
            return devOk(nullptr);
        }
        // Changes the status field alone; the grants stay as they are while a company is disabled.
        if (method == "PUT" && tail == "status") {
            if (builtIn) {
                return devFailure(403, 40303, "平台内置公司不可禁用");
            }
            if (!isText(body, "status") ||
                (body.at("status") != "ENABLED" && body.at("status") != "DISABLED")) {
                return devFailure(400, 40001, "状态不正确");
            }
            company->status = body.at("status").get<std::string>();
            return devOk(nullptr);
        }
        if (method == "DELETE" && tail.empty()) {
            if (builtIn) {
                return devFailure(403, 40304, "平台内置公司不可删除");
            }
            // A second DELETE ends in the 404 above, since find() no longer returns the company.
            company->deleted = true;
            return devOk(nullptr);
        }
        return devFailure(404, 404, "接口不存在");
    }

    // The catalogue and the companies as a document of the state file, and back (lock held).
    Json state() const
    {
        return {{"modules", modules_}, {"companies", companies_}, {"next_company", nextCompany_}, {"next_user", nextUser_}};
    }
    void restoreState(const Json& in)
    {
        // Both lists are read into locals first, so a missing or malformed one throws before the
        // lists in use are touched.
        auto modules = in.at("modules").get<std::vector<CatalogueModule>>();
        auto companies = in.at("companies").get<std::vector<Company>>();
        modules_ = std::move(modules);
        companies_ = std::move(companies);
        nextCompany_ = in.at("next_company").get<int>();
        nextUser_ = in.at("next_user").get<int>();
    }

private:
    // Returns the companies in list order without the deleted ones; no name or an empty one
    // applies no filter. The pointers hold only until companies_ grows or is replaced.
    std::vector<Company*> visible(const std::optional<std::string>& name)
    {
        std::vector<Company*> shown;
        for (Company& company : companies_) {
            if (company.deleted) {
                continue;
            }
            // A match in either the name or the code is enough, anywhere in the text and with
            // upper and lower case kept apart.
            if (name && !name->empty() && company.name.find(*name) == std::string::npos &&
                company.code.find(*name) == std::string::npos) {
                continue;
            }
            shown.push_back(&company);
        }
        return shown;
    }

    // Returns null for a deleted company just as for an unknown id, which company() turns into its
    // 404.
    Company* find(const std::string& id)
    {
        for (Company& company : companies_) {
            if (company.id == id && !company.deleted) {
                return &company;
            }
        }
        return nullptr;
    }

    CatalogueModule* module(const std::string& id)
    {
        for (CatalogueModule& m : modules_) {
            if (m.id == id) {
                return &m;
            }
        }
        return nullptr;
    }

    // Modules are listed by their current name, so a rename shows up here at once. For grants the
    // status alone decides; the dates play no part.
    Json companyJson(const Company& company) const
    {
        Json enabled = Json::array();
        for (const CatalogueModule& m : modules_) {
            const auto grant = company.grants.find(m.id);
            const bool granted = grant != company.grants.end() && grant->second.status == "ENABLED";
            if (company.type != "CUSTOMER" || m.builtin || granted) {
                enabled.push_back(m.name);
            }
        }
        return {{"id", company.id},
                {"tenant_name", company.name},
                {"tenant_code", company.code.empty() ? Json(nullptr) : Json(company.code)},
                {"tenant_type", company.type},
                {"tenant_status", company.status},
                {"enabled_modules", enabled}};
    }

    std::vector<CatalogueModule> modules_;
    std::vector<Company> companies_;
    // Starts above the sample ids, which end at 20124. Both counters are part of the saved state,
    // so that a restored list does not meet its own ids again.
    int nextCompany_ = 20500;
    int nextUser_ = 19000;
};

} // namespace

void mountDevCompanies(DevRoutes& server, DevBackend& backend)
{
    // The handlers share this one object, and each holds a copy of the pointer that keeps it
    // alive.
    auto data = std::make_shared<CompanyData>();
    backend.keepLocked("platform.companies", data);
    // Wraps a handler so that the account is checked first and the lock taken after, which means
    // that a refused request does not wait for the mutex. The backend is held by reference and has
    // to outlive the routes.
    const auto guarded = [data, &backend](auto handler) {
        return [data, &backend, handler](const RecordedRequest& request) -> Answer {
            if (!backend.accountOf(request)) {
                return devUnauthorised();
            }
            std::lock_guard lock(data->mutex);
            return handler(*data, request);
        };
    };
    const std::string base = "/api/platform/tenants";
    server.on("GET", base, guarded([](CompanyData& d, const RecordedRequest& r) { return d.list(r); }));
    server.on("POST", base, guarded([](CompanyData& d, const RecordedRequest& r) {
                  const auto body = devBody(r);
                  return body ? d.create(*body) : devFailure(400, 400, "请求体格式不正确");
              }));
    // An absent or unreadable body becomes an empty object here, which then fails the field checks
    // with a 400.
    server.on("PUT", base + "/order", guarded([](CompanyData& d, const RecordedRequest& r) {
                  return d.reorder(devBody(r).value_or(Json::object()));
              }));
    server.on("PUT", base + "/module-order", guarded([](CompanyData& d, const RecordedRequest& r) {
                  return d.moduleOrder(devBody(r).value_or(Json::object()));
              }));
    // The 9 is the length of "/modules/", so the handler receives the bare module id.
    server.onPrefix("PUT", base + "/modules/", guarded([base](CompanyData& d, const RecordedRequest& r) {
                        return d.renameModule(r.path.substr(base.size() + 9), devBody(r).value_or(Json::object()));
                    }));
    // This prefix also covers the order, module-order and modules paths, which are registered
    // ahead of it with handlers of their own.
    for (const char* method : {"GET", "PUT", "DELETE"}) {
        server.onPrefix(method, base + "/", guarded([base](CompanyData& d, const RecordedRequest& r) {
                            return d.company(r.method, r.path.substr(base.size() + 1), devBody(r).value_or(Json::object()));
                        }));
    }
}

} // namespace testsupport
