// Renders the text and drop-down fields in both looks to PNG files under the
// temp directory, for a look by eye: hint, text, masked, error, disabled,
// several lines, and a drop-down with its menu open.

#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/menu/app_menu.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"
#include "support/test_pictures.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

// Top alignment keeps a field at its own height when its neighbour in the row is taller. The
// grid's parent widget takes ownership of it.
AppTextField* text(QGridLayout* grid, int row, int column, AppTextFieldParams params)
{
    auto* field = new AppTextField(params);
    grid->addWidget(field, row, column, Qt::AlignTop);
    return field;
}

// Builds the whole form anew for one look and returns it as a single picture, with the open menu
// painted in.
QImage gallery(bool light)
{
    QWidget window;
    window.resize(720, 420);
    window.setAutoFillBackground(true);
    WorkspaceAppearance(light).applyTo(&window);
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(16);

    AppTextFieldParams hint;
    hint.decoration.labelText = QStringLiteral("公司名称");
    hint.decoration.hintText = QStringLiteral("请输入公司名称");
    text(grid, 0, 0, hint);
    // Copies the label and hint, so the two fields differ only in having a text.
    AppTextFieldParams filled = hint;
    filled.initialValue = QStringLiteral("杭州云栖科技有限公司");
    text(grid, 0, 1, filled);
    AppTextFieldParams masked;
    masked.decoration.labelText = QStringLiteral("原密码");
    masked.obscureText = true;
    masked.initialValue = QStringLiteral("secret");
    masked.errorText = QStringLiteral("原密码错误");
    text(grid, 1, 0, masked);
    // Starts from the filled field, so the disabled look is shown with text in it.
    AppTextFieldParams disabled = filled;
    disabled.decoration.labelText = QStringLiteral("编码（不可修改）");
    disabled.enabled = false;
    text(grid, 1, 1, disabled);
    AppTextFieldParams notes;
    notes.decoration.labelText = QStringLiteral("备注");
    // The text has two lines and the field room for three, so the picture also shows an empty
    // line.
    notes.maxLines = 3;
    notes.initialValue = QStringLiteral("第一行\n第二行");
    text(grid, 2, 0, notes);

    AppDropdownField<int>::Params status;
    status.entries = {{1, QStringLiteral("启用")}, {0, QStringLiteral("停用")}, {2, QStringLiteral("待审核")}};
    status.value = 1;
    status.onSelected = [](std::optional<int>) {};
    // Tints the entry whose value is 2, not the one at index 2, with a quarter of the warning
    // colour's opacity.
    status.itemColors = {{2, withAlpha(QColor::fromRgba(StatusColors::warning), 0.25)}};
    status.decoration.labelText = QStringLiteral("状态");
    auto* dropdown = new AppDropdownField<int>(status);
    grid->addWidget(dropdown, 2, 1, Qt::AlignTop);
    // The empty row 3 takes the spare height; otherwise the three rows of fields would be spread
    // over the window.
    grid->setRowStretch(3, 1);

    window.show();
    QApplication::setActiveWindow(&window);
    dropdown->openMenu();
    // Gives the window and its menu time to be laid out and painted before they are grabbed.
    QTest::qWait(20);
    QImage sheet = window.grab().toImage();
    // The open menu is a window of its own: draw it where it sits.
    QPainter p(&sheet);
    // The two windows share only screen coordinates, so the menu's corner goes through them to
    // become a position in the form's picture.
    const QPoint at = window.mapFromGlobal(dropdown->menu()->mapToGlobal(QPoint(0, 0)));
    p.drawImage(at, dropdown->menu()->grab().toImage());
    // The painter has to let go of the image before it is returned.
    p.end();
    dropdown->closeMenu();
    return sheet;
}

TEST(FieldsGallery, RendersBothLooks)
{
    for (const bool light : {true, false}) {
        const QImage image = gallery(light);
        // The two looks go to different names, so the second does not overwrite the first.
        const QString path = testsupport::picturePath(light ? "corvane-fields-light.png" : "corvane-fields-dark.png");
        EXPECT_TRUE(image.save(path));
    }
}

} // namespace
