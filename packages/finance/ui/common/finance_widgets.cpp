/*
 * Paints flow pictures, payment channel logos and line glyphs, and wraps a drop-down over coded
 * options. A FlowIcon turns its bytes or url and its decode size into a key, has the shared
 * FlowIconImages store fill that key, and repaints when the store emits ready for it; painting
 * looks the picture up by the same key. Choice compares keys too: a new one rebuilds the field, an
 * equal one only swaps callbacks. Channel pixmaps are kept in QPixmapCache, while the icons made
 * from them and from the glyphs go through foundation::sharedIcon.
 */
#include "finance/ui/common/finance_widgets.h"

#include "finance/view_models/ledger/finance_view_model.h"

#include "foundation/ui/media/network_image_loader.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_glyphs.h"

#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSet>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <cmath>

namespace finance {

namespace {

// Decoded pictures by source and decode size, shared by every FlowIcon.
class FlowIconImages : public QObject {
    Q_OBJECT
public:
    // Created on first use and never deleted, so no icon can outlive the store it is connected to.
    static FlowIconImages& instance()
    {
        static auto* images = new FlowIconImages;
        return *images;
    }

    std::optional<QImage> find(const QString& key) const
    {
        const auto it = images_.constFind(key);
        return it == images_.constEnd() ? std::nullopt : std::optional<QImage>(*it);
    }
    bool failed(const QString& key) const { return failed_.contains(key); }

    // Decodes at once and emits nothing: the outcome is stored before the call returns, so the
    // caller's next paint finds it. A key that has failed is not decoded again.
    void decodeBytes(const QString& key, const QByteArray& bytes, int pixels)
    {
        if (images_.contains(key) || failed_.contains(key)) {
            return;
        }
        QImage image;
        if (image.loadFromData(bytes)) {
            images_.insert(key, FlowIcon::thumbnail(image, pixels));
        } else {
            failed_.insert(key);
        }
    }

    // Starts at most one load per key. Further icons asking for a pending key return here and are
    // served by the same ready signal, while a key that already has an outcome needs no signal at
    // all.
    void fetch(const QString& key, const QString& url, int pixels)
    {
        if (images_.contains(key) || failed_.contains(key) || pending_.contains(key)) {
            return;
        }
        // Marked before the load starts, so the remove() in the callback has an entry to clear
        // however soon the load ends.
        pending_.insert(key);
        // Shrinks the picture before it is stored and turns an exception into a null image, so the
        // callback below has a single test for failure.
        QCoro::connect(foundation::defaultImageLoader().load(QUrl(url)).then(
                           [pixels](QImage image) { return FlowIcon::thumbnail(image, pixels); },
                           [](const std::exception&) { return QImage(); }),
                       this, [this, key](QImage image) {
                           pending_.remove(key);
                           if (image.isNull()) {
                               failed_.insert(key);
                           } else {
                               images_.insert(key, image);
                           }
                           // Emitted for failures too, and only after the sets are updated: a
                           // waiting icon must then switch from the plain square to the receipt.
                           emit ready(key);
                       });
    }

signals:
    void ready(const QString& key);

private:
    // A key is in at most one of these three: pending_ while it loads, then images_ or failed_ for
    // good.
    QHash<QString, QImage> images_;
    QSet<QString> failed_;
    QSet<QString> pending_;
};

// A receipt: a sheet with a zigzag foot and three lines.
void paintReceipt(QPainter& painter, const QRectF& box, const QColor& color)
{
    // The measures are fractions of the box width, so the receipt keeps its proportions at any
    // size; the caller passes a square box.
    const qreal w = box.width();
    const qreal left = box.left() + w * 0.18;
    const qreal right = box.right() - w * 0.18;
    const qreal top = box.top() + w * 0.08;
    const qreal bottom = box.bottom() - w * 0.08;
    QPainterPath path;
    path.moveTo(left, bottom);
    path.lineTo(left, top);
    path.lineTo(right, top);
    path.lineTo(right, bottom);
    const int teeth = 4;
    const qreal step = (right - left) / teeth;
    // Draws the foot from right to left. With four teeth the first pass goes up to the notch at
    // 3.5 steps and down to 3 steps; the last ends at the lower left, where the path began, which
    // completes the outline.
    for (int i = teeth - 1; i >= 0; --i) {
        path.lineTo(left + step * (i + 0.5), bottom - step * 0.5);
        path.lineTo(left + step * i, bottom);
    }
    QPen pen(color, std::max<qreal>(1, w * 0.08));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    for (int i = 0; i < 3; ++i) {
        // The lines sit at 25, 45 and 65 percent of the sheet's height, and the last one stops
        // short like a closing line of text.
        const qreal y = top + (bottom - top) * (0.25 + 0.2 * i);
        painter.drawLine(QPointF(left + w * 0.14, y), QPointF(right - w * (i == 2 ? 0.3 : 0.14), y));
    }
}

} // namespace

FlowIcon::FlowIcon(qreal size, QString url, std::optional<QByteArray> bytes, QWidget* parent)
    : QWidget(parent), size_(size), url_(std::move(url)), bytes_(std::move(bytes))
{
    setFixedSize(qCeil(size_), qCeil(size_));
    // The store signals every finished key to every icon, so each one picks out its own. Connected
    // before request(), so no signal for that request can be missed.
    connect(&FlowIconImages::instance(), &FlowIconImages::ready, this, [this](const QString& key) {
        if (key == cacheKey()) {
            update();
        }
    });
    request();
}

QString FlowIcon::recordUrl(const FinanceFlowSummary& summary, const FinanceViewModel* model)
{
    // No icon id, no model, an id the catalogue does not know and an empty catalogue url all fall
    // through to the summary's url.
    if (summary.iconAssetId && model != nullptr) {
        const std::optional<QString> url = model->catalogIconUrl(*summary.iconAssetId);
        if (url && !url->isEmpty()) {
            return *url;
        }
    }
    return summary.iconUrl;
}

FlowIcon* FlowIcon::record(const FinanceFlowSummary& summary, const FinanceViewModel* model, qreal size,
                           QWidget* parent)
{
    return new FlowIcon(size, recordUrl(summary, model), std::nullopt, parent);
}

void FlowIcon::sync(qreal size, QString url, std::optional<QByteArray> bytes)
{
    // Must run before the moves below. Unchanged input costs neither a request nor a repaint.
    if (size == size_ && url == url_ && bytes == bytes_) {
        return;
    }
    size_ = size;
    url_ = std::move(url);
    bytes_ = std::move(bytes);
    setFixedSize(qCeil(size_), qCeil(size_));
    // Needs the new fields in place, since the key is built from them. The update() after it is
    // needed as well: a picture already in the store brings no ready signal.
    request();
    update();
}

int FlowIcon::cachePixels(qreal devicePixelRatio)
{
    // The small subtraction absorbs rounding noise, so a product a hair above 96 stays 96 and does
    // not become 97. A ratio of 1.25 gives 80, and 1.1 gives 70.4 and so 71.
    return static_cast<int>(std::ceil(devicePixelRatio * 64 - 1e-9));
}

QImage FlowIcon::thumbnail(const QImage& source, int pixels)
{
    if (source.isNull() || (source.width() <= pixels && source.height() <= pixels)) {
        return source;
    }
    // The longer side decides: 200 × 100 at 64 pixels becomes 64 × 32.
    return source.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString FlowIcon::cacheKey() const
{
    // The decode size is part of the key, so screens with different ratios do not share a picture
    // that is too coarse or too large.
    const QString pixels = QString::number(cachePixels(devicePixelRatioF()));
    // Bytes that are set win even when empty: they fail to decode and lead to the receipt, not to
    // the url. Hashing the content lets icons with equal bytes share one entry, and the prefixes
    // keep both kinds of source apart.
    if (bytes_) {
        return QStringLiteral("bytes:") +
               QString::fromLatin1(QCryptographicHash::hash(*bytes_, QCryptographicHash::Sha1).toHex()) +
               QLatin1Char('@') + pixels;
    }
    if (!url_.isEmpty()) {
        return QStringLiteral("url:") + url_ + QLatin1Char('@') + pixels;
    }
    return {};
}

void FlowIcon::request()
{
    const QString key = cacheKey();
    // An empty key means no source; showsFallback() answers true for it without asking the store.
    if (key.isEmpty()) {
        return;
    }
    const int pixels = cachePixels(devicePixelRatioF());
    if (bytes_) {
        FlowIconImages::instance().decodeBytes(key, *bytes_, pixels);
    } else {
        FlowIconImages::instance().fetch(key, url_, pixels);
    }
}

bool FlowIcon::showsFallback() const
{
    const QString key = cacheKey();
    return key.isEmpty() || FlowIconImages::instance().failed(key);
}

QImage FlowIcon::picture() const
{
    const QString key = cacheKey();
    return key.isEmpty() ? QImage() : FlowIconImages::instance().find(key).value_or(QImage());
}

QSize FlowIcon::sizeHint() const
{
    return QSize(qCeil(size_), qCeil(size_));
}

void FlowIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The box keeps the exact, possibly fractional size, while the widget itself is rounded up to
    // whole pixels.
    const QRectF box(0, 0, size_, size_);
    QPainterPath clip;
    clip.addRoundedRect(box, size_ * 0.15, size_ * 0.15);
    painter.setClipPath(clip);
    const QImage image = picture();
    if (!image.isNull()) {
        // Cover fit: the shorter side fills the square.
        const qreal scale = std::max(box.width() / image.width(), box.height() / image.height());
        // A 64 × 32 picture in a box of 40 is scaled by 1.25 to 80 × 40; centred, it overhangs by
        // 20 on the left and right, and the clip cuts that off.
        const QSizeF drawn(image.width() * scale, image.height() * scale);
        const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2,
                            drawn.width(), drawn.height());
        painter.drawImage(target, image);
        return;
    }
    const auto& colors = foundation::AppTheme::forWidget(this).colors();
    painter.fillRect(box, colors.surfaceContainerHighest);
    if (!showsFallback()) {
        return;  // still loading: the plain square
    }
    // The receipt takes the middle 55 percent: 22 of a 40 pixel square.
    const qreal glyph = size_ * 0.55;
    paintReceipt(painter, QRectF(box.center().x() - glyph / 2, box.center().y() - glyph / 2, glyph, glyph),
                 colors.onSurfaceVariant);
}

Choice::Choice(Params params, QWidget* parent) : QWidget(parent), params_(std::move(params))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedWidth(fieldWidth);
    build();
}

// Joins label, value and option labels into the identity that sync() compares; it also becomes the
// field's object name. No label, value "a" and options "X" and "Y" give "null-a-XY".
QString Choice::keyOf(const Params& params)
{
    QString key = params.label.value_or(QStringLiteral("null")) + QLatin1Char('-') +
                  params.value.value_or(QStringLiteral("null")) + QLatin1Char('-');
    for (const auto& [code, label] : params.options) {
        key += label;
    }
    return key;
}

void Choice::sync(Params params)
{
    // Stored first, because both keyOf() and build() work from params_.
    params_ = std::move(params);
    if (keyOf(params_) != key_) {
        build();
        return;
    }
    // Same identity: only callbacks may have changed.
    auto fieldParams = field_->params();
    // The field's own parameters were copied above, so entries, value and decoration stay as they
    // are. The callback is captured by value and does not depend on params_ later; a cleared
    // selection is not passed on, and no onChanged leaves onSelected empty.
    const auto onChanged = params_.onChanged;
    fieldParams.onSelected = onChanged ? std::function<void(std::optional<QString>)>(
                                             [onChanged](std::optional<QString> code) {
                                                 if (code) {
                                                     onChanged(*code);
                                                 }
                                             })
                                       : nullptr;
    fieldParams.validator = params_.validator;
    field_->setParams(fieldParams);
}

// Makes a complete new field from params_ and puts it in the place of the old one, if there is
// one. The constructor calls it once, so sync() finds a field to update.
void Choice::build()
{
    key_ = keyOf(params_);
    foundation::AppDropdownFieldParams<QString> fieldParams;
    fieldParams.value = params_.value;
    for (const auto& [code, label] : params_.options) {
        foundation::AppDropdownEntry<QString> entry(code, label, params_.iconOf ? params_.iconOf(code) : QIcon());
        entry.tintIcon = false;  // channel marks keep their own colours
        fieldParams.entries.append(std::move(entry));
    }
    const auto onChanged = params_.onChanged;
    if (onChanged) {
        fieldParams.onSelected = [onChanged](std::optional<QString> code) {
            if (code) {
                onChanged(*code);
            }
        };
    }
    fieldParams.validator = params_.validator;
    fieldParams.decoration.labelText = params_.label.value_or(QString());
    fieldParams.decoration.hintText = params_.hint.value_or(QString());
    // The chosen option's picture goes in front of the field; without a value there is no code to
    // ask iconOf for.
    if (params_.iconOf && params_.value) {
        fieldParams.decoration.prefixIcon = params_.iconOf(*params_.value);
    }
    fieldParams.decoration.width = fieldWidth;
    fieldParams.iconSize = 16;
    auto* fresh = new foundation::AppDropdownField<QString>(fieldParams, this);
    fresh->setObjectName(key_);
    if (field_) {
        // The layout hands the old item back to us.
        delete layout()->replaceWidget(field_, fresh);
        // Deleted later, since this may run inside the old field's own selection callback when the
        // owner answers onChanged with sync(). Hidden at once, because it remains a child of this
        // widget until then.
        field_->deleteLater();
        field_->hide();
    } else {
        layout()->addWidget(fresh);
    }
    field_ = fresh;
}

namespace {

QPixmap drawChannelPixmap(const QString& channel, qreal ratio)
{
    // Rounded up to whole device pixels: a ratio of 1.5 gives 24.
    const int pixels = qCeil(16 * ratio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // From here on the drawing uses a 16 × 16 grid. The pixmap's own ratio is set only after
    // painting; set before, it would scale the drawing a second time.
    painter.scale(ratio, ratio);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 16, 16), 2.4, 2.4);
    painter.setClipPath(clip);
    if (channel == QStringLiteral("BANK")) {
        painter.fillRect(QRectF(0, 0, 16, 16), QColor::fromRgba(0xFF4C6EF5));
        // An "account balance" building: roof, three columns, base, in 12 px.
        painter.translate(2, 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        QPolygonF roof({QPointF(6, 0.8), QPointF(11.5, 3.8), QPointF(0.5, 3.8)});
        painter.drawPolygon(roof);
        // Columns 1.6 wide with gaps of 2 run from 1.6 to 10.4, which centres them under the
        // roof's peak at 6.
        for (qreal x : {1.6, 5.2, 8.8}) {
            painter.drawRect(QRectF(x, 5, 1.6, 4.4));
        }
        painter.drawRect(QRectF(0.5, 10, 11, 1.4));
    } else {
        // Every code other than WXPAY ends up with the second picture, so callers must check
        // hasLogo() first.
        const QString path = channel == QStringLiteral("WXPAY") ? QStringLiteral(":/images/icons/wechat.png")
                                                                : QStringLiteral(":/images/icons/alipay.png");
        const QImage image(path);
        // A null pixmap tells the callers that the picture could not be loaded.
        if (image.isNull()) {
            return {};
        }
        const qreal scale = std::max(16.0 / image.width(), 16.0 / image.height());
        const QSizeF drawn(image.width() * scale, image.height() * scale);
        painter.drawImage(QRectF((16 - drawn.width()) / 2, (16 - drawn.height()) / 2, drawn.width(), drawn.height()),
                          image);
    }
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Drawn or decoded once per channel and ratio: every row of a long ledger shows one.
QPixmap channelPixmap(const QString& channel, qreal ratio)
{
    // The ratio belongs in the key, as each ratio has its own pixel count. QPixmapCache may drop
    // entries when full; the pixmap is then simply drawn again.
    const QString key = QStringLiteral("finance-channel:%1@%2").arg(channel).arg(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    pixmap = drawChannelPixmap(channel, ratio);
    // A null result is not cached, so the next call tries again.
    if (!pixmap.isNull()) {
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

bool hasLogo(const QString& channel)
{
    return channel == QStringLiteral("WXPAY") || channel == QStringLiteral("ALIPAY") ||
           channel == QStringLiteral("BANK");
}

class ChannelLogo : public QWidget {
public:
    ChannelLogo(QString channel, QWidget* parent = nullptr) : QWidget(parent), channel_(std::move(channel))
    {
        // Tried at ratio 1 just to learn whether there is a picture; without one the widget
        // shrinks to nothing and leaves no gap of 16 pixels.
        const bool drawn = !channelPixmap(channel_, 1).isNull();
        setFixedSize(drawn ? QSize(16, 16) : QSize(0, 0));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The ratio is read at each paint, so the logo stays sharp when the window moves to
        // another screen.
        const QPixmap pixmap = channelPixmap(channel_, devicePixelRatioF());
        if (!pixmap.isNull()) {
            painter.drawPixmap(0, 0, pixmap);
        }
    }

private:
    QString channel_;
};

} // namespace

QWidget* _channelIcon(const QString& channel, const QString& key)
{
    if (!hasLogo(channel)) {
        return nullptr;
    }
    // Created without a parent: the caller owns it until a layout or parent takes it over.
    auto* logo = new ChannelLogo(channel);
    logo->setObjectName(key);
    return logo;
}

QIcon channelLogo(const QString& channel)
{
    if (!hasLogo(channel)) {
        return {};
    }
    return foundation::sharedIcon(QStringLiteral("finance-channel/") + channel, [channel] {
        QIcon icon;
        // Holds a pixmap for normal and for double density, from which QIcon picks by the screen's
        // ratio. If neither can be made, the icon stays null.
        for (qreal ratio : {1.0, 2.0}) {
            const QPixmap pixmap = channelPixmap(channel, ratio);
            if (!pixmap.isNull()) {
                icon.addPixmap(pixmap);
            }
        }
        return icon;
    });
}

namespace {

QIcon drawnFinanceGlyph(FinanceGlyph glyph, int side)
{
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(qCeil(side * ratio), qCeil(side * ratio));
        pixmap.fill(Qt::transparent);
        // Set before the painter opens, so the painter already works in logical pixels and only
        // the glyph grid is left to scale.
        pixmap.setDevicePixelRatio(ratio);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The shapes are laid out on a 24 unit grid. At side 18 the factor is 0.75, and the 2 unit
        // pen comes out 1.5 pixels wide.
        painter.scale(side / 24.0, side / 24.0);
        painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // There is no default: a new enumerator needs its own case, or its icon stays fully
        // transparent.
        switch (glyph) {
        case FinanceGlyph::Add:
            painter.drawLine(QPointF(12, 5), QPointF(12, 19));
            painter.drawLine(QPointF(5, 12), QPointF(19, 12));
            break;
        case FinanceGlyph::Edit:
            painter.drawPolygon(QPolygonF({QPointF(5, 19), QPointF(5.5, 15.5), QPointF(15.5, 5.5), QPointF(18.5, 8.5),
                                           QPointF(8.5, 18.5)}));
            break;
        case FinanceGlyph::Delete:
            painter.drawLine(QPointF(5, 7), QPointF(19, 7));
            // The lid's handle, open at the foot where it meets the lid line; the can below is
            // open at the top for the same reason.
            painter.drawPolyline(QPolygonF({QPointF(10, 7), QPointF(10, 4.5), QPointF(14, 4.5), QPointF(14, 7)}));
            painter.drawPolyline(QPolygonF({QPointF(7, 7), QPointF(8, 20), QPointF(16, 20), QPointF(17, 7)}));
            break;
        case FinanceGlyph::ExpandMore:
            painter.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
            break;
        case FinanceGlyph::ChevronRight:
            painter.drawPolyline(QPolygonF({QPointF(10, 7), QPointF(15, 12), QPointF(10, 17)}));
            break;
        case FinanceGlyph::AccountTree:
            painter.drawRect(QRectF(3, 4, 6, 5));
            painter.drawRect(QRectF(15, 4, 6, 5));
            painter.drawRect(QRectF(15, 15, 6, 5));
            painter.drawLine(QPointF(9, 6.5), QPointF(15, 6.5));
            // The branch leaves the upper connecting line at x = 12, halfway between the boxes,
            // and drops to the middle of the lower box at 17.5.
            painter.drawPolyline(QPolygonF({QPointF(12, 6.5), QPointF(12, 17.5), QPointF(15, 17.5)}));
            break;
        }
        // Painting must end before the icon takes the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon financeGlyph(FinanceGlyph glyph, int side)
{
    // Names all that the drawing depends on, so two sizes of a glyph never share an icon: Edit at
    // 18 is "finance-glyph/1/18".
    const QString key = QStringLiteral("finance-glyph/%1/%2").arg(static_cast<int>(glyph)).arg(side);
    return foundation::sharedIcon(key, [glyph, side] { return drawnFinanceGlyph(glyph, side); });
}

} // namespace finance

#include "finance_widgets.moc"
