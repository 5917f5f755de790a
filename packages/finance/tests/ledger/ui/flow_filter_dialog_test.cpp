// The flow filter dialog driven offscreen as a user would.

#include "finance/ui/ledger/flow_filter_dialog.h"

#include "finance/ui/common/finance_widgets.h"
#include "foundation/core/api_failure.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/menu/app_menu.h"

#include "support/event_loop.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace finance;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

// Decodes as UTF-8 because the expected texts are Chinese; fromLatin1 would turn each byte into a
// character of its own and no comparison would match.
QString u(const char* text) { return QString::fromUtf8(text); }

// A null parent leaves parentId at its default, which makes the entry top-level. The code is built
// from the id, so "12" gets "C12".
FinanceCategory category(const char* id, const char* parent, const char* name, std::int64_t sort)
{
    FinanceCategory c;
    c.id = DomainId(QString::fromLatin1(id));
    if (parent != nullptr) {
        c.parentId = DomainId(QString::fromLatin1(parent));
    }
    c.name = QString::fromUtf8(name);
    c.code = QStringLiteral("C") + QString::fromLatin1(id);
    c.sort = sort;
    return c;
}

// A with B and C; the chain X > Y > Z; the leaf L at the top.
FinanceCategoryTree tree()
{
    // The ids reappear inside the object names the tests press, such as finance-filter-category-12
    // for Z, so renumbering an entry means changing those keys too.
    return FinanceCategoryTree({
        category("1", nullptr, "A", 1),
        category("2", "1", "B", 1),
        category("3", "1", "C", 2),
        category("10", nullptr, "X", 2),
        category("11", "10", "Y", 1),
        category("12", "11", "Z", 1),
        category("20", nullptr, "L", 3),
    });
}

FinanceChannelFilterOption option(const char* key, const char* type, const char* shortName)
{
    FinanceChannelFilterOption o;
    o.accountKey = QString::fromLatin1(key);
    o.channelType = QString::fromLatin1(type);
    o.shortName = QString::fromUtf8(shortName);
    o.partyName = QStringLiteral("某公司");
    o.accountNo = QStringLiteral("6222");
    return o;
}

// Keeps the order given. QList equality compares position by position, so expectations built with
// this also pin the order in which ids were chosen.
QList<DomainId> ids(std::initializer_list<const char*> texts)
{
    QList<DomainId> out;
    for (const char* t : texts) {
        out.append(DomainId(QString::fromLatin1(t)));
    }
    return out;
}

class FlowFilterDialogTest : public ::testing::Test {
protected:
    // A test that has finished its dialog sets the pointer to null so that it is not closed a
    // second time here. Draining afterwards lets pending events run while the window still exists.
    void TearDown() override
    {
        if (dialog) {
            foundation::closeAppDialog(dialog);
        }
        drainEvents();
    }

    // Returns with the dialog on screen but both loads still pending, so a test can look at the
    // waiting state before it opens or fails a latch. An ASSERT that fails here leaves this helper
    // but does not stop the calling test.
    void open(const FinanceQuery& query = {})
    {
        window.resize(900, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The dialog is built from these copies while loadBoth opens the members, so the tests
        // rely on copies of a latch sharing one state.
        auto treeLatch = treeLoad;
        auto accountLatch = accountLoad;
        result = std::make_shared<std::optional<std::optional<FlowFilterResult>>>();
        // The callback holds its own reference, so a dialog that ends late still writes to live
        // storage.
        auto outcome = result;
        QCoro::connect(foundation::showAppDialog<FlowFilterResult>(
                           &window, [query, treeLatch, accountLatch] {
                               return new FlowFilterDialog(query, treeLatch, accountLatch);
                           },
                           std::nullopt, false),
                       &window, [outcome](std::optional<FlowFilterResult> r) { *outcome = r; });
        // The predicate also stores what it finds: each poll looks the dialog up again among the
        // window's descendants and leaves it in the member.
        ASSERT_TRUE(waitUntil([this] { return (dialog = window.findChild<FlowFilterDialog*>()) != nullptr; }));
    }

    void loadBoth(const QList<FinanceChannelFilterOption>& options = {})
    {
        treeLoad.open(tree());
        accountLoad.open(options);
        drainEvents();
    }

    // Gives null when the name is unknown or the widget is not a T. click checks for that, but
    // state and count dereference at once, so their keys must exist.
    template <typename T = QWidget>
    T* find(const QString& key) const
    {
        return dialog->findChild<T*>(key);
    }

    // Sends a real mouse press to the centre of the widget. A widget counts as invisible when an
    // ancestor is hidden, so tests press a group's "-expand" key before a row inside it.
    void click(const QString& key)
    {
        auto* widget = find(key);
        ASSERT_NE(widget, nullptr) << key.toStdString();
        ASSERT_TRUE(widget->isVisible()) << key.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QApplication::processEvents();
    }

    Qt::CheckState state(const QString& key) const { return find<FilterCheck>(key)->checkState(); }

    // The section's own summary: "（全部）" when nothing is chosen, "（已选 N）" when N things are.
    QString count(const char* section) const
    {
        return find<FilterSection>(QString::fromLatin1(section))->countText();
    }

    // Ends the dialog, so it can be used once per open. Both optional layers are flattened: a
    // timeout or a dialog closed without a result comes back as a default FlowFilterResult, with
    // the timeout also reported as a failure.
    FlowFilterResult apply()
    {
        click("finance-filter-apply");
        EXPECT_TRUE(waitUntil([this] { return result->has_value(); }));
        dialog = nullptr;
        return result->value_or(std::nullopt).value_or(FlowFilterResult{});
    }

    // Declared first so that it is destroyed last, after the latches that were given its address.
    QWidget window;
    FlowFilterDialog::TreeLoad treeLoad{&window};
    FlowFilterDialog::AccountLoad accountLoad{&window};
    QPointer<FlowFilterDialog> dialog;
    // The outer optional stays empty until the dialog ends; the inner one is empty when it ended
    // without a result.
    std::shared_ptr<std::optional<std::optional<FlowFilterResult>>> result;
};

} // namespace

TEST_F(FlowFilterDialogTest, UnfilteredStatusesReadAllAndUnfilledIsAnEmptyFilter)
{
    open();
    loadBoth();
    for (const char* key : {"finance-filter-invoice", "finance-filter-reimbursement", "finance-filter-tax"}) {
        auto* choice = find<Choice>(QString::fromLatin1(key));
        ASSERT_NE(choice, nullptr);
        // "*" is the field's value for no filter, and it comes back from apply as an absent
        // optional.
        EXPECT_EQ(choice->field()->value(), QStringLiteral("*"));
    }
    auto* invoice = find<Choice>("finance-filter-invoice")->field();
    invoice->openMenu();
    ASSERT_TRUE(waitUntil([invoice] { return invoice->menu()->isVisible(); }));
    // Picked by position, so an entry inserted ahead of it would change what is pressed.
    QTest::mouseClick(invoice->menu()->item(1), Qt::LeftButton);  // "未填写"
    ASSERT_TRUE(waitUntil([invoice] { return !invoice->menu()->isVisible(); }));

    const FlowFilterResult chosen = apply();
    // Presence is what separates the two meanings: absent is no filter, while present but empty
    // asks for entries not filled in.
    ASSERT_TRUE(chosen.invoice.has_value());
    EXPECT_EQ(*chosen.invoice, QString());
    EXPECT_FALSE(chosen.reimbursement.has_value());
    EXPECT_FALSE(chosen.tax.has_value());
    EXPECT_TRUE(chosen.categoryIds.isEmpty());
    EXPECT_TRUE(chosen.categoryLabels.isEmpty());
}

TEST_F(FlowFilterDialogTest, CheckingBothChildrenChecksTheParentAndUncheckingOneUnchecksIt)
{
    open();
    loadBoth();
    click("finance-filter-category-1-expand");
    click("finance-filter-category-2");
    EXPECT_EQ(state("finance-filter-category-1"), Qt::PartiallyChecked);
    click("finance-filter-category-3");
    EXPECT_EQ(state("finance-filter-category-1"), Qt::Checked);
    EXPECT_EQ(dialog->_labels(), QStringList{"A"});
    // Two children were pressed but three ids count, because completing the group adds the
    // parent's own id. The label list then folds B and C into A.
    EXPECT_EQ(count("finance-filter-category-section"), u("（已选 3）"));

    // Dropping C must also drop the parent's id 1, or the result would still claim the whole
    // group; {2, 3, 1} becomes {2}.
    click("finance-filter-category-3");
    EXPECT_EQ(state("finance-filter-category-1"), Qt::PartiallyChecked);
    const FlowFilterResult chosen = apply();
    EXPECT_EQ(chosen.categoryIds, ids({"2"}));
    EXPECT_EQ(chosen.categoryLabels, QStringList{"B"});
}

TEST_F(FlowFilterDialogTest, ALeafAtTheEndOfAChainChoosesTheWholeChain)
{
    open();
    loadBoth();
    click("finance-filter-category-10-expand");
    click("finance-filter-category-11-expand");
    click("finance-filter-category-12");
    EXPECT_EQ(state("finance-filter-category-10"), Qt::Checked);
    EXPECT_EQ(state("finance-filter-category-11"), Qt::Checked);
    const FlowFilterResult chosen = apply();
    // Ids follow the order of completion: 12 is pressed, which completes its parent 11, which in
    // turn completes 10. The labels name just the topmost complete entry.
    EXPECT_EQ(chosen.categoryIds, ids({"12", "11", "10"}));
    EXPECT_EQ(chosen.categoryLabels, QStringList{"X"});
}

TEST_F(FlowFilterDialogTest, AGroupCheckChoosesAndUnchoosesItsWholeBranch)
{
    FinanceQuery query;
    query.categoryIds = ids({"2"});
    open(query);
    loadBoth();
    // Pressing a partly chosen group chooses all of it, its own id included.
    EXPECT_EQ(state("finance-filter-category-1"), Qt::PartiallyChecked);
    click("finance-filter-category-1");
    EXPECT_EQ(state("finance-filter-category-1"), Qt::Checked);
    EXPECT_EQ(count("finance-filter-category-section"), u("（已选 3）"));
    EXPECT_EQ(find<QWidget>("finance-filter-category-clear")->isVisible(), true);
    // Pressing a fully chosen group empties it, including id 2, which came with the query and was
    // not pressed here.
    click("finance-filter-category-1");
    EXPECT_EQ(state("finance-filter-category-1"), Qt::Unchecked);
    EXPECT_EQ(count("finance-filter-category-section"), u("（全部）"));
    EXPECT_FALSE(find<QWidget>("finance-filter-category-clear")->isVisible());
}

TEST_F(FlowFilterDialogTest, TheQuerysSelectionIsShownAsItCameUntilTheUserToggles)
{
    FinanceQuery query;
    query.categoryIds = ids({"2", "3"});
    query.categoryLabels = {"B", "C"};
    open(query);
    loadBoth();
    // Both children are chosen, yet the parent is partial because its own id 1 is not in the
    // query. Showing the dialog must not add it, hence the count of 2.
    EXPECT_EQ(state("finance-filter-category-1"), Qt::PartiallyChecked);
    EXPECT_EQ(count("finance-filter-category-section"), u("（已选 2）"));
    EXPECT_EQ(dialog->result().categoryIds, ids({"2", "3"}));

    // An unrelated toggle is enough to complete group A: 20 is appended first, then the missing 1.
    // The labels are rebuilt in tree order, so A precedes L although 20 was added before 1.
    click("finance-filter-category-20");
    const FlowFilterResult chosen = apply();
    EXPECT_EQ(chosen.categoryIds, ids({"2", "3", "20", "1"}));
    EXPECT_EQ(chosen.categoryLabels, (QStringList{"A", "L"}));
}

TEST_F(FlowFilterDialogTest, UncategorizedAloneIsOneLabelAndCountsOne)
{
    open();
    loadBoth();
    click("finance-filter-category-none");
    // Uncategorized is a flag rather than an id, so it adds one to the count and a label of its
    // own while categoryIds stays empty.
    EXPECT_EQ(count("finance-filter-category-section"), u("（已选 1）"));
    const FlowFilterResult chosen = apply();
    EXPECT_TRUE(chosen.uncategorized);
    EXPECT_EQ(chosen.categoryLabels, QStringList{u("未分类")});
    EXPECT_TRUE(chosen.categoryIds.isEmpty());
}

TEST_F(FlowFilterDialogTest, AccountGroupsFollowFirstAppearanceAndKeepChosenOptions)
{
    FinanceQuery query;
    FinanceChannelFilterOption gone = option("gone", "BANK", "旧账户");
    query.channelAccounts = {gone};
    open(query);
    loadBoth({option("a1", "ALIPAY", "支付宝主账号"), option("w1", "WXPAY", "微信商户"),
              option("a2", "ALIPAY", "支付宝备用"), option("b1", "BANK", "工行基本户")});
    // The FilterGroup type keeps out other widgets whose names share the prefix. a2 is listed
    // after w1 but joins the ALIPAY group that a1 opened, so three groups are expected from four
    // options.
    const auto groups = dialog->findChildren<FilterGroup*>(QRegularExpression("^finance-filter-channel-"));
    QStringList order;
    for (FilterGroup* group : groups) {
        order.append(group->objectName());
    }
    EXPECT_EQ(order, (QStringList{"finance-filter-channel-ALIPAY-group", "finance-filter-channel-WXPAY-group",
                                  "finance-filter-channel-BANK-group"}));
    // The count comes from the selection, not from the offered list, so "gone" is included.
    // Checking ALIPAY then adds a1 and a2, giving 3.
    EXPECT_EQ(count("finance-filter-account-section"), u("（已选 1）"));

    click("finance-filter-channel-ALIPAY");
    EXPECT_EQ(state("finance-filter-channel-ALIPAY"), Qt::Checked);
    EXPECT_EQ(count("finance-filter-account-section"), u("（已选 3）"));
    click("finance-filter-channel-WXPAY-expand");
    click("finance-filter-account-w1");
    const FlowFilterResult chosen = apply();
    QStringList keys;
    for (const auto& o : chosen.channelAccounts) {
        keys.append(o.accountKey);
    }
    // The option the list no longer offers stays chosen.
    EXPECT_EQ(keys, (QStringList{"gone", "a1", "a2", "w1"}));
}

TEST_F(FlowFilterDialogTest, AnEmptyAccountListSaysSoAndChosenAccountsStillCount)
{
    FinanceQuery query;
    query.channelAccounts = {option("x", "BANK", "")};
    open(query);
    loadBoth({});
    // The notice depends on what is offered and the count on what is chosen, so both show at once,
    // and the clear button works with no row to press.
    auto* empty = find<QLabel>("finance-filter-account-empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), u("暂无渠道账号"));
    EXPECT_EQ(count("finance-filter-account-section"), u("（已选 1）"));
    click("finance-filter-account-clear");
    EXPECT_EQ(count("finance-filter-account-section"), u("（全部）"));
    EXPECT_TRUE(apply().channelAccounts.isEmpty());
}

TEST_F(FlowFilterDialogTest, FailedLoadsShowTheirTextsWhileApplyStillWorks)
{
    FinanceQuery query;
    query.categoryIds = ids({"2"});
    query.categoryLabels = {"B"};
    query.uncategorized = true;
    open(query);
    // Each section waits on its own load.
    EXPECT_EQ(find<FilterSection>("finance-filter-category-section")->child(), nullptr);
    treeLoad.fail(std::make_exception_ptr(foundation::ApiFailure(u("当前角色没有经营收支查看权限"))));
    accountLoad.fail(std::make_exception_ptr(foundation::ApiFailure(u("当前角色没有经营收支查看权限"))));
    drainEvents();
    // The expected texts differ from the failure's message: each section shows its own wording.
    // Hidden error lines are skipped since they are not shown to the user.
    QStringList errors;
    for (auto* line : dialog->findChildren<foundation::InputErrorText*>()) {
        if (line->isVisible()) {
            errors.append(line->text());
        }
    }
    EXPECT_EQ(errors, (QStringList{u("分类加载失败，请关闭后重试"), u("渠道账号加载失败，请关闭后重试")}));
    // One category id plus the uncategorized flag makes 2, counted without a tree.
    EXPECT_EQ(count("finance-filter-category-section"), u("（已选 2）"));
    const FlowFilterResult chosen = apply();
    EXPECT_EQ(chosen.categoryIds, ids({"2"}));
    // With no tree to derive labels from, the query's labels are returned as they came.
    EXPECT_EQ(chosen.categoryLabels, QStringList{"B"});
    EXPECT_TRUE(chosen.uncategorized);
}

TEST_F(FlowFilterDialogTest, ClearingWithoutTheTreeDropsTheLabels)
{
    FinanceQuery query;
    query.categoryIds = ids({"2"});
    query.categoryLabels = {"B"};
    open(query);
    treeLoad.fail(std::make_exception_ptr(foundation::ApiFailure(u("x"))));
    accountLoad.open(QList<FinanceChannelFilterOption>{});
    drainEvents();
    // The labels must go together with the ids; otherwise "B" would remain as the name of a filter
    // that no longer exists.
    click("finance-filter-category-clear");
    const FlowFilterResult chosen = apply();
    EXPECT_TRUE(chosen.categoryIds.isEmpty());
    EXPECT_TRUE(chosen.categoryLabels.isEmpty());
}

TEST_F(FlowFilterDialogTest, TheCloseButtonGivesNoResult)
{
    open();
    loadBoth();
    // A choice is made first, so the empty result shows that closing discards it.
    click("finance-filter-category-none");
    click("finance-filter-close");
    ASSERT_TRUE(waitUntil([this] { return result->has_value(); }));
    // Reads the inner optional directly, because apply would turn a missing result into a default
    // one and hide the difference.
    EXPECT_FALSE(result->value().has_value());
    dialog = nullptr;
}
