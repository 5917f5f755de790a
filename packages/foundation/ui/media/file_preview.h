#pragma once

// A full-window viewer for a set of attachments: one picture at a time,
// zoomable, paging through a multi-page file (rendered page by page by the
// caller) and through the attachments, with a retry for a page that failed
// and two downloads, the shown attachment or all of them as one zip.

#include "foundation/core/file_pickers.h"
#include "foundation/core/picked_file.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace foundation {

class AppButton;

// A picture as the caller hands it over: already an image, or the encoded
// bytes of a picture file, which the preview decodes off the UI thread.
class PreviewImage {
public:
    PreviewImage() = default;
    static PreviewImage fromImage(QImage image);
    static PreviewImage fromEncoded(QByteArray bytes);

    bool isEncoded() const { return encoded_.has_value(); }
    const QByteArray& encoded() const { return *encoded_; }
    const QImage& image() const { return image_; }

private:
    QImage image_;
    std::optional<QByteArray> encoded_;
};

struct FilePreviewPageRequest {
    int page = 1;  // from 1
    bool thumbnail = false;
    bool refresh = false;  // asked again after a failure: skip any cache
};

struct FilePreviewPage {
    PreviewImage image;
    int pages = 1;  // the file's page count
};

struct FilePreviewItem {
    using RenderPage = std::function<QCoro::Task<FilePreviewPage>(FilePreviewPageRequest request)>;

    QString title;  // the picture's accessibility label
    std::optional<QString> downloadStem;  // the readable name to save under, without extension
    std::function<QCoro::Task<PickedFile>()> load;  // the file itself
    RenderPage image;  // none: downloaded with "下载全部" but not shown
};

struct FilePreviewOptions {
    std::optional<QString> downloadTitle;
    std::optional<QString> initialDownloadStem;
    QString key = QStringLiteral("file-preview");  // the preview's objectName
};

// Opens the preview as a layer of the window's overlay stack and completes
// when it closes. `initial` indexes `items` and must name an item that can be
// shown (std::invalid_argument otherwise).
QCoro::Task<void> showFilePreview(QWidget* context, std::vector<FilePreviewItem> items, int initial,
                                  SaveAppFile save, FilePreviewOptions options = {});

// Where the five parts of the preview go for a window of `size`.
struct FilePreviewGeometry {
    QRect content;
    QRect previous;  // side-arrow slots, empty without a pager
    QRect next;
    QRect pager;
    QRect actions;
};
FilePreviewGeometry layoutFilePreview(QSize size, QSize actions, std::optional<QSize> pager);

// The picture of the shown page: fitted without cropping, centred, zoomed
// with the wheel up to 8 times and panned by dragging.
class PreviewPictureView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal maxZoom = 8;

    explicit PreviewPictureView(QImage image, QWidget* parent = nullptr);
    const QImage& image() const { return image_; }
    qreal zoom() const { return zoom_; }
    QPointF pan() const { return pan_; }
    // A viewer of its own may zoom less far than maxZoom.
    void setZoomLimit(qreal limit) { zoomLimit_ = std::clamp(limit, 1.0, maxZoom); }
    qreal zoomLimit() const { return zoomLimit_; }
    // The rectangle the picture is drawn in.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF fittedRect() const;
    void clampPan();

    QImage image_;
    qreal zoom_ = 1;
    qreal zoomLimit_ = maxZoom;
    QPointF pan_;
    std::optional<QPointF> dragFrom_;
};

// The large arrow beside the content.
class PreviewSideArrow : public QAbstractButton {
    Q_OBJECT
public:
    PreviewSideArrow(int direction, QWidget* parent = nullptr);
    QColor arrowColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int direction_;
    bool hovered_ = false;
};

class FilePreview : public QWidget {
    Q_OBJECT
public:
    // What decides whether the preview may still save and toast: it is alive
    // and on top. showFilePreview asks the overlay stack.
    using ActiveTest = std::function<bool(const FilePreview*)>;

    FilePreview(std::vector<FilePreviewItem> items, int initial, SaveAppFile save, FilePreviewOptions options,
                QWidget* parent = nullptr);
    ~FilePreview() override;

    void setActiveTest(ActiveTest test);
    // The page behind the preview, shown blurred under the barrier colour.
    void setBackdrop(QPixmap backdrop);
    bool isActive() const;

    int shownIndex() const { return index_; }  // in the gallery
    int page() const { return page_; }
    int pages() const { return pages_; }
    int galleryCount() const { return static_cast<int>(gallery_.size()); }
    QString counterText() const;

    // Moves like the side arrows and keys (large) or the pager's arrows.
    void navigate(int direction, bool large);

signals:
    // A click around the preview's parts, where the barrier shows through.
    void dismissRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Download { current, all };
    struct Move {
        bool enabled = false;
        bool switchItem = false;
        QString label;
    };

    Move move(int direction, bool large) const;
    bool pagerShown() const;
    void showItem(int index, int page, int pages);
    void startLoad(bool refresh);
    QCoro::Task<void> runLoad(int generation, FilePreviewItem::RenderPage render, FilePreviewPageRequest request);
    void showLoading();
    void showFailure(const QString& message);
    void showPicture(const QImage& image);
    void setContent(QWidget* content);
    QCoro::Task<void> download(Download kind);
    void sync();
    void relayout();
    bool consumesKey(const QKeyEvent* event) const;

    std::vector<FilePreviewItem> items_;
    std::vector<int> gallery_;  // indexes into items_
    int initialItem_;
    SaveAppFile save_;
    FilePreviewOptions options_;
    ActiveTest activeTest_;
    QPixmap backdrop_;

    int index_ = 0;
    int page_ = 1;
    int pages_ = 1;
    int loadGeneration_ = 0;
    std::optional<Download> running_;

    QWidget* contentSlot_;
    QPointer<QWidget> content_;
    PreviewSideArrow* previous_;
    PreviewSideArrow* next_;
    QWidget* pager_;
    AppButton* pagerPrevious_;
    QLabel* counter_;
    AppButton* pagerNext_;
    QWidget* actions_;
    AppButton* downloadAll_;
    AppButton* downloadCurrent_;
};

} // namespace foundation
