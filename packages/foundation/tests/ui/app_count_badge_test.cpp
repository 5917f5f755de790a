/*
 * Checks a count badge in two settings: alone in a plain parent, and wrapped around a button in a
 * shown window. A small fixture builds the second setting, then finds the pill by the key given to
 * the badge and maps pill and button into window coordinates, so their edges compare directly. The
 * tests cover zero and negative counts, growth with more digits, clicks that pass through to the
 * button, and a pill wider than the button it sits on.
 */
#include "foundation/ui/feedback/app_count_badge.h"

#include "foundation/ui/button/app_button.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

// The window must stay the first member, because the badge's initializer takes it as parent. The
// button starts without a parent and joins the window's tree through the badge; mapTo() below
// depends on that.
struct ButtonWithBadge {
    QWidget window;
    AppButton* button = new AppButton(QStringLiteral("提现"));
    AppCountBadge* badge = new AppCountBadge(&window);
    int presses = 0;

    explicit ButtonWithBadge(int count, qreal height = 16)
    {
        button->setOnPressed([this] { ++presses; });
        badge->setButton(button);
        badge->setBadgeHeight(height);
        badge->setKey(QStringLiteral("withdraw-badge-9"));
        badge->setCount(count);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(30, 30, 30, 30);
        layout->addWidget(badge, 0, Qt::AlignLeft | Qt::AlignTop);
        window.resize(240, 120);
        window.show();
        // Lets pending show and layout events run, so that the tests read settled positions.
        QCoreApplication::processEvents();
    }
    CountBadgePill* pill() const { return window.findChild<CountBadgePill*>(QStringLiteral("withdraw-badge-9")); }
    // pos() is relative to the pill's own parent, so the mapping starts from that parent and not
    // from the badge.
    QRect pillInWindow() const { return QRect(pill()->parentWidget()->mapTo(&window, pill()->pos()), pill()->size()); }
    QRect buttonInWindow() const { return QRect(button->mapTo(&window, QPoint()), button->size()); }
};

} // namespace

TEST(AppCountBadge, NoCountShowsTheButtonUnchangedOrTakesNoSpace)
{
    for (int count : {0, -3}) {
        ButtonWithBadge withButton(count);
        ASSERT_NE(withButton.pill(), nullptr);
        EXPECT_FALSE(withButton.pill()->isVisible());
        EXPECT_EQ(withButton.badge->size(), withButton.button->sizeHint());

        QWidget parent;
        AppCountBadge alone(&parent);
        alone.setCount(count);
        EXPECT_EQ(alone.sizeHint(), QSize(0, 0));
        EXPECT_EQ(alone.size(), QSize(0, 0));
        // The parent is never shown here, so isVisible() would be false for any child.
        // isVisibleTo() tells whether the pill itself is hidden.
        EXPECT_FALSE(alone.pill()->isVisibleTo(&parent));
    }
}

TEST(AppCountBadge, ShowsTheWholeCountInAPillThatGrowsPastItsHeight)
{
    QWidget parent;
    AppCountBadge badge(&parent);
    badge.setBadgeHeight(14);
    badge.setCount(3);
    parent.show();
    EXPECT_TRUE(badge.pill()->isVisible());
    EXPECT_EQ(badge.size(), QSize(14, 14));  // one digit: as wide as high
    EXPECT_EQ(badge.pill()->accessibleName(), QStringLiteral("3 条待处理"));
    EXPECT_TRUE(badge.pill()->children().isEmpty());  // the label stands in for the text

    badge.setCount(1234);
    EXPECT_EQ(badge.pill()->text(), QStringLiteral("1234"));
    EXPECT_GT(badge.width(), 14 + 8);
    EXPECT_EQ(badge.height(), 14);
    EXPECT_EQ(badge.pill()->accessibleName(), QStringLiteral("1234 条待处理"));

    // Alone, a click on the badge reaches what lies under it.
    EXPECT_EQ(parent.childAt(badge.geometry().center()), nullptr);

    const QImage picture = badge.pill()->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 1).rgba(), AppCountBadge::fill);
}

TEST(AppCountBadge, SitsOnTheButtonsTopRightCornerAndNeverTakesItsClicks)
{
    ButtonWithBadge screen(5);
    const QRect pill = screen.pillInWindow();
    const QRect button = screen.buttonInWindow();
    EXPECT_EQ(pill.height(), 16);
    // QRect::right() is left + width - 1, so the + 1 on both sides compares the true outer edges.
    EXPECT_EQ(pill.right() + 1, button.right() + 1);  // right edge offset 0 from the button's
    EXPECT_EQ(pill.top(), button.top() + 2);
    EXPECT_TRUE(screen.pill()->isVisible());

    // A user's click on the pill lands on the button under it.
    const QPoint onPill = pill.center();
    QWidget* hit = screen.window.childAt(onPill);
    ASSERT_EQ(hit, screen.button);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&screen.window, onPill));
    EXPECT_EQ(screen.presses, 1);
}

TEST(AppCountBadge, ALongCountSticksOutOfASmallButtonUnclipped)
{
    ButtonWithBadge screen(123456);
    screen.button->setText(QStringLiteral("提"));
    // Six digits cannot fit in 20 px here, and with the right edges aligned the surplus must go to
    // the left.
    screen.button->setFixedSize(20, 20);
    QCoreApplication::processEvents();
    const QRect pill = screen.pillInWindow();
    const QRect button = screen.buttonInWindow();
    ASSERT_GT(pill.width(), button.width());
    EXPECT_LT(pill.left(), button.left());
    EXPECT_EQ(pill.right(), button.right());

    // Left of the button, the window shows the red pill.
    const QImage picture = screen.window.grab().toImage();
    EXPECT_EQ(picture.pixelColor(button.left() - 3, pill.center().y() - 4).rgba(), AppCountBadge::fill);

    // Hiding the badge takes the floating pill with it; deleting it removes the pill.
    screen.badge->hide();
    EXPECT_FALSE(screen.pill()->isVisible());
    // Deleting by hand is fine: a QWidget leaves its parent when destroyed, so the window will not
    // delete it again.
    delete screen.badge;
    EXPECT_EQ(screen.window.findChild<CountBadgePill*>(), nullptr);
}
