// Staff accounts, their roles, departments and positions of the demo company.
#include "support/dev_backend_features.h"
#include "support/dev_backend_keep.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace testsupport {

namespace {

using Json = nlohmann::ordered_json;

// One place where a user works. Only ids are stored; userJson() looks up the names for each
// answer, so renaming a department or position needs no change to the users.
struct Assignment {
    std::string departmentId;
    std::optional<std::string> positionId;
};

// An empty phone means none, while the optional members use nullopt; userJson() turns both into
// null. The first three seed users fill this struct by position, so a member inserted in the
// middle would shift their values.
struct User {
    std::string id;
    std::string username;
    std::string phone;
    std::string nickname;
    std::string status = "ENABLED";
    std::optional<std::string> managementRole;
    std::optional<std::string> staffNo;
    std::optional<std::string> email;
    std::vector<Assignment> assignments;
    // Deleting an account only sets this flag. The row stays in users_, listUsers() hides it
    // unless include_deleted is "true", and find() still returns it.
    bool deleted = false;
    bool soleAdministrator = false; // the roles an account holds are in the shared role book
};

// Departments and positions share this type, so the directory methods can serve both lists with
// one body of code and a flag that tells them apart. A department without a parent is a root.
struct Entry {
    std::string id;
    std::string name;
    std::string status;
    std::optional<std::string> parent;  // parent department, or a position's department
    // The default lets the seed rows below stop after the parent.
    std::optional<std::string> description = std::nullopt;
};

// The kind decides what roleOptions() allows: SUPER_ADMINISTRATOR can be neither bound nor
// unbound, and ADMINISTRATOR can't be unbound from the sole administrator. Whether a role is
// switched on is not stored here but asked of the role book.
struct Role {
    std::string id;
    std::string name;
    std::string kind;
    // module name to its permissions (code, name)
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> modules;
};

// state() and restoreState() turn these types into JSON and back through the fields named here. A
// new member has to be added to its list as well, or it won't be carried through the state file.
DEV_KEEP_FIELDS(Assignment, departmentId, positionId)
DEV_KEEP_FIELDS(User, id, username, phone, nickname, status, managementRole, staffNo, email, assignments, deleted,
                soleAdministrator)
DEV_KEEP_FIELDS(Entry, id, name, status, parent, description)
DEV_KEEP_FIELDS(Role, id, name, kind, modules)

class TenancyData {
public:
    // Fills the lists with the demo company. restoreState() replaces all of it later when a saved
    // directory is loaded, so these rows matter only for a start without one. The roles of the
    // users are not assigned here; they come from the role book passed in.
    explicit TenancyData(std::shared_ptr<DevRoleBook> book) : book_(std::move(book))
    {
        // The last value is the parent, so these rows form a tree: 40005 is below 40002, which is
        // below the root 40001. The disabled 40007 has a disabled child, 40008.
        departments_ = {
            {"40001", "总部", "ENABLED", std::nullopt},        {"40002", "运营部", "ENABLED", "40001"},
            {"40003", "财务部", "ENABLED", "40001"},           {"40004", "技术部", "ENABLED", "40001"},
            {"40005", "内容组", "ENABLED", "40002"},           {"40006", "平台组", "ENABLED", "40004"},
            {"40007", "市场部", "DISABLED", "40001"},          {"40008", "渠道组", "DISABLED", "40007"},
        };
        // Here the last value is the department that owns the position, and it must name a row of
        // the list above.
        positions_ = {
            {"41001", "总经理", "ENABLED", "40001"}, {"41002", "运营主管", "ENABLED", "40002"},
            {"41003", "运营专员", "ENABLED", "40002"}, {"41004", "会计", "ENABLED", "40003"},
            {"41005", "出纳", "ENABLED", "40003"},   {"41006", "工程师", "ENABLED", "40004"},
            {"41007", "编辑", "ENABLED", "40005"},   {"41008", "后端工程师", "ENABLED", "40006"},
            {"41009", "渠道经理", "DISABLED", "40008"}, {"41010", "实习生", "DISABLED", "40002"},
        };
        roles_ = {
            {"30000", "超级管理员", "SUPER_ADMINISTRATOR", {{"系统管理:员工账号", {{"SYSTEM_USER_MANAGEMENT.READ", "查看"}, {"SYSTEM_USER_MANAGEMENT.WRITE", "编辑"}}}}},
            {"30001", "管理员", "ADMINISTRATOR",
             {{"系统管理:员工账号", {{"SYSTEM_USER_MANAGEMENT.READ", "查看"}, {"SYSTEM_USER_MANAGEMENT.WRITE", "编辑"}}},
              {"系统管理:角色权限", {{"SYSTEM_ROLE_PERMISSION.READ", "查看"}}}}},
            {"30002", "财务专员", "CUSTOM",
             {{"财务收支:收支流水", {{"FINANCE_MANAGEMENT-BUSINESS_FLOW.READ", "查看"}, {"FINANCE_MANAGEMENT-BUSINESS_FLOW.WRITE", "编辑"}}}}},
            {"30003", "运营专员", "CUSTOM", {{"数据分析:Plimo", {{"DATA_ANALYSIS_PLIMO.READ", "查看"}}}}},
        };
        users_.push_back({"10000",
                          "root",
                          "13900000000",
                          "超级管理员",
                          "ENABLED",
                          "SUPER_ADMINISTRATOR",
                          "A0000",
                          "root@corvane.example",
                          {{"40001", "41001"}},
                          false,
                          false});
        // The one seed account flagged as sole administrator, so the refusals in usersPut() and
        // deleteUser() can be met with id 10001.
        users_.push_back({"10001",
                          "demo",
                          "13800138000",
                          "演示用户",
                          "ENABLED",
                          "ADMINISTRATOR",
                          "A0001",
                          "demo@corvane.example",
                          {{"40002", "41002"}},
                          false,
                          true});
        // Has neither a management role nor an email, so answers about it carry null in those two
        // places.
        users_.push_back({"10003",
                          "colleague",
                          "13800138001",
                          "同事",
                          "ENABLED",
                          std::nullopt,
                          "A0003",
                          std::nullopt,
                          {{"40003", "41004"}},
                          false,
                          false});
        const char* surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙"};
        const char* given[] = {"伟", "芳", "娜", "敏", "静", "磊", "洋", "艳", "勇", "军", "杰", "娟", "涛", "明", "超", "霞"};
        const std::vector<Assignment> places = {{"40002", "41003"}, {"40003", "41005"}, {"40004", "41006"},
                                                {"40005", "41007"}, {"40006", "41008"}, {"40002", std::nullopt},
                                                {"40007", "41009"}};
        // Generates 32 staff accounts, ids 10100 to 10131, by arithmetic on i instead of random
        // values, so each fresh start yields the same rows. The different divisors spread missing
        // phones, missing staff numbers and disabled accounts unevenly over the list.
        for (int i = 0; i < 32; ++i) {
            User user;
            user.id = std::to_string(10100 + i);
            user.username = "staff" + std::to_string(100 + i);
            // Every fifth user has no phone. The others are distinct, as i = 0 gives 13700001000
            // and i = 1 gives 13700001001, which keeps them clear of the duplicate check in
            // apply().
            user.phone = i % 5 == 4 ? "" : "1370000" + std::to_string(1000 + i);
            // The step of 7 through the 16 given names varies the pairs, and every third user gets
            // a second character. For i = 1 this is 李 with given[7], 李艳; for i = 0 it is 王 with
            // given[0] and given[3], 王伟敏.
            user.nickname = std::string(surnames[i % 12]) + given[(i * 7) % 16] + (i % 3 == 0 ? given[(i + 3) % 16] : "");
            user.status = i % 6 == 5 ? "DISABLED" : "ENABLED";
            // Multiplying by 37 puts the numbers out of list order, so sorting by staff number
            // visibly changes the list: i = 1 gives B2037, i = 2 gives B2074 and i = 4 gives
            // B2048. They don't repeat, since 37 and 100 share no factor.
            user.staffNo = i % 4 == 3 ? std::nullopt : std::optional<std::string>("B" + std::to_string(2000 + (i * 37) % 100));
            user.email = i % 2 == 0 ? std::optional<std::string>(user.username + "@corvane.example") : std::nullopt;
            // Cycles through the seven places, so i = 5 lands in 40002 without a position and i =
            // 7 starts again with 41003.
            user.assignments = {places[i % places.size()]};
            // Users 1, 9, 17 and 25 get a second assignment. Staff101, for example, is in 40003 as
            // well as 40004.
            if (i % 8 == 1) {
                user.assignments.push_back({"40004", "41006"});
            }
            users_.push_back(user);
        }
    }

    // Guards all the data below. The methods don't lock it themselves: the wrapper in
    // mountDevTenancy() holds it around each handler, and as std::mutex isn't recursive, locking
    // it again inside a method would deadlock.
    std::mutex mutex;

    // Filters first, then sorts, then cuts out the page. It works on pointers into users_, so
    // sorting doesn't disturb the stored order, which is the order shown when no sort is asked
    // for.
    Answer listUsers(const RecordedRequest& request)
    {
        // atoi gives 0 for text that isn't a number, so page=abc becomes page 1 and page_size=abc
        // becomes 1. A size above 100 is cut to 100.
        const int page = std::max(1, std::atoi(request.queryValue("page").value_or("1").c_str()));
        const int size = std::clamp(std::atoi(request.queryValue("page_size").value_or("10").c_str()), 1, 100);
        const auto name = request.queryValue("name");
        const auto department = request.queryValue("department_id");
        const auto position = request.queryValue("position_id");
        const bool withDeleted = request.queryValue("include_deleted") == "true";
        std::vector<const User*> shown;
        for (const User& user : users_) {
            if (user.deleted && !withDeleted) {
                continue;
            }
            if (name && !contains(user, *name)) {
                continue;
            }
            // Only the named department itself counts, not those below it: 40001 doesn't bring in
            // the users of 40002. Department and position are tested separately, so staff101
            // matches 40003 together with 41006 although these come from two different
            // assignments.
            const bool inDepartment = !department || std::any_of(user.assignments.begin(), user.assignments.end(),
                                                                  [&](const Assignment& a) { return a.departmentId == *department; });
            const bool inPosition = !position || std::any_of(user.assignments.begin(), user.assignments.end(),
                                                              [&](const Assignment& a) { return a.positionId == *position; });
            if (inDepartment && inPosition) {
                shown.push_back(&user);
            }
        }
        if (request.queryValue("sort_by") == "staff_no") {
            const bool ascending = request.queryValue("sort_order") != "desc";
            // Users without a staff number compare as empty text, so they come first ascending and
            // last descending. The stable sort leaves them in their stored order among themselves.
            std::stable_sort(shown.begin(), shown.end(), [ascending](const User* a, const User* b) {
                const std::string x = a->staffNo.value_or(""), y = b->staffNo.value_or("");
                return ascending ? x < y : x > y;
            });
        }
        Json items = Json::array();
        // Page 3 with size 10 starts at index 20. A page past the end gives an empty list, while
        // total still counts all the matches.
        for (std::size_t i = static_cast<std::size_t>((page - 1) * size); i < shown.size() && items.size() < static_cast<std::size_t>(size); ++i) {
            items.push_back(userJson(*shown[i]));
        }
        return devOk({{"items", items}, {"total", shown.size()}, {"page", page}, {"page_size", size}});
    }

    // Builds the user in a local variable and adds it to users_ only after the fields and the
    // roles have been accepted. The id is drawn before the checks, so a refused request leaves a
    // gap in the numbering.
    Answer createUser(const Json& body)
    {
        User user;
        user.id = std::to_string(nextUserId_++);
        user.username = "staff" + user.id;
        if (auto failure = apply(user, body, true)) {
            return *failure;
        }
        std::vector<std::string> roleIds;
        if (body.contains("role_ids") && body["role_ids"].is_array()) {
            for (const Json& id : body["role_ids"]) {
                roleIds.push_back(id.get<std::string>());
            }
        }
        if (roleIds.empty()) {
            return devFailure(400, 40001, "请为新用户分配至少一个角色");
        }
        // Role bindings live in the shared book under the user's id, not in the User, so both
        // places have to be written.
        book_->setRoles(user.id, roleIds);
        users_.push_back(user);
        return devOk({{"user", userJson(user)}});
    }

    // Handles the PUT requests below /api/users/. The rest is "order", a bare id, or an id and an
    // action: "10001/status" splits into 10001 and status. Without a slash, find gives npos and
    // substr takes the whole text as the id.
    Answer usersPut(const RecordedRequest& request, const std::string& rest, const Json& body)
    {
        // Has to come before the lookup, which would otherwise take "order" for a user id and
        // answer 404.
        if (rest == "order") {
            return reorder(body);
        }
        const auto slash = rest.find('/');
        User* user = find(rest.substr(0, slash));
        if (user == nullptr) {
            return devFailure(404, 404, "用户不存在");
        }
        const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
        if (action.empty()) {
            if (auto failure = apply(*user, body, false)) {
                return *failure;
            }
        } else if (action == "status") {
            // A missing status reads as empty text here and is refused too, while for other
            // accounts a missing status leaves the current one in place.
            if (user->soleAdministrator && body.value("status", "") != "ENABLED") {
                return devFailure(409, 40901, "唯一管理员不能停用");
            }
            user->status = body.value("status", user->status);
        } else if (action == "password") {
            // Looks at the raw request, because the parsed body is already an empty object when
            // nothing usable was sent. The reset itself changes no stored data; it only answers
            // with success.
            if (!request.body.empty()) {
                return devFailure(400, 40002, "重置密码不接受请求体");
            }
        } else if (action == "roles") {
            // Unlike in createUser(), an empty or absent role_ids is passed on to the book instead
            // of being refused.
            std::vector<std::string> roleIds;
            for (const Json& id : body.value("role_ids", Json::array())) {
                roleIds.push_back(id.get<std::string>());
            }
            book_->setRoles(user->id, roleIds);
        } else {
            return devFailure(404, 404, "接口不存在");
        }
        return devOk(nullptr);
    }

    Answer usersGet(const std::string& rest)
    {
        // Without a user id this gives the choices for an account that doesn't exist yet, so no
        // role is marked as assigned. It must be tested before the text is taken for an id.
        if (rest == "role-options") {
            return roleOptions(nullptr);
        }
        const auto slash = rest.find('/');
        const User* user = find(rest.substr(0, slash));
        const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
        if (user == nullptr) {
            return devFailure(404, 404, "用户不存在");
        }
        if (action == "role-options") {
            return roleOptions(user);
        }
        if (action == "role-permissions") {
            return rolePermissions(*user);
        }
        return devFailure(404, 404, "接口不存在");
    }

    // Marks the account instead of erasing it, so it can still be listed on request and its phone
    // still counts as taken in apply().
    Answer deleteUser(const std::string& id)
    {
        User* user = find(id);
        if (user == nullptr) {
            return devFailure(404, 404, "用户不存在");
        }
        if (user->soleAdministrator) {
            return devFailure(409, 40902, "唯一管理员不能注销");
        }
        user->deleted = true;
        return devOk(nullptr);
    }

    // Lists either departments or positions. The flag only selects the name of the parent key;
    // department_id filters by parent in both cases, and a root department never matches it.
    Answer directory(const std::vector<Entry>& entries, bool positions, const RecordedRequest& request)
    {
        const bool inactive = request.queryValue("include_inactive") == "true";
        const auto name = request.queryValue("name");
        const auto department = request.queryValue("department_id");
        Json list = Json::array();
        int sort = 0;
        for (const Entry& entry : entries) {
            // Counts hidden entries as well, so sort is the place in the whole list. A department
            // added after the eight seeds gets sort 9, though it is only the seventh enabled one.
            ++sort;
            if (!inactive && entry.status != "ENABLED") {
                continue;
            }
            if (name && !name->empty() && entry.name.find(*name) == std::string::npos) {
                continue;
            }
            if (department && entry.parent != *department) {
                continue;
            }
            Json item = {{"id", entry.id}, {"name", entry.name}, {"status", entry.status},
                         {"description", entry.description ? Json(*entry.description) : Json(nullptr)}};
            item[positions ? "department_id" : "parent_id"] = entry.parent ? Json(*entry.parent) : Json(nullptr);
            item["sort"] = sort;
            list.push_back(item);
        }
        return devOk(list);
    }

    const std::vector<Entry>& departments() const { return departments_; }

    // The directory as a document of the state file, and back (lock held).
    Json state() const
    {
        // The keys must stay the same as those read in restoreState(). The counters are saved too,
        // so that ids handed out before a restart are not given out again.
        return {{"users", users_},
                {"departments", departments_},
                {"positions", positions_},
                {"roles", roles_},
                {"next_user", nextUserId_},
                {"next_department", nextDepartmentId_},
                {"next_position", nextPositionId_}};
    }
    void restoreState(const Json& in)
    {
        // Each list is converted into a local first. When one is missing or malformed, the
        // exception leaves before any of the four members has been replaced.
        auto users = in.at("users").get<std::vector<User>>();
        auto departments = in.at("departments").get<std::vector<Entry>>();
        auto positions = in.at("positions").get<std::vector<Entry>>();
        auto roles = in.at("roles").get<std::vector<Role>>();
        users_ = std::move(users);
        departments_ = std::move(departments);
        positions_ = std::move(positions);
        roles_ = std::move(roles);
        nextUserId_ = in.at("next_user").get<int>();
        nextDepartmentId_ = in.at("next_department").get<int>();
        nextPositionId_ = in.at("next_position").get<int>();
    }
    const std::vector<Entry>& positions() const { return positions_; }
    std::vector<Entry>& entries(bool positions) { return positions ? positions_ : departments_; }

    // Creates (no id) or updates a department or a position.
    Answer saveDirectory(bool positions, const std::optional<std::string>& id, const std::optional<Json>& body)
    {
        if (!body || !body->contains("name") || !(*body)["name"].is_string() ||
            (*body)["name"].get<std::string>().empty()) {
            return devFailure(400, 40005, "请填写名称");
        }
        const char* parentKey = positions ? "department_id" : "parent_id";
        // The key must be present even when its value is null, so a request has to say outright
        // that a department belongs at the root.
        if (!body->contains(parentKey)) {
            return devFailure(400, 40006, "请求体格式不正确");
        }
        std::optional<std::string> parent;
        if (const Json& value = (*body)[parentKey]; value.is_string()) {
            parent = value.get<std::string>();
            if (entry(departments_, *parent) == nullptr) {
                return devFailure(400, 40004, "部门不存在");
            }
        } else if (positions) {
            // A position can't stand alone. For a department, a value that isn't a string leaves
            // the parent empty and makes it a root.
            return devFailure(400, 40007, "请选择部门");
        }
        std::vector<Entry>& list = entries(positions);
        Entry* target = nullptr;
        if (id) {
            auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.id == *id; });
            if (it == list.end()) {
                return devFailure(404, 404, positions ? "职位不存在" : "部门不存在");
            }
            target = &*it;
            // A department can't move below itself.
            for (const Entry* up = parent ? entry(departments_, *parent) : nullptr; !positions && up;
                 up = up->parent ? entry(departments_, *up->parent) : nullptr) {
                // Climbs from the new parent to the root and refuses when it meets the department
                // being changed. Moving 40002 below 40005 visits 40005, then its parent 40002, and
                // stops. The climb ends because this check keeps loops out of the tree.
                if (up->id == *id) {
                    return devFailure(400, 40008, "上级部门不能是自身或下级部门");
                }
            }
        } else {
            // The id comes from a counter and not from the list size, so deleting an entry never
            // frees its id. The pointer is taken after push_back, which may move the elements.
            list.push_back({std::to_string(positions ? nextPositionId_++ : nextDepartmentId_++), "", "ENABLED",
                            std::nullopt, std::nullopt});
            target = &list.back();
        }
        // All checks are behind us at this point, so a refused request has changed nothing.
        target->name = (*body)["name"].get<std::string>();
        target->parent = parent;
        const Json& description = body->value("description", Json(nullptr));
        // Absent, null and empty all clear the description, so an update has to send the old text
        // again to keep it.
        target->description = description.is_string() && !description.get<std::string>().empty()
                                  ? std::optional<std::string>(description.get<std::string>())
                                  : std::nullopt;
        // Applies to updates only; a new entry starts as ENABLED whatever the body says.
        if (id && body->contains("status") && (*body)["status"].is_string()) {
            target->status = (*body)["status"].get<std::string>();
        }
        return devOk(nullptr);
    }

    // Removes an entry and the assignments that name it.
    Answer deleteDirectory(bool positions, const std::string& id)
    {
        std::vector<Entry>& list = entries(positions);
        auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.id == id; });
        if (it == list.end()) {
            return devFailure(404, 404, positions ? "职位不存在" : "部门不存在");
        }
        // A department must be empty first, and disabled children count as well. 40002 is refused
        // because of 40005 and its positions; 40005 is refused until position 41007 is gone.
        if (!positions) {
            const auto below = [&](const Entry& e) { return e.parent == id; };
            if (std::any_of(departments_.begin(), departments_.end(), below) ||
                std::any_of(positions_.begin(), positions_.end(), below)) {
                return devFailure(409, 40905, "请先删除下级部门和职位");
            }
        }
        list.erase(it);
        for (User& user : users_) {
            if (positions) {
                for (Assignment& a : user.assignments) {
                    if (a.positionId == id) {
                        // The user stays in the department and only loses the position, whereas
                        // deleting a department removes the whole assignment.
                        a.positionId.reset();
                    }
                }
            } else {
                std::erase_if(user.assignments, [&](const Assignment& a) { return a.departmentId == id; });
            }
        }
        return devOk(nullptr);
    }

    // The shown entries keep their places in the whole list, in the new order.
    Answer reorderDirectory(bool positions, const std::optional<Json>& body)
    {
        if (!body) {
            return devFailure(400, 40006, "请求体格式不正确");
        }
        std::vector<std::string> previous, ordered;
        for (const Json& id : body->value("previous_ids", Json::array())) previous.push_back(id.get<std::string>());
        for (const Json& id : body->value("ordered_ids", Json::array())) ordered.push_back(id.get<std::string>());
        // The previous ids tell which order the client was looking at. When they can't be applied
        // to the current list, the client is told to reload.
        if (!devReorderInPlace(entries(positions), previous, ordered, [](const Entry& e) { return e.id; })) {
            return devFailure(409, 40904, "列表已变化，请刷新后重试");
        }
        return devOk(nullptr);
    }

private:
    // Case-sensitive search for part of a text in four fields; the email isn't among them. An
    // empty search text is found in any field, so it matches every user.
    static bool contains(const User& user, const std::string& text)
    {
        for (const std::string& field : {user.nickname, user.username, user.phone, user.staffNo.value_or("")}) {
            if (field.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // The pointer goes into users_, so it must not be kept across anything that adds or reorders
    // users.
    User* find(const std::string& id)
    {
        auto it = std::find_if(users_.begin(), users_.end(), [&](const User& u) { return u.id == id; });
        return it == users_.end() ? nullptr : &*it;
    }

    const Entry* entry(const std::vector<Entry>& entries, const std::string& id) const
    {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
        return it == entries.end() ? nullptr : &*it;
    }

    // Checks and copies the fields that creating and updating have in common; nullopt means
    // success. Keys are treated differently when absent: the nickname is required, phone and
    // assignments keep their values on an update, and staff number and email are cleared.
    std::optional<Answer> apply(User& user, const Json& body, bool creating)
    {
        if (!body.contains("nickname") || !body["nickname"].is_string() || body["nickname"].get<std::string>().empty()) {
            return devFailure(400, 40003, "请输入姓名");
        }
        if (body.contains("phone") && body["phone"].is_string()) {
            const std::string phone = body["phone"].get<std::string>();
            // The user's own row is skipped, so saving an unchanged phone works. Empty phones are
            // exempt, which lets any number of users go without one.
            const bool taken = std::any_of(users_.begin(), users_.end(),
                                           [&](const User& other) { return other.id != user.id && !phone.empty() && other.phone == phone; });
            if (taken) {
                return devFailure(409, 40903, "手机号已被使用");
            }
            user.phone = phone;
        } else if (creating) {
            user.phone.clear();
        }
        user.nickname = body["nickname"].get<std::string>();
        const auto optionalText = [&body](const char* key) -> std::optional<std::string> {
            return body.contains(key) && body[key].is_string() ? std::optional<std::string>(body[key].get<std::string>())
                                                                : std::nullopt;
        };
        user.staffNo = optionalText("staff_no");
        user.email = optionalText("email");
        if (body.contains("assignments") && body["assignments"].is_array()) {
            // A list that is sent replaces the old assignments entirely, and an empty one removes
            // them all.
            user.assignments.clear();
            for (const Json& item : body["assignments"]) {
                Assignment a{item.value("department_id", ""), std::nullopt};
                if (item.contains("position_id") && item["position_id"].is_string()) {
                    a.positionId = item["position_id"].get<std::string>();
                }
                if (entry(departments_, a.departmentId) == nullptr) {
                    return devFailure(400, 40004, "部门不存在");
                }
                user.assignments.push_back(a);
            }
        }
        return std::nullopt;
    }

    Answer reorder(const Json& body)
    {
        std::vector<std::string> previous, ordered;
        for (const Json& id : body.value("previous_ids", Json::array())) previous.push_back(id.get<std::string>());
        for (const Json& id : body.value("ordered_ids", Json::array())) ordered.push_back(id.get<std::string>());
        // The shown rows keep their places in the whole list, in the new order.
        if (!devReorderInPlace(users_, previous, ordered, [](const User& u) { return u.id; })) {
            return devFailure(409, 40904, "列表已变化，请刷新后重试");
        }
        return devOk(nullptr);
    }

    // The form in which both listUsers() and createUser() return a user. Values that aren't set
    // appear as null instead of being left out, except for sole_administrator, which is present
    // only when true.
    Json userJson(const User& user) const
    {
        Json assignments = Json::array();
        for (const Assignment& a : user.assignments) {
            const Entry* department = entry(departments_, a.departmentId);
            const Entry* position = a.positionId ? entry(positions_, *a.positionId) : nullptr;
            assignments.push_back({{"department_id", a.departmentId},
                                   {"department_name", department ? department->name : "未知部门"},
                                   {"position_id", a.positionId ? Json(*a.positionId) : Json(nullptr)},
                                   {"position_name", position ? Json(position->name) : Json(nullptr)}});
        }
        Json json = {{"id", user.id},
                     {"username", user.username},
                     {"phone", user.phone.empty() ? Json(nullptr) : Json(user.phone)},
                     {"nickname", user.nickname},
                     {"status", user.status},
                     {"management_role", user.managementRole ? Json(*user.managementRole) : Json(nullptr)},
                     {"staff_no", user.staffNo ? Json(*user.staffNo) : Json(nullptr)},
                     {"email", user.email ? Json(*user.email) : Json(nullptr)},
                     {"assignments", assignments},
                     {"deleted_at", user.deleted ? Json("2026-12-01T08:00:00Z") : Json(nullptr)}};
        if (user.soleAdministrator) {
            json["sole_administrator"] = true;
        }
        return json;
    }

    Json roleJson(const Role& role) const
    {
        // The status is read from the book on each call, so a role switched on or off there shows
        // in the next answer.
        return {{"id", role.id},          {"role_name", role.name},
                {"role_kind", role.kind}, {"role_status", book_->status(role.id)},
                {"description", nullptr}, {"show_in_sidebar", role.kind != "CUSTOM"}};
    }

    // The user may be null, for an account still to be created. In that case assigned is false,
    // and the && below stops before user is dereferenced.
    Answer roleOptions(const User* user) const
    {
        Json list = Json::array();
        for (const Role& role : roles_) {
            const bool assigned = user && book_->bound(role.id, user->id);
            const bool super = role.kind == "SUPER_ADMINISTRATOR";
            Json option = roleJson(role);
            option["assigned"] = assigned;
            option["effective"] = assigned && user->status == "ENABLED" && book_->status(role.id) == "ENABLED";
            option["can_bind"] = !super;
            // For user 10001, role 30001 can be bound but not unbound, because that account is the
            // sole administrator. For user 10000 the same role can be unbound.
            option["can_unbind"] = !super && !(user && user->soleAdministrator && role.kind == "ADMINISTRATOR");
            option["reason"] = super ? Json("超级管理员角色不可分配") : Json(nullptr);
            list.push_back(option);
        }
        return devOk(list);
    }

    Answer rolePermissions(const User& user) const
    {
        Json list = Json::array();
        // Counts on across the roles, so module ids are unique within one answer. With roles 30000
        // and 30001 bound they run from 50100 to 50102; the same module gets a different id under
        // each role.
        int moduleId = 50100;
        for (const Role& role : roles_) {
            if (!book_->bound(role.id, user.id)) {
                continue;
            }
            Json modules = Json::array();
            for (const auto& [name, permissions] : role.modules) {
                Json items = Json::array();
                for (const auto& [code, label] : permissions) {
                    items.push_back({{"permission_code", code}, {"permission_name", label}});
                }
                modules.push_back({{"id", std::to_string(moduleId++)}, {"module_name", name}, {"permissions", items}});
            }
            Json entry = roleJson(role);
            // In effect only while both the account and the role are switched on.
            entry["effective"] = user.status == "ENABLED" && book_->status(role.id) == "ENABLED";
            entry["modules"] = modules;
            list.push_back(entry);
        }
        return devOk(list);
    }

    // Shared with whoever else holds the pointer, so bindings and role status can change without
    // passing through this class.
    std::shared_ptr<DevRoleBook> book_;
    std::vector<User> users_;
    std::vector<Entry> departments_;
    std::vector<Entry> positions_;
    // Written only by the constructor and restoreState(); no request handled here changes a role's
    // name, kind or modules.
    std::vector<Role> roles_;
    // The three counters start above the seeded ids, the highest of which are 10131, 40008 and
    // 41010, so new entries don't collide with them.
    int nextUserId_ = 10200;
    int nextDepartmentId_ = 40100;
    int nextPositionId_ = 41100;
};

// Adding, changing, deleting and ordering departments and positions.
template <typename Guarded>
void mountDevDirectoryChanges(DevRoutes& server, const Guarded& guarded)
{
    // Mounts the same three routes for both lists. The lambdas copy positions and base, because
    // they run long after the loop variables are gone.
    for (const bool positions : {false, true}) {
        const std::string base = positions ? "/api/positions" : "/api/departments";
        server.on("POST", base, guarded([positions](TenancyData& d, const RecordedRequest& r) {
                      return d.saveDirectory(positions, std::nullopt, devBody(r));
                  }));
        server.onPrefix("PUT", base + "/", guarded([positions, base](TenancyData& d, const RecordedRequest& r) {
                            // Skips the base and the slash, so "/api/positions/41003" gives 41003.
                            const std::string id = r.path.substr(base.size() + 1);
                            // "order" is a reserved word in the place of an id, as it is for
                            // users.
                            return id == "order" ? d.reorderDirectory(positions, devBody(r))
                                                 : d.saveDirectory(positions, id, devBody(r));
                        }));
        server.onPrefix("DELETE", base + "/", guarded([positions, base](TenancyData& d, const RecordedRequest& r) {
                            return d.deleteDirectory(positions, r.path.substr(base.size() + 1));
                        }));
    }
}

} // namespace

void mountDevTenancy(DevRoutes& server, DevBackend& backend, std::shared_ptr<DevRoleBook> roles)
{
    // All handlers share this one object, and the pointer captured in each keeps it alive. The
    // backend is captured by reference, so it has to outlive the routes.
    auto data = std::make_shared<TenancyData>(std::move(roles));
    backend.keepLocked("tenancy.directory", data);
    // Every handler answers 401 without a session and runs under the data's lock.
    const auto guarded = [data, &backend](auto handler) {
        return [data, &backend, handler](const RecordedRequest& request) -> Answer {
            // The session is checked before the lock is taken, so requests without one never wait
            // for the data.
            if (!backend.accountOf(request)) {
                return devUnauthorised();
            }
            std::lock_guard lock(data->mutex);
            return handler(*data, request);
        };
    };
    const auto rest = [](const RecordedRequest& request, const std::string& prefix) { return request.path.substr(prefix.size()); };
    server.on("GET", "/api/users", guarded([](TenancyData& d, const RecordedRequest& r) { return d.listUsers(r); }));
    server.on("POST", "/api/users", guarded([](TenancyData& d, const RecordedRequest& r) {
                  const auto body = devBody(r);
                  // Creating needs a parsed body and is refused without one, unlike the PUT route
                  // below.
                  return body ? d.createUser(*body) : devFailure(400, 400, "请求体格式不正确");
              }));
    server.onPrefix("PUT", "/api/users/", guarded([rest](TenancyData& d, const RecordedRequest& r) {
                        // An unusable body becomes an empty object so that a password reset can
                        // arrive without one. A plain update then fails in apply() for want of a
                        // nickname.
                        return d.usersPut(r, rest(r, "/api/users/"), devBody(r).value_or(Json::object()));
                    }));
    server.onPrefix("GET", "/api/users/", guarded([rest](TenancyData& d, const RecordedRequest& r) {
                        return d.usersGet(rest(r, "/api/users/"));
                    }));
    server.onPrefix("DELETE", "/api/users/", guarded([rest](TenancyData& d, const RecordedRequest& r) {
                        return d.deleteUser(rest(r, "/api/users/"));
                    }));
    server.on("GET", "/api/departments", guarded([](TenancyData& d, const RecordedRequest& r) {
                  return d.directory(d.departments(), false, r);
              }));
    server.on("GET", "/api/positions", guarded([](TenancyData& d, const RecordedRequest& r) {
                  return d.directory(d.positions(), true, r);
              }));
    // Passes the same wrapper on, so changes to departments and positions take the same session
    // check and the same lock as the routes above.
    mountDevDirectoryChanges(server, guarded);
}

} // namespace testsupport
