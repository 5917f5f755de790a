/*
 * Checks what the arrow keys, Escape and the mouse's side buttons do in the desktop client,
 * depending on what lies on the route stack. With just the home page showing they walk the history
 * through the callback, on a pushed page they close that page, and with a dialog open they do
 * nothing. The fixture builds the widgets as the client nests them and records each history step,
 * so an empty record shows that a key or button was handled elsewhere or ignored.
 */
#include "app/ui/app_navigator.h"
#include "app/desktop/ui/desktop_page_navigation.h"

#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/feedback/app_toast.h"

#include "support/event_loop.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using app::AppNavigator;
using app::DesktopPageNavigation;

namespace {

// The root's arrangement: toasts over the route stack, the keys and the
// side buttons bound around both.
class PageNavigationTest : public ::testing::Test {
protected:
    QMainWindow window;
    // The window takes over the toast host as its central widget and deletes it together with the
    // widgets placed inside, so these plain pointers need no cleanup.
    foundation::AppToastHost* toasts = new foundation::AppToastHost;
    AppNavigator* navigator = new AppNavigator;
    QWidget* home = new QWidget;
    QPushButton* homeButton = new QPushButton(QStringLiteral("首页按钮"), home);
    QLineEdit* homeField = new QLineEdit(home);
    // One entry per history step, true for forward and false for back. Declared above navigation,
    // whose callback appends to it.
    QList<bool> traversed;
    DesktopPageNavigation navigation{[this](bool forward) { traversed.append(forward); }};

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(home);
        layout->addWidget(homeButton);
        layout->addWidget(homeField);
        homeField->setText(QStringLiteral("abc"));
        toasts->setChild(navigator);
        navigator->setHome(home);
        window.setCentralWidget(toasts);
        // The outer widget and the navigator are joined once they are nested and in the window.
        navigation.wrapNavigator(toasts, navigator);
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        // Key and focus handling need an active window. If it does not become active, the
        // assertion fails the set-up and the test body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Puts a page with one button on the stack. The task from push() ends when the page is popped,
    // so it is connected to an empty callback instead of being waited for; draining the events
    // then lets the page appear.
    QWidget* push(bool escapable = false)
    {
        auto* page = new QWidget;
        auto* button = new QPushButton(QStringLiteral("页面按钮"), page);
        button->setObjectName(QStringLiteral("page-button"));
        QCoro::connect(navigator->push(page, AppNavigator::PageOptions{escapable}), navigator, [] {});
        testsupport::drainEvents();
        return page;
    }

    // A full press and release, so that the next call starts with no button held.
    static void side(QWidget* target, Qt::MouseButton button)
    {
        QTest::mousePress(target, button);
        QTest::mouseRelease(target, button);
    }
};

TEST_F(PageNavigationTest, OnTheFirstRouteKeysAndSideButtonsWalkTheHistory)
{
    homeButton->setFocus();
    QTest::keyClick(homeButton, Qt::Key_Left);
    QTest::keyClick(homeButton, Qt::Key_Right);
    side(homeButton, Qt::BackButton);
    side(homeButton, Qt::ForwardButton);
    EXPECT_EQ(traversed, (QList<bool>{false, true, false, true}));

    // With a modifier, or both side buttons at once, nothing happens.
    QTest::keyClick(homeButton, Qt::Key_Left, Qt::AltModifier);
    // The four steps above plus this press make five. The second press comes while the first
    // button is still down and adds nothing, and neither do the releases or the Alt combination.
    QTest::mousePress(homeButton, Qt::BackButton);
    QTest::mousePress(homeButton, Qt::ForwardButton);  // now both are down
    QTest::mouseRelease(homeButton, Qt::ForwardButton);
    QTest::mouseRelease(homeButton, Qt::BackButton);
    EXPECT_EQ(traversed.size(), 5);  // the first press alone still counts once
}

TEST_F(PageNavigationTest, ATextFieldKeepsTheArrowsForItsCaret)
{
    homeField->setFocus();
    // The caret starts behind "abc" at 3, goes to 1 with two presses and back to 2 with one, while
    // the history stays untouched.
    homeField->setCursorPosition(3);
    QTest::keyClick(homeField, Qt::Key_Left);
    QTest::keyClick(homeField, Qt::Key_Left);
    EXPECT_EQ(homeField->cursorPosition(), 1);
    QTest::keyClick(homeField, Qt::Key_Right);
    EXPECT_EQ(homeField->cursorPosition(), 2);
    EXPECT_TRUE(traversed.isEmpty());
}

TEST_F(PageNavigationTest, WithADialogOpenNothingMoves)
{
    // The dialog's result is of no interest here and is dropped; the navigator serves as the
    // context of the connection.
    QCoro::connect(foundation::showAppDialogAny(homeButton,
                                                [] {
                                                    auto* content = new QPushButton(QStringLiteral("确定"));
                                                    content->setObjectName(QStringLiteral("dialog-button"));
                                                    return content;
                                                }),
                   navigator, [](std::any) {});
    testsupport::drainEvents();
    ASSERT_TRUE(navigator->hasOpenDialog());
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Left);
    side(focused, Qt::BackButton);
    // Sent straight to the button under the dialog, past anything that covers it, so the open
    // dialog itself has to stop the step.
    side(homeButton, Qt::ForwardButton);
    EXPECT_TRUE(traversed.isEmpty());

    // Closing every route above the first also closes the dialog.
    push();
    // The page lies above the dialog, so both have to go; a null topPage() means that just the
    // home page is left.
    navigator->popUntilFirst();
    testsupport::drainEvents();
    EXPECT_FALSE(navigator->hasOpenDialog());
    EXPECT_EQ(navigator->topPage(), nullptr);
}

TEST_F(PageNavigationTest, OnAPushedPageBackClosesItAndForwardDoesNothing)
{
    QWidget* page = push();
    auto* button = page->findChild<QPushButton*>(QStringLiteral("page-button"));
    // Forward neither closes the page nor reaches the history.
    side(button, Qt::ForwardButton);
    EXPECT_EQ(navigator->topPage(), page);
    side(button, Qt::BackButton);
    EXPECT_EQ(navigator->topPage(), nullptr);
    EXPECT_TRUE(traversed.isEmpty());

    // The arrow does the same, unless the page refuses to be left.
    QWidget* second = push();
    // The same key is pressed twice, with the block on and then off, so the flag alone makes the
    // difference.
    AppNavigator::setBlocksLeaving(second, true);
    QTest::keyClick(second, Qt::Key_Left);
    EXPECT_EQ(navigator->topPage(), second);
    AppNavigator::setBlocksLeaving(second, false);
    QTest::keyClick(second, Qt::Key_Left);
    EXPECT_EQ(navigator->topPage(), nullptr);
    EXPECT_TRUE(traversed.isEmpty());
}

TEST_F(PageNavigationTest, EscapeClosesOnlyPagesThatAllowIt)
{
    QWidget* fixed = push(false);
    QTest::keyClick(fixed, Qt::Key_Escape);
    EXPECT_EQ(navigator->topPage(), fixed);
    // Lies on top of the fixed page: Escape takes away this one and stops there. pages() leaves
    // the home page out, hence the count of 1.
    QWidget* escapable = push(true);
    QTest::keyClick(escapable, Qt::Key_Escape);
    EXPECT_EQ(navigator->topPage(), fixed);
    EXPECT_EQ(navigator->pages().size(), 1);
}

TEST_F(PageNavigationTest, APushCompletesWhenThePageIsPopped)
{
    bool done = false;
    // Completion is delivered through the event loop, so after the pop it is waited for rather
    // than read at once.
    QCoro::connect(navigator->push(new QWidget, {}), navigator, [&done] { done = true; });
    testsupport::drainEvents();
    EXPECT_FALSE(done);
    EXPECT_TRUE(navigator->maybePop());
    EXPECT_TRUE(testsupport::waitUntil([&done] { return done; }));
    // Nothing is left above the home page, so there is nothing to pop and the answer is false.
    EXPECT_FALSE(navigator->maybePop());
}

} // namespace
