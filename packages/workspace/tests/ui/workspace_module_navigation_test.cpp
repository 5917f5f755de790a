/*
 * Checks who gets an opener for a module: a widget below the workspace, and only for a module the
 * snapshot lets it read. Then checks which arguments of update() count as a change, using one
 * signal spy whose count runs on from 0 to 2.
 */
#include "workspace/ui/workspace_module_navigation.h"

#include "foundation/core/json.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/run_task.h"

using authorization::AccessSnapshot;
using foundation::Json;
using testsupport::runTask;
using workspace::WorkspaceModuleNavigation;

namespace {

AccessSnapshot snapshotWith(const Json& modules, const Json& permissions)
{
    Json context = Json::parse(R"({"user_id":"1","tenant_id":"2","nickname":"n","tenant_name":"t","administrator":false})");
    // The user is no administrator, so what can be read rests on the permissions passed in.
    context["permissions"] = permissions;
    return AccessSnapshot::fromJson(context, modules);
}

Json module(const char* id, const char* code, const char* name)
{
    return Json{{"id", id}, {"module_code", code}, {"module_name", name}};
}

} // namespace

TEST(WorkspaceModuleNavigation, OpensOnlyReadableModulesFromBelowTheWorkspace)
{
    // Both modules are listed but only the first has its READ right, so the missing opener for the
    // second comes from the right.
    auto snapshot = std::make_shared<const AccessSnapshot>(snapshotWith(
        Json::array({module("1", "FINANCE_MANAGEMENT-CHANNEL_ACCOUNT", "财务收支:渠道账户"),
                     module("2", "FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT", "财务收支:分类")}),
        Json::array({"FINANCE_MANAGEMENT-CHANNEL_ACCOUNT.READ"})));
    QWidget workspace;
    // The page is a grandchild of the workspace, so the lookup has to climb past the widget in
    // between.
    QWidget* page = new QWidget(new QWidget(&workspace));
    QStringList opened;
    auto* navigation = new WorkspaceModuleNavigation(&workspace, snapshot, [&](const QString& c) -> QCoro::Task<void> {
        opened.append(c);
        co_return;
    });

    auto entry = WorkspaceModuleNavigation::entryFor(page, QStringLiteral("FINANCE_MANAGEMENT-CHANNEL_ACCOUNT"));
    ASSERT_TRUE(entry);
    runTask(entry());
    EXPECT_EQ(opened, QStringList{QStringLiteral("FINANCE_MANAGEMENT-CHANNEL_ACCOUNT")});
    EXPECT_FALSE(WorkspaceModuleNavigation::entryFor(page, QStringLiteral("FINANCE_MANAGEMENT-CATEGORY_MANAGERMENT")));
    QWidget outside;
    EXPECT_FALSE(WorkspaceModuleNavigation::entryFor(&outside, QStringLiteral("FINANCE_MANAGEMENT-CHANNEL_ACCOUNT")));

    QSignalSpy spy(navigation, &WorkspaceModuleNavigation::changed);
    const auto ignore = [](const QString&) -> QCoro::Task<void> { co_return; };
    // The function is not the one given at construction, yet nothing is reported: the third
    // argument, left at its default here, tells openers apart.
    navigation->update(snapshot, ignore);
    EXPECT_EQ(spy.count(), 0);  // same snapshot object, same opener
    // The copy has equal contents at another address, so snapshots are compared by object.
    navigation->update(std::make_shared<const AccessSnapshot>(*snapshot), ignore);
    EXPECT_EQ(spy.count(), 1);  // another snapshot object
    // Passing back the navigation's own snapshot leaves the 7 as the sole difference.
    navigation->update(navigation->snapshot(), ignore, 7);
    EXPECT_EQ(spy.count(), 2);  // another opener
}
