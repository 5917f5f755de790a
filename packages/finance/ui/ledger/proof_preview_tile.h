#pragma once

#include "finance/models/finance_flow.h"
#include "foundation/core/file_pickers.h"
#include "foundation/ui/media/file_preview.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVariantAnimation;

namespace foundation {
class AppButton;
class AppSpinner;
class NetworkImageLoader;
} // namespace foundation

namespace finance {

// A preview of one proof page: (page, thumbnail, refresh).
using ProofPreviewLoader = std::function<QCoro::Task<FinanceProofPreview>(int page, bool thumbnail, bool refresh)>;

// The page-image loader of a proof's FilePreviewItem: bytes stay encoded for
// the viewer to decode; a URL is fetched like every server file, without the
// token ("凭证图片加载失败" when that fails).
foundation::FilePreviewItem::RenderPage proofPreviewRenderer(ProofPreviewLoader load,
                                                             foundation::NetworkImageLoader* images = nullptr);

// The small spinner of a tile whose proof is loading.
class PreviewLoading : public QWidget {
    Q_OBJECT
public:
    explicit PreviewLoading(QWidget* parent = nullptr);
};

// The face of a tile whose proof failed: an icon with the reason as tooltip
// in compact tiles, the reason and a text button otherwise.
class PreviewRetry : public QWidget {
    Q_OBJECT
public:
    PreviewRetry(bool compact, QWidget* parent = nullptr);
    void setFailure(std::exception_ptr failure);
    QString failureText() const { return text_; }

signals:
    void retryRequested();

private:
    bool compact_;
    QString text_;
    foundation::AppButton* button_ = nullptr;
    QLabel* label_ = nullptr;
};

// One proof tile: page 1's thumbnail, a retry on failure, and the full-screen
// preview over every proof of its section on a click.
class ProofPreviewTile : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;  // the proof's kind label and number, also its accessible name
        QString stem;   // the download stem of the proof
        std::function<QString()> title;  // the download title (the flow's)
        std::vector<foundation::FilePreviewItem> items;
        int index = 0;  // this proof in `items`; it must have a page-image loader
        foundation::SaveAppFile save;
        bool compact = false;
    };

    static constexpr int decodeWidth = 448;
    static constexpr qreal hoverScale = 1.06;

    explicit ProofPreviewTile(Options options, QWidget* parent = nullptr);
    ~ProofPreviewTile() override;

    enum class Face { Loading, Failed, Image };
    Face face() const { return face_; }
    const QImage& image() const { return image_; }
    bool hovered() const { return hovered_; }
    qreal scale() const { return scale_; }
    PreviewRetry* retryFace() const { return retry_; }
    void retry();
    // A section re-synced: new label, stem and items, the loaded face kept
    // (the proof behind the tile is the same one).
    void setOptions(Options options);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void start(bool refresh);
    QCoro::Task<void> load(unsigned generation, bool refresh);
    void showFailure(std::exception_ptr failure);
    void setHovered(bool hovered);
    void openPreview();
    QRectF tileRect() const;

    Options options_;
    Face face_ = Face::Loading;
    QImage image_;
    bool hovered_ = false;
    qreal scale_ = 1.0;
    unsigned generation_ = 0;
    PreviewLoading* loading_ = nullptr;
    PreviewRetry* retry_ = nullptr;
    QVariantAnimation* zoom_ = nullptr;
};

} // namespace finance
