// Renders the kit's widgets in both looks to PNG files under the temp
// directory, for a look by eye, and checks that each look paints its own
// page colour.

#include "foundation/core/module_catalogue.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/theme/module_icon.h"
#include "foundation/ui/theme/workspace_appearance.h"
#include "support/test_pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

// Makes one button of each type in a row owned by the parent. The setup runs after the type and
// the empty handler are set, so it has the last word: the third row relies on this to put a null
// handler in place of the empty one.
QWidget* buttonRow(const std::function<void(AppButton*)>& setup, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString& type : AppButton::types()) {
        auto* b = new AppButton(type, row);
        b->setType(type);
        b->setOnPressed([] {});
        setup(b);
        layout->addWidget(b);
    }
    layout->addStretch();
    return row;
}

// Builds the window, photographs it twice with different toasts and returns one sheet made of both
// shots. The window lives on the stack and takes all its widgets with it; only the image leaves.
QImage gallery(bool light)
{
    QWidget window;
    window.resize(860, 520);
    window.setAutoFillBackground(true);
    WorkspaceAppearance(light).applyTo(&window);
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    // The host sits between window and page, and the toast calls below are given the page inside
    // it.
    auto* host = new AppToastHost(&window);
    outer->addWidget(host);
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    host->setChild(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(buttonRow([](AppButton*) {}, page));
    column->addWidget(buttonRow([](AppButton* b) { b->setPlain(true); }, page));
    column->addWidget(buttonRow([](AppButton* b) { b->setRound(true); b->setOnPressed(nullptr); }, page));
    // Only these two types are set loading; the others in the row stay as in the first row.
    column->addWidget(buttonRow([](AppButton* b) {
        if (b->type() == "primary" || b->type() == "default") {
            b->setLoading(true);
        }
    }, page));
    auto* misc = new QHBoxLayout;
    auto* textButton = AppButton::textButton(QStringLiteral("文字按钮"), page);
    textButton->setType(QStringLiteral("primary"));
    textButton->setOnPressed([] {});
    misc->addWidget(textButton);
    auto* iconButton = AppButton::iconButton(QIcon(QStringLiteral(":/images/sidebar/finance-light.svg")), QStringLiteral("财务"), page);
    iconButton->setOnPressed([] {});
    misc->addWidget(iconButton);
    for (const WorkspaceGroup& group : workspaceGroups()) {
        misc->addWidget(new ModuleIcon(group.name, 20, page));
    }
    misc->addWidget(new ModuleIcon(QStringLiteral("其他"), 20, page));
    auto* field = new QLineEdit(page);
    field->setPlaceholderText(QStringLiteral("搜索名称"));
    misc->addWidget(field);
    misc->addStretch();
    column->addLayout(misc);
    column->addStretch();

    window.show();
    AppToast::success(page, QStringLiteral("保存成功"));
    QImage image = window.grab().toImage();
    AppToast::dismiss(page); // a fresh toast, so no colour change is under way
    AppToast::error(page, QStringLiteral("网络连接失败，请稍后重试"));
    // Pending events are run so that the second shot is taken after the new toast has had its
    // first layout and paint requests handled.
    QCoreApplication::processEvents();
    QImage errorShot = window.grab().toImage();
    // Two toasts side by side in one sheet: success above, error below.
    QImage sheet(image.width(), image.height() + 140, QImage::Format_ARGB32);
    // The sheet is 140 pixels taller than the first shot. With a shot 520 high it measures 660,
    // and rows 80 to 219 of the error shot land at 520 to 659. That band must contain the toast,
    // so the 80 has to follow if toasts move.
    sheet.fill(light ? QColor(0xE8, 0xE8, 0xE8) : QColor(0x18, 0x18, 0x18));
    QPainter p(&sheet);
    p.drawImage(0, 0, image);
    p.drawImage(QRect(0, image.height(), image.width(), 140), errorShot, QRect(0, 80, image.width(), 140));
    // Painting is ended before the sheet is returned, as an image should not be handed on while a
    // painter is still active on it.
    p.end();
    return sheet;
}

TEST(KitGallery, RendersBothLooks)
{
    const QImage light = gallery(true);
    const QImage dark = gallery(false);
    // The pictures are saved before the colours are checked, so they are there to look at even
    // when a check fails.
    light.save(testsupport::picturePath("corvane-kit-light.png"));
    dark.save(testsupport::picturePath("corvane-kit-dark.png"));
    // The point (4, 4) lies within the page's 24-pixel margin, where no control is placed, so it
    // shows bare background. The alpha byte is FF because QColor::rgb() reports an opaque colour.
    EXPECT_EQ(light.pixelColor(4, 4).rgb(), 0xFFE8E8E8u);
    EXPECT_EQ(dark.pixelColor(4, 4).rgb(), 0xFF181818u);
}

} // namespace
