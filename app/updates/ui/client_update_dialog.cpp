/*
 * Builds, paints and answers the dialog that offers a new version. The constructor makes the
 * widgets once; after that applyColors() adapts them to the light or dark appearance and
 * applyCompact() rearranges them for a narrow box. Resizing and text scale changes lead to the
 * second, palette changes to the first. The widget paints its own box and shadow, so its size is
 * the box plus shadowMargin on every side, and the size methods add or remove that margin.
 * showClientUpdateDialog() ties a press to closing the dialog, which hands the choice to the
 * awaiting caller.
 */
#include "app/updates/ui/client_update_dialog.h"

#include "app/session/client_configuration.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using foundation::AppButton;
using foundation::AppTheme;
using foundation::ButtonShape;
using foundation::ButtonStyle;
using foundation::InteractionStates;
using foundation::withAlpha;

namespace app {

namespace {

constexpr qreal maxWidth = 472;
// Compared with the box, not the widget, and multiplied by the text scale without a cap: at scale
// 1.5 the buttons stack below 510 px.
constexpr qreal compactBelow = 340;
constexpr qreal widthScaleCap = 1.5;
// Room around the box for its shadow; the overlay keeps the rest of the 20 px.
constexpr int shadowMargin = 16;

// A soft shadow as rings of falling alpha: graphics effects do not nest, and
// the overlay card or a parent may carry one already.
void paintShadow(QPainter& p, const QRectF& box, qreal radius, const QColor& color, qreal blur, QPointF offset)
{
    p.save();
    p.setPen(Qt::NoPen);
    // One ring for every 2 px of blur, and at least one. A blur of 24 gives 12 rings that grow by
    // 1 px each and end 12 px outside the box.
    const int steps = std::max(1, static_cast<int>(std::ceil(blur / 2)));
    // From the outermost ring inwards. The rings are filled and overlap, so the shadow darkens
    // towards the box.
    for (int i = steps; i >= 1; --i) {
        const qreal grow = blur * i / steps / 2;
        // The cast keeps this from being an integer division, which would give every ring a fade
        // of 1. With 12 steps the innermost ring has 1 and the outermost 1/12.
        const qreal fade = 1.0 - static_cast<qreal>(i - 1) / steps;
        QColor c = color;
        // Dividing by the number of steps keeps the summed darkness similar for small and large
        // blurs.
        c.setAlphaF(static_cast<float>(color.alphaF() * fade * fade * 2.2 / steps));
        p.setBrush(c);
        // The radius grows with the ring, so the corners stay concentric.
        p.drawRoundedRect(box.translated(offset).adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
    p.restore();
}

// The 52 px badge before the title: a violet tile with a white upgrade mark.
// Its shadow is painted by the body below it, as it falls outside the tile.
class UpgradeBadge : public QWidget {
public:
    UpgradeBadge()
    {
        setObjectName(QStringLiteral("client-update-badge"));
        setFixedSize(52, 52);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(QPointF(0, 0), QPointF(width(), height()));
        fill.setColorAt(0, QColor::fromRgba(0xFF9D64FF));
        fill.setColorAt(1, QColor::fromRgba(0xFF6129EA));
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 15, 15);
        p.fillPath(tile, fill);

        // The upgrade mark on a 36 px box: an arrow up over a bar.
        const qreal s = 36.0 / 24.0;
        // The mark is drawn in 24 units and scaled by 1.5. Moving before scaling keeps the offset
        // at (52 - 36) / 2 = 8 px; the other way round it would become 12 px. The pen scales too,
        // from 2 to 3 px.
        p.translate((width() - 36) / 2.0, (height() - 36) / 2.0);
        p.scale(s, s);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(12, 16), QPointF(12, 5));
        p.drawPolyline(QPolygonF{{7, 10}, {12, 5}, {17, 10}});
        p.drawLine(QPointF(6, 19.5), QPointF(18, 19.5));
    }
};

// Paints the badge's shadow on the scrolled surface. A parent paints before its children, so the
// tile covers the middle of the shadow.
class DialogBody : public QWidget {
public:
    // Not owned; the dialog's constructor sets it once the badge exists.
    QWidget* badge = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // In the compact layout the badge is hidden, and its shadow must go with it.
        if (badge == nullptr || !badge->isVisible()) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The badge sits several widgets deep in the header, so its position is mapped into this
        // widget's coordinates at each paint.
        const QRect at(badge->mapTo(this, QPoint(0, 0)), badge->size());
        paintShadow(p, at, 15, QColor::fromRgba(0x356A38E8), 14, QPointF(0, 5));
    }
};

QLabel* text(const QString& value, const char* name, int pixelSize, int weight = 400)
{
    auto* label = new QLabel(value);
    label->setObjectName(QString::fromLatin1(name));
    // A version comes from outside this dialog; as plain text, characters such as "<" are shown
    // instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::font(pixelSize, weight));
    return label;
}

// A style sheet, since the workspace's appearance hands every widget its
// theme palette and would overwrite a label's own.
void setTextColor(QLabel* label, const QColor& color)
{
    label->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue())
                             .arg(color.alpha()));
}

ButtonStyle buttonStyle(int horizontalPadding)
{
    // The shared shape of the three buttons. applyColors() passes the side padding, 4 or 18, and
    // adds the colours.
    ButtonStyle style;
    style.minimumSize = QSize(0, 40);
    style.padding = QMargins(horizontalPadding, 10, horizontalPadding, 10);
    style.shape = ButtonShape{ButtonShape::Rounded, 10};
    style.side = [](InteractionStates) { return std::optional<foundation::BorderSide>(); };
    return style;
}

qreal defaultTextScale()
{
    // The user's text size relative to the 14 px the dialog is drawn for.
    const QFontInfo info(QApplication::font());
    // QFontInfo gives the pixel size also for a font set in points, where QFont itself answers -1.
    // 21 px gives 1.5; 12 px would give 0.86 and is raised to 1.
    return std::max(1.0, info.pixelSize() / 14.0);
}

} // namespace

QString displayedClientVersion(const QString& version)
{
    QString shown = version;
    const qsizetype at = shown.indexOf(QLatin1String("-build."));
    // "1.4.0-build.27" becomes "1.4.0+27"; 7 is the length of the marker. Only the first marker is
    // replaced, and a version without one is returned unchanged.
    if (at >= 0) {
        shown.replace(at, 7, QStringLiteral("+"));
    }
    return shown;
}

ClientUpdateDialog::ClientUpdateDialog(const QString& currentVersion, const QString& newVersion, Answer onAnswer,
                                       QWidget* parent)
    : QWidget(parent), onAnswer_(std::move(onAnswer)), textScale_(defaultTextScale())
{
    setObjectName(QStringLiteral("client-update-dialog"));
    // Read out by its heading.
    setAccessibleName(QStringLiteral("发现新版本"));
    // The dialog draws its own box and shadow, 20 px from the window's edges.
    setProperty("appDialogOwnSurface", true);
    setProperty("appDialogInset", 20 - shadowMargin);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("client-update-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body follows the viewport's width, so text wraps and only the height scrolls; the
    // horizontal bar is off to match.
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    // Transparent so that the box and the glow painted by paintEvent() show through. The selectors
    // name the viewport and the body, which leaves the buttons and labels alone.
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#client-update-body "
                                          "{ background: transparent; }"));
    // Placed by hand: a layout of its own would hide heightForWidth from the card.

    auto* body = new DialogBody;
    body_ = body;
    body_->setObjectName(QStringLiteral("client-update-body"));
    body_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(28, 28, 28, 24);
    column->setSpacing(0);

    // Title column: heading, 6 px, the version line.
    auto* titleColumn = new QWidget;
    auto* titleLayout = new QVBoxLayout(titleColumn);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(6);
    title_ = text(QStringLiteral("发现新版本"), "client-update-title", 20, 600);
    titleLayout->addWidget(title_);
    auto* versions = new QWidget;
    versions->setObjectName(QStringLiteral("client-update-versions"));
    versions->setAccessibleName(QStringLiteral("当前版本 %1，新版本 %2").arg(currentVersion, newVersion));
    auto* versionLine = new foundation::FlowLayout(versions, 8, 4);
    versionLine->setContentsMargins(0, 0, 0, 0);
    current_ = text(QStringLiteral("v") + currentVersion, "client-update-current", 14);
    arrow_ = text(QStringLiteral("→"), "client-update-arrow", 16);
    next_ = text(QStringLiteral("v") + newVersion, "client-update-new", 14, 600);
    for (QLabel* label : {current_, arrow_, next_}) {
        label->setAccessibleName(QString());
        versionLine->addWidget(label);
    }
    titleLayout->addWidget(versions);

    auto* leading = new QWidget;
    auto* leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->setSpacing(0);
    picture_ = new UpgradeBadge;
    body->badge = picture_;
    leadingRow->addWidget(picture_, 0, Qt::AlignTop);
    // A widget instead of layout spacing, so that applyCompact() can hide the gap together with
    // the badge.
    pictureGap_ = new QWidget;
    pictureGap_->setFixedWidth(16);
    leadingRow->addWidget(pictureGap_);
    // The header's callback answers none, which the update controller treats like "later".
    auto* header =
        new foundation::AppDialogHeader(titleColumn, leading, [this] { if (onAnswer_) onAnswer_(std::nullopt); });
    column->addWidget(header);

    // The column owns both spacers; the members are kept so that applyCompact() can change their
    // heights.
    noteGap_ = new QSpacerItem(0, 22, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addItem(noteGap_);
    note_ = text(QStringLiteral("更新后将重启客户端，请先保存工作。"), "client-update-note", 14);
    note_->setWordWrap(true);
    column->addWidget(note_);
    buttonsGap_ = new QSpacerItem(0, 28, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addItem(buttonsGap_);

    skip_ = AppButton::textButton(QStringLiteral("跳过此版本"));
    skip_->setObjectName(QStringLiteral("client-update-skip"));
    later_ = new AppButton(QStringLiteral("下次打开询问"));
    later_->setObjectName(QStringLiteral("client-update-later"));
    install_ = new AppButton(QStringLiteral("更新并重启"));
    install_->setObjectName(QStringLiteral("client-update-install"));
    install_->setType(QStringLiteral("primary"));
    // Makes one handler per choice. onAnswer_ is read at the press, not here, so an answer
    // function set after construction is still used.
    const auto answer = [this](ClientUpdateChoice choice) {
        return [this, choice] {
            if (onAnswer_) {
                onAnswer_(choice);
            }
        };
    };
    skip_->setOnPressed(answer(ClientUpdateChoice::skip));
    later_->setOnPressed(answer(ClientUpdateChoice::later));
    install_->setOnPressed(answer(ClientUpdateChoice::install));

    buttons_ = new QWidget;
    buttons_->setObjectName(QStringLiteral("client-update-buttons"));
    column->addWidget(buttons_);
    // Takes up surplus height, so the content stays together at the top when the viewport is
    // taller than it needs.
    column->addStretch();
    // Comes after the column is filled, as a scroll area wants the widget's layout in place first.
    // From here the scroll area owns the body.
    scroll_->setWidget(body_);

    applyColors();
    compact_ = true;  // so that the first call lays the buttons out
    applyCompact(false);
}

void ClientUpdateDialog::setTextScale(qreal scale)
{
    // Kept at 1 or more, as in defaultTextScale(); a smaller scale would shrink the dialog below
    // the size it is drawn for.
    textScale_ = std::max(1.0, scale);
    // The same test as in resizeEvent(), repeated because a new scale moves the threshold without
    // any resize.
    applyCompact(width() > 0 && boxRect().width() < compactBelow * textScale_);
    updateGeometry();
}

QColor ClientUpdateDialog::accent() const
{
    // For the new version's text and the glow. The install button does not use it.
    return QColor::fromRgba(foundation::WorkspaceAppearance::isLight(this) ? lightAccent : darkAccent);
}

QColor ClientUpdateDialog::mutedText() const
{
    const bool light = foundation::WorkspaceAppearance::isLight(this);
    return withAlpha(AppTheme::of(light).colors().onSurface, light ? 0.68 : 0.72);
}

void ClientUpdateDialog::applyColors()
{
    const bool light = foundation::WorkspaceAppearance::isLight(this);
    const AppTheme& theme = AppTheme::of(light);
    const QColor muted = mutedText();
    setTextColor(title_, theme.colors().onSurface);
    setTextColor(current_, muted);
    setTextColor(arrow_, muted);
    setTextColor(next_, accent());
    setTextColor(note_, muted);

    ButtonStyle skip = buttonStyle(4);
    skip.foreground = ButtonStyle::all(muted);
    skip_->setStyleOverride(skip);
    ButtonStyle later = buttonStyle(18);
    later.background = ButtonStyle::all(withAlpha(theme.colors().onSurface, 0.065));
    later_->setStyleOverride(later);
    ButtonStyle install = buttonStyle(18);
    // The light accent in both appearances, unlike accent().
    install.background = ButtonStyle::all(QColor::fromRgba(lightAccent));
    install.textStyle = [](InteractionStates) { return AppTheme::font(14, 600); };
    install_->setStyleOverride(install);
    // The box and its glow read the appearance only while painting, so they need a repaint as
    // well.
    update();
}

void ClientUpdateDialog::applyCompact(bool compact)
{
    // Called on each resize; the layout is rebuilt only when the threshold is crossed.
    if (compact == compact_) {
        return;
    }
    compact_ = compact;
    picture_->setVisible(!compact);
    pictureGap_->setVisible(!compact);
    noteGap_->changeSize(0, compact ? 16 : 22, QSizePolicy::Minimum, QSizePolicy::Fixed);
    buttonsGap_->changeSize(0, compact ? 20 : 28, QSizePolicy::Minimum, QSizePolicy::Fixed);

    // A widget keeps the layout it has and refuses a second one, so the old one goes first.
    // Deleting it leaves the buttons alive, as they belong to buttons_ and not to the layout. On
    // the first call there is none, and deleting null does nothing.
    delete buttons_->layout();
    if (compact) {
        auto* stack = new QVBoxLayout(buttons_);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        // Stacked with the main action on top, and expanding so that each button fills the width.
        for (AppButton* button : {install_, later_, skip_}) {
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            stack->addWidget(button);
        }
    } else {
        auto* row = new QHBoxLayout(buttons_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // Undoes the expanding policy of the stacked form; otherwise the buttons would compete
        // with the stretch for the row's width.
        for (AppButton* button : {install_, later_, skip_}) {
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        }
        row->addWidget(skip_);
        // Pushes "skip" to the left edge and the other two to the right.
        row->addStretch(1);
        row->addWidget(later_);
        row->addSpacing(10);
        row->addWidget(install_);
    }
    // changeSize() on a spacer does not tell the layout, so its cached sizes are dropped here;
    // without this the old gaps could stay.
    body_->layout()->invalidate();
    updateGeometry();
}

QSize ClientUpdateDialog::sizeHint() const
{
    // At scale 1 this is 472 + 32 = 504. At scale 2 the cap of 1.5 applies, giving 708 + 32 = 740;
    // beyond that the text wraps instead of widening the box.
    const int width = static_cast<int>(std::round(maxWidth * std::min(textScale_, widthScaleCap))) + 2 * shadowMargin;
    return {width, heightForWidth(width)};
}

QSize ClientUpdateDialog::minimumSizeHint() const
{
    // Lets a small window shrink the dialog below its content, which the scroll area then makes
    // reachable.
    return {0, 0};
}

int ClientUpdateDialog::heightForWidth(int width) const
{
    QLayout* layout = body_->layout();
    // The body gets the width without the margins: 504 leaves 472. Widths under 32 count as 0
    // instead of going negative.
    const int inner = std::max(0, width - 2 * shadowMargin);
    // The note wraps, so the height depends on the width; the fixed hint serves only a layout that
    // reports no such dependence.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(inner) : layout->totalSizeHint().height();
    return height + 2 * shadowMargin;
}

void ClientUpdateDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool light = foundation::WorkspaceAppearance::isLight(this);
    const QRectF area = boxRect();
    // Elevation 12: black at 38 %.
    paintShadow(p, area, 18, QColor(0, 0, 0, 97), 24, QPointF(0, 6));
    // Filled after the shadow, whose rings also cover the inside of the box.
    QPainterPath box;
    box.addRoundedRect(area, 18, 18);
    p.fillPath(box, AppTheme::of(light).dialogBackground());
    // A faint glow of the accent from the top-left corner.
    QRadialGradient tint(area.topLeft(), 1.6 * std::min(area.width(), area.height()));
    // Stronger on the dark background, and drawn through the same rounded path so that it stays
    // inside the corners.
    tint.setColorAt(0, withAlpha(accent(), light ? 0.09 : 0.13));
    tint.setColorAt(1, Qt::transparent);
    p.fillPath(box, tint);
}

QRectF ClientUpdateDialog::boxRect() const
{
    return QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

void ClientUpdateDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    scroll_->setGeometry(boxRect().toRect());
    // At scale 1 a widget 372 px wide has a box of 340 and keeps the row; at 371 px the box is 339
    // and the buttons stack.
    applyCompact(boxRect().width() < compactBelow * textScale_);
}

void ClientUpdateDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The label colours are fixed in style sheets and do not follow a new palette by themselves,
    // so they are set again.
    if (event->type() == QEvent::PaletteChange) {
        applyColors();
    }
}

QCoro::Task<std::optional<ClientUpdateChoice>> showClientUpdateDialog(QWidget* context, QString version)
{
    const QString current = clientConfiguration().version;
    // Only the text on screen is shortened; the controller keeps its own full version for skipping
    // and installing.
    const QString shown = displayedClientVersion(version);
    // Captures copies, so the builder does not depend on this function's variables.
    auto builder = [current, shown]() -> QWidget* {
        // Made without an answer function, since that function needs the pointer to the finished
        // dialog.
        auto* dialog = new ClientUpdateDialog(current, shown, {});
        dialog->setOnAnswer([dialog](std::optional<ClientUpdateChoice> choice) {
            if (choice) {
                foundation::closeAppDialog(dialog, *choice);
            } else {
                // Closing without a value gives the awaiting caller none.
                foundation::closeAppDialog(dialog);
            }
        });
        return dialog;
    };
    co_return co_await foundation::showAppDialog<ClientUpdateChoice>(context, builder, std::nullopt, true, true);
}

} // namespace app

#include "moc_client_update_dialog.cpp"
