// The cascading category picker driven as a user would.

#include "finance/ui/catalogues/cascade_picker.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/menu/app_menu.h"

#include "support/event_loop.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace finance;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

// A null `parent` leaves `parentId` unset, which makes a top-level category; any other value is
// stored even if no such category exists. The name is the code in lower case, so "ZETA" is named
// "zeta".
FinanceCategory category(const char* id, const char* parent, const char* code, std::int64_t sort)
{
    FinanceCategory c;
    c.id = DomainId(QString::fromLatin1(id));
    if (parent != nullptr) {
        c.parentId = DomainId(QString::fromLatin1(parent));
    }
    c.code = QString::fromLatin1(code);
    c.name = QString::fromLatin1(code).toLower();
    c.sort = sort;
    return c;
}

// The children of "1" are listed in a different order from the one the picker should give, and
// four of the five share sort 1, so the tie-breaking rules decide their places. "20" adds a third
// level under "12".
FinanceCategoryTree tree()
{
    return FinanceCategoryTree({
        category("1", nullptr, "PLIMO", 1),
        category("10", "1", "ZETA", 1),
        category("11", "1", "PLIMO_KOL_WITHDRAW", 1),
        category("12", "1", "PLIMO_USER_PAYMENT", 1),
        category("13", "1", "ALPHA", 1),
        category("14", "1", "PLIMO_USER_REFUND", 0),
        category("20", "12", "VIP", 1),
        category("2", nullptr, "DEVELOP", 2),
        category("3", "99", "ORPHAN", 3),    // its parent is not in the tree
        category("4", "5", "LOOP_A", 1),     // a parent cycle, never reached from the top
        category("5", "4", "LOOP_B", 1),
    });
}

// Collects the ids of one level and does not descend into children, so each level is compared by
// its own call.
QStringList labels(const QList<CascadeItem>& items)
{
    QStringList out;
    for (const auto& item : items) {
        out.append(item.id);
    }
    return out;
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

TEST(CategoryPickerItems, OrdersSiblingsBySortThenTheWellKnownCodesThenCode)
{
    const auto items = CategoryPicker::items(tree(), {});
    // "3" names a parent that is absent and still appears at the top level. "4" and "5" name each
    // other as parent, so neither counts as a root and both are left out.
    EXPECT_EQ(labels(items), (QStringList{"1", "2", "3"}));
    // "14" leads with sort 0. The rest tie on 1: the PLIMO_USER_PAYMENT and PLIMO_KOL_WITHDRAW
    // codes ("12", "11") come before ALPHA ("13") although ALPHA is first alphabetically, and then
    // ALPHA precedes ZETA ("10").
    EXPECT_EQ(labels(items[0].children), (QStringList{"14", "12", "11", "13", "10"}));
    EXPECT_EQ(labels(items[0].children[1].children), (QStringList{"20"}));
    // Without an icon every item still has its 20-pixel room.
    EXPECT_FALSE(items[0].leading.isNull());
    EXPECT_TRUE(CategoryPicker::items(FinanceCategoryTree(), {}).isEmpty());
}

class CascadePickerTest : public ::testing::Test {
protected:
    // Each false flag passes an empty function instead of a callback, which is how the picker
    // learns that choosing or managing is not offered. A test may call this again for a fresh
    // picker, but `chosen` and `managed` keep what they had recorded.
    void open(const FinanceCategoryTree& categories, bool selectable, bool manage)
    {
        // Assigning a new window destroys the previous one together with the picker parented to
        // it, so pointers taken from the earlier picker must not be used afterwards.
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        picker = new CategoryPicker(
            categories, QStringLiteral("未选择"), QIcon(), {},
            selectable ? std::function<void(const QString&)>([this](const QString& id) { chosen.append(id); })
                       : std::function<void(const QString&)>{},
            manage ? std::function<void()>([this] { ++managed; }) : std::function<void()>{}, window.get());
        picker->setGeometry(20, 20, 300, 80);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Depth 0 is the first menu and each open submenu adds one. A depth that is not open gives
    // null, so a test can assert that a submenu has appeared.
    foundation::AppMenu* level(int depth) const
    {
        const auto menus = picker->menus();
        return depth < menus.size() ? menus[depth] : nullptr;
    }
    // Searches only the menu at `depth` by object name. Null means either that the menu is not
    // open or that it holds no such entry.
    QWidget* entry(int depth, const QString& key) const
    {
        auto* menu = level(depth);
        return menu != nullptr ? menu->findChild<QWidget*>(key) : nullptr;
    }

    std::unique_ptr<QWidget> window;
    // Not owned here: the window owns it after `open()`, while the Esc test builds it inside a
    // dialog and relies on the null start to see when that has happened.
    CategoryPicker* picker = nullptr;
    QStringList chosen;
    int managed = 0;
};

TEST_F(CascadePickerTest, ChoosesALeafAnInnerCategoryByItsLabelAndTheAction)
{
    open(tree(), true, true);
    click(picker->field());
    ASSERT_TRUE(waitUntil([this] { return picker->isMenuOpen(); }));
    ASSERT_NE(entry(0, QStringLiteral("cascade-action")), nullptr);
    // Hovering a branch opens its submenu beside it.
    QWidget* plimo = entry(0, QStringLiteral("cascade-item-1"));
    QEvent enter(QEvent::Enter);
    // The event is delivered synchronously and without moving the real pointer, so the submenu can
    // be checked on the next line with no wait.
    QApplication::sendEvent(plimo, &enter);
    ASSERT_NE(level(1), nullptr);
    QWidget* payment = entry(1, QStringLiteral("cascade-item-12"));
    QApplication::sendEvent(payment, &enter);
    ASSERT_NE(level(2), nullptr);
    click(entry(2, QStringLiteral("cascade-item-20")));
    // The choice is reported during the click itself, whereas the menu may take some event loop
    // turns to close and is therefore waited for.
    EXPECT_EQ(chosen, QStringList{"20"});
    EXPECT_TRUE(waitUntil([this] { return !picker->isMenuOpen(); }));

    click(picker->field());
    ASSERT_TRUE(waitUntil([this] { return picker->isMenuOpen(); }));
    // The reopened menu needs its branch hovered again before "12" can be reached at depth 1.
    QApplication::sendEvent(entry(0, QStringLiteral("cascade-item-1")), &enter);
    click(entry(1, QStringLiteral("cascade-item-12")));  // the branch itself
    // `chosen` accumulates over the whole test, so the earlier "20" stays in front of the new
    // "12".
    EXPECT_EQ(chosen, (QStringList{"20", "12"}));

    click(picker->field());
    ASSERT_TRUE(waitUntil([this] { return picker->isMenuOpen(); }));
    click(entry(0, QStringLiteral("cascade-action")));
    EXPECT_EQ(managed, 1);
    EXPECT_TRUE(waitUntil([this] { return !picker->isMenuOpen(); }));
}

TEST_F(CascadePickerTest, EscClosesOnlyTheMenuOfAFormInADialog)
{
    window = std::make_unique<QWidget>();
    window->resize(900, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Set when the dialog's task finishes, which lets the test tell a closed menu from a closed
    // dialog.
    bool dialogClosed = false;
    QCoro::connect(foundation::showAppDialogAny(window.get(),
                                                [this] {
                                                    picker = new CategoryPicker(
                                                        tree(), QStringLiteral("未选择"), QIcon(), {},
                                                        [this](const QString& id) { chosen.append(id); }, {});
                                                    picker->setMinimumWidth(300);
                                                    return picker;
                                                }),
                   window.get(), [&dialogClosed](std::any) { dialogClosed = true; });
    // `picker` stays null until the dialog calls its builder, so the null test has to come first.
    ASSERT_TRUE(waitUntil([this] { return picker != nullptr && picker->isVisible(); }));
    click(picker->field());
    ASSERT_TRUE(waitUntil([this] { return picker->isMenuOpen(); }));
    ASSERT_NE(level(0), nullptr);
    QTest::keyClick(level(0), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([this] { return !picker->isMenuOpen(); }));
    // Pending events are run before the negative check; a dialog closing a little later would
    // otherwise go unnoticed.
    drainEvents();
    EXPECT_FALSE(dialogClosed);
    EXPECT_TRUE(picker->isVisible());

    click(picker->field());
    ASSERT_TRUE(waitUntil([this] { return picker->isMenuOpen(); }));
    // The mouse's back button must act like Esc: it closes the menu and leaves the dialog
    // standing.
    QMouseEvent back(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::BackButton, Qt::BackButton,
                     Qt::NoModifier);
    QApplication::sendEvent(level(0), &back);
    EXPECT_TRUE(waitUntil([this] { return !picker->isMenuOpen(); }));
    EXPECT_FALSE(dialogClosed);
    // Closing the dialog for real shows that `dialogClosed` does get set, which gives the two
    // earlier false checks their meaning. Waiting for it also keeps the captured local alive until
    // the callback has run.
    foundation::closeAppDialog(picker);
    EXPECT_TRUE(waitUntil([&dialogClosed] { return dialogClosed; }));
}

TEST_F(CascadePickerTest, AnEmptyTreeOffersOnlyTheActionAndAReadOnlyFormNothing)
{
    open(FinanceCategoryTree(), true, true);
    click(picker->field());
    ASSERT_TRUE(waitUntil([this] { return picker->isMenuOpen(); }));
    // With no categories the one entry left is the action, and that alone is enough for the menu
    // to open.
    EXPECT_EQ(level(0)->count(), 1);
    picker->closeMenu();

    // Neither categories nor an action remain, so there is nothing to show even though choosing is
    // allowed.
    open(FinanceCategoryTree(), true, false);
    EXPECT_FALSE(picker->canOpen());
    // Without a selection callback the form is read-only, and neither a full tree nor the manage
    // callback makes it open.
    open(tree(), false, true);
    EXPECT_FALSE(picker->canOpen());
    click(picker->field());
    drainEvents();
    EXPECT_FALSE(picker->isMenuOpen());
}
