/*
 * Shows a picture or a drawn fallback for a module name. The setters store a value and ask for a
 * repaint only when it really changed; nothing is loaded there. At paint time picturePath() works
 * out the resource from the name, selection and look, renderer() loads it if the path differs from
 * the last one, and paintEvent draws it or falls back to the stock mark.
 */
#include "foundation/ui/theme/module_icon.h"

#include "foundation/core/module_catalogue.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace foundation {

void paintStockModuleIcon(QPainter& painter, const QRectF& box, const QColor& color)
{
    // Four rounded tiles, one of them turned: an outlined "widgets" mark.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = std::min(box.width(), box.height()) / 24.0;
    // Translate before scaling, as the offset is already in box units. A 48 by 30 box gives unit
    // 1.25 and a 30 by 30 mark whose corner lands at (9, 0).
    painter.translate(box.center() - QPointF(12 * unit, 12 * unit));
    painter.scale(unit, unit);
    QPen pen(color, 1.6);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(3.5, 3.5, 7, 7), 1.6, 1.6);
    painter.drawRoundedRect(QRectF(3.5, 13.5, 7, 7), 1.6, 1.6);
    painter.drawRoundedRect(QRectF(13.5, 13.5, 7, 7), 1.6, 1.6);
    QPainterPath diamond;
    diamond.moveTo(17, 2.6);
    diamond.lineTo(21.4, 7);
    diamond.lineTo(17, 11.4);
    diamond.lineTo(12.6, 7);
    diamond.closeSubpath();
    painter.drawPath(diamond);
    painter.restore();
}

ModuleIcon::ModuleIcon(const QString& name, qreal size, QWidget* parent)
    : QWidget(parent), name_(name), size_(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ModuleIcon::~ModuleIcon() = default;

void ModuleIcon::setName(const QString& name)
{
    if (name_ != name) {
        name_ = name;
        update();
    }
}

void ModuleIcon::setIconSize(qreal size)
{
    if (size_ != size) {
        size_ = size;
        // sizeHint() depends on the size and the policy is Fixed, so the layout must ask again.
        updateGeometry();
        update();
    }
}

void ModuleIcon::setSelected(bool selected)
{
    if (selected_ != selected) {
        selected_ = selected;
        update();
    }
}

void ModuleIcon::setLight(std::optional<bool> light)
{
    if (light_ != light) {
        light_ = light;
        update();
    }
}

void ModuleIcon::setColor(std::optional<QColor> color)
{
    if (color_ != color) {
        color_ = color;
        update();
    }
}

QString ModuleIcon::picturePath() const
{
    // Only the first part of the menu path picks the picture. first() needs a list that is not
    // empty, so menuPath must return an entry even for the default empty name.
    const auto slug = workspaceGroupIcon(menuPath(name_).first());
    if (!slug) {
        return QString();
    }
    QString variant;
    // Selection wins over light and dark: a selected icon has one picture for both looks.
    if (selected_) {
        variant = QStringLiteral("selected");
    } else {
        variant = light_.value_or(WorkspaceAppearance::isLight(this)) ? QStringLiteral("light") : QStringLiteral("dark");
    }
    return QStringLiteral(":/images/sidebar/%1-%2.svg").arg(*slug, variant);
}

QSize ModuleIcon::sizeHint() const
{
    // Rounded up so that a fractional size is not cut off: 20.5 asks for 21.
    const int side = static_cast<int>(std::ceil(size_));
    return QSize(side, side);
}

QSvgRenderer* ModuleIcon::renderer()
{
    const QString path = picturePath();
    // Both paths start empty, so a stock icon never creates a renderer. The widget is the parent
    // of the renderer and frees the last one.
    if (path != rendererPath_) {
        delete renderer_;
        renderer_ = path.isEmpty() ? nullptr : new QSvgRenderer(path, this);
        rendererPath_ = path;
    }
    return renderer_;
}

void ModuleIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF((width() - size_) / 2, (height() - size_) / 2), QSizeF(size_, size_));
    if (QSvgRenderer* svg = renderer(); svg && svg->isValid()) {
        svg->render(&painter, box);
        return;
    }
    paintStockModuleIcon(painter, box, color_.value_or(AppTheme::forWidget(this).text()));
}

void ModuleIcon::changeEvent(QEvent* event)
{
    // The look may have changed with the palette; the repaint works out the path and colour
    // afresh.
    if (event->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace foundation

#include "moc_module_icon.cpp"
