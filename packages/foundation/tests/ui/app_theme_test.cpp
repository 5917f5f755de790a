/*
 * Checks the colours of the light and dark themes and how a widget finds out which of them applies
 * to it. A lookup starts at the widget and climbs its parents to the nearest appearance that
 * states light or dark; failing that, it uses the theme installed for the application. The later
 * tests switch appearances on a shell widget and read the palettes below it, including those of
 * widgets with their own style sheets. The installed theme is shared by the whole process, so the
 * fixture puts the light one back after each test.
 */
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

class AppThemeTest : public ::testing::Test {
protected:
    // Several tests end with the dark theme installed, which would otherwise leak into whichever
    // test runs next.
    void TearDown() override { AppTheme::install(AppPalette::theme()); }
};

TEST_F(AppThemeTest, TheTwoLooksCarryTheirColours)
{
    const AppTheme light = AppPalette::theme();
    const AppTheme dark = AppPalette::darkTheme();
    EXPECT_TRUE(light.isLight());
    EXPECT_FALSE(dark.isLight());
    EXPECT_EQ(light.text().rgba(), 0xFF222222u);
    EXPECT_EQ(dark.text().rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(light.divider().rgba(), 0xFFDDDDDDu);
    EXPECT_EQ(dark.divider().rgba(), 0xFF444444u);
    EXPECT_EQ(light.scaffoldBackground().rgba(), 0xFFE8E8E8u);
    EXPECT_EQ(dark.scaffoldBackground().rgba(), 0xFF181818u);
    EXPECT_EQ(dark.inputFill().rgba(), 0xFF333333u);
    EXPECT_EQ(light.colors().error.rgba(), 0xFF853B3Bu);
    EXPECT_EQ(dark.colors().error.rgba(), 0xFFFF8A80u);
    // The muted text is the text colour with less opacity: 0x80 is about 50 percent in the light
    // look, 0x99 is 60 percent in the dark one.
    EXPECT_EQ(light.colors().onSurfaceVariant.rgba(), 0x80222222u);
    EXPECT_EQ(dark.colors().onSurfaceVariant.rgba(), 0x99FFFFFFu);
    EXPECT_EQ(dark.colors().surface.rgba(), 0xFF2A2A2Au);
    EXPECT_EQ(light.palette().color(QPalette::Window), light.scaffoldBackground());
    EXPECT_EQ(dark.palette().color(QPalette::Text), dark.text());
}

TEST_F(AppThemeTest, SelectedDisabledSwitchTrackIsTheTextColourAtThirtyTwoPercent)
{
    const QColor light = AppPalette::theme().switches().selectedDisabledTrack;
    const QColor dark = AppPalette::darkTheme().switches().selectedDisabledTrack;
    // rgb() ignores the alpha and reports FF, so the opacity needs its own check.
    EXPECT_EQ(light.rgb(), 0xFF222222u);
    EXPECT_NEAR(light.alphaF(), 0.32, 0.005);
    EXPECT_EQ(dark.rgb(), 0xFFFFFFFFu);
    EXPECT_NEAR(dark.alphaF(), 0.32, 0.005);
    EXPECT_EQ(AppPalette::theme().switches().unselectedThumb.rgba(), 0x80222222u);
    // Shared across theme objects.
    EXPECT_EQ(&AppPalette::theme().switches(), &AppTheme::of(true).switches());
}

TEST_F(AppThemeTest, OutsideTheWorkspaceIsLightFollowsTheApplicationTheme)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    AppTheme::install(AppPalette::theme());
    EXPECT_TRUE(WorkspaceAppearance::isLight(field));
    AppTheme::install(AppPalette::darkTheme());
    // The same widget now gives the other answer, so the lookup is made at the time of the call
    // and not stored when the widget is built.
    EXPECT_FALSE(WorkspaceAppearance::isLight(field));
    EXPECT_FALSE(AppTheme::forWidget(field).isLight());
    // Installing a theme also replaces the application's palette.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(), 0xFF181818u);
}

TEST_F(AppThemeTest, InsideTheWorkspaceIsLightAnswersTheShellsFlag)
{
    AppTheme::install(AppPalette::theme());
    QWidget window;
    auto* shell = new QWidget(&window);
    auto* page = new QWidget(shell);
    auto* field = new QLineEdit(page);

    // Holds for the shell and what is under it. The window above the shell still follows the
    // installed light theme.
    WorkspaceAppearance(false).applyTo(shell);
    EXPECT_FALSE(WorkspaceAppearance::isLight(field));
    EXPECT_TRUE(WorkspaceAppearance::isLight(&window));
    // Makes Qt apply pending style work now, since the window is never shown here and the palette
    // is read directly.
    field->ensurePolished();
    EXPECT_EQ(field->palette().color(QPalette::Base).rgba(), 0xFF333333u);

    // A nearer appearance wins; none there defers to the one above.
    WorkspaceAppearance(true).applyTo(page);
    EXPECT_TRUE(WorkspaceAppearance::isLight(field));
    // An appearance built without a value states nothing, so the lookup passes the page and finds
    // the shell's dark one.
    WorkspaceAppearance().applyTo(page);
    EXPECT_FALSE(WorkspaceAppearance::isLight(field));

    AppTheme::install(AppPalette::darkTheme());
    WorkspaceAppearance(true).applyTo(shell);
    EXPECT_TRUE(WorkspaceAppearance::isLight(field));
    field->ensurePolished();
    EXPECT_EQ(field->palette().color(QPalette::Base).rgba(), 0xFFFFFFFFu);

    // With no value left on the page or the shell, the answer comes from the installed theme,
    // which is dark by now.
    WorkspaceAppearance().applyTo(shell);
    EXPECT_FALSE(WorkspaceAppearance::isLight(field));
}

// A kit widget that restyles its child whenever its palette changes, as the
// selectors do with their labels.
class Restyling : public QWidget {
public:
    // The label must be created before restyle() runs, because restyle() writes to it.
    explicit Restyling(QWidget* parent) : QWidget(parent), label(new QLabel(QStringLiteral("文字"), this)) { restyle(); }
    QLabel* label;

protected:
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // Sets the sheet on the label and not on this widget, so the handler does not cause
        // another palette change for itself.
        if (event->type() == QEvent::PaletteChange) {
            restyle();
        }
    }

private:
    void restyle()
    {
        const bool light = WorkspaceAppearance::isLight(this);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(light ? QStringLiteral("#123456") : QStringLiteral("#abcdef")));
    }
};

TEST_F(AppThemeTest, ASwitchKeepsTheColoursOfTheWidgetsOwnStyleSheets)
{
    QWidget window;
    auto* shell = new QWidget(&window);
    auto* own = new QLabel(QStringLiteral("标题"), shell);
    own->setStyleSheet(QStringLiteral("color: #3E7BFA;"));
    auto* restyling = new Restyling(shell);
    restyling->setEnabled(false);  // the colour holds for a disabled one too
    WorkspaceAppearance(true).applyTo(shell);
    window.show();
    EXPECT_EQ(own->palette().color(QPalette::WindowText).rgba(), 0xFF3E7BFAu);
    // Disabling the parent disables the label too, so its colour is read from the Disabled group.
    EXPECT_EQ(restyling->label->palette().color(QPalette::Disabled, QPalette::WindowText).rgba(), 0xFF123456u);
    // The shell starts light, so beginning with dark makes each of the three steps a real change,
    // and both directions are covered.
    for (const bool light : {false, true, false}) {
        WorkspaceAppearance(light).applyTo(shell);
        EXPECT_EQ(own->palette().color(QPalette::WindowText).rgba(), 0xFF3E7BFAu) << light;
        EXPECT_EQ(restyling->label->palette().color(QPalette::Disabled, QPalette::WindowText).rgba(),
                  light ? 0xFF123456u : 0xFFABCDEFu)
            << light;
        // What the sheet leaves alone follows the look.
        EXPECT_EQ(own->palette().color(QPalette::Window), AppTheme::of(light).palette().color(QPalette::Window)) << light;
    }
    // Built and polished elsewhere, then moved under the appearance.
    QWidget elsewhere;
    auto* moved = new QLabel(QStringLiteral("备注"), &elsewhere);
    moved->setStyleSheet(QStringLiteral("color: #3E7BFA;"));
    elsewhere.show();
    moved->setParent(shell);
    EXPECT_EQ(moved->palette().color(QPalette::WindowText).rgba(), 0xFF3E7BFAu);
    // The loop left the shell dark, so the moved label takes the dark window colour while its own
    // sheet keeps the text colour.
    EXPECT_EQ(moved->palette().color(QPalette::Window), AppTheme::of(false).palette().color(QPalette::Window));
}

TEST_F(AppThemeTest, UpdateShouldNotifyOnlyWhenLightDiffers)
{
    EXPECT_FALSE(WorkspaceAppearance(true).updateShouldNotify(WorkspaceAppearance(true)));
    EXPECT_TRUE(WorkspaceAppearance(true).updateShouldNotify(WorkspaceAppearance(false)));
    // No value and dark count as different, so an appearance has three states, not two.
    EXPECT_TRUE(WorkspaceAppearance().updateShouldNotify(WorkspaceAppearance(false)));
    EXPECT_FALSE(WorkspaceAppearance().updateShouldNotify(WorkspaceAppearance()));
}

TEST_F(AppThemeTest, BlendOverMixesTranslucentColours)
{
    const QColor onGrey = blendOver(withAlpha(Qt::white, 0.5), QColor(0xE8, 0xE8, 0xE8));
    EXPECT_EQ(onGrey.alpha(), 255);
    // The exact mean is 243.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(onGrey.red(), (255 + 0xE8) / 2.0, 1);
    // Two fully transparent colours add up to an alpha of 0, the one case where dividing by the
    // combined alpha is impossible. The result must simply be transparent.
    EXPECT_EQ(blendOver(QColor(0, 0, 0, 0), QColor(0, 0, 0, 0)).alpha(), 0);
}

} // namespace
