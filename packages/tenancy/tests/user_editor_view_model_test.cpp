/*
 * Checks the model behind the account editor: loading its options, choosing roles and submitting
 * the form. Each editor sits on a UsersViewModel that talks to the development backend, while
 * departments and positions come from a MemoryDirectory. Options have to be loaded before a save
 * is accepted. A test then submits values through the form and reads the recorded requests to see
 * what was sent and what was left out.
 */
#include "users_view_model_fixture.h"

#include "tenancy/view_models/users/user_editor_view_model.h"

#include "foundation/core/api_failure.h"

#include "support/event_loop.h"

#include <gtest/gtest.h>

using namespace tenancy;
using namespace tenancy::testing;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// The directory lists are filled before the UsersViewModel is created and initialized, because
// initialize() reads them. The second department is disabled, so that a test can tell filtered
// options from unfiltered ones.
struct EditorFixture : ::testing::Test {
    DemoSession demo;
    std::shared_ptr<MemoryDirectory> directory = std::make_shared<MemoryDirectory>();
    std::unique_ptr<UsersViewModel> users;

    void SetUp() override
    {
        directory->departments = {entry("40003", "财务部"), entry("40007", "市场部", std::nullopt, "DISABLED")};
        directory->positions = {entry("41004", "会计", "40003")};
        users = std::make_unique<UsersViewModel>(demo.repos.users, snapshotOf(true, false, kAllRights), directory, nullptr);
        runTask(users->initialize());
    }
    // Returns a copy of an account from the loaded page. An id that is not on that page throws,
    // which fails the test rather than handing out an empty account.
    UserEntry row(const char* id) const
    {
        const auto page = users->data();  // a copy: iterating a temporary's member would dangle
        for (const UserEntry& user : page->items) {
            if (user.id.value() == QLatin1String(id)) {
                return user;
            }
        }
        throw std::runtime_error("no such row");
    }
    // Matches method and path exactly and keeps the order of sending, so back() is the latest such
    // request. The result may be empty; back() needs a check or a certain request before it.
    std::vector<testsupport::RecordedRequest> sent(const std::string& method, const std::string& path) const
    {
        std::vector<testsupport::RecordedRequest> found;
        for (const auto& r : demo.server.requests()) {
            if (r.method == method && r.path == path) {
                found.push_back(r);
            }
        }
        return found;
    }
};

EditorValues valuesWith(const char* phone)
{
    return EditorValues{{QStringLiteral("phone"), QString::fromLatin1(phone)},
                        {QStringLiteral("nickname"), QStringLiteral("林小雨")},
                        {QStringLiteral("staff_no"), QString()},
                        {QStringLiteral("email"), QString()}};
}

// Differs from valuesWith() in its blank phone: fine for a new account, refused for an account
// that already has a phone.
const EditorValues kValues{{QStringLiteral("phone"), QString()},
                           {QStringLiteral("nickname"), QStringLiteral("林小雨")},
                           {QStringLiteral("staff_no"), QString()},
                           {QStringLiteral("email"), QString()}};

} // namespace

TEST_F(EditorFixture, OptionsLoadAndTheChoiceStartsFromTheBoundRoles)
{
    UserEditorViewModel editor(users.get(), row("10003"), true, true);
    EXPECT_FALSE(editor.canSave());
    runTask(editor.loadOptions());
    EXPECT_TRUE(editor.canSave());
    ASSERT_TRUE(editor.roleOptions().has_value());
    EXPECT_EQ(editor.assignedRoleIds(), (OrderedSet<DomainId>{DomainId(QStringLiteral("30002"))}));
    // The selection starts as a copy of what is bound, so an untouched editor has no role change
    // to send.
    EXPECT_EQ(editor.selectedRoleIds(), editor.assignedRoleIds());
    ASSERT_TRUE(editor.assignmentOptions().has_value());
    EXPECT_EQ(editor.assignmentOptions()->departments.size(), 1);  // enabled only
    ASSERT_TRUE(editor.assignments().has_value());
    EXPECT_EQ(editor.assignments()->size(), 1);

    // A stored phone cannot be emptied.
    EXPECT_FALSE(runTask(editor.form()->submit(kValues)));
    EXPECT_EQ(editor.form()->fieldErrors().value(QStringLiteral("phone")), QStringLiteral("请输入有效的中国大陆手机号"));
    // Unchanged roles send no roles request; the profile goes out with its assignments.
    ASSERT_TRUE(runTask(editor.form()->submit(valuesWith("13800138001"))));
    EXPECT_TRUE(sent("PUT", "/api/users/10003/roles").empty());
    // The blank staff number and e-mail go out as null, and the assignments are included although
    // the test never changed them.
    EXPECT_EQ(sent("PUT", "/api/users/10003").back().body,
              R"({"phone":"13800138001","nickname":"林小雨","staff_no":null,"email":null,"assignments":[{"department_id":"40003","position_id":"41004"}]})");

    // A change of roles, then a reload that drops it again.
    editor.setRoleIds(OrderedSet<DomainId>{DomainId(QStringLiteral("30003"))});
    ASSERT_TRUE(runTask(editor.form()->submit(valuesWith("13800138001"))));
    EXPECT_EQ(sent("PUT", "/api/users/10003/roles").back().body, R"({"role_ids":["30003"]})");
    editor.setRoleIds(OrderedSet<DomainId>{DomainId(QStringLiteral("30002"))});
    // The save above stored role 30003 and the later choice of 30002 was never submitted. Loading
    // again takes the stored state, so the selection returns to 30003.
    runTask(editor.loadRoles());
    EXPECT_EQ(editor.selectedRoleIds(), (OrderedSet<DomainId>{DomainId(QStringLiteral("30003"))}));
    // One for loadOptions() and one for loadRoles(). Neither the saves nor setRoleIds() raise the
    // number.
    EXPECT_EQ(editor.rolesGeneration(), 2);
}

// loadOptions() is left out on purpose here. The refusal is an error of the form as a whole, not
// of a single field.
TEST_F(EditorFixture, SavingWaitsForTheOptions)
{
    UserEditorViewModel editor(users.get(), std::nullopt, true, true);
    EXPECT_FALSE(runTask(editor.form()->submit(kValues)));
    EXPECT_EQ(editor.form()->error(), QStringLiteral("请等待表单选项加载完成后再保存"));
}

TEST_F(EditorFixture, UnreadableListsKeepTheAssignmentsAsTheyAre)
{
    directory->failing = true;
    // A model of its own is needed, since the one from SetUp has already loaded its lists
    // successfully.
    UsersViewModel failing(demo.repos.users, snapshotOf(true, false, kAllRights), directory, nullptr);
    runTask(failing.initialize());
    ASSERT_TRUE(failing.filterOptionsError().has_value());
    UserEditorViewModel editor(&failing, row("10003"), true, true);
    runTask(editor.loadOptions());
    EXPECT_FALSE(editor.assignmentOptions().has_value());
    EXPECT_FALSE(editor.assignments().has_value());
    ASSERT_TRUE(runTask(editor.form()->submit(valuesWith("13800138001"))));
    // The key must be absent altogether. An empty list would be a statement about the assignments,
    // while a missing key says nothing about them.
    EXPECT_EQ(sent("PUT", "/api/users/10003").back().body.find("assignments"), std::string::npos);
}

TEST_F(EditorFixture, ACreationFinishedAfterTheDialogClosedIsStillHandedOut)
{
    UserEditorViewModel editor(users.get(), std::nullopt, true, true);
    runTask(editor.loadOptions());
    editor.setRoleIds(OrderedSet<DomainId>{DomainId(QStringLiteral("30002"))});
    // The task starts running when submit() is called, so the creation is under way before the
    // form and editor are disposed. The handle is kept to collect its result later.
    auto saving = editor.form()->submit(kValues);
    // The dialog goes away while the request is on its way.
    editor.form()->dispose();
    editor.dispose();
    // complete() outlasts the disposal and delivers the created account, so the caller still gets
    // it although the dialog is gone.
    const std::optional<CreatedAccount> created = runTask(editor.complete());
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->user.nickname, QStringLiteral("林小雨"));
    EXPECT_FALSE(runTask(std::move(saving)));  // the closed form drops the answer
    EXPECT_EQ(runTask(editor.complete()), std::nullopt);  // handed out once
}
