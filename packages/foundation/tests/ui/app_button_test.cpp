/*
 * Checks how the button resolves its colours, sizes and shape, and when it runs its action. The
 * parameterised suite applies a light or dark appearance to a root widget, builds a button under
 * it and compares its effective style with one table row. The other tests send mouse and key
 * events or read the size hint, the spinner and the effective style after a setter. One test
 * renders the button and samples a pixel to tell a tinted icon from an untinted one.
 */
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

using S = InteractionState;

// Colours are compared as packed 8-bit channels. QColor keeps 16 bits per channel and its == also
// compares the colour model, so colours that look the same could count as different.
QRgb rgba(const QColor& c) { return c.rgba(); }
// The status colours are packed values, so they are wrapped in a QColor before their alpha is
// replaced.
QColor alpha(QRgb rgb, qreal a) { return withAlpha(QColor::fromRgba(rgb), a); }

// One row of the table: how to build the button, the states to ask for, and the colours expected
// in them.
struct StyleCase {
    const char* name;
    bool dark;
    QString type;
    bool plain;
    int presentation; // 0 normal, 1 text, 2 icon
    InteractionStates states;
    QColor background;
    QColor foreground;
    QColor overlay;
    // Empty when the style must report no border at all, as opposed to a transparent one.
    std::optional<QColor> border;
};

// Any value other than 1 or 2 gives the normal button. The parent owns the result.
AppButton* make(int presentation, QWidget* parent)
{
    if (presentation == 1) {
        return AppButton::textButton(QStringLiteral("文字"), parent);
    }
    if (presentation == 2) {
        return AppButton::iconButton(QIcon(), QStringLiteral("图标"), parent);
    }
    return new AppButton(QStringLiteral("按钮"), parent);
}

class ButtonStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(ButtonStyleTest, ResolvesTheStateDependentColours)
{
    const StyleCase& c = GetParam();
    QWidget root;
    // The constructor takes true for light, hence the negation.
    WorkspaceAppearance(!c.dark).applyTo(&root);
    AppButton* button = make(c.presentation, &root);
    button->setType(c.type);
    button->setPlain(c.plain);
    const ButtonStyle style = button->effectiveStyle();
    // The style takes the states as an argument, so hovered or pressed looks are checked without
    // moving a mouse or showing the widget.
    EXPECT_EQ(rgba(style.background(c.states)), rgba(c.background));
    EXPECT_EQ(rgba(style.foreground(c.states)), rgba(c.foreground));
    EXPECT_EQ(rgba(style.overlay(c.states)), rgba(c.overlay));
    const auto side = style.side(c.states);
    // Fatal, because the border expected below is dereferenced only on the strength of this match.
    ASSERT_EQ(side.has_value(), c.border.has_value());
    if (side) {
        EXPECT_EQ(rgba(side->color), rgba(*c.border));
        EXPECT_EQ(side->width, 1);
    }
}

const QColor none(0, 0, 0, 0);
const QColor white(Qt::white);
const QRgb ink = 0xFF222222;

// A plain coloured button rests on a 0.12 tint and turns solid with white text when hovered. When
// hovered and pressed at once, the pressed overlay of 0.16 wins over the hover one. Overlays at
// rest are written as a colour with alpha 0 and not as none, because the comparison still sees the
// red, green and blue of a fully transparent colour.
INSTANTIATE_TEST_SUITE_P(
    Looks, ButtonStyleTest,
    ::testing::Values(
        StyleCase{"DisabledFilledDanger", false, "danger", false, 0, S::Disabled, alpha(StatusColors::danger, 0.35),
                  alpha(ink, 0.38), none, std::nullopt},
        StyleCase{"DisabledPlainPrimary", false, "primary", true, 0, S::Disabled, alpha(StatusColors::primary, 0.05),
                  alpha(ink, 0.38), none, alpha(StatusColors::primary, 0.12)},
        StyleCase{"PlainColouredHoveredPressed", false, "success", true, 0, S::Hovered | S::Pressed,
                  QColor::fromRgba(StatusColors::success), white, withAlpha(white, 0.16),
                  QColor::fromRgba(StatusColors::success)},
        StyleCase{"PlainColouredAtRest", false, "warning", true, 0, {}, alpha(StatusColors::warning, 0.12),
                  QColor::fromRgba(StatusColors::warning), alpha(StatusColors::warning, 0), alpha(StatusColors::warning, 0.55)},
        StyleCase{"PlainColouredHovered", false, "warning", true, 0, S::Hovered, QColor::fromRgba(StatusColors::warning),
                  white, none, QColor::fromRgba(StatusColors::warning)},
        StyleCase{"FilledPrimaryHovered", false, "primary", false, 0, S::Hovered, QColor::fromRgba(StatusColors::primary),
                  white, withAlpha(white, 0.08), std::nullopt},
        StyleCase{"DefaultDark", true, "default", false, 0, {}, none, white, withAlpha(white, 0), withAlpha(white, 0.55)},
        StyleCase{"DefaultFocused", false, "default", false, 0, S::Focused, none, QColor::fromRgba(ink),
                  alpha(ink, 0.12), QColor::fromRgba(ink)},
        StyleCase{"PlainDefaultHovered", false, "default", true, 0, S::Hovered, none, QColor::fromRgba(ink), none,
                  QColor::fromRgba(ink)},
        StyleCase{"TextDangerHovered", false, "danger", false, 1, S::Hovered, none, QColor::fromRgba(StatusColors::danger),
                  alpha(StatusColors::danger, 0.08), std::nullopt},
        StyleCase{"IconDefaultPressed", false, "default", false, 2, S::Pressed, none, QColor::fromRgba(ink),
                  alpha(ink, 0.16), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppButton, ClicksAndKeysRunTheActionOnlyWhileEnabled)
{
    QWidget window;
    int pressed = 0;
    auto* button = new AppButton(QStringLiteral("保存"), &window);
    button->setType(QStringLiteral("primary"));
    window.show();
    // Makes the window active so that Tab can move the keyboard focus further down.
    QApplication::setActiveWindow(&window);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 0);
    EXPECT_FALSE(button->isEnabled()); // no action: disabled

    button->setOnPressed([&] { ++pressed; });
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(button->states().testFlag(S::Focused)); // a click shows no focus ring

    // Tab onto the next button: keyboard focus lights it and Enter or Space press it.
    int next = 0;
    auto* second = new AppButton(QStringLiteral("取消"), &window);
    second->setOnPressed([&] { ++next; });
    // A child added after its window was shown stays hidden until it is shown itself, and Tab
    // skips hidden widgets.
    second->show();
    QTest::keyClick(button, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_TRUE(second->states().testFlag(S::Focused));
    QTest::keyClick(second, Qt::Key_Return);
    QTest::keyClick(second, Qt::Key_Space);
    // Return and Space count once each, and the first button's counter stays at 1, so both keys
    // went to the focused button.
    EXPECT_EQ(next, 2);
    EXPECT_EQ(pressed, 1);
}

TEST(AppButton, LoadingDisablesAndShowsASpinnerOverTheHiddenLabel)
{
    QWidget window;
    int pressed = 0;
    auto* button = new AppButton(QStringLiteral("提交审批"), &window);
    button->setOnPressed([&] { ++pressed; });
    window.show();
    // Taken before loading starts, to show that the spinner does not change the button's size and
    // so cannot shift a layout around it.
    const QSize idle = button->sizeHint();

    button->setLoading(true);
    button->resize(button->sizeHint());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->sizeHint(), idle);
    EXPECT_EQ(button->text(), "提交审批");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 0);
    ASSERT_NE(button->spinner(), nullptr);
    EXPECT_TRUE(button->spinner()->isVisible());
    EXPECT_EQ(button->spinner()->size(), QSize(16, 16));
    EXPECT_EQ(button->spinner()->accessibleName(), "正在提交");
    // The spinner takes the colour of a disabled label.
    EXPECT_EQ(button->spinner()->color().rgba(), alpha(ink, 0.38).rgba());

    button->setLoading(false);
    EXPECT_FALSE(button->spinner()->isVisible());
    // The action works again without being set anew, and a count of 1 shows that the click made
    // while loading was dropped, not queued.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
}

TEST(AppButton, IconSpinnerFollowsTheIconSize)
{
    QWidget window;
    auto* button = AppButton::iconButton(QIcon(), QStringLiteral("图标"), &window);
    button->setOnPressed([] {});
    button->setLoading(true);
    EXPECT_EQ(button->spinner()->size(), QSize(20, 20));
    // Changed while the spinner is already showing, so it has to be resized on the spot.
    button->setButtonIconSize(16);
    EXPECT_EQ(button->spinner()->size(), QSize(16, 16));
}

TEST(AppButton, SizesFollowThePresentation)
{
    // These buttons have no parent, so the test deletes them itself.
    auto* normal = new AppButton(QStringLiteral("好"));
    EXPECT_GE(normal->sizeHint().width(), 64);
    EXPECT_GE(normal->sizeHint().height(), 32);
    auto* icon = AppButton::iconButton(QIcon(), QStringLiteral("图标"));
    EXPECT_EQ(icon->sizeHint(), QSize(40, 40));
    icon->setPadding(QMargins(20, 20, 20, 20));
    // With 20 px of padding on either side, a 20 px icon would ask for 60 px. An equal minimum and
    // maximum pin the size to 32 regardless.
    icon->setConstraints(QSize(32, 32), QSize(32, 32));
    EXPECT_EQ(icon->sizeHint(), QSize(32, 32));
    delete normal;
    delete icon;
}

TEST(AppButton, CallersStyleReplacesOnlyWhatItSets)
{
    AppButton button(QStringLiteral("登录"));
    button.setType(QStringLiteral("primary"));
    button.setPlain(true);
    // Only the background is filled in; the fields left unset fall back to the plain primary look,
    // which the checks below confirm.
    ButtonStyle over;
    over.background = ButtonStyle::all(Qt::transparent);
    button.setStyleOverride(over);
    const ButtonStyle style = button.effectiveStyle();
    EXPECT_EQ(style.background({}).alpha(), 0);
    EXPECT_EQ(style.foreground({}).rgba(), StatusColors::primary);
    EXPECT_EQ(style.side({})->color.rgba(), alpha(StatusColors::primary, 0.55).rgba());
    EXPECT_EQ(style.shape->kind, ButtonShape::Rounded);
    EXPECT_EQ(style.shape->radius, 5);
    EXPECT_EQ(style.minimumSize, QSize(64, 32));
    // Roundness still takes effect with the override in place, because the override sets no shape.
    button.setRound(true);
    EXPECT_EQ(button.effectiveStyle().shape->kind, ButtonShape::Stadium);
}

TEST(AppButton, UnknownTypeIsRejectedWithTheListOfTypes)
{
    AppButton button(QStringLiteral("x"));
    // Caught by hand because the message is examined; FAIL() covers the case where nothing is
    // thrown.
    try {
        button.setType(QStringLiteral("link"));
        FAIL();
    } catch (const std::invalid_argument& e) {
        const QString what = QString::fromUtf8(e.what());
        EXPECT_TRUE(what.contains(QStringLiteral("支持的按钮类型：default, primary, success, info, warning, danger")));
        EXPECT_TRUE(what.contains(QStringLiteral("link")));
    }
    // The refused name must not have been stored, so the button keeps the type it started with.
    EXPECT_EQ(button.type(), "default");
}

TEST(AppButton, HoverFromAStatesControllerLightsThePlainLook)
{
    AppButton button(QStringLiteral("每页 10 条"));
    button.setType(QStringLiteral("primary"));
    button.setPlain(true);
    button.setOnPressed([] {});
    ButtonStatesController controller;
    button.setStatesController(&controller);
    // The hover comes from the controller alone, with no mouse event, and must still switch the
    // plain button to its solid fill.
    controller.setHovered(true);
    EXPECT_TRUE(button.states().testFlag(S::Hovered));
    EXPECT_EQ(button.effectiveStyle().background(button.states()).rgba(), StatusColors::primary);
}

} // namespace

TEST(AppButton, PictureIconsKeepTheirColoursMasksAreTinted)
{
    QPixmap red(16, 16);
    red.fill(QColor(0xd0, 0x20, 0x20));
    // Renders one button off screen and returns its middle pixel. The middle is worked out from
    // the image and not from the 40 px widget, because a grab is larger on a scaled display.
    const auto centre = [&red](bool tinted) {
        AppButton* button = AppButton::iconButton(QIcon(red), QStringLiteral("红色"));
        button->setIconTinted(tinted);
        button->resize(40, 40);
        const QImage shot = button->grab().toImage();
        delete button;
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    };
    EXPECT_EQ(centre(false), QColor(0xd0, 0x20, 0x20));
    EXPECT_NE(centre(true), QColor(0xd0, 0x20, 0x20));
}
