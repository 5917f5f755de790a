/*
 * Checks that a module icon resolves to the right sidebar picture and that the pictures themselves
 * can be drawn. The path checks read picturePath(), while the drawing tests paint into a
 * transparent QImage, where an alpha above zero means something was painted. The last test builds
 * its paths from workspaceGroups() and a naming pattern, so a new group needs its three files
 * before it passes.
 */
#include "foundation/core/module_catalogue.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/module_icon.h"
#include "foundation/ui/theme/workspace_appearance.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

int paintedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return count;
}

QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves out the widget's own background, so the
    // pixels examined later come from the icon and not from the palette.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(ModuleIcon, PicksTheVariantOfTheGroupPicture)
{
    QWidget root;
    ModuleIcon icon(QStringLiteral("财务收支:流水"), 20, &root);
    icon.setLight(true);
    EXPECT_EQ(icon.picturePath(), ":/images/sidebar/finance-light.svg");
    icon.setLight(false);
    EXPECT_EQ(icon.picturePath(), ":/images/sidebar/finance-dark.svg");
    // Selection is set while light is still false, which shows that the selected picture wins over
    // the dark one.
    icon.setSelected(true);
    EXPECT_EQ(icon.picturePath(), ":/images/sidebar/finance-selected.svg");

    // Without its own flag it asks the workspace.
    icon.setSelected(false);
    // With the flag cleared the workspace decides: the appearance is applied to the parent, and
    // the path follows without another call on the icon.
    icon.setLight(std::nullopt);
    WorkspaceAppearance(false).applyTo(&root);
    EXPECT_EQ(icon.picturePath(), ":/images/sidebar/finance-dark.svg");
    WorkspaceAppearance(true).applyTo(&root);
    EXPECT_EQ(icon.picturePath(), ":/images/sidebar/finance-light.svg");
}

TEST(ModuleIcon, UnknownGroupDrawsTheStockIconInItsColour)
{
    ModuleIcon icon(QStringLiteral("实验室:X"), 20);
    icon.setColor(QColor(0xFF, 0, 0));
    icon.resize(20, 20);
    EXPECT_TRUE(icon.picturePath().isEmpty());
    const QImage image = render(icon);
    bool red = false;
    for (int y = 0; y < image.height() && !red; ++y) {
        for (int x = 0; x < image.width() && !red; ++x) {
            // ARGB32 colours are not multiplied by alpha, so a slightly transparent edge pixel
            // still reads as red; one match ends both loops.
            const QRgb px = image.pixel(x, y);
            red = qAlpha(px) > 200 && qRed(px) > 200 && qGreen(px) < 50;
        }
    }
    EXPECT_TRUE(red);
}

TEST(ModuleIcon, EveryGroupPictureLoadsAndDrawsSomething)
{
    const QStringList variants{"selected", "light", "dark"};
    const int cell = 48;
    QImage sheet(cell * variants.size(), cell * workspaceGroups().size(), QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QPainter sheetPainter(&sheet);
    for (int row = 0; row < workspaceGroups().size(); ++row) {
        const WorkspaceGroup& group = workspaceGroups()[row];
        for (int col = 0; col < variants.size(); ++col) {
            const QString path = QStringLiteral(":/images/sidebar/%1-%2.svg").arg(group.slug, variants[col]);
            ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
            QSvgRenderer svg(path);
            ASSERT_TRUE(svg.isValid()) << path.toStdString();
            QImage image(40, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            svg.render(&painter);
            painter.end();
            // More than 60 of the 40 x 40 = 1600 pixels must carry paint, so a valid file that
            // draws next to nothing fails too.
            EXPECT_GT(paintedPixels(image), 60) << path.toStdString();
            // Dark lines for light surfaces and the other way round.
            sheetPainter.fillRect(col * cell, row * cell, cell, cell,
                                  variants[col] == "dark" ? QColor(0x18, 0x18, 0x18) : QColor(0xE8, 0xE8, 0xE8));
            sheetPainter.drawImage(col * cell + 4, row * cell + 4, image);
        }
    }
    sheetPainter.end();
    sheet.save(testsupport::picturePath("corvane-sidebar-icons.png"));
}

} // namespace
