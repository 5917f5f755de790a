/*
 * Runs a ThemeController over a stored choice whose reads and writes can be slowed or made to
 * fail, and checks what the controller shows at each moment. QCoro tasks start as soon as they are
 * called, so a test can hold one operation at its wait, begin another, and only then run the first
 * to its end. The last test swaps the fake for LocalThemePreferences over a settings file, to see
 * the choice come back from disk.
 */
#include "app/theme/ui/theme_controller.h"

#include "support/event_loop.h"
#include "support/run_task.h"

#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace app;
using testsupport::runTask;

namespace {

// Stored choice with reads and writes that take a while, and can fail.
class SlowThemePreferences : public LocalThemePreferences {
public:
    using LocalThemePreferences::LocalThemePreferences;

    std::chrono::milliseconds readDelay{0};
    std::chrono::milliseconds writeDelay{0};
    bool failWrite = false;
    std::optional<bool> stored;
    int writes = 0;

    QCoro::Task<std::optional<bool>> readLightMode() override
    {
        // The wait comes before stored is looked at, so the result is the value at the end of the
        // delay, not at the call.
        co_await QCoro::sleepFor(readDelay);
        co_return stored;
    }
    QCoro::Task<void> writeLightMode(bool light) override
    {
        // Counted before the wait and the failure, so a write that is pending or throws counts
        // too.
        ++writes;
        co_await QCoro::sleepFor(writeDelay);
        // Throwing here leaves stored at its former value.
        if (failWrite) {
            throw std::runtime_error("disk full");
        }
        stored = light;
    }
};

struct ThemeFixture : ::testing::Test {
    // The order matters: each member is built from the one above it and destroyed before it.
    foundation::MemoryPreferences store;
    SlowThemePreferences preferences{store};
    ThemeController controller{preferences};
};

} // namespace

TEST_F(ThemeFixture, NothingStoredFollowsTheSystem)
{
    runTask(controller.initialize());
    EXPECT_FALSE(controller.lightMode().has_value());
    EXPECT_EQ(effectiveLightMode(controller, true), systemPrefersLight());
    EXPECT_TRUE(effectiveLightMode(controller, false));  // the sign-in view is always light
}

TEST_F(ThemeFixture, StoredChoiceIsAppliedOnceAndEveryInitializeWaitsForIt)
{
    preferences.stored = false;
    preferences.readDelay = std::chrono::milliseconds(20);
    // Left at its 20 ms read while the second call runs, which must not return before the choice
    // is there.
    auto first = controller.initialize();
    runTask(controller.initialize());
    EXPECT_EQ(controller.lightMode(), false);
    runTask(std::move(first));
    EXPECT_FALSE(effectiveLightMode(controller, true));
}

TEST_F(ThemeFixture, ChoiceMadeDuringTheLoadWins)
{
    preferences.stored = false;
    preferences.readDelay = std::chrono::milliseconds(40);
    auto loading = controller.initialize();
    EXPECT_TRUE(runTask(controller.setLightMode(true)));
    // The load is finished before the check, so the result holds after both operations have ended.
    runTask(std::move(loading));
    EXPECT_EQ(controller.lightMode(), true);
}

TEST_F(ThemeFixture, SecondSwitchWhileSavingIsRefused)
{
    preferences.writeDelay = std::chrono::milliseconds(30);
    int notifications = 0;
    QObject::connect(&controller, &ThemeController::changed, [&] { ++notifications; });
    // Runs up to the 30 ms wait of the write and stays there, so the next lines see the state
    // during a save.
    auto first = controller.setLightMode(false);
    EXPECT_TRUE(controller.saving());
    EXPECT_EQ(controller.lightMode(), false);  // shown before it is stored
    EXPECT_FALSE(runTask(controller.setLightMode(true)));
    EXPECT_EQ(controller.lightMode(), false);
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_FALSE(controller.saving());
    // The refused switch never reached writeLightMode.
    EXPECT_EQ(preferences.writes, 1);
    EXPECT_EQ(preferences.stored, false);
    testsupport::drainEvents();
    EXPECT_GE(notifications, 1);
}

TEST_F(ThemeFixture, FailedSaveKeepsTheNewLookForThisRun)
{
    preferences.failWrite = true;
    // The exception of the write ends in the controller and comes out as false.
    EXPECT_FALSE(runTask(controller.setLightMode(false)));
    EXPECT_EQ(controller.lightMode(), false);
    EXPECT_FALSE(controller.saving());
    controller.dispose();
    EXPECT_FALSE(runTask(controller.setLightMode(true)));
}

TEST(ThemeStore, ChoiceSurvivesARestartOfThePreferences)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    {
        // The inner scope destroys this store before the second one opens the same path, so the
        // choice can only come from the file.
        foundation::SettingsPreferences store(path);
        LocalThemePreferences preferences(store);
        ThemeController controller(preferences);
        runTask(controller.initialize());
        EXPECT_TRUE(runTask(controller.setLightMode(false)));
    }
    foundation::SettingsPreferences store(path);
    LocalThemePreferences preferences(store);
    ThemeController controller(preferences);
    runTask(controller.initialize());
    EXPECT_EQ(controller.lightMode(), false);
}
