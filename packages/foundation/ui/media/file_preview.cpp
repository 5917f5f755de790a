/*
 * Shows a set of pictures, some with several pages, over a blurred copy of the window, with
 * paging, retry and download. A move sets index_, page_ and pages_, then startLoad() begins a
 * numbered load whose coroutine puts a picture or an error into the content slot, unless a newer
 * load has started. sync() carries the state over to buttons and counter and ends in relayout().
 * Downloads run beside loading, one at a time, marked by running_. The coroutines outlive their
 * callers, so they check a QPointer after each wait before touching the preview.
 */
#include "foundation/ui/media/file_preview.h"
#include "foundation/ui/dialog/keyboard_focus.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/preview_file.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace foundation {

namespace {

const QString loadingText = QStringLiteral("正在加载…");
const QString loadFailedText = QStringLiteral("凭证加载失败");
const QString downloadFailedText = QStringLiteral("文件下载失败，请重试");
constexpr QRgb barrierColor = 0xCC080A10;
constexpr qreal backdropSigma = 14;

QIcon paintedIcon(const std::function<void(QPainter&)>& draw)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);  // drawn on a 24 unit grid
    draw(painter);
    // The painter must end before the icon takes the pixmap, which may not be shared while it is
    // being painted on.
    painter.end();
    return QIcon(pixmap);
}

QIcon chevronIcon(int direction)
{
    return paintedIcon([direction](QPainter& p) {
        p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // On the 24 unit grid the left chevron has its tip at 9 and its ends at 15; the right one
        // is the mirror image.
        const qreal tip = direction < 0 ? 9 : 15;
        const qreal back = direction < 0 ? 15 : 9;
        p.drawPolyline(QPolygonF{{back, 6}, {tip, 12}, {back, 18}});
    });
}

QIcon downloadIcon()
{
    return paintedIcon([](QPainter& p) {
        p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(12, 4), QPointF(12, 15));
        p.drawPolyline(QPolygonF{{7, 10.5}, {12, 15.5}, {17, 10.5}});
        p.drawPolyline(QPolygonF{{5, 16}, {5, 20}, {19, 20}, {19, 16}});
    });
}

// A Gaussian-looking blur, done at a quarter of the size: the barrier dims
// the result, so its fine detail is never seen.
QPixmap blurred(const QPixmap& source, qreal sigma)
{
    if (source.isNull()) {
        return {};
    }
    const qreal factor = 4;
    // At least 1x1, so that a source only a pixel or two across does not shrink to an empty
    // pixmap.
    const QSize small = (QSizeF(source.size()) / factor).toSize().expandedTo({1, 1});
    // The radius shrinks with the picture: sigma 14 gives 3 * 14 / 4 = 10.5 and a pad of 11, so a
    // 1200x800 source becomes 300x200, padded to 322x222.
    const qreal radius = 3 * sigma / factor;
    const int pad = static_cast<int>(std::ceil(radius));
    // The edges are stretched outwards first, so the blur does not fade them.
    const QPixmap shrunk = source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap padded(small + QSize(2 * pad, 2 * pad));
    {
        // The block ends this painter before the scene takes the pixmap.
        QPainter painter(&padded);
        // First the picture stretched over the whole padded area, then the true one on top at the
        // pad offset, so only the rim keeps stretched pixels.
        painter.drawPixmap(padded.rect(), shrunk);
        painter.drawPixmap(pad, pad, shrunk);
    }
    QGraphicsScene scene;
    auto* item = scene.addPixmap(padded);
    // The item takes over the effect and the scene owns the item, so both go with the local scene.
    auto* effect = new QGraphicsBlurEffect;
    effect->setBlurRadius(radius);
    effect->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(effect);
    QImage out(small, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // Only the part inside the padding is copied out, which lines the result up with the source
    // again.
    scene.render(&painter, QRectF(QPointF(), small), QRectF(QPointF(pad, pad), small));
    painter.end();
    return QPixmap::fromImage(out.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Touches no widget, so runLoad() can run it on a worker thread. Bytes that are no picture give a
// null image, which runLoad() reports as a failed load.
QImage decode(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}

void toastError(QWidget* context, const QString& message)
{
    try {
        AppToast::error(context, message);
    } catch (const std::logic_error&) {
        // No toast host above the preview: nowhere to say it.
    }
}

} // namespace

// ----- picture ----------------------------------------------------------------

PreviewImage PreviewImage::fromImage(QImage image)
{
    PreviewImage source;
    source.image_ = std::move(image);
    return source;
}

// The bytes stay undecoded here; runLoad() decodes them off the GUI thread.
PreviewImage PreviewImage::fromEncoded(QByteArray bytes)
{
    PreviewImage source;
    source.encoded_ = std::move(bytes);
    return source;
}

PreviewPictureView::PreviewPictureView(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image))
{
    setObjectName(QStringLiteral("file-preview-picture"));
    setAttribute(Qt::WA_NoSystemBackground);
}

// The picture's place at zoom 1: centred, as large as the widget allows, small pictures enlarged
// too. A 400x200 picture in a 300x300 widget gets 300x150 at y 75. Empty when there is nothing to
// show or no room.
QRectF PreviewPictureView::fittedRect() const
{
    if (image_.isNull() || width() <= 0 || height() <= 0) {
        return {};
    }
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QRectF PreviewPictureView::pictureRect() const
{
    const QRectF fitted = fittedRect();
    const QSizeF scaled = fitted.size() * zoom_;
    // pan_ is the distance in widget pixels from the widget's centre to the picture's centre.
    const QPointF centre = QRectF(rect()).center() + pan_;
    return QRectF(centre - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
}

// Lets the picture move only as far as it sticks out: 900 pixels wide in a widget of 600, it may
// shift 150 either way. Along a side where it fits, the room is 0 and it stays centred.
void PreviewPictureView::clampPan()
{
    const QSizeF scaled = fittedRect().size() * zoom_;
    const qreal roomX = std::max(0.0, (scaled.width() - width()) / 2);
    const qreal roomY = std::max(0.0, (scaled.height() - height()) / 2);
    pan_ = QPointF(std::clamp(pan_.x(), -roomX, roomX), std::clamp(pan_.y(), -roomY, roomY));
}

void PreviewPictureView::paintEvent(QPaintEvent*)
{
    if (image_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), image_);
}

void PreviewPictureView::wheelEvent(QWheelEvent* event)
{
    // A notch of an ordinary wheel reports 120; finer devices send less and give fractions of a
    // step. Zoom never goes below 1, the fitted size.
    const qreal steps = event->angleDelta().y() / 120.0;
    const qreal zoom = std::clamp(zoom_ * std::pow(1.25, steps), 1.0, zoomLimit_);
    if (zoom != zoom_) {
        // The point under the pointer stays where it is.
        const QPointF towards = event->position() - (QRectF(rect()).center() + pan_);
        // `towards` runs from the picture's centre to the pointer and grows with the zoom, so the
        // centre moves back by the growth. With the pointer 100 right of the centre, going from 1
        // to 1.25 shifts the pan by -25, and the point at 125 lands on 100 again.
        pan_ += towards * (1 - zoom / zoom_);
        zoom_ = zoom;
        // Needs the new zoom_, and may override the fixed point near an edge.
        clampPan();
        update();
    }
    event->accept();
}

// Every button is accepted over the whole view, the bare strips beside the picture included;
// passed on, the press would reach FilePreview::mousePressEvent() and close the preview.
void PreviewPictureView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragFrom_ = event->position();
    }
    event->accept();  // the picture is no barrier
}

void PreviewPictureView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragFrom_) {
        pan_ += event->position() - *dragFrom_;
        // The start moves along with the pointer, so each event adds only its own step, and a drag
        // held at the limit answers at once when it turns back.
        dragFrom_ = event->position();
        clampPan();
        update();
    }
}

void PreviewPictureView::mouseReleaseEvent(QMouseEvent*)
{
    dragFrom_.reset();
}

void PreviewPictureView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A changed size changes the room to pan, and the old offset may now lie outside it.
    clampPan();
}

PreviewSideArrow::PreviewSideArrow(int direction, QWidget* parent) : QAbstractButton(parent), direction_(direction)
{
    setObjectName(direction < 0 ? QStringLiteral("file-preview-previous") : QStringLiteral("file-preview-next"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QColor PreviewSideArrow::arrowColor() const
{
    if (!isEnabled()) {
        return withAlpha(Qt::white, 0.30);
    }
    if (hovered_ || hasFocus()) {
        return Qt::white;
    }
    return withAlpha(Qt::white, 0.70);
}

void PreviewSideArrow::paintEvent(QPaintEvent*)
{
    // A rounded chevron at 0.52 of the button, on no background.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height()) * 0.52;
    const QRectF box(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    p.setPen(QPen(arrowColor(), std::max(1.5, side * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // For a box 100 wide the left arrow has its tip at 30 and its ends at 68; the right arrow
    // mirrors both from the right edge.
    const qreal tip = direction_ < 0 ? box.left() + side * 0.3 : box.right() - side * 0.3;
    const qreal back = direction_ < 0 ? box.left() + side * 0.68 : box.right() - side * 0.68;
    p.drawPolyline(QPolygonF{{back, box.top() + side * 0.12}, {tip, box.center().y()}, {back, box.bottom() - side * 0.12}});
}

void PreviewSideArrow::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PreviewSideArrow::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ----- layout -----------------------------------------------------------------

FilePreviewGeometry layoutFilePreview(QSize size, QSize actions, std::optional<QSize> pager)
{
    const qreal W = size.width();
    const qreal H = size.height();
    const qreal aw = actions.width();
    const qreal ah = actions.height();
    const qreal pw = pager ? pager->width() : 0;
    const qreal ph = pager ? pager->height() : 0;

    // Each side keeps 78 pixels when there is a pager, to make room for the large arrows, and 16
    // otherwise: a width of 1000 leaves 844 or 968.
    const qreal cw = std::max(0.0, W - 2 * (pager ? 78 : 16));
    // Both footer heights are taken off whether or not they end up stacked, so the content keeps
    // its height when the footer changes form.
    const qreal ch = std::max(0.0, H - 40 - ah - ph);
    // The pager is centred and the actions sit at the right, so one side needs their width plus 8,
    // and symmetry doubles it. A pager of 130 with actions of 200 needs 546; below that they go on
    // two rows.
    const bool stacked = pager && cw < pw + 2 * (aw + 8);
    const qreal footer = stacked ? ph + 4 + ah : std::max(ah, ph);
    const qreal x = (W - cw) / 2;
    // Whatever height is left is split above and below. With H 700, actions 40 and pager 32 high,
    // the content is 588 and y is 32, or 14 when stacked.
    const qreal y = (H - ch - 8 - footer) / 2;

    FilePreviewGeometry g;
    g.content = QRectF(x, y, cw, ch).toRect();
    if (pager) {
        const qreal gap = std::clamp(0.08 * x, 6.0, 24.0);
        // The arrow's slot lies between the window edge and the content with a gap on both sides,
        // and is at most a fifth of the height; in a very narrow window it shrinks to 0 rather
        // than going negative.
        const qreal side = std::clamp(std::min(x - 2 * gap, 0.2 * H), 0.0, 160.0);
        const qreal top = y + (ch - side) / 2;
        g.previous = QRectF(x - gap - side, top, side, side).toRect();
        g.next = QRectF(x + cw + gap, top, side, side).toRect();
        g.pager = QRectF((W - pw) / 2, y + ch + 8 + (stacked ? 0 : (footer - ph) / 2), pw, ph).toRect();
    }
    // Flush with the content's right edge, or centred in the window once the actions are wider
    // than the content.
    const qreal ax = std::max((W - aw) / 2, x + cw - aw);
    const qreal ay = y + ch + 8 + (stacked ? ph + 4 : (footer - ah) / 2);
    g.actions = QRectF(ax, ay, aw, ah).toRect();
    return g;
}

// ----- preview ----------------------------------------------------------------

FilePreview::FilePreview(std::vector<FilePreviewItem> items, int initial, SaveAppFile save, FilePreviewOptions options,
                         QWidget* parent)
    : QWidget(parent), items_(std::move(items)), initialItem_(initial), save_(std::move(save)),
      options_(std::move(options))
{
    // Checked before any child is made. An empty list fails too, since no index is below its size.
    if (initial < 0 || initial >= static_cast<int>(items_.size()) || !items_[initial].image) {
        throw std::invalid_argument("the initial item must be one of the items and must have a picture");
    }
    // gallery_ maps a position in the preview to an index in items_, leaving out items that cannot
    // be drawn; index_ counts positions. If only items 0 and 2 have a picture and 2 is the initial
    // one, gallery_ is {0, 2} and index_ is 1.
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        if (items_[i].image) {
            if (i == initial) {
                index_ = static_cast<int>(gallery_.size());
            }
            gallery_.push_back(i);
        }
    }

    setObjectName(options_.key);
    setFocusPolicy(Qt::StrongFocus);
    setFocusHome(this);  // a button that goes disabled at the end leaves the focus here, where the arrows page
    setAttribute(Qt::WA_NoSystemBackground);
    // Pictures read best on dark whatever the workspace's look.
    WorkspaceAppearance(false).applyTo(this);

    contentSlot_ = new QWidget(this);
    contentSlot_->setObjectName(QStringLiteral("file-preview-content"));

    previous_ = new PreviewSideArrow(-1, this);
    next_ = new PreviewSideArrow(+1, this);
    connect(previous_, &QAbstractButton::clicked, this, [this] { navigate(-1, true); });
    connect(next_, &QAbstractButton::clicked, this, [this] { navigate(+1, true); });

    pager_ = new QWidget(this);
    pager_->setObjectName(QStringLiteral("file-preview-pager"));
    auto* pagerRow = new QHBoxLayout(pager_);
    pagerRow->setContentsMargins(0, 0, 0, 0);
    pagerRow->setSpacing(4);
    pagerPrevious_ = AppButton::iconButton(chevronIcon(-1), QStringLiteral("上一页"));
    pagerPrevious_->setObjectName(QStringLiteral("file-preview-pager-previous"));
    pagerPrevious_->setButtonIconSize(18);
    counter_ = new QLabel;
    counter_->setObjectName(QStringLiteral("file-preview-counter"));
    counter_->setFont(AppTheme::font(14));
    counter_->setAlignment(Qt::AlignCenter);
    counter_->setMinimumWidth(56);
    pagerNext_ = AppButton::iconButton(chevronIcon(+1), QStringLiteral("下一页"));
    pagerNext_->setObjectName(QStringLiteral("file-preview-pager-next"));
    pagerNext_->setButtonIconSize(18);
    pagerRow->addWidget(pagerPrevious_);
    pagerRow->addWidget(counter_);
    pagerRow->addWidget(pagerNext_);

    actions_ = new QWidget(this);
    actions_->setObjectName(QStringLiteral("file-preview-actions"));
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(10);
    downloadAll_ = new AppButton(QStringLiteral("下载全部"));
    downloadAll_->setObjectName(QStringLiteral("file-preview-download-all"));
    downloadCurrent_ = new AppButton(QStringLiteral("下载"));
    downloadCurrent_->setObjectName(QStringLiteral("file-preview-download"));
    downloadCurrent_->setType(QStringLiteral("primary"));
    downloadCurrent_->setIcon(downloadIcon());
    actionRow->addWidget(downloadAll_);
    actionRow->addWidget(downloadCurrent_);

    for (QWidget* w : {static_cast<QWidget*>(previous_), static_cast<QWidget*>(next_),
                       static_cast<QWidget*>(pagerPrevious_), static_cast<QWidget*>(pagerNext_),
                       static_cast<QWidget*>(downloadAll_), static_cast<QWidget*>(downloadCurrent_)}) {
        w->installEventFilter(this);
    }

    // Must follow the creation of every widget above: the load runs at once up to its first wait
    // and, if its page is ready, goes on into sync().
    startLoad(false);
    sync();
}

FilePreview::~FilePreview() = default;

void FilePreview::setActiveTest(ActiveTest test)
{
    activeTest_ = std::move(test);
}

void FilePreview::setBackdrop(QPixmap backdrop)
{
    // Blurred once here instead of at every paint. A null pixmap stays null, and paintEvent() then
    // draws nothing.
    backdrop_ = blurred(backdrop, backdropSigma);
    update();
}

bool FilePreview::isActive() const
{
    // Without a test of its own the preview counts as active while visible. download() asks this
    // before it saves or reports an error.
    return activeTest_ ? activeTest_(this) : isVisible();
}

bool FilePreview::pagerShown() const
{
    // A file with several pages is counted by page, otherwise the pictures are counted;
    // counterText() makes the same choice.
    return (pages_ > 1 ? pages_ : galleryCount()) > 1;
}

QString FilePreview::counterText() const
{
    if (pages_ > 1) {
        return QStringLiteral("%1 / %2").arg(page_).arg(pages_);
    }
    return QStringLiteral("%1 / %2").arg(index_ + 1).arg(galleryCount());
}

// Decides what an arrow does now. The large arrows turn pages and, at the end of a file, go on to
// the next picture; the small ones stay within a file of several pages. On page 3 of 3 in the
// first of two pictures, the large next arrow switches and the small one is disabled.
FilePreview::Move FilePreview::move(int direction, bool large) const
{
    Move m;
    const bool canPage = direction < 0 ? page_ > 1 : page_ < pages_;
    m.switchItem = pages_ == 1 || (large && !canPage && galleryCount() >= 2);
    m.enabled = m.switchItem ? (direction < 0 ? index_ > 0 : index_ + 1 < galleryCount()) : canPage;
    if (!large) {
        m.label = direction < 0 ? QStringLiteral("上一页") : QStringLiteral("下一页");
    } else if (m.switchItem) {
        m.label = direction < 0 ? QStringLiteral("上一个附件") : QStringLiteral("下一个附件");
    } else {
        m.label = direction < 0 ? QStringLiteral("向前翻页") : QStringLiteral("向后翻页");
    }
    return m;
}

void FilePreview::navigate(int direction, bool large)
{
    // Asked again here because the arrow keys come in without passing a button's enabled state.
    const Move m = move(direction, large);
    if (!m.enabled) {
        return;
    }
    if (m.switchItem) {
        // The page count of the new item is unknown until it has loaded, so it starts as page 1 of
        // 1, also when going backwards.
        showItem(index_ + direction, 1, 1);
    } else {
        showItem(index_, page_ + direction, pages_);
    }
}

void FilePreview::showItem(int index, int page, int pages)
{
    index_ = index;
    page_ = page;
    pages_ = pages;
    startLoad(false);
    sync();
}

void FilePreview::startLoad(bool refresh)
{
    // A new number makes every earlier load stale: its result or error is dropped when it arrives,
    // however late.
    const int generation = ++loadGeneration_;
    showLoading();
    runLoad(generation, items_[gallery_[index_]].image, FilePreviewPageRequest{page_, false, refresh});
}

QCoro::Task<void> FilePreview::runLoad(int generation, FilePreviewItem::RenderPage render,
                                       FilePreviewPageRequest request)
{
    // The preview can be deleted during a wait. `render` is a parameter taken by value, so it
    // lives in the coroutine's frame and does not depend on the preview.
    QPointer<FilePreview> self(this);
    std::optional<FilePreviewPage> loaded;
    QString failure;
    try {
        auto rendering = render(request);
        loaded = co_await std::move(rendering);
    } catch (const ApiFailure& f) {
        failure = f.message();
    } catch (...) {
        failure = loadFailedText;
    }
    // `self` is tested first because loadGeneration_ belongs to the preview. Coming after the
    // handlers, the test also keeps a stale load's error off the screen.
    if (!self || generation != loadGeneration_) {
        co_return;
    }
    if (!loaded) {
        showFailure(failure);
        co_return;
    }
    // A reported 0 counts as one page, as move() lets the small arrows switch pictures only when
    // pages_ is exactly 1.
    pages_ = std::max(1, loaded->pages);
    // Before decoding, so the pager already shows the right count while the loading text is still
    // up.
    sync();
    QImage image = loaded->image.image();
    if (loaded->image.isEncoded()) {
        // The loading text stays until the picture is decoded.
        auto decoding = QtConcurrent::run(decode, loaded->image.encoded());
        image = co_await std::move(decoding);
        // Decoding was another wait in which the user may have paged on or closed the preview.
        if (!self || generation != loadGeneration_) {
            co_return;
        }
    }
    if (image.isNull()) {
        showFailure(loadFailedText);
    } else {
        showPicture(image);
    }
}

void FilePreview::setContent(QWidget* content)
{
    if (content_) {
        // Hidden at once but deleted later: the retry button's own handler leads here, and it must
        // not be destroyed while it is still running.
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    content->setParent(contentSlot_);
    content->setGeometry(contentSlot_->rect());
    // setParent() hides a widget, so it has to be shown again.
    content->show();
}

void FilePreview::showLoading()
{
    auto* label = new QLabel(loadingText);
    label->setObjectName(QStringLiteral("file-preview-loading"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(AppTheme::font(14));
    setContent(label);
}

void FilePreview::showFailure(const QString& message)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("file-preview-failure"));
    auto* column = new QVBoxLayout(box);
    column->setSpacing(12);
    column->addStretch();
    auto* text = new QLabel(message);
    text->setObjectName(QStringLiteral("file-preview-error"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // The message can come from a failed request; any markup in it is shown as written.
    text->setTextFormat(Qt::PlainText);
    text->setFont(AppTheme::font(14));
    column->addWidget(text);
    auto* retry = AppButton::textButton(QStringLiteral("重新加载凭证"));
    retry->setObjectName(QStringLiteral("file-preview-retry"));
    retry->setType(QStringLiteral("primary"));
    retry->setOnPressed([this] { startLoad(true); });
    // This button is made after the constructor installed its filters, and the arrow keys must
    // page from here as well.
    retry->installEventFilter(this);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch();
    setContent(box);
}

void FilePreview::showPicture(const QImage& image)
{
    // A new view for each picture, so zoom and pan do not carry over from the last one.
    auto* view = new PreviewPictureView(image);
    view->setAccessibleName(items_[gallery_[index_]].title);
    setContent(view);
}

QCoro::Task<void> FilePreview::download(Download kind)
{
    if (running_) {
        co_return;
    }
    // Set before the first wait, so a second press finds it and returns.
    running_ = kind;
    sync();
    QPointer<FilePreview> self(this);
    std::optional<QString> failure;
    try {
        std::optional<PickedFile> file;
        if (kind == Download::current) {
            // Read before the wait: paging on during the download does not change which file is
            // saved or its name.
            const int item = gallery_[index_];
            const std::optional<QString> stem = item == initialItem_ && options_.initialDownloadStem
                                                    ? options_.initialDownloadStem
                                                    : items_[item].downloadStem;
            // Kept here: the load may be a lambda whose captures must outlive it.
            const auto load = items_[item].load;
            auto loading = load();
            PickedFile loaded = co_await std::move(loading);
            if (!self) {
                co_return;
            }
            // Without a stem the file keeps the name it was loaded with.
            if (stem) {
                loaded.name = previewFilename(loaded.name, stem, options_.downloadTitle);
            }
            file = std::move(loaded);
        } else {
            std::vector<PreviewArchiveItem> parts;
            // Goes over items_, not gallery_, so files that have no picture are packed too.
            for (const FilePreviewItem& item : items_) {
                parts.push_back({item.load, item.downloadStem});
            }
            // The packer can ask through this test whether the preview is still wanted; `self`
            // makes it answer false after deletion.
            auto packing = previewArchive(std::move(parts), [self] { return self && self->isActive(); },
                                          options_.downloadTitle);
            file = co_await std::move(packing);
            if (!self) {
                co_return;
            }
        }
        // With no file, or with the preview no longer active, the download ends here without a
        // save and without an error.
        if (file && isActive()) {
            // A cancelled save dialog answers false, which is no failure.
            const SaveAppFile save = save_;
            auto saving = save(file->name, file->bytes);
            co_await std::move(saving);
            if (!self) {
                co_return;
            }
        }
    } catch (const ApiFailure& f) {
        failure = f.message();
    } catch (...) {
        failure = downloadFailedText;
    }
    // An exception skips the tests inside the try block, so the preview may already be deleted
    // here.
    if (!self) {
        co_return;
    }
    if (failure && isActive()) {
        toastError(this, *failure);
    }
    // Every path with a live preview passes here after success, cancelling or failure; otherwise
    // the buttons would go on loading and block the next download.
    running_.reset();
    sync();
}

// Brings the widgets in line with index_, page_, pages_ and running_, and has to be called after
// any of them changes.
void FilePreview::sync()
{
    counter_->setText(counterText());
    const bool paged = pagerShown();
    pager_->setVisible(paged);
    for (PreviewSideArrow* arrow : {previous_, next_}) {
        const int direction = arrow == previous_ ? -1 : +1;
        const Move m = move(direction, true);
        arrow->setVisible(paged);
        arrow->setEnabled(m.enabled);
        arrow->setAccessibleName(m.label);
    }
    for (AppButton* arrow : {pagerPrevious_, pagerNext_}) {
        const int direction = arrow == pagerPrevious_ ? -1 : +1;
        const Move m = move(direction, false);
        arrow->setToolTip(m.label);
        arrow->setAccessibleName(m.label);
        if (m.enabled) {
            arrow->setOnPressed([this, direction] { navigate(direction, false); });
        } else {
            arrow->setOnPressed(nullptr);
        }
    }

    downloadAll_->setLoading(running_ == Download::all);
    downloadCurrent_->setLoading(running_ == Download::current);
    if (running_) {
        downloadAll_->setOnPressed(nullptr);
        downloadCurrent_->setOnPressed(nullptr);
    } else {
        // The returned task is dropped; the coroutine runs on by itself and handles its own
        // errors.
        downloadAll_->setOnPressed([this] { download(Download::all); });
        downloadCurrent_->setOnPressed([this] { download(Download::current); });
    }
    // Comes last because the counter's new text can change the pager's width, and with it the
    // whole layout.
    relayout();
}

void FilePreview::relayout()
{
    const bool paged = pagerShown();
    const FilePreviewGeometry g = layoutFilePreview(
        size(), actions_->sizeHint(), paged ? std::optional<QSize>(pager_->sizeHint()) : std::nullopt);
    contentSlot_->setGeometry(g.content);
    // The content sits in no layout, so it has to be sized by hand along with its slot.
    if (content_) {
        content_->setGeometry(contentSlot_->rect());
    }
    actions_->setGeometry(g.actions);
    if (paged) {
        pager_->setGeometry(g.pager);
        // The arrow is 0.82 of its slot, centred in it.
        const auto place = [](QWidget* arrow, const QRect& slot) {
            // A slot 66 pixels wide gives an arrow of 54.
            const int side = static_cast<int>(std::round(slot.width() * 0.82));
            arrow->setGeometry(QRect(slot.center() - QPoint(side / 2, side / 2), QSize(side, side)));
        };
        place(previous_, g.previous);
        place(next_, g.next);
    }
}

bool FilePreview::consumesKey(const QKeyEvent* event) const
{
    // The arrows of a number pad, and on macOS all arrow keys, carry the keypad flag, which must
    // not count as a modifier. Alt+Left and the like are left to others.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && modifiers == Qt::NoModifier;
}

void FilePreview::keyPressEvent(QKeyEvent* event)
{
    if (consumesKey(event)) {
        // Consumed even when there is nowhere to go.
        navigate(event->key() == Qt::Key_Left ? -1 : +1, true);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool FilePreview::eventFilter(QObject* watched, QEvent* event)
{
    // The arrow keys page even while one of the buttons has the focus.
    if (event->type() == QEvent::KeyPress && consumesKey(static_cast<QKeyEvent*>(event))) {
        // Answering true keeps the button from seeing the key, which it would use to move the
        // focus.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FilePreview::mousePressEvent(QMouseEvent* event)
{
    // Around the five parts the barrier shows through, and a click there
    // closes the preview as it closes any dialog.
    event->accept();
    // Only asks to be closed; showFilePreview() connects the signal to the actual closing.
    emit dismissRequested();
}

void FilePreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void FilePreview::paintEvent(QPaintEvent*)
{
    if (backdrop_.isNull()) {
        return;  // the overlay's barrier shows through
    }
    QPainter painter(this);
    painter.drawPixmap(rect(), backdrop_);
    // The backdrop covers the overlay's own barrier, so the same colour is laid over it here.
    painter.fillRect(rect(), QColor::fromRgba(barrierColor));
}

void FilePreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // With the focus on the preview itself the arrow keys work from the start.
    setFocus(Qt::PopupFocusReason);
    relayout();
}

// ----- opening ----------------------------------------------------------------

QCoro::Task<void> showFilePreview(QWidget* context, std::vector<FilePreviewItem> items, int initial, SaveAppFile save,
                                  FilePreviewOptions options)
{
    if (context == nullptr) {
        co_return;
    }
    // Made first, so that a wrong initial item fails before anything opens.
    auto* preview = new FilePreview(std::move(items), initial, std::move(save), std::move(options));
    // The dialog's builder below hands out this guard, so it gives null rather than a dangling
    // pointer if the preview is deleted first.
    QPointer<FilePreview> guard(preview);
    // What is behind the preview, taken before the preview covers it.
    const QPixmap behind = context->window()->grab();
    preview->setProperty("appDialogOwnSurface", true);
    preview->setProperty("appDialogInset", 0);
    preview->setProperty("appDialogFill", true);
    preview->setActiveTest([](const FilePreview* p) {
        // A preview covered by another layer is not active, so a download that finishes then opens
        // no save dialog and shows no toast.
        const OverlayLayer* layer = OverlayLayer::containing(p);
        return layer != nullptr && layer->isTop() && !layer->outcome().isOpen();
    });
    QObject::connect(preview, &FilePreview::dismissRequested, preview, [preview] { closeAppDialog(preview); });
    // Has to come after the grab above, which would otherwise be missing from the first paint.
    preview->setBackdrop(behind);
    auto showing = showAppDialogAny(
        context, [guard]() -> QWidget* { return guard; }, QColor::fromRgba(barrierColor), true, true);
    co_await std::move(showing);
}

} // namespace foundation

#include "moc_file_preview.cpp"
