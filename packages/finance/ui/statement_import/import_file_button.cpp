/*
 * Draws and runs a clickable tile that shows the picked file names, a hint and an icon or spinner.
 * The owner pushes a whole state in through sync(), which stores the action, sets the texts and
 * finishes with place() and update(). Pointer and enabled changes go through setHovered(), which
 * recolours the tile and drives the rise_ animation. Each new value of that animation runs place()
 * again, so the layout code has to stay cheap and repeatable.
 */
#include "finance/ui/statement_import/import_file_button.h"

#include "finance/ui/statement_import/import_style.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_colors.h"
#include "foundation/ui/theme/line_icons.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVariantAnimation>

namespace finance {

using foundation::AppTheme;
using import_style::kContentWidth;
using import_style::setMuted;
using import_style::twoLines;

// The 48 px disc behind the icon. The spinner is its child, so both rise together when place()
// moves the disc.
class ImportFileButton::IconCircle final : public QWidget {
public:
    explicit IconCircle(QWidget* parent) : QWidget(parent) { setFixedSize(48, 48); }
    void setIcon(QIcon icon)
    {
        icon_ = std::move(icon);
        update();
    }
    void setHovered(bool hovered)
    {
        hovered_ = hovered;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = AppTheme::forWidget(this).colors().primary;
        painter.setPen(Qt::NoPen);
        painter.setBrush(foundation::withAlpha(primary, hovered_ ? 0.18 : 0.12));
        painter.drawEllipse(rect());
        if (!icon_.isNull()) {
            // The icon serves as a shape: SourceIn keeps the pixmap's alpha and replaces its
            // colour with the primary one, so the icon follows the theme.
            QPixmap mask = icon_.pixmap(24, 24);
            QPainter tint(&mask);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(mask.rect(), primary);
            // Ends painting on the pixmap before the outer painter draws it.
            tint.end();
            painter.drawPixmap(QRect(12, 12, 24, 24), mask);
        }
    }

private:
    QIcon icon_;
    bool hovered_ = false;
};

ImportFileButton::ImportFileButton(QWidget* parent)
    : QAbstractButton(parent),
      icon_(new IconCircle(this)),
      spinner_(new foundation::AppSpinner(icon_)),
      title_(new QLabel(this)),
      hint_(new QLabel(this)),
      rise_(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("选择文件"));
    setFocusPolicy(Qt::StrongFocus);
    spinner_->setGeometry(12, 12, 24, 24);
    spinner_->setAccessibleName(QStringLiteral("正在解析文件"));
    spinner_->hide();
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(AppTheme::font(14, 500));
    title_->setTextFormat(Qt::PlainText);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setTextFormat(Qt::PlainText);
    setMuted(hint_);
    // Without this the children would take the pointer's clicks instead of the button. The spinner
    // is covered through its parent, the disc.
    for (QWidget* child : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(title_), static_cast<QWidget*>(hint_)}) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    rise_->setDuration(160);
    rise_->setStartValue(0.0);
    rise_->setEndValue(4.0);
    connect(rise_, &QVariantAnimation::valueChanged, this, [this] { place(); });
    // The action is read at click time, so sync() can swap it without connecting again.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPressed_) {
            onPressed_();
        }
    });
    // Starts with the prompt title, the format hint and, as there is no action, disabled.
    sync({}, std::nullopt, false, {});
}

// Replaces the whole state; nothing is kept from the call before. With "a.csv", a count of 12 and
// not busy, the hint reads "12 条记录 · 点击重新选择". A count of 0 is still shown as 0, since the test is
// for presence; without names or a count the hint lists the accepted formats.
void ImportFileButton::sync(const QString& fileNames, std::optional<std::int64_t> recordCount, bool busy,
                            std::function<void()> onPressed)
{
    busy_ = busy;
    onPressed_ = std::move(onPressed);
    setEnabled(static_cast<bool>(onPressed_));
    fullTitle_ = fileNames.isEmpty() ? QStringLiteral("选择文件") : fileNames;
    // Cut for 440 - 48 = 392 px, a little less than the 408 px the label gets at the hinted width.
    // fullTitle_ keeps the uncut names for title().
    title_->setText(twoLines(fullTitle_, title_->font(), kContentWidth - 48));
    if (busy) {
        hint_->clear();
        hint_->hide();
    } else {
        hint_->setText(!fileNames.isEmpty() && recordCount
                           ? QString::number(*recordCount) + QStringLiteral(" 条记录 · 点击重新选择")
                           : QStringLiteral("支持 .xlsx 和 .csv，可选择多个文件"));
        hint_->show();
    }
    spinner_->setVisible(busy);
    const bool documents = !fileNames.isEmpty();
    if (busy) {
        icon_->setIcon({});
    } else {
        icon_->setIcon(documents ? foundation::documentIcon() : foundation::cloudUploadIcon());
    }
    documents_ = documents;
    // Read after the hint is set or cleared, so the description is empty while busy.
    setAccessibleDescription(hint_->text());
    if (!isEnabled()) {
        setHovered(false);
    }
    place();
    update();
}

QString ImportFileButton::title() const { return fullTitle_; }
// isHidden() reflects the hide() in sync(); isVisible() would also be false for a tile that is not
// on screen yet.
QString ImportFileButton::hint() const { return hint_->isHidden() ? QString() : hint_->text(); }

QSize ImportFileButton::sizeHint() const { return {kContentWidth, 156}; }

// Stacks the parts from the top and derives the minimum height from them. With a title 20 px high
// and a hint of 16, that is 78 + 20 + 6 + 16 + 20 = 140; a two-line title raises it, so the layout
// makes room. The lift moves the disc alone, from y 20 at rest to 16 when hovered.
void ImportFileButton::place()
{
    const int lift = qRound(rise_->currentValue().toReal());
    icon_->move((width() - icon_->width()) / 2, 20 - lift);
    const int titleHeight = title_->sizeHint().height();
    title_->setGeometry(16, 78, width() - 32, titleHeight);
    hint_->setGeometry(16, 78 + titleHeight + 6, width() - 32, hint_->sizeHint().height());
    setMinimumHeight(78 + titleHeight + 6 + hint_->sizeHint().height() + 20);
}

void ImportFileButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    place();
}

void ImportFileButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::forWidget(this);
    const QColor primary = theme.colors().primary;
    const QColor border = hovered_ ? primary : foundation::kitColors(this).outline;
    QPen pen(border, 1.2, Qt::DashLine);
    pen.setDashPattern({4, 3});
    painter.setPen(pen);
    painter.setBrush(foundation::withAlpha(primary, hovered_ ? 0.08 : 0.03));
    // Inset by half the 1.2 px pen, so the stroke is not clipped at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 12, 12);
    if (hasFocus()) {
        painter.setPen(QPen(foundation::withAlpha(primary, 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
    }
}

void ImportFileButton::setHovered(bool hovered)
{
    // Repeated calls with the same value must not restart the animation.
    if (hovered_ == hovered) {
        return;
    }
    hovered_ = hovered;
    icon_->setHovered(hovered);
    rise_->stop();
    // Starts from the present lift, so a change of direction midway does not jump: leaving at 2.5
    // runs from 2.5 to 0.
    rise_->setStartValue(rise_->currentValue().isValid() ? rise_->currentValue().toReal() : 0.0);
    rise_->setEndValue(hovered ? 4.0 : 0.0);
    rise_->start();
    update();
}

void ImportFileButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(isEnabled());
}

void ImportFileButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void ImportFileButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // The tile can be disabled while the pointer rests on it, with no leave event, so the hover
    // look is dropped here.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        setHovered(false);
    }
    if (event->type() == QEvent::PaletteChange) {
        // setMuted() writes the colour into a style sheet, which does not follow a new palette by
        // itself.
        setMuted(hint_);
        update();
    }
}

} // namespace finance
