// The file remove badge: it grows while hovered or focused and runs its
// action on a click, and it stays inert without one.

#include "finance/ui/common/file_remove_button.h"

#include "support/event_loop.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace finance;
using testsupport::waitUntil;

namespace {

// Sends the event straight to the widget, so the outcome does not depend on where the real pointer
// is. The local point (5, 5) lies inside the 24 px button.
void hover(QWidget* widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

TEST(FileRemoveButtonTest, TheStyleIsAnEaseOutGrowthOverAHundredAndFiftyMilliseconds)
{
    const FileRemoveButtonStyle& style = _fileRemoveButtonStyle();
    EXPECT_EQ(style.durationMs, 150);
    EXPECT_DOUBLE_EQ(style.activeScale, 1.2);
    EXPECT_DOUBLE_EQ(style.restScale, 1.0);
    EXPECT_FALSE(style.overlay);
    EXPECT_FALSE(style.splash);
    // Ease-out: most of the way is covered early, and it ends exactly.
    EXPECT_GT(style.curve.valueForProgress(0.3), 0.4);
    EXPECT_NEAR(style.curve.valueForProgress(1.0), 1.0, 1e-9);
}

TEST(FileRemoveButtonTest, GrowsWhileHoveredOrFocusedAndRunsItsAction)
{
    QWidget window;
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    auto* button = new FileRemoveButton(24, 14, &window);
    int pressed = 0;
    button->setOnPressed([&pressed] { ++pressed; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The disc of 24 grows by 1.2 to 28.8, and the width is the next whole pixel.
    EXPECT_EQ(button->width(), 29);  // room for the grown disc

    hover(button, true);
    // The target flips as soon as the event is handled, while the drawn scale gets there through
    // the animation, so that one is polled.
    EXPECT_DOUBLE_EQ(button->targetScale(), 1.2);
    EXPECT_TRUE(waitUntil([button] { return qFuzzyCompare(button->contentScale(), 1.2); }));
    hover(button, false);
    EXPECT_TRUE(waitUntil([button] { return qFuzzyCompare(button->contentScale(), 1.0); }));

    // Focus reaches a widget only in the active window, so the window is activated before the
    // focus is moved.
    window.activateWindow();
    button->setFocus(Qt::TabFocusReason);
    EXPECT_DOUBLE_EQ(button->targetScale(), 1.2);
    other->setFocus(Qt::TabFocusReason);
    EXPECT_DOUBLE_EQ(button->targetScale(), 1.0);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);

    // An empty action disables the button. The hover sent afterwards leaves the target at 1.0, and
    // the click leaves the count at 1.
    button->setOnPressed({});
    EXPECT_FALSE(button->isEnabled());
    hover(button, true);
    EXPECT_DOUBLE_EQ(button->targetScale(), 1.0);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
}

} // namespace
