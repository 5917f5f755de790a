/*
 * Shows a downloaded picture in a widget that retries failed loads, and an avatar widget that
 * falls back to a packaged picture. setSource resets the attempt count and calls startAttempt,
 * which takes a new generation number and launches the runAttempt coroutine; a failure goes to
 * scheduleRetry, whose timer raises the count and starts over. The generation number ties a load
 * to the request behind it, so a late result from an older request is dropped. Painting reads the
 * state these steps leave: failed_, image_ or neither. UserAvatar wraps one such widget and paints
 * the fallback itself while that child is hidden; after a failed load the child paints it through
 * its error painter.
 */
#include "foundation/ui/media/retrying_network_image.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace foundation {

void paintImage(QPainter& painter, const QRectF& box, const QImage& image, ImageFit fit, const ImageClip& clip)
{
    if (image.isNull() || box.isEmpty()) {
        return;
    }
    // The clip and the hints set below are undone by restore(), because paintEvent hands the same
    // painter on to the frame painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (clip.shape != ImageClip::Shape::None) {
        QPainterPath path;
        if (clip.shape == ImageClip::Shape::Circle) {
            path.addEllipse(box);
        } else {
            path.addRoundedRect(box, clip.radius, clip.radius);
        }
        painter.setClipPath(path);
    }
    QRectF target = box;
    const QSizeF imageSize = image.size();
    if (fit != ImageFit::Fill) {
        // A 200x100 image in a 50x50 box becomes 100x50 with Cover, reaching 25 pixels past the
        // box on both sides once centred, and 50x25 with Contain.
        const QSizeF scaled = imageSize.scaled(box.size(), fit == ImageFit::Cover ? Qt::KeepAspectRatioByExpanding
                                                                                  : Qt::KeepAspectRatio);
        target = QRectF(QPointF(0, 0), scaled);
        target.moveCenter(box.center());
    }
    painter.drawImage(target, image);
    painter.restore();
}

namespace {

QImage renderPackagedPicture(const QString& resourcePath, const QSize& size)
{
    if (resourcePath.endsWith(u".svg", Qt::CaseInsensitive)) {
        QSvgRenderer renderer(resourcePath);
        // An empty size gives an image no painter can draw on. The null image returned here makes
        // paintImage draw nothing.
        if (!renderer.isValid() || size.isEmpty()) {
            return {};
        }
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    }
    return QImage(resourcePath);
}

} // namespace

QImage packagedPicture(const QString& resourcePath, const QSize& size)
{
    // Packaged pictures never change, and a page of avatars asks for the same
    // fallback a hundred times: decoding it each time cost most of a frame.
    // Only resources are kept; a file on disk is read anew.
    if (!resourcePath.startsWith(u':')) {
        return renderPackagedPicture(resourcePath, size);
    }
    static QCache<QString, QImage> cache(8 * 1024);  // in kilobytes
    // An SVG's pixels depend on the requested size, so the size joins its key: ":/a.svg" at 32 by
    // 32 is kept as ":/a.svg@32x32".
    const bool svg = resourcePath.endsWith(u".svg", Qt::CaseInsensitive);
    // A bitmap comes at its own size, whatever size is asked for.
    const QString key = svg ? resourcePath + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
                                  QString::number(size.height())
                            : resourcePath;
    if (const QImage* cached = cache.object(key)) {
        return *cached;
    }
    QImage image = renderPackagedPicture(resourcePath, size);
    // The cost is the image's size in kilobytes: 64x64 at four bytes a pixel is 16384 bytes, cost
    // 16. The floor of 1 makes tiny and null images count too. QCache owns the copy and may delete
    // it at once when it is too large, so the local image is what gets returned.
    cache.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

RetryingNetworkImage::RetryingNetworkImage(QWidget* parent, NetworkImageLoader* loader)
    : QWidget(parent), loader_(loader)
{
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, [this] {
        // Raised before startAttempt, because addressInUse picks the retry address from this
        // count.
        ++attempt_;
        startAttempt();
    });
}

RetryingNetworkImage::~RetryingNetworkImage()
{
    // Outstanding loads check the generation before they touch anything.
    ++generation_;
}

QString RetryingNetworkImage::addressInUse() const
{
    // Attempt 0 uses url_, attempts 1 and 2 the retry address. An empty retry address counts as
    // none.
    if (attempt_ > 0 && retryUrl_.has_value() && !retryUrl_->isEmpty()) {
        return *retryUrl_;
    }
    return url_;
}

void RetryingNetworkImage::setSource(const QString& url, const std::optional<QString>& retryUrl)
{
    // started_ lets the very first call through even when its arguments equal the initial empty
    // values.
    if (started_ && url == url_ && retryUrl == retryUrl_) {
        return;  // a re-sync with the same picture keeps its state
    }
    started_ = true;
    url_ = url;
    retryUrl_ = retryUrl;
    // A retry still waiting for the old source would otherwise fire later, raise attempt_ and
    // restart the new source's load.
    retryTimer_.stop();
    attempt_ = 0;
    startAttempt();
}

void RetryingNetworkImage::setFit(ImageFit fit)
{
    fit_ = fit;
    update();
}

void RetryingNetworkImage::setClip(const ImageClip& clip)
{
    clip_ = clip;
    update();
}

void RetryingNetworkImage::setFramePainter(FramePainter painter)
{
    framePainter_ = std::move(painter);
    update();
}

void RetryingNetworkImage::setErrorPainter(ErrorPainter painter)
{
    errorPainter_ = std::move(painter);
    update();
}

void RetryingNetworkImage::setRetryUnit(std::chrono::milliseconds unit)
{
    retryUnit_ = unit;
}

void RetryingNetworkImage::startAttempt()
{
    const unsigned generation = ++generation_;
    image_ = QImage();
    failed_ = false;
    update();
    // The returned task is not kept; the coroutine runs on by itself. The address is passed by
    // value so that it lives in the coroutine's own frame.
    runAttempt(generation, addressInUse());
}

QCoro::Task<void> RetryingNetworkImage::runAttempt(unsigned generation, QString address)
{
    QPointer<RetryingNetworkImage> self(this);
    NetworkImageLoader& loader = loader_ != nullptr ? *loader_ : defaultImageLoader();
    QImage loaded;
    bool ok = false;
    try {
        loaded = co_await loader.load(QUrl(address));
        ok = !loaded.isNull();
    } catch (const std::exception&) {
        ok = false;
    }
    // The widget may be gone after the await, so self is tested before generation_, which is a
    // member. A changed generation means another attempt has started and owns image_ and failed_
    // now.
    if (!self || generation != generation_) {
        co_return;
    }
    if (ok) {
        image_ = loaded;
        update();
        emit imageShown();
        co_return;
    }
    // attempt_ counts from zero: failures at 0 and 1 wait 500 and 1000 ms with the default unit,
    // and the third failure, at 2, is final.
    if (attempt_ >= 2) {
        failed_ = true;
        update();
        emit errorShown();
        co_return;
    }
    scheduleRetry();
}

void RetryingNetworkImage::scheduleRetry()
{
    if (retryTimer_.isActive()) {
        return;
    }
    // Taken now, since addressInUse may give the retry address once attempt_ rises.
    const QString address = addressInUse();
    // Drop the failed entry only after the current work, and only while the
    // same address is still shown.
    QTimer::singleShot(0, this, [this, address] {
        if (addressInUse() == address) {
            NetworkImageLoader& loader = loader_ != nullptr ? *loader_ : defaultImageLoader();
            loader.evict(QUrl(address));
        }
    });
    retryTimer_.start(retryUnit_ * (attempt_ + 1));
}

void RetryingNetworkImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect box = rect();
    // Tested before image_, which is also null after a failure; the other order would paint the
    // waiting state instead of the error.
    if (failed_) {
        if (errorPainter_) {
            errorPainter_(painter, box);
        }
        return;
    }
    if (image_.isNull()) {
        if (framePainter_) {
            framePainter_(painter, box, nullptr);
        }
        return;
    }
    paintImage(painter, box, image_, fit_, clip_);
    if (framePainter_) {
        framePainter_(painter, box, &image_);
    }
}

UserAvatar::UserAvatar(QWidget* parent, NetworkImageLoader* loader)
    : QWidget(parent), image_(new RetryingNetworkImage(this, loader))
{
    image_->setFit(ImageFit::Cover);
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // fallback_ and the clip are read at paint time, so a later setAvatar needs no new painter.
    image_->setErrorPainter([this](QPainter& painter, const QRect& box) {
        paintImage(painter, box, fallback_, ImageFit::Cover, clip());
    });
    image_->hide();
    setFixedSize(sizeHint());
}

ImageClip UserAvatar::clip() const
{
    return radius_.has_value() ? ImageClip::rounded(*radius_) : ImageClip::circle();
}

void UserAvatar::setAvatar(const std::optional<QString>& url, const std::optional<QString>& thumbnailUrl, qreal size,
                           std::optional<qreal> radius, const QString& fallbackAsset)
{
    size_ = size;
    radius_ = radius;
    const int side = qRound(size);
    // Compared in device pixels: side 32 at ratio 2 wants 64x64. A bitmap of another size fails
    // this test on each call and is asked for again.
    if (fallbackAsset != fallbackAsset_ || fallback_.size() != QSize(side, side) * devicePixelRatio()) {
        fallbackAsset_ = fallbackAsset;
        fallback_ = packagedPicture(fallbackAsset_, QSize(side, side) * devicePixelRatio());
        fallback_.setDevicePixelRatio(devicePixelRatio());
    }
    setFixedSize(side, side);
    image_->setClip(clip());
    if (url.has_value() && !url->isEmpty()) {
        const bool thumb = thumbnailUrl.has_value() && !thumbnailUrl->isEmpty();
        // The thumbnail is tried first and the full picture serves as its retry address. Without a
        // thumbnail, the retries use the full address again.
        image_->setSource(thumb ? *thumbnailUrl : *url, thumb ? std::optional<QString>(*url) : std::nullopt);
        image_->show();
    } else {
        image_->hide();
    }
    update();
}

bool UserAvatar::showsFallback() const
{
    // isHidden tells whether the child itself was hidden; isVisible would also be false while a
    // parent is not shown.
    return image_->isHidden() || image_->failed();
}

QSize UserAvatar::sizeHint() const
{
    const int side = qRound(size_);
    return {side, side};
}

void UserAvatar::paintEvent(QPaintEvent*)
{
    if (!image_->isHidden()) {
        return;
    }
    QPainter painter(this);
    paintImage(painter, rect(), fallback_, ImageFit::Cover, clip());
}

void UserAvatar::resizeEvent(QResizeEvent*)
{
    // No layout manages the child, so it gets its size here.
    image_->setGeometry(rect());
}

} // namespace foundation

#include "moc_retrying_network_image.cpp"
