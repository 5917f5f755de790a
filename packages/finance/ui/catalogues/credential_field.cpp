/*
 * Shows one credential slot and keeps its buttons and labels in step with a Params value. The
 * constructor creates the child widgets once and then calls sync, which stores the new Params and
 * derives visibility, texts, object names and handlers from them. A press changes nothing here by
 * itself: it runs the caller's onPick, onRemove or onUndo, and a changed state arrives through
 * another sync. The children sit in a wrapping flow layout, so the height depends on the width.
 */
#include "finance/ui/catalogues/credential_field.h"

#include "finance/ui/common/file_remove_button.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/theme/app_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace finance {

namespace {

constexpr int kDocument = 36;

// A sheet with a folded corner and three text lines.
class DocumentIcon : public QWidget {
public:
    // With kDocument at 36 the widget is 44 by 40, while the page painted below ends at x 32.5;
    // the space to its right leaves room for the badge that CredentialField puts in the corner.
    explicit DocumentIcon(QWidget* parent) : QWidget(parent) { setFixedSize(kDocument + 8, kDocument + 4); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto& theme = foundation::AppTheme::forWidget(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF page(6.5, 4.5, 26, 32);
        const qreal fold = 8;
        QPainterPath path;
        path.moveTo(page.topLeft());
        path.lineTo(page.right() - fold, page.top());
        path.lineTo(page.right(), page.top() + fold);
        path.lineTo(page.bottomRight());
        path.lineTo(page.bottomLeft());
        path.closeSubpath();
        painter.setPen(QPen(theme.colors().primary, 1.4));
        painter.setBrush(foundation::withAlpha(theme.colors().primary, 0.08));
        painter.drawPath(path);
        painter.drawLine(QPointF(page.right() - fold, page.top()), QPointF(page.right() - fold, page.top() + fold));
        painter.drawLine(QPointF(page.right() - fold, page.top() + fold), QPointF(page.right(), page.top() + fold));
        // The lines lie at y 18.5, 23.5 and 28.5 and start at x 11.5; the first two end at 27.5
        // and the last at 22.5.
        for (int i = 0; i < 3; ++i) {
            const qreal y = page.top() + 14 + i * 5;
            painter.drawLine(QPointF(page.left() + 5, y), QPointF(page.right() - (i == 2 ? 10 : 5), y));
        }
    }
};

} // namespace

CredentialField::CredentialField(Params params, QWidget* parent) : QWidget(parent)
{
    auto* layout = new foundation::FlowLayout(this, 8, 8);
    layout->setContentsMargins(0, 0, 0, 0);
    setMinimumHeight(40);

    document_ = new DocumentIcon(this);
    // The badge sits on the document's top right corner.
    remove_ = new FileRemoveButton(18, 10, document_);
    remove_->move(document_->width() - remove_->width(), 0);
    layout->addWidget(document_);

    upload_ = new foundation::AppButton(QStringLiteral("上传"), this);
    upload_->setPlain(true);
    layout->addWidget(upload_);
    state_ = new QLabel(this);
    layout->addWidget(state_);
    pending_ = new QLabel(QStringLiteral("待保存"), this);
    layout->addWidget(pending_);
    undo_ = foundation::AppButton::textButton(QStringLiteral("撤销"), this);
    layout->addWidget(undo_);
    sync(std::move(params));
}

void CredentialField::sync(Params params)
{
    params_ = std::move(params);
    // Refers to the stored copy, because the argument has just been moved from.
    const QString& key = params_.key;
    setObjectName(QStringLiteral("credential-field-") + key);
    const bool file = hasFile();

    document_->setVisible(file);
    document_->setObjectName(QStringLiteral("credential-file-") + key);
    document_->setAccessibleName(params_.label +
                                 (params_.picked ? QStringLiteral("，待保存") : QStringLiteral("，已上传")));
    remove_->setVisible(file && params_.manageable);
    remove_->setObjectName(QStringLiteral("credential-remove-") + key);
    remove_->setAccessibleName(QStringLiteral("移除") + params_.label);
    remove_->setOnPressed(params_.onRemove);

    // Upload and the document icon exclude each other through hasFile(). With uploaded and removed
    // set, picked unset and manageable set, hasFile() is false: the icon hides, and upload and
    // undo show together.
    upload_->setVisible(!file && params_.manageable);
    upload_->setObjectName(QStringLiteral("credential-upload-") + key);
    upload_->setAccessibleName(QStringLiteral("上传") + params_.label);
    upload_->setOnPressed(params_.onPick);

    state_->setVisible(!params_.manageable);
    state_->setText(file ? QStringLiteral("已上传") : QStringLiteral("未上传"));
    state_->setObjectName(QStringLiteral("credential-state-") + key);

    const auto& theme = foundation::AppTheme::forWidget(this);
    QPalette muted = pending_->palette();
    muted.setColor(QPalette::WindowText, theme.colors().onSurfaceVariant);
    pending_->setPalette(muted);
    state_->setPalette(muted);
    pending_->setVisible(params_.picked);
    pending_->setObjectName(QStringLiteral("credential-pending-") + key);

    undo_->setVisible(params_.removed && params_.manageable);
    undo_->setObjectName(QStringLiteral("credential-undo-") + key);
    undo_->setOnPressed(params_.onUndo);
    // Showing or hiding children changes how the flow wraps, so the surrounding layout has to ask
    // for the height again.
    updateGeometry();
}

bool CredentialField::hasHeightForWidth() const
{
    return true;
}

// The floor of 40 repeats the minimum height set in the constructor, so both ways of sizing agree.
int CredentialField::heightForWidth(int width) const
{
    return std::max(40, layout()->heightForWidth(width));
}

} // namespace finance
