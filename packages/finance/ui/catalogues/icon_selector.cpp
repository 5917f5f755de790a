/*
 * Draws an icon button that opens a popup grid of icons and turns presses, drags and clicks in
 * that grid into calls on a FinanceIconSelection. Pointer events land on the options block, which
 * hands them to the selector's press, move and release methods; these keep the drag state and ask
 * the selection to select, reorder, upload, load or arm a delete. Results come back through the
 * selection's changed signal, which refreshes the trigger and reconciles the tiles by id. While a
 * drag is running, tiles are only shown in shifted places; order_ itself changes only when the
 * selection reports a new list. However the popup gets hidden, its hide event ends the drag and
 * cancels an armed delete.
 */
#include "finance/ui/catalogues/icon_selector.h"

#include "finance/ui/common/finance_widgets.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/menu/app_menu_style.h"
#include "foundation/ui/theme/app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace finance {

using icon_selector_detail::IconMenu;
using icon_selector_detail::IconOptionsBlock;
using icon_selector_detail::IconTile;

namespace {

// Distance between the left edges of neighbouring tiles, and also between rows: 64 + 8 = 72.
constexpr int kStride = IconSelector::tile + IconSelector::gap;
constexpr int kPerRow = 6;
constexpr int kMenuPadding = 8;
constexpr int kEdge = 24;  // auto-scroll starts this near the viewport's edge

// Draws a white bin with a lid and two ribs in raw pixel coordinates on a 40 × 40 canvas.
QIcon deleteIcon()
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawLine(QPointF(9, 11), QPointF(31, 11));
    painter.drawLine(QPointF(16, 11), QPointF(17, 6));
    painter.drawLine(QPointF(17, 6), QPointF(23, 6));
    painter.drawLine(QPointF(23, 6), QPointF(24, 11));
    QPainterPath bin;
    bin.moveTo(12, 11);
    bin.lineTo(14, 34);
    bin.lineTo(26, 34);
    bin.lineTo(28, 11);
    painter.drawPath(bin);
    painter.drawLine(QPointF(18, 17), QPointF(18, 28));
    painter.drawLine(QPointF(22, 17), QPointF(22, 28));
    painter.end();
    // Set after painting on purpose: with the ratio in place earlier, the painter would scale the
    // coordinates above by two. The finished icon measures 20 × 20 logical pixels.
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

// The trigger: an icon button showing the chosen icon or the placeholder.
class IconTrigger : public QAbstractButton {
public:
    explicit IconTrigger(QWidget* parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }

protected:
    // Paints just the hover wash. The icon and the placeholder are child widgets laid over it, so
    // nothing else needs drawing here.
    void paintEvent(QPaintEvent*) override
    {
        if (!underMouse() || !isEnabled()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(foundation::withAlpha(foundation::AppTheme::forWidget(this).colors().onSurface, 0.08));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // The wash depends on underMouse(), so entering and leaving must each ask for a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};

} // namespace

DeleteIconMask::DeleteIconMask(FinanceIconSelection* selection, DomainId id, QWidget* parent)
    : QWidget(parent), selection_(selection), id_(std::move(id))
{
    setObjectName(QStringLiteral("finance-icon-delete-") + id_.value());
    setFixedSize(IconSelector::tile, IconSelector::tile);
    confirm_ = foundation::AppButton::iconButton(deleteIcon(), QStringLiteral("删除图标"), this);
    confirm_->setObjectName(QStringLiteral("finance-icon-delete-confirm"));
    confirm_->setToolTip(QStringLiteral("删除图标"));
    confirm_->setAccessibleName(QStringLiteral("删除图标"));
    foundation::ButtonStyle white;
    white.foreground = foundation::ButtonStyle::all(Qt::white);
    white.iconColor = foundation::ButtonStyle::all(Qt::white);
    white.iconSize = 22;
    confirm_->setStyleOverride(white);
    spinner_ = new foundation::AppSpinner(this);
    spinner_->setColor(Qt::white);
    spinner_->setStrokeWidth(2);
    spinner_->setFixedSize(20, 20);
    spinner_->move((IconSelector::tile - 20) / 2, (IconSelector::tile - 20) / 2);
    sync();
}

// Shows the spinner while the selection is deleting and the confirm button otherwise. syncMenu()
// calls this on each refresh for as long as the tile stays armed.
void DeleteIconMask::sync()
{
    const bool deleting = selection_ && selection_->deleting();
    spinner_->setVisible(deleting);
    confirm_->setVisible(!deleting);
    if (!deleting) {
        QPointer<FinanceIconSelection> selection = selection_;
        const DomainId id = id_;
        // The handler captures a guarded pointer and a copy of the id instead of the mask, so it
        // does not depend on the mask still existing and does nothing once the selection is gone.
        confirm_->setOnPressed([selection, id] {
            if (selection) {
                QCoro::connect(selection->remove(id), selection.data(), [] {});
            }
        });
    }
    // The button must have its final size before it is centred, since the offsets are computed
    // from its width and height.
    confirm_->adjustSize();
    confirm_->move((width() - confirm_->width()) / 2, (height() - confirm_->height()) / 2);
}

void DeleteIconMask::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor veil = QColor::fromRgba(0xFFB3261E);
    // Replaces the opaque alpha of the colour above, so the icon stays visible through the veil.
    veil.setAlphaF(0.72);
    painter.setBrush(veil);
    painter.drawRoundedRect(QRectF(rect()), 9.6, 9.6);
}

namespace icon_selector_detail {

// Only the Icon kind gets a FlowIcon; for the retry and upload tiles icon() stays null and
// paintEvent() draws a text label instead. Tiles handle no mouse events themselves, so presses
// pass up to the options block.
IconTile::IconTile(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind)
{
    setFixedSize(IconSelector::tile, IconSelector::tile);
    if (kind == Kind::Icon) {
        icon_ = new FlowIcon(IconSelector::tile, {}, std::nullopt, this);
        icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
        setObjectName(kind == Kind::Upload ? QStringLiteral("finance-icon-upload") : QStringLiteral("finance-icon-retry"));
        setAccessibleName(kind == Kind::Upload ? QStringLiteral("上传") : QStringLiteral("重试"));
    }
    setCursor(Qt::PointingHandCursor);
}

// Swaps the delete veil and takes ownership of the new one; null removes it.
void IconTile::setMask(DeleteIconMask* mask)
{
    if (mask_ == mask) {
        return;
    }
    if (mask_) {
        // Deferred deletion, because the change that disarms the tile can originate in a click on
        // this mask's own button. Hiding it makes it disappear at once.
        mask_->deleteLater();
        mask_->hide();
    }
    mask_ = mask;
    if (mask_) {
        // Reparenting hides a widget, so it has to be shown again, then raised above the icon.
        mask_->setParent(this);
        mask_->move(0, 0);
        mask_->show();
        mask_->raise();
    }
}

// Changes the text colour and nothing else. Refusing the press while a reorder runs is done in
// pressAt().
void IconTile::setEnabledLook(bool enabled)
{
    if (enabledLook_ != enabled) {
        enabledLook_ = enabled;
        update();
    }
}

void IconTile::paintEvent(QPaintEvent*)
{
    if (kind_ == Kind::Icon) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& theme = foundation::AppTheme::forWidget(this);
    const QColor text = enabledLook_ ? theme.colors().onSurfaceVariant : theme.disabledText();
    if (kind_ == Kind::Upload) {
        painter.setPen(QPen(theme.colors().outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    painter.setPen(text);
    painter.setFont(foundation::AppTheme::font(13));
    painter.drawText(rect(), Qt::AlignCenter, kind_ == Kind::Upload ? QStringLiteral("上传") : QStringLiteral("重试"));
}

IconOptionsBlock::IconOptionsBlock(IconSelector* selector, QWidget* parent) : QWidget(parent), selector_(selector)
{
    setObjectName(QStringLiteral("finance-icon-options"));
    // Without tracking, move events arrive only while a button is held, which is all that drag
    // detection needs.
    setMouseTracking(false);
}

void IconOptionsBlock::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    selector_->pressAt(event->position(), event->button(), event->globalPosition());
}

void IconOptionsBlock::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    selector_->moveTo(event->position(), event->globalPosition());
}

void IconOptionsBlock::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Only the left button ends a click or a drag; a right click has already done its work on
    // press.
    if (event->button() == Qt::LeftButton) {
        selector_->releaseAt(event->position());
    }
}

void IconOptionsBlock::leaveEvent(QEvent*)
{
    // Only the flag changes here. The target slot is worked out again at the next move or
    // auto-scroll tick.
    if (selector_->dragIndex_) {
        selector_->pointerInside_ = false;
    }
}

IconMenu::IconMenu(IconSelector* selector) : QWidget(selector, Qt::Popup | Qt::FramelessWindowHint), selector_(selector)
{
    setObjectName(QStringLiteral("finance-icon-menu"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMenuPadding, kMenuPadding, kMenuPadding, kMenuPadding);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The block keeps the fixed size that syncMenu() computes; the scroll area must not stretch it
    // to the viewport.
    scroll_->setWidgetResizable(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll_->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget() below takes ownership.
    block_ = new IconOptionsBlock(selector);
    scroll_->setWidget(block_);
    layout->addWidget(scroll_);
}

void IconMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const foundation::AppMenuStyle style = foundation::AppMenuStyle::of(selector_);
    painter.setPen(QPen(foundation::AppTheme::forWidget(selector_).divider(), 1));
    painter.setBrush(style.menuSurface());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.shape().radius, style.shape().radius);
}

// Single exit point for the menu: closeMenu() and a click outside both end up here, so the
// clean-up belongs in menuHidden() and not in the callers.
void IconMenu::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    selector_->menuHidden();
}

} // namespace icon_selector_detail

IconSelector::IconSelector(Params params, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    trigger_ = new IconTrigger(this);
    auto* triggerLayout = new QVBoxLayout(trigger_);
    triggerLayout->setContentsMargins(4, 4, 4, 4);
    triggerIcon_ = new FlowIcon(params.size, {}, std::nullopt, trigger_);
    // Lets clicks on the icon fall through to the trigger button; the placeholder gets the same
    // treatment.
    triggerIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* placeholder = new QLabel(trigger_);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    triggerPlaceholder_ = placeholder;
    triggerLayout->addWidget(triggerIcon_, 0, Qt::AlignCenter);
    triggerLayout->addWidget(triggerPlaceholder_, 0, Qt::AlignCenter);
    layout->addWidget(trigger_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    connect(trigger_, &QAbstractButton::clicked, this, [this] {
        if (menu_ && menu_->isVisible()) {
            closeMenu();
        } else {
            openMenu();
        }
    });
    // About 60 ticks a second while the pointer rests near an edge during a drag.
    autoScroll_.setInterval(16);
    connect(&autoScroll_, &QTimer::timeout, this, &IconSelector::autoScrollTick);
    // Must come last, as sync() uses the trigger, its icon and its placeholder.
    sync(std::move(params));
}

IconSelector::~IconSelector()
{
    autoScroll_.stop();
    if (subscribed_) {
        disconnect(subscribed_, nullptr, this, nullptr);
    }
    if (menu_) {
        // The popup is our child; stop it reaching back while it goes.
        menu_->blockSignals(true);
        // Deleted here so that the menu goes while the selector's members still exist; QWidget's
        // own child clean-up would run only after they were destroyed.
        delete menu_;
    }
}

// Takes new parameters and moves the change subscription if the selection differs. Calling it
// again with the same selection keeps the connection and the last seen error serial.
void IconSelector::sync(Params params)
{
    params_ = std::move(params);
    if (subscribed_ != params_.selection) {
        if (subscribed_) {
            disconnect(subscribed_, nullptr, this, nullptr);
        }
        subscribed_ = params_.selection;
        if (subscribed_) {
            // Start from the current serial, so an error raised before this selector subscribed is
            // not shown as a new toast.
            lastErrorSerial_ = subscribed_->actionErrorSerial();
            connect(subscribed_, &foundation::DisposeGuard::changed, this, &IconSelector::onSelectionChanged);
        }
    }
    trigger_->setObjectName(params_.buttonKey);
    syncTrigger();
    if (menu_) {
        syncMenu();
    }
}

// For example 4 entries give 4 × 72 − 8 = 280, and 9 entries give 6 × 72 − 8 = 424. Zero would
// give −8, so syncMenu() handles an empty block itself.
int IconSelector::blockWidth(int entries)
{
    return std::min(entries, kPerRow) * kStride - gap;
}

bool IconSelector::canOpen() const
{
    const FinanceIconSelection* s = params_.selection;
    if (s == nullptr || !params_.enabled || s->busy()) {
        return false;
    }
    // The retry and upload tiles count as entries, so the menu can open without a single icon as
    // long as one of them would be there.
    const int entries = static_cast<int>(s->icons().size()) + (s->loadError() ? 1 : 0) + (s->canUpload() ? 1 : 0);
    return entries > 0;
}

void IconSelector::onSelectionChanged()
{
    reportError();
    syncTrigger();
    if (menu_) {
        syncMenu();
    }
}

// The changed signal fires for many reasons; comparing serials shows each error once, and shows
// the same text again if it comes with a new serial.
void IconSelector::reportError()
{
    const FinanceIconSelection* s = params_.selection;
    if (s == nullptr || s->actionErrorSerial() == lastErrorSerial_) {
        return;
    }
    // Recorded even when there is no error text, so later signals with this serial return early.
    lastErrorSerial_ = s->actionErrorSerial();
    if (s->actionError()) {
        foundation::AppToast::error(this, *s->actionError());
    }
}

void IconSelector::syncTrigger()
{
    const FinanceIconSelection* s = params_.selection;
    const bool chosen = s != nullptr && s->selectedId().has_value();
    // Without a placeholder the icon widget is shown even when nothing is chosen.
    const bool showIcon = chosen || !params_.placeholder;
    triggerIcon_->setVisible(showIcon);
    triggerPlaceholder_->setVisible(!showIcon);
    if (showIcon) {
        triggerIcon_->sync(params_.size, s ? s->selectedUrl() : QString(), s ? s->pickedBytes() : std::nullopt);
    } else {
        // The cast holds because the constructor creates this widget as a QLabel.
        auto* label = static_cast<QLabel*>(triggerPlaceholder_);
        label->setText(*params_.placeholder);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, foundation::AppTheme::forWidget(this).colors().onSurfaceVariant);
        label->setPalette(palette);
    }
    trigger_->setToolTip(s != nullptr && s->loading() ? QStringLiteral("正在加载图标") : QStringLiteral("选择图标"));
    trigger_->setAccessibleName(trigger_->toolTip());
    // Stays enabled while the menu is visible, even if canOpen() turns false because the selection
    // became busy.
    trigger_->setEnabled(canOpen() || (menu_ && menu_->isVisible()));
}

void IconSelector::openMenu()
{
    if (!canOpen() || (menu_ && menu_->isVisible())) {
        return;
    }
    if (!menu_) {
        menu_ = new IconMenu(this);
    }
    // Fills and sizes the menu first; the placement below relies on its final width and height.
    syncMenu();
    // Below the trigger, kept on the screen.
    QPoint at = trigger_->mapToGlobal(QPoint(0, trigger_->height() + 4));
    if (const QScreen* screen = trigger_->screen()) {
        const QRect room = screen->availableGeometry();
        // Keeps the menu inside the screen horizontally. QRect::right() is the last pixel inside,
        // hence the + 1: with a room of 0 to 1919 and a menu 440 wide, a trigger at x = 1600 puts
        // the menu at 1920 − 440 = 1480.
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - menu_->width())));
        if (at.y() + menu_->height() > room.bottom() + 1) {
            // No room below, so the menu goes above the trigger with the same gap of 4, but not
            // past the top of the screen.
            at.setY(std::max(room.top(), trigger_->mapToGlobal(QPoint(0, 0)).y() - 4 - menu_->height()));
        }
    }
    menu_->move(at);
    menu_->show();
    FinanceIconSelection* s = params_.selection;
    // The menu is already showing the known icons; a load started now updates it through the
    // changed signal. It is skipped while a reorder is in progress.
    if (!s->reordering()) {
        QCoro::connect(s->load(false), s, [] {});
    }
}

void IconSelector::closeMenu()
{
    if (menu_ && menu_->isVisible()) {
        menu_->hide();
    }
}

void IconSelector::menuHidden()
{
    endDrag();
    pressedIndex_.reset();
    if (params_.selection) {
        params_.selection->cancelDelete();
    }
    // The trigger's enabled state depends on whether the menu is visible, so it has to be worked
    // out again.
    syncTrigger();
}

// Reconciles the menu with the selection: tiles are reused by id, so their icons, masks and
// running slides survive a refresh. Then it fixes the sizes of the block and the viewport.
void IconSelector::syncMenu()
{
    FinanceIconSelection* s = params_.selection;
    if (!menu_ || s == nullptr) {
        return;
    }
    IconOptionsBlock* block = menu_->block();
    const QList<FinanceIconEntry> icons = s->icons();
    QList<DomainId> order;
    QHash<DomainId, IconTile*> kept;
    for (qsizetype i = 0; i < icons.size(); ++i) {
        const FinanceIconEntry& entry = icons[i];
        // Taking each tile out of the map leaves behind exactly those whose icons are no longer
        // listed; they are removed after the loop.
        IconTile* tile = iconTiles_.take(entry.id);
        if (tile == nullptr) {
            tile = new IconTile(IconTile::Kind::Icon, block);
            tile->setObjectName(QStringLiteral("finance-icon-option-") + entry.id.value());
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            tile->show();
        }
        tile->setAccessibleName(QStringLiteral("图标 ") + QString::number(i + 1));
        const bool chosen = s->selectedId() == entry.id;
        tile->icon()->sync(IconSelector::tile, entry.url, chosen ? s->pickedBytes() : std::nullopt);
        const bool armed = s->deleteCandidate() == entry.id;
        if (armed && tile->mask() == nullptr) {
            tile->setMask(new DeleteIconMask(s, entry.id));
        } else if (!armed && tile->mask() != nullptr) {
            tile->setMask(nullptr);
        } else if (armed) {
            tile->mask()->sync();
        }
        kept.insert(entry.id, tile);
        order.append(entry.id);
    }
    for (IconTile* gone : std::as_const(iconTiles_)) {
        // The animation is a child of the tile and dies with it, so its entry must go first or
        // slides_ would keep a dangling pointer.
        slides_.remove(gone);
        gone->deleteLater();
        gone->hide();
    }
    iconTiles_ = kept;
    if (order != order_ && dragIndex_) {
        // Has to run before order_ is replaced, because the drag index refers to the old list.
        // Tiles already removed from iconTiles_ are skipped by the null checks in endDrag() and
        // layoutTiles().
        endDrag();  // the list changed under the drag
    }
    order_ = order;
    const auto keepTile = [block](IconTile*& tile, bool wanted, IconTile::Kind kind) {
        if (wanted && tile == nullptr) {
            tile = new IconTile(kind, block);
            tile->show();
        } else if (!wanted && tile != nullptr) {
            tile->deleteLater();
            tile->hide();
            tile = nullptr;
        }
    };
    keepTile(retryTile_, s->loadError().has_value(), IconTile::Kind::Retry);
    keepTile(uploadTile_, s->canUpload(), IconTile::Kind::Upload);
    if (retryTile_) {
        retryTile_->setToolTip(s->loadError().value_or(QString()));
    }
    if (uploadTile_) {
        uploadTile_->setEnabledLook(!s->reordering());
    }
    const int entries = static_cast<int>(order_.size()) + (retryTile_ ? 1 : 0) + (uploadTile_ ? 1 : 0);
    // Rounds up to whole rows: 7 icons plus the upload tile make 8 entries, (8 + 5) / 6 = 2 rows,
    // and a block of 424 × 136.
    const int rows = entries == 0 ? 0 : (entries + kPerRow - 1) / kPerRow;
    const QSize blockSize(entries == 0 ? 0 : blockWidth(entries), rows == 0 ? 0 : rows * kStride - gap);
    block->setFixedSize(blockSize);
    layoutTiles(false);
    // The padding leaves 320 − 16 = 304 for the viewport. Four rows need 280 and fit; five need
    // 352 and scroll.
    const int viewportHeight = std::min(blockSize.height(), maxMenuHeight - 2 * kMenuPadding);
    const bool scrolls = blockSize.height() > viewportHeight;
    // The scroll bar gets extra width of its own, so it does not cover the last column.
    const int scrollBar = scrolls ? menu_->scroll()->verticalScrollBar()->sizeHint().width() : 0;
    menu_->scroll()->setFixedSize(blockSize.width() + scrollBar, viewportHeight);
    menu_->adjustSize();
}

// Slots fill row by row: index 8 is column 2 of row 1, at (144, 72).
QPoint IconSelector::slotPosition(int index) const
{
    return QPoint((index % kPerRow) * kStride, (index / kPerRow) * kStride);
}

// Maps a tile's index to the slot it is shown in during a drag. With tile 1 held over slot 3, tile
// 1 maps to 3, tile 2 to 1 and tile 3 to 2, while 0 and 4 stay. With no target slot, each tile
// keeps its own place.
int IconSelector::displaySlot(int i) const
{
    if (!dragIndex_ || !targetSlot_) {
        return i;
    }
    const int drag = *dragIndex_;
    const int target = *targetSlot_;
    if (i == drag) {
        return target;
    }
    if (i < drag && target <= i) {
        return i + 1;
    }
    if (i > drag && target >= i) {
        return i - 1;
    }
    return i;
}

// Moves each tile to its display slot, at once or with a slide. A slide starts from the tile's
// current position, so a change of target midway continues smoothly.
void IconSelector::layoutTiles(bool animate)
{
    for (int i = 0; i < order_.size(); ++i) {
        IconTile* tile = iconTiles_.value(order_[i]);
        if (tile == nullptr) {
            continue;
        }
        const QPoint target = dragIndex_ && i < tileOffsets_.size()
                                  ? tileOffsets_.value(displaySlot(i), slotPosition(displaySlot(i)))
                                  : slotPosition(i);
        // Stop the earlier slide first, or two animations would move the same tile.
        if (QVariantAnimation* running = slides_.take(tile)) {
            running->stop();
            running->deleteLater();
        }
        if (!animate || tile->pos() == target) {
            tile->move(target);
            continue;
        }
        auto* slide = new QVariantAnimation(tile);
        slide->setDuration(slideMilliseconds);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setStartValue(QPointF(tile->pos()));
        slide->setEndValue(QPointF(target));
        connect(slide, &QVariantAnimation::valueChanged, tile,
                [tile](const QVariant& value) { tile->move(value.toPointF().toPoint()); });
        connect(slide, &QVariantAnimation::finished, this, [this, tile, slide] {
            // Remove the entry only if it still belongs to this slide, so a newer one for the same
            // tile stays registered.
            if (slides_.value(tile) == slide) {
                slides_.remove(tile);
            }
            slide->deleteLater();
        });
        slides_.insert(tile, slide);
        slide->start();
    }
    // The retry and upload tiles follow the icons, in that order, and take no part in the
    // shifting.
    int next = static_cast<int>(order_.size());
    if (retryTile_) {
        retryTile_->move(slotPosition(next++));
    }
    if (uploadTile_) {
        uploadTile_->move(slotPosition(next));
    }
}

// Tests the live positions of the tiles. The dragged tile is hidden and therefore never matches; a
// point in a gap gives −1.
int IconSelector::iconTileAt(QPointF point) const
{
    for (int i = 0; i < order_.size(); ++i) {
        IconTile* tile = iconTiles_.value(order_[i]);
        if (tile != nullptr && tile->isVisible() && tile->geometry().contains(point.toPoint())) {
            return i;
        }
    }
    return -1;
}

// Tests the positions captured when the drag began, not the sliding tiles, so the slot under a
// resting pointer does not flip as tiles move. Each square grows by half a gap: slot 1 spans x
// from 68 to 140. On a shared edge the lower index wins.
std::optional<int> IconSelector::slotAt(QPointF point) const
{
    for (int i = 0; i < tileOffsets_.size(); ++i) {
        const QRectF square(tileOffsets_[i], QSizeF(tile, tile));
        if (square.adjusted(-gap / 2.0, -gap / 2.0, gap / 2.0, gap / 2.0).contains(point)) {
            return i;
        }
    }
    return std::nullopt;
}

// A right press arms or disarms deletion, and a left press on an icon is only remembered, since it
// may become a click or a drag. Retry and upload act right away. Presses during a drag are
// ignored.
void IconSelector::pressAt(QPointF point, Qt::MouseButton button, QPointF global)
{
    FinanceIconSelection* s = params_.selection;
    if (s == nullptr || dragIndex_) {
        return;
    }
    const int index = iconTileAt(point);
    if (button == Qt::RightButton) {
        if (index >= 0) {
            s->toggleDeleteCandidate(order_[index]);
        }
        return;
    }
    if (button != Qt::LeftButton) {
        return;
    }
    pressGlobal_ = global;
    if (index >= 0) {
        pressedIndex_ = index;
        // Where inside the tile the pointer took hold; the floating image keeps this offset so
        // that it does not jump.
        grabOffset_ = point - QPointF(iconTiles_.value(order_[index])->pos());
        return;
    }
    pressedIndex_.reset();
    const QPoint at = point.toPoint();
    if (retryTile_ && retryTile_->geometry().contains(at)) {
        // Closing first lets menuHidden() cancel an armed delete before the load begins; the
        // upload branch below keeps the same order.
        closeMenu();
        QCoro::connect(s->load(true), s, [] {});
    } else if (uploadTile_ && uploadTile_->geometry().contains(at) && !s->reordering()) {
        closeMenu();
        QCoro::connect(s->upload(), s, [] {});
    }
}

void IconSelector::moveTo(QPointF point, QPointF global)
{
    FinanceIconSelection* s = params_.selection;
    if (s == nullptr || !menu_) {
        return;
    }
    if (!dragIndex_) {
        // A press becomes a drag only after the platform's drag distance, and not while the
        // selection is loading or reordering. Until then a release still counts as a click.
        if (!pressedIndex_ || (global - pressGlobal_).manhattanLength() < QApplication::startDragDistance() ||
            s->loading() || s->reordering()) {
            return;
        }
        startDrag(*pressedIndex_, global);
    }
    pointerInside_ = menu_->block()->rect().contains(point.toPoint());
    dragPointer_ = global;
    if (dragImage_) {
        dragImage_->move((menu_->mapFromGlobal(global) - grabOffset_).toPoint());
    }
    scrollAtPointer();
    const QRect viewport(menu_->scroll()->viewport()->mapToGlobal(QPoint(0, 0)), menu_->scroll()->viewport()->size());
    const bool nearEdge = global.y() < viewport.top() + kEdge || global.y() > viewport.bottom() - kEdge;
    // Start the timer only if there is something to scroll. The ticks then carry on without
    // further pointer movement.
    if (nearEdge && menu_->scroll()->verticalScrollBar()->maximum() > 0) {
        autoScroll_.start();
    } else {
        autoScroll_.stop();
    }
}

void IconSelector::releaseAt(QPointF point)
{
    FinanceIconSelection* s = params_.selection;
    const std::optional<int> pressed = pressedIndex_;
    pressedIndex_.reset();
    if (s == nullptr) {
        return;
    }
    if (dragIndex_) {
        const int dragged = *dragIndex_;
        pointerInside_ = menu_ && menu_->block()->rect().contains(point.toPoint());
        // The slot comes from the release point itself; a drop outside the block or beyond the
        // captured slots changes nothing.
        const std::optional<int> slot = pointerInside_ ? slotAt(point) : std::nullopt;
        const DomainId draggedId = order_.at(dragged);
        // endDrag() clears the drag state, so the dragged id and the slot are read before it.
        endDrag();
        if (slot && *slot < order_.size()) {
            // The target is named by the icon that holds the slot in the unshifted order. A drop
            // on the tile's own slot passes the same id twice.
            QCoro::connect(s->reorder(draggedId, order_[*slot]), s, [] {});
        }
        return;
    }
    // A click counts only if press and release hit the same tile.
    if (pressed && iconTileAt(point) == *pressed) {
        // Copied, because a change signalled by the calls below rebuilds order_.
        const DomainId id = order_[*pressed];
        s->cancelDelete();
        s->select(id);
        closeMenu();
    }
}

void IconSelector::startDrag(int index, QPointF global)
{
    dragIndex_ = index;
    targetSlot_ = index;
    // Freeze the slot positions; slotAt() and layoutTiles() work from this copy until the drag
    // ends.
    tileOffsets_.clear();
    for (int i = 0; i < order_.size(); ++i) {
        tileOffsets_.append(slotPosition(i));
    }
    IconTile* tile = iconTiles_.value(order_[index]);
    // A child of the menu and not of the block, so it neither scrolls with the tiles nor is
    // clipped by the viewport.
    dragImage_ = new FlowIcon(IconSelector::tile, tile->icon()->url(), std::nullopt, menu_);
    if (params_.selection->selectedId() == order_[index]) {
        dragImage_->sync(IconSelector::tile, tile->icon()->url(), params_.selection->pickedBytes());
    }
    dragImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragImage_->setAccessibleName(QString());
    dragImage_->move((menu_->mapFromGlobal(global) - grabOffset_).toPoint());
    dragImage_->show();
    dragImage_->raise();
    tile->hide();  // its place stays an empty gap
    pointerInside_ = true;
    dragPointer_ = global;
    layoutTiles(true);
}

// Works out the target slot from the last global pointer position. Because the position is mapped
// to the block anew each time, it also works after a scroll under a pointer that has not moved.
void IconSelector::scrollAtPointer()
{
    if (!dragPointer_ || !menu_) {
        return;
    }
    std::optional<int> slot;
    if (pointerInside_) {
        slot = slotAt(menu_->block()->mapFromGlobal(*dragPointer_));
    }
    // Lay out only when the slot changes; otherwise each pointer move would restart the slides.
    if (slot != targetSlot_) {
        targetSlot_ = slot;
        layoutTiles(true);
    }
}

void IconSelector::autoScrollTick()
{
    if (!dragPointer_ || !menu_) {
        autoScroll_.stop();
        return;
    }
    QScrollBar* bar = menu_->scroll()->verticalScrollBar();
    const QRect viewport(menu_->scroll()->viewport()->mapToGlobal(QPoint(0, 0)), menu_->scroll()->viewport()->size());
    const qreal y = dragPointer_->y();
    qreal step = 0;
    if (y < viewport.top() + kEdge) {
        // Speed grows with depth into the edge zone, up to 20 pixels a tick. With the viewport top
        // at 100 and the pointer at 112, (100 + 24 − 112) / 24 = 0.5, which gives a step of −10.
        step = -std::clamp((viewport.top() + kEdge - y) / kEdge, 0.0, 1.0) * 20;
    } else if (y > viewport.bottom() - kEdge) {
        step = std::clamp((y - (viewport.bottom() - kEdge)) / kEdge, 0.0, 1.0) * 20;
    }
    // Stop once the pointer has left the zone or the bar has reached its end; the next move near
    // an edge starts the timer again.
    if (step == 0 || (step < 0 && bar->value() == bar->minimum()) || (step > 0 && bar->value() == bar->maximum())) {
        autoScroll_.stop();
        return;
    }
    bar->setValue(bar->value() + qRound(step));
    // The content moved under the pointer, so the target slot may be another one now.
    scrollAtPointer();
}

// Drops all drag state and puts the tiles back in the order of order_, without animation. It can
// be called with no drag running, as menuHidden() does on each close; in that case the layout is
// left alone.
void IconSelector::endDrag()
{
    autoScroll_.stop();
    dragPointer_.reset();
    pointerInside_ = false;
    const bool recorded = dragIndex_.has_value();
    if (dragImage_) {
        dragImage_->deleteLater();
        dragImage_->hide();
        dragImage_ = nullptr;
    }
    if (!recorded) {
        return;
    }
    const int index = *dragIndex_;
    // Cleared before the layout below, so that displaySlot() and layoutTiles() no longer shift
    // anything.
    dragIndex_.reset();
    targetSlot_.reset();
    if (index < order_.size()) {
        if (IconTile* tile = iconTiles_.value(order_[index])) {
            tile->show();
        }
    }
    layoutTiles(false);
}

} // namespace finance
