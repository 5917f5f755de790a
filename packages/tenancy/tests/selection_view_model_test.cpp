/*
 * Checks how permission items are sorted into a tree of groups, and how a view model lets them be
 * ticked between loading and saving. The tests hold both ends of the asynchronous work: Picker
 * gives the model a load and a save function that wait on Deferred objects, which the test
 * resolves or fails when it chooses. A test therefore starts a refresh or a save, answers the
 * matching queue entry, and only then runs the task to its end. Running the task first would leave
 * it waiting for an answer.
 */
#include "tenancy/view_models/core/selection_view_model.h"

#include "foundation/core/api_failure.h"

#include "support/deferred.h"
#include "support/run_task.h"


#include <gtest/gtest.h>

#include <deque>

namespace tenancy {
namespace {

using testsupport::Deferred;
using testsupport::runTask;

SelectionItem item(const char* id, const char* label, const char* group)
{
    return {QString::fromUtf8(id), QString::fromUtf8(label), QString::fromUtf8(group)};
}

QList<QString> codes(const OrderedSet<QString>& set) { return set.values(); }

// Two modules below one pure menu node, a third at the top, one empty module.
SelectionData demoData(OrderedSet<QString> held)
{
    return SelectionData::permissions(
        {item("B", "查看", "USERS"), item("C", "编辑", "USERS"), item("D", "查看", "ROLES"), item("E", "查看", "FLOWS")},
        held,
        {{QStringLiteral("USERS"), QStringLiteral("系统管理:员工账号")},
         {QStringLiteral("ROLES"), QStringLiteral("系统管理:角色权限")},
         {QStringLiteral("FLOWS"), QStringLiteral("财务收支")},
         {QStringLiteral("DOCS"), QStringLiteral("开发管理:接口文档")}});
}

// A view model whose loads and saves the test answers by hand.
struct Picker {
    // The model's functions reach these containers through this. They are declared before the
    // model, so they exist before it and are destroyed after it.
    std::deque<Deferred<SelectionData>> loads;
    std::deque<Deferred<void>> saves;
    QList<QList<QString>> saved;
    SelectionViewModel model{
        [this]() -> QCoro::Task<SelectionData> {
            loads.emplace_back();
            // The coroutine waits on its own copy while the test answers the entry in the deque.
            // Both stand for one result, so resolving loads.back() wakes this wait.
            Deferred<SelectionData> pending = loads.back();
            co_return co_await pending;
        },
        [this](OrderedSet<QString> chosen) -> QCoro::Task<void> {
            saved.append(chosen.values());
            saves.emplace_back();
            Deferred<void> pending = saves.back();
            co_await pending;
        }};

    void load(SelectionData data)
    {
        // The refresh runs at once up to the wait in the load function, and that adds the entry to
        // loads. Taking loads.back() earlier would answer an older load or read an empty deque.
        auto refresh = model.refresh();
        loads.back().resolve(std::move(data));
        runTask(std::move(refresh));
    }
};

TEST(SelectionDataTest, GroupsFollowTheModuleMapThenUnknownGroupsAndLabelsAreOwnSegments)
{
    const SelectionData data = SelectionData::permissions(
        {item("X.READ", "查看", "LOST"), item("B", "查看", "USERS"), item("D", "查看", "ROLES"), item("C", "编辑", "USERS")},
        {}, {{QStringLiteral("ROLES"), QStringLiteral("系统管理:角色权限")}, {QStringLiteral("USERS"), QStringLiteral("系统管理:员工账号")}});
    QStringList order;
    for (const SelectionItem& i : data.items) {
        order.append(i.id);
    }
    // The input order is X.READ, B, D, C. ROLES comes first in the map, so D leads, then B and C
    // of USERS in their input order, and X.READ of the unmapped LOST comes last.
    EXPECT_EQ(order, (QStringList{"D", "B", "C", "X.READ"}));
    EXPECT_EQ(data.labels.value("USERS"), QStringLiteral("员工账号"));
    // The menu node has no key of its own in the input, only the text before the colon, so the
    // test takes its key from the roots.
    const QString menu = data.roots.front();
    EXPECT_EQ(data.labels.value(menu), QStringLiteral("系统管理"));
    EXPECT_EQ(data.children.value(menu), (QList<QString>{"ROLES", "USERS"}));
    // A group the map lacks is its own root, labelled by its key.
    EXPECT_TRUE(data.roots.contains("LOST"));
    EXPECT_EQ(data.labelOf("LOST"), QStringLiteral("LOST"));
    EXPECT_EQ(data.itemsInGroup(menu).size(), 3);
}

TEST(SelectionViewModelTest, HeldCodesNoLongerOfferedMustBeAcknowledgedAndAreDroppedOnSave)
{
    Picker p;
    // A and B are held but only B and C are offered. B becomes the selection and A goes to
    // removed, which blocks saving until it is acknowledged.
    p.load(SelectionData::permissions({item("B", "查看", "M"), item("C", "编辑", "M")}, {QStringLiteral("A"), QStringLiteral("B")},
                                      {{QStringLiteral("M"), QStringLiteral("系统管理:角色权限")}}));
    EXPECT_EQ(codes(p.model.selected()), (QList<QString>{"B"}));
    EXPECT_EQ(codes(p.model.removed()), (QList<QString>{"A"}));
    EXPECT_FALSE(p.model.canSave());
    EXPECT_FALSE(runTask(p.model.saveSelection()));
    EXPECT_TRUE(p.saved.isEmpty());

    p.model.toggle("C", true);
    p.model.acknowledge(true);
    EXPECT_TRUE(p.model.canSave());
    // The save is now waiting in the save function, so the model counts as busy until saves.back()
    // is resolved below.
    auto save = p.model.saveSelection();
    // A second save while one runs is refused without calling the save.
    EXPECT_FALSE(runTask(p.model.saveSelection()));
    p.saves.back().resolve();
    EXPECT_TRUE(runTask(std::move(save)));
    EXPECT_EQ(p.saved, (QList<QList<QString>>{{"B", "C"}}));
    EXPECT_FALSE(p.model.loading());
}

TEST(SelectionViewModelTest, FullyOfferedHeldCodesCanBeSavedUnchanged)
{
    Picker p;
    p.load(demoData({QStringLiteral("B")}));
    EXPECT_TRUE(p.model.removed().isEmpty());
    EXPECT_TRUE(p.model.canSave());
}

TEST(SelectionViewModelTest, OnlyTheLatestCompletedRefreshResetsTheSelection)
{
    Picker p;
    p.load(demoData({QStringLiteral("B")}));
    p.model.toggle("C", true);
    p.model.toggle("B", false);
    p.model.acknowledge(true);

    // A plain second refresh drops the unsaved changes.
    p.load(demoData({QStringLiteral("B")}));
    EXPECT_EQ(codes(p.model.selected()), (QList<QString>{"B"}));
    EXPECT_FALSE(p.model.acknowledged());

    // Two overlapping refreshes: the first answers last and changes nothing.
    auto first = p.model.refresh();
    auto second = p.model.refresh();
    // Four loads exist by now. Index 3 belongs to the second refresh and is answered first with D;
    // index 2, the first refresh, answers later with E and is ignored.
    p.loads.back().resolve(demoData({QStringLiteral("D")}));
    runTask(std::move(second));
    p.loads[p.loads.size() - 2].resolve(demoData({QStringLiteral("E")}));
    runTask(std::move(first));
    EXPECT_EQ(codes(p.model.selected()), (QList<QString>{"D"}));
}

TEST(SelectionViewModelTest, AFailedRefreshKeepsTheChoiceButCannotSave)
{
    Picker p;
    p.load(demoData({QStringLiteral("B")}));
    p.model.toggle("C", true);
    auto refresh = p.model.refresh();
    // The failure's message becomes the model's error. The ticks B and C survive, but saving stays
    // closed after a failed load.
    p.loads.back().fail(foundation::ApiFailure(QStringLiteral("网络异常")));
    runTask(std::move(refresh));
    EXPECT_EQ(codes(p.model.selected()), (QList<QString>{"B", "C"}));
    EXPECT_EQ(p.model.error(), QStringLiteral("网络异常"));
    EXPECT_FALSE(p.model.canSave());
}

TEST(SelectionViewModelTest, AFailedSaveKeepsSelectionAndReportsIt)
{
    Picker p;
    p.load(demoData({QStringLiteral("B")}));
    auto save = p.model.saveSelection();
    p.saves.back().fail(foundation::ApiFailure(QStringLiteral("无权为该角色配置权限")));
    EXPECT_FALSE(runTask(std::move(save)));
    EXPECT_EQ(p.model.error(), QStringLiteral("无权为该角色配置权限"));
    EXPECT_EQ(codes(p.model.selected()), (QList<QString>{"B"}));
    // Unlike a failed refresh, a failed save leaves saving open, so the same choice can be sent
    // again.
    EXPECT_TRUE(p.model.canSave());
}

TEST(SelectionViewModelTest, GroupTogglesFillMixedAndEmptyGroupsAndEmptyFullOnes)
{
    Picker p;
    p.load(demoData({QStringLiteral("B")}));
    const QString menu = p.model.data()->roots.front();  // 系统管理: B, C, D
    // The result has three states: no value for a mixed group, false for none ticked, true for all
    // ticked. Here B is ticked out of B, C and D.
    EXPECT_EQ(p.model.groupSelection(menu), std::nullopt);
    EXPECT_EQ(p.model.groupSelection("FLOWS"), false);

    int changed = 0;
    QObject::connect(&p.model, &SelectionViewModel::changed, [&changed] { ++changed; });
    p.model.toggleGroup(menu);
    // Events are processed before counting, so a signal sent from the event loop is seen. Filling
    // in both C and D must give one signal, not two.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(codes(p.model.selected()), (QList<QString>{"B", "C", "D"}));
    EXPECT_EQ(p.model.groupSelection(menu), true);
    EXPECT_EQ(p.model.groupSelection("USERS"), true);

    p.model.toggleGroup(menu);
    EXPECT_TRUE(p.model.selected().isEmpty());
    p.model.toggleGroup("FLOWS");
    EXPECT_EQ(codes(p.model.selected()), (QList<QString>{"E"}));

    // A module with nothing to grant cannot be toggled.
    EXPECT_FALSE(p.model.canToggleGroup("DOCS"));
    // An empty group reports false, although all of its zero items could be called ticked.
    EXPECT_EQ(p.model.groupSelection("DOCS"), false);
    p.model.toggleGroup("DOCS");
    EXPECT_EQ(codes(p.model.selected()), (QList<QString>{"E"}));
}

TEST(SelectionViewModelTest, TogglesThatChangeNothingDoNotNotify)
{
    Picker p;
    p.load(demoData({QStringLiteral("B")}));
    // Signals still queued by the load are delivered before the counter is connected, or they
    // would be counted as caused by the toggles.
    QCoreApplication::processEvents();
    int changed = 0;
    QObject::connect(&p.model, &SelectionViewModel::changed, [&changed] { ++changed; });
    p.model.toggle("B", true);
    p.model.toggle("NOT_OFFERED", true);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(codes(p.model.selected()), (QList<QString>{"B"}));
}

TEST(SelectionViewModelTest, ACodeUnderTwoModulesIsTickedInBoth)
{
    Picker p;
    p.load(SelectionData::permissions({item("S", "查看", "M1"), item("S", "查看", "M2"), item("T", "编辑", "M2")}, {},
                                      {{QStringLiteral("M1"), QStringLiteral("甲")}, {QStringLiteral("M2"), QStringLiteral("乙")}}));
    p.model.toggle("S", true);
    // The selection holds S once. M1 offers only S and is full, while M2 also offers T and is
    // mixed.
    EXPECT_EQ(p.model.groupSelection("M1"), true);
    EXPECT_EQ(p.model.groupSelection("M2"), std::nullopt);
    EXPECT_EQ(codes(p.model.selected()), (QList<QString>{"S"}));
}

TEST(SelectionViewModelTest, NothingChangesAfterDisposal)
{
    Picker p;
    auto refresh = p.model.refresh();
    // The model is disposed of while its load is still waiting, so the answer below arrives late
    // and must be dropped.
    p.model.dispose();
    p.loads.back().resolve(demoData({QStringLiteral("B")}));
    runTask(std::move(refresh));
    EXPECT_FALSE(p.model.hasData());
    EXPECT_TRUE(p.model.selected().isEmpty());
    EXPECT_FALSE(runTask(p.model.saveSelection()));
}

} // namespace
} // namespace tenancy
