/*
 * Draws line glyphs with QPainter and keeps icons in one table for the whole process. kitGlyphIcon
 * builds a key and hands sharedIcon a function that paints the glyph, which runs only when the key
 * is not in the table yet. The table has no lock, so callers must stay on the GUI thread.
 */
#include "foundation/ui/theme/kit_glyphs.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace foundation {

void paintKitGlyph(QPainter& painter, KitGlyph glyph, const QRectF& box, const QColor& color)
{
    const qreal s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke follows the box but stays at 1.5 or more: a side of 12 gets 1.5, a side of 24
    // gets 2.
    painter.setPen(QPen(color, std::max(1.5, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const qreal r = s * 0.3;
    switch (glyph) {
    case KitGlyph::Close:
        painter.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
        painter.drawLine(QPointF(c.x() + r, c.y() - r), QPointF(c.x() - r, c.y() + r));
        break;
    case KitGlyph::Search: {
        const qreal lens = s * 0.27;
        const QPointF centre(c.x() - s * 0.07, c.y() - s * 0.07);
        painter.drawEllipse(centre, lens, lens);
        painter.drawLine(QPointF(centre.x() + lens * 0.72, centre.y() + lens * 0.72),
                         QPointF(c.x() + s * 0.35, c.y() + s * 0.35));
        break;
    }
    case KitGlyph::ChevronLeft:
    case KitGlyph::ChevronRight: {
        // Mirrors one path for both arrows: at side 20, r is 6, so the left arrow points at x 7
        // with its ends at x 13.
        const qreal d = glyph == KitGlyph::ChevronLeft ? 1 : -1;
        QPainterPath path;
        path.moveTo(c.x() + d * r * 0.5, c.y() - r);
        path.lineTo(c.x() - d * r * 0.5, c.y());
        path.lineTo(c.x() + d * r * 0.5, c.y() + r);
        painter.drawPath(path);
        break;
    }
    case KitGlyph::Refresh: {
        // An open circle with an arrow head at its upper end.
        const QRectF ring(c.x() - r, c.y() - r, 2 * r, 2 * r);
        painter.drawArc(ring, 60 * 16, 300 * 16);
        // The arc starts at 60 degrees, where cosine is 0.5 and sine 0.866; y grows downwards,
        // hence the minus.
        const QPointF tip(c.x() + r * 0.5, c.y() - r * 0.866);
        const qreal head = s * 0.14;
        painter.drawLine(tip, QPointF(tip.x() - head, tip.y() - head * 0.3));
        painter.drawLine(tip, QPointF(tip.x() + head * 0.2, tip.y() + head));
        break;
    }
    }
    painter.restore();
}

namespace {

// Emptied with the application: pixmaps must not outlive it.
QHash<QString, QIcon>& sharedIcons()
{
    static QHash<QString, QIcon> icons;
    return icons;
}

} // namespace

QIcon sharedIcon(const QString& key, const std::function<QIcon()>& make)
{
    auto& icons = sharedIcons();
    const auto found = icons.constFind(key);
    if (found != icons.constEnd()) {
        return *found;
    }
    // Entries leave the table only through this routine, so an empty table marks the first icon
    // and the routine is registered once.
    if (icons.isEmpty()) {
        qAddPostRoutine([] { sharedIcons().clear(); });
    }
    return *icons.insert(key, make());
}

QIcon kitGlyphIcon(KitGlyph glyph, int side)
{
    const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    // The ratio is in the key because it sets the pixel size: side 20 at ratio 2 needs a 40 by 40
    // pixmap.
    const QString key =
        QStringLiteral("kit-glyph/%1/%2/%3").arg(static_cast<int>(glyph)).arg(side).arg(ratio);
    return sharedIcon(key, [glyph, side, ratio] {
        QPixmap pixmap(QSize(side, side) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintKitGlyph(painter, glyph, QRectF(0, 0, side, side), Qt::black);
        painter.end();
        return QIcon(pixmap);
    });
}

} // namespace foundation
