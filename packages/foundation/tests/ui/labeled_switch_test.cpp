/*
 * Checks a labelled switch whose value belongs to the screen around it: clicks and the Space key
 * only ask for a new value through a callback, and the switch shows it once the screen has set it.
 * Screen plays that owner, recording requests in a list and pushing its value down when rebuild()
 * is called. Further tests cover the missing callback and the layout. The last part paints a bare
 * AppSwitch in light and dark looks and compares one pixel of its track with the expected colour.
 */
#include "foundation/ui/button/labeled_switch.h"

#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace foundation;

namespace {

// A screen that owns the value and rebuilds the switch from it, as view models do.
struct Screen {
    // Declared before the row, which is created as its child: members are initialised in this
    // order, and the root deletes the row.
    QWidget root;
    LabeledSwitch* row = new LabeledSwitch(&root);
    bool value = false;
    // The values asked for, in order. Recording one does not change the value above; a test does
    // that itself and then calls rebuild().
    std::vector<bool> asked;

    // No callback is set here, so a new Screen starts with its switch disabled. The key given to
    // the row is the object name by which control() finds the switch.
    Screen()
    {
        root.resize(200, 40);
        row->setGeometry(0, 0, 200, 40);
        row->setSwitchKey(QStringLiteral("channel-account-status-7"));
        row->setSemanticsLabel(QStringLiteral("华东仓 状态：禁用"));
        rebuild();
        root.show();
    }
    void rebuild()
    {
        row->setValue(value);
        row->setLabel(value ? QStringLiteral("启用") : QStringLiteral("禁用"));
    }
    AppSwitch* control() const { return root.findChild<AppSwitch*>(QStringLiteral("channel-account-status-7")); }
};

// The colour drawn at `at`, over an opaque backdrop of `backdrop`.
QColor pixel(QWidget* widget, QPoint at, QColor backdrop)
{
    // Only the widget and its children are drawn, without the window background, so the backdrop
    // stays visible wherever the switch is translucent. The colour returned is therefore already
    // blended.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(backdrop);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(at);
}

// Allows each channel to be off by 3 for rounding in the blending; alpha is not compared.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

} // namespace

TEST(LabeledSwitch, AClickAsksForTheOppositeValueAndShowsItOnlyOnceRebuilt)
{
    Screen screen;
    AppSwitch* control = screen.control();
    ASSERT_NE(control, nullptr);
    screen.row->setOnChanged([&](bool next) { screen.asked.push_back(next); });

    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_EQ(screen.asked, std::vector<bool>{true});
    EXPECT_FALSE(control->value());  // not until the screen says so

    screen.value = true;
    screen.rebuild();
    EXPECT_TRUE(control->value());
    EXPECT_EQ(screen.row->labelText()->text(), QStringLiteral("启用"));

    // The value is now true, so Space asks for false. Without a rebuild the switch goes on showing
    // true.
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Space);
    EXPECT_EQ(screen.asked, (std::vector<bool>{true, false}));
    EXPECT_TRUE(control->value());
}

TEST(LabeledSwitch, WithoutACallbackItLooksDisabledAndIgnoresClicksAndKeys)
{
    Screen screen;
    screen.value = true;
    screen.rebuild();
    AppSwitch* control = screen.control();
    EXPECT_FALSE(control->isEnabled());
    // The input is sent although the switch is disabled, to show that neither way in changes it.
    // The label stays enabled, so only the switch takes the disabled state.
    QTest::mouseClick(control, Qt::LeftButton);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Space);
    EXPECT_TRUE(control->value());
    EXPECT_TRUE(screen.row->labelText()->isEnabled());
    EXPECT_EQ(screen.row->labelText()->text(), QStringLiteral("启用"));

    // A callback given later enables it; taking it away disables it again.
    screen.row->setOnChanged([&](bool next) { screen.asked.push_back(next); });
    QTest::mouseClick(control, Qt::LeftButton);
    // Of the two clicks only the first is recorded. It asks for false, the opposite of the true
    // set above, and the one after the callback is removed adds nothing.
    screen.row->setOnChanged(nullptr);
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_EQ(screen.asked, std::vector<bool>{false});
}

TEST(LabeledSwitch, TheSwitchFillsA40By28BoxThenA4PixelGapThenTheLabel)
{
    Screen screen;
    AppSwitch* control = screen.control();
    EXPECT_EQ(control->size(), QSize(40, 28));
    EXPECT_EQ(control->geometry().center().y(), screen.row->rect().center().y());
    // 40 pixels of switch and 4 of gap put the label at 44.
    EXPECT_EQ(screen.row->labelText()->x(), 44);
    EXPECT_EQ(control->accessibleName(), QStringLiteral("华东仓 状态：禁用"));
    // The tap target is the box: a click just outside it does nothing.
    screen.row->setOnChanged([&](bool next) { screen.asked.push_back(next); });
    // x = 42 falls in the gap between 40 and 44. The click goes to the row itself, with a callback
    // in place, so an empty list means that the row does not pass it on.
    QTest::mouseClick(screen.row, Qt::LeftButton, {}, QPoint(42, 20));
    EXPECT_TRUE(screen.asked.empty());
}

// One look to draw. The track colour is given before blending, so it may be translucent, and the
// name becomes the end of the test's name.
struct LookCase {
    const char* name;
    bool light;
    bool value;
    bool enabled;
    QColor track;
};

class SwitchLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(SwitchLook, DrawsTheThemesTrack)
{
    const LookCase& c = GetParam();
    QWidget root;
    WorkspaceAppearance(c.light).applyTo(&root);
    AppSwitch* control = new AppSwitch(&root);
    // The sampling points below are fixed positions and need the switch at its natural size. With
    // the 40 by 28 box, y = 14 is mid-height, and x is 7 when on and 31 when off, at the end away
    // from the thumb.
    control->resize(control->sizeHint());
    control->setValue(c.value);
    if (c.enabled) {
        control->setOnChanged([](bool) {});
    }
    // A point of the track that the thumb does not cover.
    const QPoint track = c.value ? QPoint(7, 14) : QPoint(31, 14);
    // An opaque backdrop gives the translucent disabled tracks a definite result. For example,
    // 0x22 (34) at 0.32 over white comes to 34 * 0.32 + 255 * 0.68, about 184 in each channel.
    const QColor backdrop = QColor::fromRgba(c.light ? 0xFFFFFFFF : 0xFF2A2A2A);
    const QColor seen = pixel(control, track, backdrop);
    const QColor expected = blendOver(c.track, backdrop);
    EXPECT_TRUE(near(seen, expected)) << qPrintable(seen.name(QColor::HexArgb)) << " != "
                                      << qPrintable(expected.name(QColor::HexArgb));
}

// The last argument names each case after its name field. Those names must be unique and contain
// only letters, digits or underscores, as GoogleTest builds test names from them.
INSTANTIATE_TEST_SUITE_P(
    Looks, SwitchLook,
    ::testing::Values(LookCase{"LightOn", true, true, true, QColor::fromRgba(0xFF222222)},
                      LookCase{"LightOff", true, false, true, QColor::fromRgba(0xFFDDDDDD)},
                      LookCase{"LightOnDisabled", true, true, false, withAlpha(QColor::fromRgba(0xFF222222), 0.32)},
                      LookCase{"DarkOn", false, true, true, QColor::fromRgba(0xFFFFFFFF)},
                      LookCase{"DarkOff", false, false, true, QColor::fromRgba(0xFF444444)},
                      LookCase{"DarkOnDisabled", false, true, false, withAlpha(QColor::fromRgba(0xFFFFFFFF), 0.32)}),
    [](const auto& info) { return std::string(info.param.name); });
