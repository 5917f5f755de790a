#include "finance/ui/common/finance_dialog.h"

#include "foundation/ui/theme/workspace_appearance.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace finance {

QCoro::Task<std::any> showFinanceDialogAny(QWidget* context, foundation::AppDialogBuilder builder,
                                           bool useRootNavigator)
{
    // An inner layer over the dialog is the top layer and takes Esc itself,
    // so refusing Esc here closes only that.
    foundation::OverlayOptions options;
    options.barrierDismissible = false;
    options.escapeCloses = false;
    // Not over the whole window: the dialog belongs to the page of `context`
    // and stays behind a page pushed over it.
    if (!useRootNavigator) {
        options.within = context;
    }
    return foundation::showAppOverlayAny(context, std::move(builder), std::move(options));
}

CardSurface::CardSurface(QWidget* child, QMargins padding, bool clip, QWidget* parent) : QWidget(parent), clip_(clip)
{
    setObjectName(QStringLiteral("finance-card-surface"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    setChild(child);
}

void CardSurface::setChild(QWidget* child)
{
    if (child_ == child) {
        return;
    }
    if (child_ != nullptr) {
        layout()->removeWidget(child_);
        child_->deleteLater();
    }
    child_ = child;
    if (child_ != nullptr) {
        layout()->addWidget(child_);
    }
}

QColor CardSurface::surfaceColor() const
{
    return foundation::WorkspaceAppearance::isLight(this) ? QColor(Qt::white) : QColor::fromRgba(0xFF2E2E2E);
}

void CardSurface::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(surfaceColor());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

void CardSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void CardSurface::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The appearance reaches every child as a palette change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        update();
    }
}

void CardSurface::updateMask()
{
    if (!clip_) {
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace finance
