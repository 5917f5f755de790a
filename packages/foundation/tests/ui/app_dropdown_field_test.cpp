/*
 * Checks a drop-down form field from the user's side and from its owner's side. The fixture tests
 * drive a live window: a click or key on the field's box opens the menu, a pick changes the
 * field's value and reports it through onSelected, and the test reads the reports from a shared
 * list. Other tests build their own field to cover the disabled states and the colours computed
 * for entries. Calling setParams again stands for a screen rebuilding itself, which must not undo
 * what the user picked.
 */
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/menu/app_menu.h"
#include "foundation/ui/theme/app_theme.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

using Field = AppDropdownField<int>;

// Builds the common three-entry setup with value 1 selected. Values and positions differ on
// purpose of the checks: index 0 holds value 1, index 1 holds value 0 and index 2 holds value 2,
// so mixing them up shows.
Field::Params statusParams(QList<std::optional<int>>* picks)
{
    Field::Params params;
    params.entries = {{1, QStringLiteral("启用")}, {0, QStringLiteral("停用")}, {2, QStringLiteral("待审核")}};
    params.value = 1;
    // A null list leaves onSelected unset, and a field without that callback is disabled. A list
    // that is given is captured by pointer and must outlive the calls.
    if (picks) {
        params.onSelected = [picks](std::optional<int> v) { picks->append(v); };
    }
    params.decoration.hintText = QStringLiteral("请选择状态");
    return params;
}

class DropdownFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        // Comes first in the layout, so that one Tab from here leads to the drop-down.
        before = new QLineEdit(&window);
        layout->addWidget(before);
        field = new Field(statusParams(&picks), &window);
        field->setObjectName(QStringLiteral("status"));
        layout->addWidget(field);
        // Takes up the spare height, which keeps the field near the top of the window with room
        // beneath it for the menu.
        layout->addStretch();
        window.resize(360, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        // SetUp returns void, so ASSERT is allowed here, and a failure skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Takes a position in the menu, not an entry's value: item(1) is the entry with value 0.
    AppButton* item(int index) const { return field->menu()->item(index); }

    QWidget window;
    QLineEdit* before = nullptr;
    Field* field = nullptr;
    QList<std::optional<int>> picks;
};

TEST_F(DropdownFixture, ClickOpensBelowAndPickingCallsBack)
{
    QTest::mouseClick(field->box(), Qt::LeftButton);
    ASSERT_TRUE(field->isMenuOpen());
    const QPoint surfaceTop = field->menu()->findChild<AppMenuSurface*>()->mapToGlobal(QPoint(0, 0));
    // Both points are mapped to global coordinates because menu and box have different parents.
    // The menu starts 4 pixels below the box's lower edge.
    EXPECT_EQ(surfaceTop.y(), field->box()->mapToGlobal(QPoint(0, field->box()->height())).y() + 4);
    EXPECT_EQ(field->menu()->findChild<AppMenuSurface*>()->width(), field->box()->width());
    EXPECT_TRUE(item(0)->hasFocus()); // the selected entry

    QTest::mouseClick(item(2), Qt::LeftButton);
    EXPECT_FALSE(field->isMenuOpen());
    EXPECT_EQ(picks, QList<std::optional<int>>{std::optional<int>(2)});
    // The field moves its own selection on a pick; the callback here merely records it and never
    // calls setParams.
    EXPECT_EQ(field->value(), 2);
    EXPECT_TRUE(field->box()->hasFocus());

    // The next time the menu opens the new selection is bold, without new entries.
    QTest::keyClick(field->box(), Qt::Key_Space);
    ASSERT_TRUE(field->isMenuOpen());
    // The weight comes from the effective style, so this checks what is drawn: bold has moved from
    // index 0 to index 2.
    EXPECT_EQ(item(2)->effectiveStyle().textStyle({}).weight(), QFont::Bold);
    EXPECT_EQ(item(0)->effectiveStyle().textStyle({}).weight(), QFont::Normal);
    EXPECT_TRUE(item(2)->hasFocus());
}

TEST_F(DropdownFixture, KeyboardOpensMovesPicksAndEscapeCloses)
{
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(field->box()->hasFocus());

    QTest::keyClick(field->box(), Qt::Key_Down);
    ASSERT_TRUE(field->isMenuOpen());
    QTest::keyClick(item(0), Qt::Key_Escape);
    EXPECT_FALSE(field->isMenuOpen());
    // Escape leaves the selection alone and must not report a pick.
    EXPECT_TRUE(picks.isEmpty());

    QTest::keyClick(field->box(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(field->isMenuOpen());
    // The menu opens with the focus on the selected entry, index 0. One Down moves to index 1, so
    // Return picks value 0, which must be reported as a real value and not as an empty optional.
    QTest::keyClick(item(0), Qt::Key_Down);
    QTest::keyClick(item(1), Qt::Key_Return);
    EXPECT_EQ(picks, QList<std::optional<int>>{std::optional<int>(0)});
    EXPECT_EQ(field->value(), 0);

    // A second press on an open field closes it again.
    QTest::mouseClick(field->box(), Qt::LeftButton);
    ASSERT_TRUE(field->isMenuOpen());
    field->closeMenu();
    EXPECT_FALSE(field->isMenuOpen());
}

TEST_F(DropdownFixture, PressClearsTheErrorAndAResyncKeepsThePick)
{
    int clears = 0;
    Field::Params params = statusParams(&picks);
    params.errorText = QStringLiteral("请选择状态");
    params.onClearError = [&] { ++clears; };
    // Refuses value 2 alone; nullopt means the value is accepted.
    params.validator = [](const std::optional<int>& v) -> std::optional<QString> {
        return v == 2 ? std::optional<QString>(QStringLiteral("待审核不可选")) : std::nullopt;
    };
    field->setParams(params);
    ASSERT_EQ(field->shownError(), QStringLiteral("请选择状态"));

    QTest::mouseClick(field->box(), Qt::LeftButton);
    // The error disappears although onClearError does nothing but count, so the field hides it
    // without waiting for new params.
    EXPECT_FALSE(field->shownError());
    EXPECT_EQ(clears, 2); // focus gained and pressed
    QTest::mouseClick(item(2), Qt::LeftButton);
    // params.value is still 1 while the field holds 2. The field must compare it with the
    // previously supplied value, find no change and keep the user's pick.
    field->setParams(params); // the screen rebuilds with the same initial value
    EXPECT_EQ(field->value(), 2);
    EXPECT_FALSE(field->validate());
    EXPECT_EQ(field->shownError(), QStringLiteral("待审核不可选"));

    params.value = 0; // a changed value moves the selection
    // The supplied value goes from 1 to 0, and this difference is what overrides the picked 2.
    field->setParams(params);
    EXPECT_EQ(field->value(), 0);
}

TEST(AppDropdownField, WithoutCallbackOrEntriesItIsDisabled)
{
    // Each pass takes away one requirement: the first has entries but no callback, the second a
    // callback but no entries.
    for (const bool noEntries : {false, true}) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        int clears = 0;
        QList<std::optional<int>> picks;
        Field::Params params = statusParams(noEntries ? &picks : nullptr);
        if (noEntries) {
            params.entries.clear();
        }
        params.onClearError = [&] { ++clears; };
        auto* field = new Field(params, &window);
        layout->addWidget(field);
        window.show();
        EXPECT_FALSE(field->isFieldEnabled());
        EXPECT_FALSE(field->box()->isEnabled());
        QTest::mouseClick(field->box(), Qt::LeftButton);
        // Opening from code must be refused just like the click, so the check cannot sit in the
        // mouse handling alone.
        field->openMenu();
        EXPECT_FALSE(field->isMenuOpen());
        EXPECT_EQ(clears, 0);
        EXPECT_TRUE(picks.isEmpty());
    }
}

TEST_F(DropdownFixture, AnEntryMayShowItsOwnContentInTheMenu)
{
    Field::Params params = statusParams(&picks);
    // A factory, not a finished widget: it receives the parent and builds the content when the
    // menu needs it, so it may run more than once.
    params.entries[2].labelWidget = [](QWidget* parent) {
        auto* label = new QLabel(QStringLiteral("待审核（3）"), parent);
        label->setObjectName(QStringLiteral("pending-badge"));
        return label;
    };
    field->setParams(params);
    field->openMenu();
    ASSERT_TRUE(field->isMenuOpen());
    auto* content = item(2)->findChild<QLabel*>(QStringLiteral("pending-badge"));
    ASSERT_NE(content, nullptr);
    // The entry's own text is empty while custom content stands in its place, so the label is not
    // shown twice.
    EXPECT_TRUE(item(2)->text().isEmpty());
    QTest::mouseClick(item(2), Qt::LeftButton); // the click reaches the entry through its content
    EXPECT_EQ(picks, QList<std::optional<int>>{std::optional<int>(2)});
    // The field shows the label: it is the combo box's value.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field->box())->text(QAccessible::Value), QStringLiteral("待审核"));
    field->openMenu(); // a new sync makes the content afresh, only once
    EXPECT_EQ(item(2)->findChildren<QLabel*>(QStringLiteral("pending-badge")).size(), 1);
}

TEST(AppDropdownField, TintsLieOverTheEntryBackground)
{
    // No list is passed, so the callback is missing and the next line adds an empty one.
    Field::Params params = statusParams(nullptr);
    params.onSelected = [](std::optional<int>) {};
    // fromRgba reads the alpha from the top byte, here 0x40, or 64 of 255. The tint is translucent
    // and lets the background beneath it count.
    const QColor tint = QColor::fromRgba(0x4067C23A);
    // Keyed by entry value, not position: the tints fall on index 1 (value 0) and index 0 (value
    // 1), and index 2 stays plain.
    params.itemColors = {{0, tint}, {1, tint}};
    Field field(params);
    const AppMenuStyle menu(true);
    using S = InteractionState;

    const ButtonStyle plain = field.itemStyle(menu, 2);
    EXPECT_EQ(plain.background({}).alpha(), 0);
    const ButtonStyle tinted = field.itemStyle(menu, 1);
    EXPECT_EQ(tinted.background({}).rgba(), blendOver(tint, Qt::transparent).rgba());
    // A disabled entry drops its tint altogether.
    EXPECT_EQ(tinted.background(S::Disabled).alpha(), 0);
    // The selected entry keeps its selected background under the tint.
    const ButtonStyle selected = field.itemStyle(menu, 0);
    // Value 1 is selected and tinted, so the expected colour blends the tint over the selected
    // background, where the unselected entry blends over transparent.
    EXPECT_EQ(selected.background({}).rgba(), blendOver(tint, menu.selectedBackground()).rgba());
    EXPECT_EQ(selected.textStyle({}).weight(), QFont::Bold);

    const QList<AppMenuEntry> entries = field.menuEntries(menu);
    ASSERT_EQ(entries.size(), 3);
    // Without a labelWidget the entry carries no content factory, and the menu falls back on the
    // label.
    EXPECT_FALSE(entries[0].content);
    EXPECT_EQ(entries[2].label, "待审核");
    EXPECT_TRUE(entries[0].selected);
    EXPECT_TRUE(entries[1].enabled);
}

} // namespace
