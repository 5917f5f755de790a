/*
 * Loads the dashboard's bundled images at the screen's pixel density, recolours its SVG icons and
 * builds its fonts. Both image functions register the resources first, render at size times
 * devicePixelRatio real pixels and then stamp that ratio on the result, so it still draws at its
 * logical size. Nothing is cached here: a second call loads and scales anew.
 */
#include "analytics/dashboard/ui/dashboard_art.h"

#include "foundation/ui/theme/workspace_appearance.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence the global scope.
static void initDashboardAssets()
{
    // The pictures live in this static library: pull them in on first use.
    static const bool done = [] {
        Q_INIT_RESOURCE(dashboard_assets);
        return true;
    }();
    static_cast<void>(done);
}

namespace analytics {

QPixmap dashboardPicture(const QString& name, int size, qreal devicePixelRatio)
{
    initDashboardAssets();
    QPixmap picture(QStringLiteral(":/analytics/images/") + name + QStringLiteral(".png"));
    // An unknown name gives a null pixmap, which is returned unscaled.
    if (picture.isNull()) {
        return picture;
    }
    // 24 at a ratio of 1.5 gives 36 pixels; a picture that is not square has its longer side at
    // 36.
    const int pixels = qRound(size * devicePixelRatio);
    QPixmap scaled = picture.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

QPixmap tintedSvg(const QString& file, const QColor& color, int size, qreal devicePixelRatio)
{
    initDashboardAssets();
    const int pixels = qRound(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(QStringLiteral(":/analytics/svg/") + file);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // SourceIn keeps the alpha of what was drawn and replaces its colours, so the file's own
        // colours do not show.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QFont figureFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("DIN Alternate"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont dashboardFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

bool dashboardIsLight(const QWidget* context)
{
    return foundation::WorkspaceAppearance::isLight(context);
}

} // namespace analytics
