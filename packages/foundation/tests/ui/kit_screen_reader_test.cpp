// What a screen reader hears of the kit's controls: a field is named by its
// caption, an icon button cannot be made without a name, drop-downs are combo
// boxes with their choice as value, tabs and list items report "selected"
// rather than a check box, and a widget that takes clicks takes keys too.
// The check the screenshot sweep runs over every screen is tried here on a
// small screen that has each fault, and on the same screen mended.

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/field/app_text_field.h"

#include "support/accessibility_check.h"
#include "support/event_loop.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace foundation;

namespace {

QAccessibleInterface* nodeOf(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

TEST(KitScreenReader, AFieldIsNamedByItsCaptionAndDescribedByItsHint)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    AppTextFieldParams params;
    params.decoration.labelText = QStringLiteral("手机号");
    params.decoration.hintText = QStringLiteral("请输入手机号");
    auto* phone = new AppTextField(params);
    layout->addWidget(phone);
    AppTextFieldParams named;
    auto* password = new AppTextField(named);
    password->input()->setAccessibleName(QStringLiteral("管理员密码，6位数字"));
    named.decoration.labelText = QStringLiteral("密码");
    password->setParams(named);
    layout->addWidget(password);

    AppDropdownField<int>::Params channel;
    channel.entries = {{1, QStringLiteral("微信")}, {2, QStringLiteral("支付宝")}};
    channel.value = 1;
    channel.decoration.labelText = QStringLiteral("支付渠道");
    channel.onSelected = [](std::optional<int>) {};
    auto* dropdown = new AppDropdownField<int>(channel);
    layout->addWidget(dropdown);
    page.show();

    QAccessibleInterface* input = nodeOf(phone->input());
    EXPECT_EQ(input->role(), QAccessible::EditableText);
    EXPECT_EQ(input->text(QAccessible::Name), QStringLiteral("手机号"));
    EXPECT_EQ(input->text(QAccessible::Description), QStringLiteral("请输入手机号"));
    EXPECT_EQ(phone->labelLine()->buddy(), phone->input());
    // A new caption renames; a name the screen gave stays.
    params.decoration.labelText = QStringLiteral("联系电话");
    phone->setParams(params);
    EXPECT_EQ(input->text(QAccessible::Name), QStringLiteral("联系电话"));
    EXPECT_EQ(nodeOf(password->input())->text(QAccessible::Name), QStringLiteral("管理员密码，6位数字"));
    // Without a caption the hint is all a sighted user reads: it names the field.
    params.decoration.labelText.clear();
    phone->setParams(params);
    EXPECT_EQ(input->text(QAccessible::Name), QStringLiteral("请输入手机号"));

    QAccessibleInterface* box = nodeOf(dropdown->box());
    EXPECT_EQ(box->role(), QAccessible::ComboBox);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("支付渠道"));
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("微信"));
    EXPECT_TRUE(box->state().hasPopup);
    channel.value = 2;
    dropdown->setParams(channel);
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("支付宝"));
}

TEST(KitScreenReader, AnIconButtonCannotBeMadeWithoutAName)
{
    EXPECT_THROW(AppButton::iconButton(QIcon(), QString()), std::invalid_argument);
    EXPECT_THROW(AppButton::iconButton(QIcon(), QStringLiteral("  ")), std::invalid_argument);
    std::unique_ptr<AppButton> close(AppButton::iconButton(QIcon(), QStringLiteral("关闭")));
    EXPECT_EQ(nodeOf(close.get())->text(QAccessible::Name), QStringLiteral("关闭"));
}

TEST(KitScreenReader, TabsAndListItemsReportSelectionNotACheckBox)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* tabs = new AppSegmentedTabs<int>;
    tabs->setItems({{1, QStringLiteral("部门")}, {2, QStringLiteral("职位")}});
    tabs->setSelected(1);
    tabs->setOnChanged([tabs](const int& v) { tabs->setSelected(v); });
    layout->addWidget(tabs);
    auto* entry = new QPushButton(QStringLiteral("系统管理"));
    entry->setCheckable(true);
    entry->setChecked(true);
    setAccessibleRole(entry, QAccessible::ListItem);
    layout->addWidget(entry);
    page.show();

    EXPECT_EQ(nodeOf(tabs)->role(), QAccessible::PageTabList);
    QAccessibleInterface* first = nodeOf(tabs->segment(0));
    QAccessibleInterface* second = nodeOf(tabs->segment(1));
    EXPECT_EQ(second->role(), QAccessible::PageTab);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("职位"));
    EXPECT_TRUE(first->state().selected);
    EXPECT_FALSE(second->state().selected);
    // The screen reader's press picks the tab.
    ASSERT_TRUE(second->actionInterface() != nullptr);
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(first->state().selected);
    EXPECT_TRUE(second->state().selected);

    QAccessibleInterface* item = nodeOf(entry);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("系统管理"));
    EXPECT_TRUE(item->state().selected);
    EXPECT_TRUE(item->state().selectable);
    entry->setChecked(false);
    EXPECT_FALSE(item->state().selected);
}

// A control drawn by hand: it takes clicks and shows the click cursor.
class Clickable : public QWidget {
public:
    Clickable() { setCursor(Qt::PointingHandCursor); }
    int clicks = 0;

protected:
    void mouseReleaseEvent(QMouseEvent*) override { ++clicks; }
};

TEST(KitScreenReader, TheScreenCheckFindsUnnamedAndMouseOnlyControlsUntilMended)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* icon = new QPushButton;
    icon->setIcon(QIcon(QPixmap(16, 16)));
    icon->setToolTip(QStringLiteral("新增收入"));
    layout->addWidget(icon);
    auto* option = new Clickable;
    option->setAccessibleName(QStringLiteral("周"));
    option->setFixedSize(38, 18);
    layout->addWidget(option);
    auto* caption = new QLabel(QStringLiteral("说明文字"));
    layout->addWidget(caption);
    page.show();

    const QList<testsupport::AccessibilityProblem> before = testsupport::accessibilityProblems(&page);
    QStringList found;
    for (const auto& problem : before) {
        found.append(problem.where + QStringLiteral(": ") + problem.what);
    }
    ASSERT_EQ(before.size(), 3) << found.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(found[0].contains(QStringLiteral("Button without a name"))) << found[0].toStdString();
    EXPECT_TRUE(found.join(QLatin1Char('\n')).contains(QStringLiteral("takes no keyboard focus")));
    EXPECT_TRUE(found.join(QLatin1Char('\n')).contains(QStringLiteral("has no role")));

    icon->setAccessibleName(icon->toolTip());
    setAccessibleRole(option, QAccessible::PageTab);
    activateOnKeys(option, [option] { ++option->clicks; });
    const QList<testsupport::AccessibilityProblem> after = testsupport::accessibilityProblems(&page);
    EXPECT_TRUE(after.isEmpty()) << (after.isEmpty() ? std::string() : (after[0].where + after[0].what).toStdString());

    // Enter and Space work it as a click does.
    option->setFocus();
    QTest::keyClick(option, Qt::Key_Space);
    QTest::keyClick(option, Qt::Key_Return);
    EXPECT_EQ(option->clicks, 2);
    QTest::keyClick(option, Qt::Key_A);
    EXPECT_EQ(option->clicks, 2);
    const QString dump = testsupport::accessibilityDump(&page);
    EXPECT_TRUE(dump.contains(QStringLiteral("PageTab \"周\""))) << dump.toStdString();
}

} // namespace
