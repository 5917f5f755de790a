// Roles of the demo company: the list, permissions over the permission
// modules, the sidebar flag and the bindings of the demo staff.
#include "support/dev_backend_features.h"
#include "support/dev_backend_keep.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

// A role's status and bound accounts live in the shared role book.
struct DemoRole {
    // The id is a string key used in request paths and by the role book; names can change through
    // update(), ids cannot.
    std::string id;
    std::string name;
    std::string kind;
    std::optional<std::string> description;
    bool showInSidebar = false;
    std::vector<std::string> permissions; // held codes, in the order they were saved
};

// An account as the role screens see it. An empty phone and an absent staffNo both go out as null.
// The deleted flag is separate from status: the generated account 10131 is deleted yet still
// ENABLED, so code that decides on an account has to look at both.
struct Staff {
    std::string id;
    std::string nickname;
    std::string phone;
    std::optional<std::string> staffNo;
    std::string status = "ENABLED";
    std::optional<std::string> managementRole;
    bool deleted = false;
};

// One group of grantable permissions; each pair holds the code first and its display name second.
// assign() accepts a code only if it appears in one of these pairs.
struct OfferedModule {
    std::string id;
    std::string code;
    std::string name;
    std::vector<std::pair<std::string, std::string>> permissions;
};

DEV_KEEP_FIELDS(DemoRole, id, name, kind, description, showInSidebar, permissions)
DEV_KEEP_FIELDS(Staff, id, nickname, phone, staffNo, status, managementRole, deleted)

// The account that signs in as "demo".
constexpr const char* kDemoUserId = "10001";

// Holds the roles, staff and module catalogue, and answers the requests on them. Role status and
// bindings are read from and written to the book, so a role's full picture needs both. No method
// takes the mutex itself; the caller must hold it.
class RolesData {
public:
    // The book parameter is moved from here, so the body has to go through book_.
    explicit RolesData(std::shared_ptr<DevRoleBook> book) : book_(std::move(book))
    {
        modules_ = {
            {"60001", "SYSTEM_MANAGEMENT-USER_MANAGEMENT", "系统管理:员工账号",
             {{"SYSTEM_USER_MANAGEMENT.READ", "查看"}, {"SYSTEM_USER_MANAGEMENT.WRITE", "编辑"}}},
            {"60002", "SYSTEM_MANAGEMENT-ROLE_PERMISSION", "系统管理:角色权限",
             {{"SYSTEM_ROLE_PERMISSION.READ", "查看"}, {"SYSTEM_ROLE_PERMISSION.WRITE", "编辑"}}},
            {"60003", "SYSTEM_MANAGEMENT-ORGANIZATION", "系统管理:组织架构:部门岗位",
             {{"SYSTEM_ORGANIZATION.READ", "查看"}, {"SYSTEM_ORGANIZATION.WRITE", "编辑"}}},
            {"60004", "FINANCE_MANAGEMENT-BUSINESS_FLOW", "财务收支:收支流水",
             {{"FINANCE_MANAGEMENT-BUSINESS_FLOW.READ", "查看"}, {"FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE", "编辑"}}},
            {"60005", "FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT", "财务收支:分类管理",
             {{"FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT.READ", "查看"}, {"FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT.WRITE", "编辑"}}},
            {"60006", "DATA_ANALYSIS-PLIMO", "数据分析:Plimo", {{"DATA_ANALYSIS_PLIMO.READ", "查看"}}},
            // A module that offers nothing to grant yet.
            {"60007", "DEVELOPMENT_MANAGEMENT-API_DOCS", "开发管理:接口文档", {}},
        };
        staff_ = {
            {"10000", "超级管理员", "13900000000", "A0000", "ENABLED", "SUPER_ADMINISTRATOR", false},
            {kDemoUserId, "演示用户", "13800138000", "A0001", "ENABLED", "ADMINISTRATOR", false},
            {"10003", "同事", "13800138001", "A0003", "ENABLED", std::nullopt, false},
        };
        const char* surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙"};
        const char* given[] = {"伟", "芳", "娜", "敏", "静", "磊", "洋", "艳", "勇", "军", "杰", "娟", "涛", "明", "超", "霞"};
        // Thirty-two generated accounts, 10100 to 10131, whose gaps fall on different remainders
        // of i so that the cases mix. For i = 5 the account is disabled; for i = 4 it has no
        // phone; for i = 3 it has no staff number. The values depend on i alone, so each start
        // gives the same people.
        for (int i = 0; i < 32; ++i) {
            Staff person;
            person.id = std::to_string(10100 + i);
            // Surname and first given character repeat together only after 48 steps, so all 32
            // nicknames differ. For i = 0 this gives 王伟敏, with the third character added because 0
            // is divisible by 3; for i = 1 it gives 李艳.
            person.nickname = std::string(surnames[i % 12]) + given[(i * 7) % 16] + (i % 3 == 0 ? given[(i + 3) % 16] : "");
            person.phone = i % 5 == 4 ? "" : "1370000" + std::to_string(1000 + i);
            // 37 shares no factor with 100, so the numbers are scattered but do not collide within
            // 32 steps: i = 1 gives B2037, i = 2 gives B2074 and i = 4 gives B2048.
            person.staffNo = i % 4 == 3 ? std::nullopt : std::optional<std::string>("B" + std::to_string(2000 + (i * 37) % 100));
            person.status = i % 6 == 5 ? "DISABLED" : "ENABLED";
            person.deleted = i == 31;
            staff_.push_back(person);
        }
        // The super administrator's list is empty and stays so through the API, because assign()
        // refuses that kind.
        roles_ = {
            {"30000", "超级管理员", "SUPER_ADMINISTRATOR", "拥有平台全部权限", true, {}},
            {"30001",
             "管理员",
             "ADMINISTRATOR",
             "管理公司账号与角色",
             true,
             {"SYSTEM_USER_MANAGEMENT.READ", "SYSTEM_USER_MANAGEMENT.WRITE", "SYSTEM_ROLE_PERMISSION.READ",
              "SYSTEM_ROLE_PERMISSION.WRITE"}},
            // Holds one code that is no longer offered.
            {"30002",
             "财务专员",
             "CUSTOM",
             "记录收支流水",
             false,
             {"FINANCE_MANAGEMENT-BUSINESS_FLOW.READ", "FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE",
              "FINANCE_MANAGEMENT-LEGACY_REPORT.READ"}},
            {"30003", "运营专员", "CUSTOM", std::nullopt, false, {"DATA_ANALYSIS_PLIMO.READ"}},
        };
        // Every role needs a status in the book, since DemoRole has no field for it. 30003 starts
        // disabled, which gives the list a role that can be held without taking effect.
        for (const DemoRole& role : roles_) {
            book_->setStatus(role.id, role.id == "30003" ? "DISABLED" : "ENABLED");
        }
        // The staff accounts' own roles: the named accounts one each, the
        // other staff one custom role each, mostly alternating; 10105, whose
        // account is switched off, holds 财务专员 without it taking effect.
        book_->bind("30000", "10000", true);
        book_->bind("30001", kDemoUserId, true);
        book_->bind("30002", "10003", true);
        for (int i = 0; i < 32; ++i) {
            // The odd accounts other than 10105 get 30003, so binding() reports them as assigned
            // but not effective until that role is enabled.
            book_->bind(i % 2 == 0 || i == 5 ? "30002" : "30003", std::to_string(10100 + i), true);
        }
    }

    // Public because the route wrapper in mountDevTenancyRoles locks it around each handler. It is
    // not recursive, so a method that locked it again during a request would deadlock.
    std::mutex mutex;

    // Filters by a case-sensitive part of the role name and keeps the stored order. A missing or
    // empty name matches every role, and no match gives an empty array rather than null.
    Answer list(const RecordedRequest& request) const
    {
        const auto name = request.queryValue("name");
        Json items = Json::array();
        for (const DemoRole& role : roles_) {
            if (!name || role.name.find(*name) != std::string::npos) {
                items.push_back(roleJson(role));
            }
        }
        return devOk(items);
    }

    // Adds a custom role that is enabled, hidden from the sidebar and without permissions. Both
    // fields must be strings, so a null description is refused here although update() accepts one;
    // an empty description is stored as none.
    Answer create(const Json& body)
    {
        const auto name = text(body, "name");
        const auto description = text(body, "description");
        if (!name || !description) {
            return devFailure(400, 400, "请求体格式不正确");
        }
        if (name->empty()) {
            return devFailure(400, 400, "角色名称不能为空");
        }
        if (find(*name, true) != nullptr) {
            return devFailure(400, 400, "角色名称已存在");
        }
        // The number is taken after all checks have passed, so a refused request does not use one
        // up. The first role created on fresh data gets 30100.
        DemoRole role{std::to_string(nextRoleId_++), *name, "CUSTOM", std::nullopt, false, {}};
        role.description = description->empty() ? std::nullopt : description;
        book_->setStatus(role.id, "ENABLED");
        roles_.push_back(role);
        return devOk(nullptr);
    }

    // Splits the path after the role id and dispatches on what follows. For "30002/users/10003"
    // the role is 30002, the tail is "users/10003" and bind() receives "10003"; a bare "30002"
    // goes to update(). The role is looked up first, so an unknown id answers 404 whatever the
    // tail or body holds.
    Answer put(const std::string& rest, const Json& body, DevBackend& backend)
    {
        const auto slash = rest.find('/');
        DemoRole* role = find(rest.substr(0, slash), false);
        if (role == nullptr) {
            return devFailure(404, 404, "角色不存在");
        }
        if (slash == std::string::npos) {
            return update(*role, body);
        }
        const std::string tail = rest.substr(slash + 1);
        if (tail == "permissions") {
            return assign(*role, body);
        }
        if (tail == "sidebar-visibility") {
            const auto visible = body.find("visible");
            if (visible == body.end() || !visible->is_boolean()) {
                return devFailure(400, 400, "请求体格式不正确");
            }
            role->showInSidebar = visible->get<bool>();
            // Published after the flag is stored, because publishSidebar() builds its list from
            // the roles as they now stand.
            publishSidebar(backend);
            return devOk(nullptr);
        }
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; 6 is the length of "users/".
        if (tail.rfind("users/", 0) == 0) {
            return bind(*role, tail.substr(6), body, backend);
        }
        return devFailure(404, 404, "接口不存在");
    }

    // Reads a role's permissions or its staff list. A bare role id answers 404 as well, since
    // single roles are not served on their own.
    Answer get(const std::string& rest, const RecordedRequest& request)
    {
        const auto slash = rest.find('/');
        const DemoRole* role = find(rest.substr(0, slash), false);
        if (role == nullptr || slash == std::string::npos) {
            return devFailure(404, 404, "角色不存在");
        }
        const std::string tail = rest.substr(slash + 1);
        if (tail == "permissions") {
            // Sent as stored, so a code that is no longer offered still shows up here, as with
            // 30002's seeded list.
            return devOk(role->permissions);
        }
        if (tail == "users") {
            return users(*role, request);
        }
        return devFailure(404, 404, "接口不存在");
    }

    // The whole remainder of the path is taken as the id, so "30002/users" matches no role and
    // answers 404. Only custom roles can go.
    Answer remove(const std::string& id)
    {
        const auto it = std::find_if(roles_.begin(), roles_.end(), [&](const DemoRole& r) { return r.id == id; });
        if (it == roles_.end()) {
            return devFailure(404, 404, "角色不存在");
        }
        if (it->kind != "CUSTOM") {
            return devFailure(403, 403, "内置角色不可删除");
        }
        // The book is cleared first because the iterator, and the id read through it, are invalid
        // once the role is erased.
        book_->remove(it->id);
        roles_.erase(it);
        return devOk(nullptr);
    }

    // Gives the same catalogue for every role: role_id must be present, but its value is not
    // looked at. What a role holds comes from get().
    Answer permissionModules(const RecordedRequest& request) const
    {
        if (!request.queryValue("role_id")) {
            return devFailure(400, 400, "缺少角色");
        }
        Json list = Json::array();
        for (const OfferedModule& module : modules_) {
            // Starting from an array makes a module with nothing to grant, such as 60007, answer
            // [] instead of null.
            Json permissions = Json::array();
            for (const auto& [code, name] : module.permissions) {
                permissions.push_back({{"module_id", module.id}, {"permission_code", code}, {"permission_name", name}});
            }
            list.push_back({{"id", module.id}, {"module_code", module.code}, {"module_name", module.name},
                            {"permissions", permissions}});
        }
        return devOk(list);
    }

    // The roles and their staff as a document of the state file, and back
    // (lock held); the module catalogue is fixed.
    Json state() const { return {{"staff", staff_}, {"roles", roles_}, {"next_role", nextRoleId_}}; }
    void restoreState(const Json& in)
    {
        // Both lists are converted into locals before either member is replaced, so a malformed
        // entry in them throws while the current roles and staff are still whole.
        auto staff = in.at("staff").get<std::vector<Staff>>();
        auto roles = in.at("roles").get<std::vector<DemoRole>>();
        staff_ = std::move(staff);
        roles_ = std::move(roles);
        nextRoleId_ = in.at("next_role").get<int>();
    }

private:
    // Returns nothing for a missing key, a null and a value of another type alike; an empty string
    // counts as present. A body that is not an object finds no key, so it ends in the caller's
    // format error.
    static std::optional<std::string> text(const Json& body, const char* key)
    {
        const auto it = body.find(key);
        return it != body.end() && it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;
    }

    // The pointer leads into roles_ and is good only until a role is added, erased or restored, so
    // it must not outlive the request.
    DemoRole* find(const std::string& key, bool byName)
    {
        const auto it = std::find_if(roles_.begin(), roles_.end(),
                                     [&](const DemoRole& r) { return (byName ? r.name : r.id) == key; });
        return it == roles_.end() ? nullptr : &*it;
    }

    Json roleJson(const DemoRole& role) const
    {
        return {{"id", role.id},
                {"role_name", role.name},
                {"role_kind", role.kind},
                {"role_status", book_->status(role.id)},
                {"description", role.description ? Json(*role.description) : Json(nullptr)},
                {"show_in_sidebar", role.showInSidebar}};
    }

    // Replaces name, status and description together, so all three keys must be sent: a null
    // description clears it, a missing one is a format error. The format is checked before the
    // kind, so a malformed body for a built-in role answers 400, not 403.
    Answer update(DemoRole& role, const Json& body)
    {
        const auto name = text(body, "name");
        const auto status = text(body, "status");
        const auto description = body.find("description");
        if (!name || !status || (*status != "ENABLED" && *status != "DISABLED") || description == body.end() ||
            !(description->is_string() || description->is_null())) {
            return devFailure(400, 400, "请求体格式不正确");
        }
        if (role.kind != "CUSTOM") {
            return devFailure(403, 403, "内置角色不可修改");
        }
        role.name = *name;
        book_->setStatus(role.id, *status);
        role.description = description->is_string() ? std::optional<std::string>(description->get<std::string>()) : std::nullopt;
        return devOk(nullptr);
    }

    // Replaces the role's whole permission list; an empty array clears it. Codes are gathered
    // aside first, so one invalid code leaves the role unchanged. Sending 30002's seeded list back
    // as it is fails, because its legacy code is in no module.
    Answer assign(DemoRole& role, const Json& body)
    {
        const auto codes = body.find("permission_codes");
        if (codes == body.end() || !codes->is_array()) {
            return devFailure(400, 400, "请求体格式不正确");
        }
        std::vector<std::string> chosen;
        for (const Json& code : *codes) {
            // The type test comes first because reading a non-string as a string would throw.
            const bool offered = code.is_string() && std::any_of(modules_.begin(), modules_.end(), [&](const OfferedModule& m) {
                                     return std::any_of(m.permissions.begin(), m.permissions.end(),
                                                        [&](const auto& p) { return p.first == code.get<std::string>(); });
                                 });
            if (!offered) {
                return devFailure(400, 400, "权限编码无效");
            }
            chosen.push_back(code.get<std::string>());
        }
        if (role.kind == "SUPER_ADMINISTRATOR") {
            return devFailure(403, 403, "无权为该角色配置权限");
        }
        role.permissions = chosen;
        return devOk(nullptr);
    }

    // Works out how a role and an account stand to each other and what may change. users() shows
    // this verdict and bind() enforces it, so the two cannot disagree. For 10105 and role 30002 in
    // the seeded data, assigned is true, effective is false and can_unbind is true.
    Json binding(const DemoRole& role, const Staff& person) const
    {
        const bool assigned = book_->bound(role.id, person.id);
        Json json = {{"user", staffJson(person)},
                     {"assigned", assigned},
                     {"effective", assigned && person.status == "ENABLED" && book_->status(role.id) == "ENABLED"},
                     {"can_bind", false},
                     {"can_unbind", false},
                     {"reason", nullptr}};
        // The order sets which reason wins: the role's kind, then deletion, then a disabled
        // account. A disabled account that already holds the role passes to the last branch, so
        // the role can still be taken away.
        if (role.kind == "SUPER_ADMINISTRATOR") {
            json["reason"] = "超级管理员角色不可更改";
        } else if (person.deleted) {
            json["reason"] = "账号已注销";
        } else if (!assigned && person.status != "ENABLED") {
            json["reason"] = "账号已禁用，不能分配角色";
            json["can_unbind"] = false;
        } else {
            json["can_bind"] = !assigned;
            json["can_unbind"] = assigned;
        }
        return json;
    }

    static Json staffJson(const Staff& person)
    {
        return {{"id", person.id},
                {"username", nullptr},
                {"phone", person.phone.empty() ? Json(nullptr) : Json(person.phone)},
                {"nickname", person.nickname},
                {"status", person.status},
                {"management_role", person.managementRole ? Json(*person.managementRole) : Json(nullptr)},
                {"staff_no", person.staffNo ? Json(*person.staffNo) : Json(nullptr)},
                {"email", nullptr},
                {"assignments", Json::array()},
                {"deleted_at", person.deleted ? Json("2026-12-01T08:00:00Z") : Json(nullptr)}};
    }

    // Lists all staff with their relation to the role, not just those who hold it. total counts
    // the matches before paging: with the 35 seeded accounts and a size of 10, page 4 has 5 items
    // and page 5 has none, while total stays 35.
    Answer users(const DemoRole& role, const RecordedRequest& request) const
    {
        // atoi gives 0 for text that is no number, which is then raised to 1; the defaults 1 and
        // 10 apply only when the parameter is absent.
        const int page = std::max(1, std::atoi(request.queryValue("page").value_or("1").c_str()));
        const int size = std::clamp(std::atoi(request.queryValue("page_size").value_or("10").c_str()), 1, 100);
        const auto name = request.queryValue("name");
        std::vector<const Staff*> shown;
        for (const Staff& person : staff_) {
            if (!name || person.nickname.find(*name) != std::string::npos || person.phone.find(*name) != std::string::npos ||
                person.staffNo.value_or("").find(*name) != std::string::npos) {
                shown.push_back(&person);
            }
        }
        Json items = Json::array();
        for (auto i = static_cast<std::size_t>((page - 1) * size); i < shown.size() && items.size() < static_cast<std::size_t>(size); ++i) {
            items.push_back(binding(role, *shown[i]));
        }
        return devOk({{"items", items}, {"total", shown.size()}, {"page", page}, {"page_size", size}});
    }

    // Binds or unbinds one account, if binding() allows that direction. Asking for the state that
    // already holds is refused too: binding 10003 to 30002 again answers 403.
    Answer bind(DemoRole& role, const std::string& userId, const Json& body, DevBackend& backend)
    {
        const auto bound = body.find("bound");
        if (bound == body.end() || !bound->is_boolean()) {
            return devFailure(400, 400, "请求体格式不正确");
        }
        const auto person = std::find_if(staff_.begin(), staff_.end(), [&](const Staff& s) { return s.id == userId; });
        if (person == staff_.end()) {
            return devFailure(404, 404, "账号不存在");
        }
        const Json verdict = binding(role, *person);
        const bool allowed = bound->get<bool>() ? verdict["can_bind"].get<bool>() : verdict["can_unbind"].get<bool>();
        if (!allowed) {
            // The reason is null when the role and account may change but not in the direction
            // asked, hence the general message.
            return devFailure(403, 403, verdict["reason"].is_string() ? verdict["reason"].get<std::string>() : "当前不可更改此绑定");
        }
        book_->bind(role.id, userId, bound->get<bool>());
        // The sidebar list concerns the demo account alone, so other accounts' bindings do not
        // touch it.
        if (userId == kDemoUserId) {
            publishSidebar(backend);
        }
        return devOk(nullptr);
    }

    // The demo account's sidebar roles follow its bindings and the roles' flags.
    void publishSidebar(DevBackend& backend) const
    {
        // Rebuilt in full on each call and handed over whole, in the order of roles_, so a role
        // that was hidden or unbound drops out by absence.
        std::vector<std::pair<std::string, std::string>> sidebar;
        for (const DemoRole& role : roles_) {
            if (role.showInSidebar && book_->bound(role.id, kDemoUserId)) {
                sidebar.emplace_back(role.id, role.name);
            }
        }
        backend.setSidebarRoles(std::move(sidebar));
    }

    // Shared with mountDevTenancyRoles, which saves and restores it as a document of its own.
    std::shared_ptr<DevRoleBook> book_;
    std::vector<OfferedModule> modules_;
    std::vector<Staff> staff_;
    std::vector<DemoRole> roles_;
    // Starts above the seeded ids and only counts up as roles are created. It is saved with the
    // roles so that a restored list does not meet its own ids again.
    int nextRoleId_ = 30100;
};

} // namespace

// Registers the stored documents and the routes. The handlers share ownership of the data but hold
// the backend by reference, so the backend must outlive them.
void mountDevTenancyRoles(DevRoutes& server, DevBackend& backend, std::shared_ptr<DevRoleBook> roles)
{
    // Constructing the data seeds the book's statuses and bindings, so this must come before any
    // restore of the book, or the seeds would overwrite restored values.
    auto data = std::make_shared<RolesData>(roles);
    backend.keepLocked("tenancy.roles", data);
    backend.keep("tenancy.role_bindings", [roles] { return roles->state(); },
                 [roles](const Json& in) { roles->restoreState(in); });
    // Wraps a handler with the sign-in check and the lock. The account is checked before the mutex
    // is taken, and the lock lasts until the handler has built its answer.
    const auto guarded = [data, &backend](auto handler) {
        return [data, &backend, handler](const RecordedRequest& request) -> Answer {
            if (!backend.accountOf(request)) {
                return devUnauthorised();
            }
            std::lock_guard lock(data->mutex);
            return handler(*data, request);
        };
    };
    // Turns "/api/roles/30002/permissions" into "30002/permissions". It is meant for the prefix
    // routes alone, as substr throws on a path shorter than the prefix.
    const auto rest = [](const RecordedRequest& request) { return request.path.substr(std::string("/api/roles/").size()); };
    server.on("GET", "/api/roles", guarded([](RolesData& d, const RecordedRequest& r) { return d.list(r); }));
    server.on("POST", "/api/roles", guarded([](RolesData& d, const RecordedRequest& r) {
                  const auto body = devBody(r);
                  return body ? d.create(*body) : devFailure(400, 400, "请求体格式不正确");
              }));
    server.onPrefix("GET", "/api/roles/", guarded([rest](RolesData& d, const RecordedRequest& r) { return d.get(rest(r), r); }));
    server.onPrefix("PUT", "/api/roles/", guarded([rest, &backend](RolesData& d, const RecordedRequest& r) {
                        // A missing or unreadable body becomes an empty object, so the role lookup
                        // still runs first and the field checks then give the format error.
                        return d.put(rest(r), devBody(r).value_or(Json::object()), backend);
                    }));
    server.onPrefix("DELETE", "/api/roles/", guarded([rest](RolesData& d, const RecordedRequest& r) { return d.remove(rest(r)); }));
    server.on("GET", "/api/permission-modules",
              guarded([](RolesData& d, const RecordedRequest& r) { return d.permissionModules(r); }));
}

} // namespace testsupport
