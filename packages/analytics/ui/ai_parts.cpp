/*
 * Draws the icons, cells and grey placeholders of the AI dialogs and eases a dialog to its new
 * height. The cells are plain widgets built once from ready values; the token cell hands its
 * callback on to its eye button. The height animator works in a loop with its dialog: a content
 * change starts the animation, every tick stores an interim height and invalidates the dialog's
 * geometry, and the dialog's size hint then reads that height back. The text placeholders derive
 * their bars and gaps from a measured line height, so they take up about the room of the text they
 * stand for.
 */
#include "analytics/ui/ai_parts.h"

#include "analytics/models/plimo_user_records.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/theme/app_theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QVariantAnimation>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace analytics {

// Painted at twice the side and scaled by 2, so the coordinates below stay in units of the side
// while the edges have double the pixels: a side of 16 gives a 32 by 32 pixmap and a pupil of
// radius 2.24 units.
QIcon aiEyeIcon(const QColor& color, int side)
{
    QPixmap pixmap(side * 2, side * 2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    const qreal s = side;
    QPainterPath eye;
    eye.moveTo(s * 0.08, s * 0.5);
    eye.quadTo(s * 0.5, s * 0.08, s * 0.92, s * 0.5);
    eye.quadTo(s * 0.5, s * 0.92, s * 0.08, s * 0.5);
    p.setPen(QPen(color, s * 0.09));
    // The outline is drawn while no brush is set, so it stays hollow; the brush set next fills the
    // pupil.
    p.drawPath(eye);
    p.setBrush(color);
    p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.14, s * 0.14);
    // Painting ends before the icon takes the pixmap, so it receives a finished picture with no
    // painter still active on it.
    p.end();
    return QIcon(pixmap);
}

QIcon aiMissingPictureIcon(const QColor& color, int side)
{
    QPixmap pixmap(side * 2, side * 2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    const qreal s = side;
    // Only a pen is set in this icon, so the frame and the hills remain outlines.
    p.setPen(QPen(color, s * 0.07));
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.18, s * 0.8, s * 0.64), s * 0.06, s * 0.06);
    QPainterPath hills;
    hills.moveTo(s * 0.18, s * 0.72);
    hills.lineTo(s * 0.4, s * 0.48);
    hills.lineTo(s * 0.55, s * 0.62);
    hills.lineTo(s * 0.66, s * 0.52);
    hills.lineTo(s * 0.82, s * 0.72);
    p.drawPath(hills);
    p.drawLine(QPointF(s * 0.12, s * 0.9), QPointF(s * 0.88, s * 0.1));  // struck through: not available
    p.end();
    return QIcon(pixmap);
}

QWidget* aiTextCell(const QString& main, const std::optional<QString>& second, Qt::Alignment alignment)
{
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* first = new QLabel(main);
    first->setObjectName(QStringLiteral("ai-cell-main"));
    first->setFont(foundation::AppTheme::font(12));
    // Plain text keeps any markup in the value visible as characters instead of rendering it.
    first->setTextFormat(Qt::PlainText);
    first->setTextInteractionFlags(Qt::TextSelectableByMouse);
    first->setAlignment(alignment);
    first->setWordWrap(true);
    column->addWidget(first);
    // Presence decides, not content: an empty string still adds a second label, while nullopt
    // leaves the main line alone in the cell.
    if (second) {
        auto* line = new QLabel(*second);
        line->setObjectName(QStringLiteral("ai-cell-second"));
        line->setFont(foundation::AppTheme::font(11));
        line->setTextFormat(Qt::PlainText);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->setAlignment(alignment);
        line->setForegroundRole(QPalette::PlaceholderText);
        column->addWidget(line);
    }
    return cell;
}

PlimoAiTokenCell::PlimoAiTokenCell(bool missing, std::optional<std::int64_t> tokens, std::optional<double> cost,
                                   std::function<void()> open, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // This stretch and the one after the button share the spare width and keep count and button
    // centred as a pair.
    row->addStretch();
    // A known count of zero shows "0"; the dash is left to an absent value. The cost below follows
    // the same rule.
    auto* count = new QLabel(tokens ? QString::number(*tokens) : QStringLiteral("—"));
    count->setObjectName(QStringLiteral("ai-token-count"));
    count->setFont(foundation::AppTheme::font(12));
    count->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(count);
    const QColor tint = QColor::fromRgba(missing ? foundation::StatusColors::danger : foundation::StatusColors::primary);
    button_ = foundation::AppButton::iconButton(aiEyeIcon(tint, 16), QStringLiteral("查看内容记录"));
    button_->setObjectName(QStringLiteral("ai-token-open"));
    button_->setType(missing ? QStringLiteral("danger") : QStringLiteral("primary"));
    button_->setButtonIconSize(16);
    button_->setConstraints(QSize(22, 22), QSize(22, 22));
    button_->setFixedSize(22, 22);
    button_->setAccessibleName(missing ? QStringLiteral("查看内容记录（原文有缺失）") : QStringLiteral("查看内容记录"));
    button_->setToolTip(button_->accessibleName());
    button_->setOnPressed(std::move(open));
    row->addWidget(button_);
    row->addStretch();
    column->addLayout(row);
    auto* money = new QLabel(cost ? userMoney(cost, 6) : QStringLiteral("—"));
    money->setObjectName(QStringLiteral("ai-token-cost"));
    money->setFont(foundation::AppTheme::font(11));
    money->setAlignment(Qt::AlignCenter);
    money->setForegroundRole(QPalette::PlaceholderText);
    money->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(money);
}

// The animator is a child of its dialog and is destroyed with it at the latest, which is why a
// plain pointer to the dialog is enough.
DialogHeightAnimator::DialogHeightAnimator(QWidget* dialog)
    : QObject(dialog), dialog_(dialog), animation_(new QVariantAnimation(this))
{
    animation_->setDuration(200);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toInt();
        // Makes the surrounding layout ask for the size hint again; without it the stored height
        // would change but the dialog would not move.
        dialog_->updateGeometry();
    });
}

void DialogHeightAnimator::contentChanged()
{
    // Measures the layout rather than the dialog's own hint, which may be reporting an interim
    // height through hintFor() at this moment.
    const int natural = dialog_->layout() != nullptr ? dialog_->layout()->sizeHint().height() : dialog_->height();
    // An unchanged target leaves a running animation to finish undisturbed.
    if (natural == target_) {
        return;
    }
    // Starts from the height on show. At rest at 300, growth to 420 runs from 300; if the content
    // reaches 500 while 360 is showing, the new run starts at 360 and does not jump. Before the
    // first measurement both values are unset and this yields -1, which takes the immediate path
    // below.
    const int from = shown_.value_or(target_);
    target_ = natural;
    // Menus follow the platform's animation switch; so does this.
    if (from < 0 || !dialog_->isVisible() || !QApplication::isEffectEnabled(Qt::UI_AnimateMenu)) {
        animation_->stop();
        shown_.reset();
        dialog_->updateGeometry();
        return;
    }
    // start() does nothing on an animation that is already running, so a retarget has to stop it
    // first.
    animation_->stop();
    animation_->setStartValue(from);
    animation_->setEndValue(natural);
    animation_->start();
}

QSize DialogHeightAnimator::hintFor(QSize natural) const
{
    // shown_ keeps its last value after the animation ends, so the state is tested too; at rest
    // the natural size passes through. The width is never altered.
    if (shown_ && animation_->state() == QAbstractAnimation::Running) {
        natural.setHeight(*shown_);
    }
    return natural;
}

bool DialogHeightAnimator::running() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

AiSkeletonBlock::AiSkeletonBlock(double widthFraction, int height, QWidget* parent)
    : QWidget(parent), fraction_(widthFraction)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The hint scales a nominal width of 100, so a fraction of 0.64 asks for 64; the height is the
// fixed one from the constructor.
QSize AiSkeletonBlock::sizeHint() const
{
    return {static_cast<int>(100 * fraction_), height()};
}

void AiSkeletonBlock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor color = palette().color(QPalette::WindowText);
    color.setAlphaF(0.09);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The widget itself takes the full width offered; the fraction shortens just the painted bar,
    // which is how lines of unequal length share one column.
    p.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), 3, 3);
}

int aiTextLineHeight(const QFont& font)
{
    return QFontMetrics(font).boundingRect(QStringLiteral("Ag输入0123")).height();
}

AiSkeletonTextLines::AiSkeletonTextLines(const QFont& font, int count, QWidget* parent) : QWidget(parent)
{
    static constexpr double widths[] = {1.0, 0.92, 0.78, 0.96, 0.84, 0.64};
    const int line = aiTextLineHeight(font);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Bar and gap add up to exactly one text line, because the gap is whatever the truncated bar
    // leaves. A line of 17 gives a bar of 10 and a gap of 7, so three lines take 3 * 10 + 2 * 7 =
    // 44.
    column->setSpacing(line - static_cast<int>(line * 0.6));
    for (int i = 0; i < count; ++i) {
        column->addWidget(new AiSkeletonBlock(widths[i % 6], static_cast<int>(line * 0.6)));
    }
}

} // namespace analytics
