/*
 * Checks the fade between two looks: ThemeCrossFade::start covers a shown window, the theme is
 * changed beneath it, and the cover fades out. The tests pause the animation and set its time by
 * hand, so opacities are exact and do not hang on the clock. start has to come before
 * applyApplicationTheme, or there would be no old look left to fade.
 */
#include "app/theme/ui/theme_cross_fade.h"
#include "app/theme/ui/theme_controller.h"

#include "support/event_loop.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using app::ThemeCrossFade;

namespace {

struct CrossFadeTest : ::testing::Test {
    CrossFadeTest()
    {
        auto* layout = new QVBoxLayout(&root);
        layout->addWidget(new QLabel(QStringLiteral("财务收支")));
        root.resize(360, 200);
        root.show();
        // A hidden window gets no fade, so the tests wait until this one is on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&root));
        app::applyApplicationTheme(true);
    }
    // The theme belongs to the application, so the light look is put back for the tests that
    // follow.
    ~CrossFadeTest() override { app::applyApplicationTheme(true); }

    void grab(const QString& name)
    {
        if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
            root.grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + "/" + name + ".png");
        }
    }

    QWidget root;
};

} // namespace

TEST_F(CrossFadeTest, ThePictureOfTheOldLookFadesOutLinearlyIn200Ms)
{
    ThemeCrossFade* fade = ThemeCrossFade::start(&root);
    ASSERT_NE(fade, nullptr);
    app::applyApplicationTheme(false);
    fade->animation().pause();
    EXPECT_EQ(fade->animation().duration(), 200);
    fade->animation().setCurrentTime(0);
    EXPECT_DOUBLE_EQ(fade->opacity(), 1.0);
    EXPECT_EQ(fade->geometry(), root.rect());
    // Half of the 200 ms leaves 1 - 100/200 = 0.5.
    fade->animation().setCurrentTime(100);
    EXPECT_NEAR(fade->opacity(), 0.5, 1e-9);
    grab(QStringLiteral("theme-cross-fade-middle"));
    fade->animation().setCurrentTime(200);
    EXPECT_NEAR(fade->opacity(), 0.0, 1e-9);
    testsupport::drainEvents();
    EXPECT_EQ(ThemeCrossFade::running(&root), nullptr) << "gone at the end";
    grab(QStringLiteral("theme-cross-fade-dark"));
}

TEST_F(CrossFadeTest, ASecondToggleDuringAFadeEndsInTheLatestLook)
{
    ThemeCrossFade* first = ThemeCrossFade::start(&root);
    app::applyApplicationTheme(false);
    first->animation().pause();
    // At 80 of 200 ms the first picture still has an opacity of 0.6 when the second fade starts.
    first->animation().setCurrentTime(80);

    ThemeCrossFade* second = ThemeCrossFade::start(&root);
    app::applyApplicationTheme(true);
    ASSERT_NE(second, nullptr);
    // No events have run since the second start, so the first fade must have left the window's
    // children at once.
    EXPECT_EQ(root.findChildren<ThemeCrossFade*>().size(), 1) << "the first fade is folded into the second";
    second->animation().pause();
    second->animation().setCurrentTime(200);
    testsupport::drainEvents();
    EXPECT_EQ(ThemeCrossFade::running(&root), nullptr);
    EXPECT_GE(root.palette().color(QPalette::Window).lightness(), 128) << "light again";
}

TEST_F(CrossFadeTest, NothingFadesWhileTheWindowIsHidden)
{
    root.hide();
    EXPECT_EQ(ThemeCrossFade::start(&root), nullptr);
}
