/*
 * Paints a proof as a rounded thumbnail tile that switches between loading, image and failed
 * faces, and opens the file preview when the image is clicked. A ProofPreviewLoader is wrapped
 * into a page renderer that yields either encoded bytes or a picture fetched by URL; the tile asks
 * its item's renderer for page 1 as a thumbnail, caps the width and draws it. Loads run as
 * coroutines tagged with a generation number, so only the newest attempt may change the face. A
 * failed load shows the retry child, whose signal starts another attempt with the refresh flag
 * set.
 */
#include "finance/ui/ledger/proof_preview_tile.h"
#include "foundation/ui/feedback/detached_task_toast.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/validation.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/media/network_image_loader.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_colors.h"
#include "foundation/ui/theme/kit_glyphs.h"

#include <QBuffer>
#include <QEnterEvent>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace finance {

using foundation::ApiFailure;

namespace {

// Side of the compact tile without its margins; the widget is fixed at 64 + 2 * 3 = 70 pixels.
constexpr int kCompactSide = 64;
constexpr QSize kDetailSize(134, 100);
// Room for the hover zoom of a compact tile.
constexpr int kCompactMargin = 3;

// Decoded at most 448 pixels wide; a smaller picture is not enlarged.
QImage decodeThumbnail(const QByteArray& bytes)
{
    // The reader only points at the buffer, so the buffer must stay alive and open until read()
    // returns.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Taken from the image header before decoding. If the format can't report it, the size is
    // invalid and the picture is decoded at full size.
    const QSize size = reader.size();
    if (size.isValid() && size.width() > ProofPreviewTile::decodeWidth) {
        // Has to be set before read(). A 1344 × 900 picture becomes 448 × 300; for 5000 × 5 the
        // integer division gives 0, which max() lifts to 1.
        reader.setScaledSize(QSize(ProofPreviewTile::decodeWidth,
                                   std::max(1, size.height() * ProofPreviewTile::decodeWidth / size.width())));
    }
    return reader.read();
}

// The same cap for pictures that arrive already decoded. A null image has width 0 and passes
// through unchanged, so load() can still detect it.
QImage limitWidth(const QImage& image)
{
    if (image.width() <= ProofPreviewTile::decodeWidth) {
        return image;
    }
    return image.scaledToWidth(ProofPreviewTile::decodeWidth, Qt::SmoothTransformation);
}

// Parameters are taken by value because the coroutine outlives the call that starts it. `images`
// is a plain pointer, so a loader passed in must outlive the requests; null selects the default
// loader.
QCoro::Task<foundation::FilePreviewPage> renderProof(ProofPreviewLoader load, foundation::NetworkImageLoader* images,
                                                     foundation::FilePreviewPageRequest request)
{
    const FinanceProofPreview preview = co_await load(request.page, request.thumbnail, request.refresh);
    const int pages = static_cast<int>(preview.pages);
    // Encoded bytes win over the URL and are passed on undecoded, which lets the tile scale them
    // while decoding.
    if (preview.image) {
        co_return foundation::FilePreviewPage{foundation::PreviewImage::fromEncoded(*preview.image), pages};
    }
    foundation::NetworkImageLoader& loader = images != nullptr ? *images : foundation::defaultImageLoader();
    QImage image;
    // Fetch errors are replaced by one readable message. An exception from load() above is not
    // caught here and reaches the caller with its own reason.
    try {
        image = co_await loader.load(QUrl(*preview.url));
    } catch (const std::exception&) {
        throw ApiFailure(QStringLiteral("凭证图片加载失败"));
    }
    co_return foundation::FilePreviewPage{foundation::PreviewImage::fromImage(image), pages};
}

} // namespace

foundation::FilePreviewItem::RenderPage proofPreviewRenderer(ProofPreviewLoader load,
                                                             foundation::NetworkImageLoader* images)
{
    // A plain lambda, not a coroutine: it copies `load` into the parameters of renderProof, so a
    // running task does not depend on the lambda still existing.
    return [load = std::move(load), images](foundation::FilePreviewPageRequest request) {
        return renderProof(load, images, request);
    };
}

PreviewLoading::PreviewLoading(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("finance-proof-loading"));
    auto* spinner = new foundation::AppSpinner(this);
    spinner->setFixedSize(18, 18);
    spinner->setStrokeWidth(2);
    spinner->setAccessibleName(QStringLiteral("正在加载凭证"));
    setAccessibleName(QStringLiteral("正在加载凭证"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
}

// The compact form has only an icon button and puts the reason in its tooltip; label_ is created
// only in the detail form, so code using it must check compact_ first.
PreviewRetry::PreviewRetry(bool compact, QWidget* parent) : QWidget(parent), compact_(compact)
{
    setObjectName(QStringLiteral("finance-proof-retry"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    if (compact_) {
        button_ = foundation::AppButton::iconButton(foundation::kitGlyphIcon(foundation::KitGlyph::Refresh, 18), QStringLiteral("重新加载凭证"), this);
        button_->setButtonIconSize(18);
        layout->addWidget(button_, 0, Qt::AlignCenter);
    } else {
        label_ = new QLabel(this);
        label_->setObjectName(QStringLiteral("finance-proof-retry-text"));
        label_->setAlignment(Qt::AlignCenter);
        label_->setWordWrap(true);
        // The font comes before the height cap, which is computed from its line spacing.
        label_->setFont(foundation::AppTheme::font(12));
        // Two lines at most; the full reason stays in the tooltip.
        label_->setMaximumHeight(label_->fontMetrics().lineSpacing() * 2 + 2);
        button_ = foundation::AppButton::textButton(QStringLiteral("重新加载凭证"), this);
        layout->addStretch();
        layout->addWidget(label_);
        layout->addWidget(button_, 0, Qt::AlignCenter);
        layout->addStretch();
    }
    button_->setObjectName(QStringLiteral("finance-proof-retry-button"));
    button_->setOnPressed([this] { emit retryRequested(); });
}

void PreviewRetry::setFailure(std::exception_ptr failure)
{
    text_ = foundation::failureMessage(failure);
    if (compact_) {
        button_->setToolTip(text_ + QStringLiteral("，点击重试"));
        button_->setAccessibleName(text_ + QStringLiteral("，点击重试"));
    } else {
        // The text wraps over two lines, so it is elided against twice the width less some slack:
        // a label 100 pixels wide allows 192.
        label_->setText(label_->fontMetrics().elidedText(text_, Qt::ElideRight, label_->width() * 2 - 8));
        label_->setToolTip(text_);
        // At 9 pixels the formula leaves only 10 for the text, so a label this narrow gets the
        // full reason instead.
        if (label_->width() < 10) {
            label_->setText(text_);
        }
    }
}

ProofPreviewTile::ProofPreviewTile(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options))
{
    // Checked before anything is built, since the load started below indexes the items and calls
    // the renderer without checking again.
    if (options_.index < 0 || options_.index >= static_cast<int>(options_.items.size()) ||
        !options_.items[options_.index].image) {
        throw std::invalid_argument("ProofPreviewTile needs an item with a page-image loader");
    }
    setObjectName(QStringLiteral("finance-proof-tile"));
    setAccessibleName(options_.label);
    if (options_.compact) {
        setFixedSize(kCompactSide + 2 * kCompactMargin, kCompactSide + 2 * kCompactMargin);
    } else {
        setFixedSize(kDetailSize);
    }
    setCursor(Qt::PointingHandCursor);
    loading_ = new PreviewLoading(this);
    retry_ = new PreviewRetry(options_.compact, this);
    retry_->hide();
    connect(retry_, &PreviewRetry::retryRequested, this, &ProofPreviewTile::retry);
    zoom_ = new QVariantAnimation(this);
    zoom_->setDuration(150);
    zoom_->setEasingCurve(QEasingCurve::OutCubic);
    // The animation only writes scale_ and asks for a repaint; paintEvent applies it.
    connect(zoom_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        scale_ = value.toReal();
        update();
    });
    // Comes last because it uses loading_ and retry_, and the load can finish within this call if
    // the renderer never suspends.
    start(false);
}

ProofPreviewTile::~ProofPreviewTile() = default;

QSize ProofPreviewTile::sizeHint() const
{
    return size();
}

void ProofPreviewTile::setOptions(Options options)
{
    // The fixed size and the retry child were built for the original form, so new options can't
    // change it. No reload is started here; the current face stays.
    options.compact = options_.compact;
    options_ = std::move(options);
    setAccessibleName(options_.label);
}

void ProofPreviewTile::retry()
{
    start(true);
}

void ProofPreviewTile::start(bool refresh)
{
    // Outdates any load still running: a result for generation 1 that arrives once generation 2
    // has begun is dropped in load().
    ++generation_;
    face_ = Face::Loading;
    image_ = QImage();
    loading_->show();
    retry_->hide();
    update();
    load(generation_, refresh);
}

QCoro::Task<void> ProofPreviewTile::load(unsigned generation, bool refresh)
{
    // The tile can be destroyed while the coroutine waits, so it is tracked from before the first
    // suspension.
    QPointer<ProofPreviewTile> self(this);
    // Copied, because setOptions() may replace options_ during the wait.
    const auto render = options_.items[options_.index].image;
    std::exception_ptr failure;
    foundation::FilePreviewPage page;
    try {
        page = co_await render(foundation::FilePreviewPageRequest{1, true, refresh});
    } catch (...) {
        // Only stored here: showing it touches members, which must wait for the check that the
        // tile still exists.
        failure = std::current_exception();
    }
    // `self` is tested first, since generation_ can't be read from a destroyed tile.
    if (!self || generation != generation_) {
        co_return;
    }
    if (failure) {
        showFailure(failure);
        co_return;
    }
    QImage image = page.image.isEncoded() ? decodeThumbnail(page.image.encoded()) : limitWidth(page.image.image());
    if (image.isNull()) {
        showFailure(std::make_exception_ptr(
            ApiFailure(page.image.isEncoded() ? QStringLiteral("凭证图像解码失败") : QStringLiteral("凭证图片加载失败"))));
        co_return;
    }
    image_ = std::move(image);
    face_ = Face::Image;
    loading_->hide();
    retry_->hide();
    update();
}

void ProofPreviewTile::showFailure(std::exception_ptr failure)
{
    face_ = Face::Failed;
    loading_->hide();
    retry_->setFailure(failure);
    retry_->show();
    update();
}

QRectF ProofPreviewTile::tileRect() const
{
    const int margin = options_.compact ? kCompactMargin : 0;
    // The half pixel centres the one-pixel outline on whole pixels. A compact tile of 70 spans 3.5
    // to 66.5, a detail tile measures 133 × 99.
    return QRectF(rect()).adjusted(margin + 0.5, margin + 0.5, -margin - 0.5, -margin - 0.5);
}

void ProofPreviewTile::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rounds outwards, so 3.5 to 66.5 becomes 3 to 67 and the children cover the full 64 pixels.
    // The tile has no layout, so they are placed here.
    const QRect inner = tileRect().toAlignedRect();
    loading_->setGeometry(inner);
    retry_->setGeometry(inner);
}

void ProofPreviewTile::paintEvent(QPaintEvent*)
{
    const foundation::KitColors colors = foundation::kitColors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = tileRect();
    if (scale_ != 1.0) {
        // Moves the origin to the centre and back, so the tile grows evenly into its margin rather
        // than from the top left corner.
        painter.translate(box.center());
        painter.scale(scale_, scale_);
        painter.translate(-box.center());
    }
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    painter.fillPath(shape, colors.surface);
    if (face_ == Face::Image && !image_.isNull()) {
        // Saved so that the clip ends before the outline is drawn; otherwise it would cut the
        // outer half of the line.
        painter.save();
        painter.setClipPath(shape);
        // Fits the whole picture without cropping: 448 × 224 in a 63 × 63 box gives 63 × 31.5,
        // centred with the surface colour above and below.
        QSizeF fitted = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawImage(target, image_);
        painter.restore();
    }
    painter.setPen(QPen(colors.outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

void ProofPreviewTile::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void ProofPreviewTile::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void ProofPreviewTile::setHovered(bool hovered)
{
    if (!options_.compact || hovered_ == hovered) {
        return;
    }
    hovered_ = hovered && face_ == Face::Image;
    zoom_->stop();
    // Starting from the current scale keeps the motion smooth when the pointer leaves halfway
    // through the zoom.
    zoom_->setStartValue(scale_);
    zoom_->setEndValue(hovered_ ? hoverScale : 1.0);
    zoom_->start();
}

void ProofPreviewTile::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed, even outside it, so dragging off the
    // tile cancels the click.
    if (event->button() == Qt::LeftButton && face_ == Face::Image && rect().contains(event->position().toPoint())) {
        openPreview();
    }
}

void ProofPreviewTile::openPreview()
{
    foundation::FilePreviewOptions preview;
    // The title is asked for at click time, so it reflects the current state; without a callback
    // none is set.
    preview.downloadTitle = options_.title ? std::optional<QString>(options_.title()) : std::nullopt;
    preview.initialDownloadStem = options_.stem;
    preview.key = QStringLiteral("finance-proof-viewer");
    foundation::startDetachedWithToast(
        foundation::showFilePreview(this, options_.items, options_.index, options_.save, preview), this);
}

} // namespace finance
