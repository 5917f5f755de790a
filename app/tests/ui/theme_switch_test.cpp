/*
 * Switches the application theme under a window that is already shown and compares its palette,
 * and that of a label inside it, before and after.
 */
#include "app/theme/ui/theme_controller.h"

#include "foundation/ui/theme/app_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(ThemeSwitch, RestylesOpenWidgetsAtOnce)
{
    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    auto* label = new QLabel(QStringLiteral("财务收支"));
    auto* field = new QLineEdit;
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(new QPushButton(QStringLiteral("保存")));
    screen.resize(320, 160);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));

    app::applyApplicationTheme(true);
    // Colours are copied before the switch, as the widgets' own palettes change with it.
    const QColor lightWindow = screen.palette().color(QPalette::Window);
    const QColor lightText = label->palette().color(QPalette::WindowText);
    app::applyApplicationTheme(false);
    // Lets pending events run, so that the palettes are read after the change has reached the
    // widgets.
    QCoreApplication::processEvents();
    EXPECT_NE(screen.palette().color(QPalette::Window), lightWindow);
    // Lightness runs from 0 to 255, so below 128 is the dark half.
    EXPECT_LT(screen.palette().color(QPalette::Window).lightness(), 128);
    EXPECT_NE(label->palette().color(QPalette::WindowText), lightText);
    if (qEnvironmentVariableIsSet("CORVANE_GRAB_DIR")) {
        screen.grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + QStringLiteral("/theme-dark.png"));
        app::applyApplicationTheme(true);
        QCoreApplication::processEvents();
        screen.grab().save(qEnvironmentVariable("CORVANE_GRAB_DIR") + QStringLiteral("/theme-light.png"));
    }
    // The theme outlives this window; later tests start light again.
    app::applyApplicationTheme(true);
}
