/*
 * Compares a painted divider pixel by pixel with a plain QFrame line given the same colour and
 * size. Each case sets up a look, takes both widgets' size hints and policies, then fixes their
 * size and grabs them. A separate test moves one divider between parents to check where its colour
 * comes from.
 */
#include "foundation/ui/layout/divider_line.h"

#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QApplication>
#include <QFrame>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

struct LineCase {
    const char* name;
    Qt::Orientation orientation;
    bool light;
    // Empty means the divider colour of the look; a value overrides it.
    std::optional<QColor> color;
    QSize size;
};

class DividerLineTest : public ::testing::TestWithParam<LineCase> {
protected:
    // The tests install a theme for the whole application, so it is put back for those that
    // follow.
    void TearDown() override { AppTheme::install(AppPalette::theme()); }
};

// The painted line must show exactly what a plain QFrame line in the same
// colour showed, in the same place, at the same size.
TEST_P(DividerLineTest, PaintsWhereAPlainFrameLineDrew)
{
    const LineCase& c = GetParam();
    // The installed theme is light even in the dark cases, so a divider that ignored the look
    // applied to its parent would get the wrong colour.
    AppTheme::install(AppTheme::of(true));
    QWidget root;
    WorkspaceAppearance(c.light).applyTo(&root);
    auto* layout = new QVBoxLayout(&root);
    auto* line = new DividerLine(c.orientation, &root);
    line->setColor(c.color);
    auto* frame = new QFrame(&root);
    frame->setFrameShape(c.orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    frame->setFrameShadow(QFrame::Plain);
    const QColor expected = c.color.value_or(AppTheme::of(c.light).divider());
    // The frame gets its colour by style sheet, with alpha included for the translucent case.
    frame->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                             .arg(expected.red())
                             .arg(expected.green())
                             .arg(expected.blue())
                             .arg(expected.alpha()));
    layout->addWidget(line);
    layout->addWidget(frame);
    root.show();
    QApplication::processEvents();

    EXPECT_EQ(line->sizeHint(), frame->sizeHint());
    EXPECT_EQ(line->sizePolicy(), frame->sizePolicy());
    EXPECT_EQ(line->color(), expected);
    line->setFixedSize(c.size);
    frame->setFixedSize(c.size);
    const QImage painted = line->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage framed = frame->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(painted, framed);
    const QPoint middle(c.size.width() / 2, c.size.height() / 2);
    // Two empty pictures would also be equal. For 120 x 3 the point (60, 1) must differ from the
    // corner (0, 0).
    EXPECT_NE(painted.pixel(middle), painted.pixel(0, 0)) << "no line drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DividerLineTest,
    ::testing::Values(LineCase{"HorizontalLight", Qt::Horizontal, true, std::nullopt, QSize(120, 3)},
                      LineCase{"HorizontalDark", Qt::Horizontal, false, std::nullopt, QSize(120, 3)},
                      LineCase{"VerticalDark", Qt::Vertical, false, std::nullopt, QSize(3, 80)},
                      LineCase{"InANineBand", Qt::Horizontal, true, std::nullopt, QSize(64, 9)},
                      LineCase{"OwnTranslucentColour", Qt::Vertical, true, QColor(128, 128, 128, 80), QSize(5, 40)}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(DividerLine, FollowsTheLookItIsMovedInto)
{
    AppTheme::install(AppTheme::of(true));
    QWidget light;
    QWidget dark;
    WorkspaceAppearance(false).applyTo(&dark);
    auto* line = new DividerLine(&light);
    EXPECT_EQ(line->color(), AppTheme::of(true).divider());
    // No colour was set, so the divider must look it up again under its new parent.
    line->setParent(&dark);
    EXPECT_EQ(line->color(), AppTheme::of(false).divider());
    // From here on its own colour wins over the dark look.
    line->setColor(QColor(Qt::red));
    EXPECT_EQ(line->color(), QColor(Qt::red));
}

} // namespace
