#pragma once

#include "foundation/ui/media/network_image_loader.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace foundation {

enum class ImageFit { Contain, Cover, Fill };

// How a picture is cut out of its box: none, a circle, or a rounded rectangle.
struct ImageClip {
    enum class Shape { None, Circle, Rounded } shape = Shape::None;
    qreal radius = 0;

    static ImageClip circle() { return {Shape::Circle, 0}; }
    static ImageClip rounded(qreal radius) { return {Shape::Rounded, radius}; }
};

// Paints an image into a box with a fit and a clip, anti-aliased.
void paintImage(QPainter& painter, const QRectF& box, const QImage& image, ImageFit fit, const ImageClip& clip);
// A packaged picture (SVG or bitmap under ":/images/...") at a given pixel size.
QImage packagedPicture(const QString& resourcePath, const QSize& size);

// A picture from object storage that may fail for a moment (just after an
// upload, say): on failure the cached entry is dropped and it is tried twice
// more, after 0.5 and 1 second, optionally from a second address, before the
// error rendering shows.
class RetryingNetworkImage : public QWidget {
    Q_OBJECT
public:
    // Draws the waiting state (image null) or the picture's frame.
    using FramePainter = std::function<void(QPainter&, const QRect&, const QImage* image)>;
    using ErrorPainter = std::function<void(QPainter&, const QRect&)>;

    explicit RetryingNetworkImage(QWidget* parent = nullptr, NetworkImageLoader* loader = nullptr);
    ~RetryingNetworkImage() override;

    // Another url or retryUrl cancels a waiting retry and starts over.
    void setSource(const QString& url, const std::optional<QString>& retryUrl = std::nullopt);
    void setFit(ImageFit fit);
    void setClip(const ImageClip& clip);
    void setFramePainter(FramePainter painter);
    void setErrorPainter(ErrorPainter painter);
    // The unit of the retry delays (attempt + 1) x unit; 500 ms unless a test shortens it.
    void setRetryUnit(std::chrono::milliseconds unit);

    int attempt() const noexcept { return attempt_; }
    bool hasImage() const noexcept { return !image_.isNull(); }
    bool failed() const noexcept { return failed_; }
    bool retryPending() const noexcept { return retryTimer_.isActive(); }
    QString addressInUse() const;

signals:
    void imageShown();
    void errorShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startAttempt();
    QCoro::Task<void> runAttempt(unsigned generation, QString address);
    void scheduleRetry();

    NetworkImageLoader* loader_;
    QString url_;
    std::optional<QString> retryUrl_;
    ImageFit fit_ = ImageFit::Cover;
    ImageClip clip_;
    FramePainter framePainter_;
    ErrorPainter errorPainter_;
    std::chrono::milliseconds retryUnit_{500};
    QTimer retryTimer_;
    int attempt_ = 0;
    unsigned generation_ = 0;
    QImage image_;
    bool failed_ = false;
    bool started_ = false;
};

// The round or rounded user picture with a packaged fallback.
class UserAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kDefaultFallback = ":/images/avatar/default-avatar.svg";

    explicit UserAvatar(QWidget* parent = nullptr, NetworkImageLoader* loader = nullptr);

    // radius none makes a circle.
    void setAvatar(const std::optional<QString>& url, const std::optional<QString>& thumbnailUrl, qreal size,
                   std::optional<qreal> radius = std::nullopt,
                   const QString& fallbackAsset = QString::fromLatin1(kDefaultFallback));

    RetryingNetworkImage* image() const { return image_; }
    bool showsFallback() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ImageClip clip() const;

    RetryingNetworkImage* image_;
    qreal size_ = 32;
    std::optional<qreal> radius_;
    QString fallbackAsset_ = QString::fromLatin1(kDefaultFallback);
    QImage fallback_;
};

} // namespace foundation
