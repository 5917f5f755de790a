/*
 * Shows a button with the current page size and, when pressed, a pop-up list of sizes to choose
 * from. open() measures and places the list in window coordinates, then a single animation drives
 * reveal(), forwards to open and backwards to close. The pop-up is created on first use and kept,
 * but its items are rebuilt at each opening. However the pop-up gets hidden, its hideEvent() calls
 * animationFinished(), which resets the shared closing state. A pick starts the closing first and
 * reports the new size last; the displayed size changes when the owner calls setParams().
 */
#include "foundation/ui/menu/page_size_menu.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/menu/app_menu.h"
#include "foundation/ui/menu/app_menu_style.h"
#include "foundation/ui/theme/app_theme.h"

#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace foundation {

namespace {

constexpr int animationMs = 100;

QString sizeLabel(int size) { return QString::number(size) + QStringLiteral(" 条/页"); }

QFont bodyMedium() { return AppTheme::font(14); }

// Follows the platform's setting for animated menus; when that is off, the menu opens and closes
// in one step.
bool animationsDisabled() { return !QApplication::isEffectEnabled(Qt::UI_AnimateMenu); }

} // namespace

// Works in the coordinates of the overlay and keeps a margin of 8 to its edges and a gap of 4 to
// the anchor. Example without insets: an anchor at y 500 with height 40 in a 600 high window has
// 488 above and 48 below. Five items of 32 want 5 * 32 + 8 = 168, so the menu goes above, with its
// top at 500 - 4 - 168 = 328.
PageSizeMenuPlacement PageSizeMenuPlacement::compute(const QRect& anchor, QSize overlay, const QMargins& insets,
                                                     int itemCount, int itemHeight, int menuWidth)
{
    const int anchorBottom = anchor.y() + anchor.height();
    const int spaceAbove = std::max(0, anchor.y() - insets.top() - 8 - 4);
    const int spaceBelow = std::max(0, overlay.height() - insets.bottom() - 8 - anchorBottom - 4);
    const int wanted = itemCount * itemHeight + 8;
    PageSizeMenuPlacement placement;
    // Below is preferred. The menu flips only if it does not fit there and there is more room
    // above; if neither side is enough, it takes the larger one and its height is cut to that,
    // leaving the rest to scrolling.
    placement.above = spaceBelow < wanted && spaceAbove > spaceBelow;
    const int height = std::min(wanted, placement.above ? spaceAbove : spaceBelow);
    const int width = std::min(menuWidth, std::max(0, overlay.width() - insets.left() - insets.right() - 16));
    const int minLeft = insets.left() + 8;
    // The inner max keeps the upper bound from falling under minLeft in a narrow window, since
    // std::clamp needs ordered bounds. The menu then stays at the left margin.
    const int left = std::clamp(anchor.x(), minLeft, std::max(minLeft, overlay.width() - insets.right() - width - 8));
    const int top = placement.above ? anchor.y() - 4 - height : anchorBottom + 4;
    placement.box = QRect(left, top, width, height);
    placement.itemWidth = std::max(0, width - 8);
    return placement;
}

// The menu itself: a pop-up window holding the menu surface, which grows
// from the trigger's side and fades in while it opens.
class PageSizeMenuPopup : public QWidget {
public:
    explicit PageSizeMenuPopup(PageSizeMenu* menu)
        : QWidget(menu, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), menu_(menu)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAccessibleName(QStringLiteral("每页条数"));
        // A clipping frame: it is sized to the part shown so far, while the surface inside keeps
        // its full size and is moved behind it. The items are therefore not laid out again on each
        // animation frame.
        transition_ = new QWidget(this);
        transition_->setObjectName(QStringLiteral("table-page-size-transition"));
        surface_ = new AppMenuSurface(transition_);
        surface_->setObjectName(QStringLiteral("table-page-size-menu"));
        surface_->setGraphicsEffect(nullptr);  // a pop-up window has no room around it for a shadow
        scroll_ = new QScrollArea;
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setWidgetResizable(true);
        scroll_->viewport()->setAutoFillBackground(false);
        list_ = new QWidget;
        list_->setAutoFillBackground(false);
        auto* column = new QVBoxLayout(list_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        scroll_->setWidget(list_);
        surface_->setChild(scroll_);
    }

    // Builds the items and the box for the current parameters.
    void build(const PageSizeMenuParams& params, const QRect& anchor, QSize overlay)
    {
        const AppMenuStyle style = AppMenuStyle::of(menu_);
        // The same text style is used for measuring and for the items, so the measured sizes match
        // what is drawn.
        const QFont text = style.naturalTextStyle(bodyMedium());
        sizes_ = PageSizeMenu::sizesFor(params.pageSize);
        // One height and one width serve the whole list: at least 32 high and as wide as the
        // trigger, more if a label needs it.
        int itemHeight = 32;
        int menuWidth = anchor.width();
        for (int size : sizes_) {
            const QSize measured = style.measureItem(sizeLabel(size), text);
            itemHeight = std::max(itemHeight, measured.height());
            menuWidth = std::max(menuWidth, measured.width());
        }
        placement_ = PageSizeMenuPlacement::compute(anchor, overlay, QMargins(), static_cast<int>(sizes_.size()),
                                                    itemHeight, menuWidth);
        // Items from the last opening are deleted here. Deleting a widget also takes it out of its
        // layout, so the list starts empty.
        qDeleteAll(items_);
        items_.clear();
        for (int size : sizes_) {
            auto* item = AppButton::textButton(sizeLabel(size), list_);
            item->setObjectName(QStringLiteral("table-page-size-option-%1").arg(size));
            item->setAccessibleName(sizeLabel(size));
            item->setStyleOverride(style.itemStyle(size == params.pageSize, text));
            item->setFixedSize(placement_.itemWidth, itemHeight);
            item->setAttribute(Qt::WA_Hover);
            // The filter gives this window the items' hover and key events before the items handle
            // them.
            item->installEventFilter(this);
            // While busy, the items get no handler, so pressing one cannot change the size.
            if (!params.busy) {
                item->setOnPressed([this, size] { menu_->pick(size); });
            }
            list_->layout()->addWidget(item);
            // items_ and sizes_ stay in the same order; focusSelected() uses an index from one to
            // look up the other.
            items_.append(item);
        }
        surface_->setGeometry(QRect(QPoint(0, 0), placement_.box.size()));
    }

    const PageSizeMenuPlacement& placement() const { return placement_; }
    const QList<AppButton*>& items() const { return items_; }

    // Shows `progress` (0 closed … 1 open) of the menu.
    void reveal(qreal progress, const QPoint& overlayOrigin)
    {
        const QRect box = placement_.box;
        const int shown = static_cast<int>(std::round(box.height() * progress));
        // Grows away from the trigger: from the top edge below it, from the bottom edge above it.
        const QRect visible = placement_.above ? QRect(box.x(), box.bottom() + 1 - shown, box.width(), shown)
                                               : QRect(box.x(), box.y(), box.width(), shown);
        setGeometry(QRect(overlayOrigin + visible.topLeft(), visible.size()));
        transition_->setGeometry(rect());
        surface_->move(0, placement_.above ? shown - box.height() : 0);
        setWindowOpacity(progress);
    }

    // Starts keyboard use at the current size. If that item cannot take focus, the window takes it
    // instead, so that arrows and Escape still reach keyPressEvent().
    void focusSelected(int pageSize)
    {
        const qsizetype at = sizes_.indexOf(pageSize);
        if (at >= 0 && items_[at]->isEnabled()) {
            items_[at]->setFocus(Qt::PopupFocusReason);
        } else {
            setFocus(Qt::PopupFocusReason);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* item = qobject_cast<AppButton*>(watched);
        // The focus follows the pointer, so arrow keys continue from the item last hovered.
        if (item != nullptr && event->type() == QEvent::Enter && item->isEnabled()) {
            item->setFocus(Qt::MouseFocusReason);
        }
        if (item != nullptr && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const qsizetype at = items_.indexOf(item);
            if (key == Qt::Key_Down || key == Qt::Key_Up) {
                // The clamp stops at both ends instead of wrapping: Down on the last item focuses
                // the last item again.
                const qsizetype next = std::clamp<qsizetype>(at + (key == Qt::Key_Down ? 1 : -1), 0, items_.size() - 1);
                items_[next]->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                return true;  // the menu keeps the focus while it is open
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            // Goes through the owner's close() rather than hiding the window, so that the closing
            // animation runs.
            menu_->close();
            return;
        }
        // Reached when no item handled the key, for example when the window itself has the focus:
        // Down enters at the first item, Up at the last.
        if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && !items_.isEmpty()) {
            items_[event->key() == Qt::Key_Down ? 0 : items_.size() - 1]->setFocus(Qt::TabFocusReason);
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (!rect().contains(event->position().toPoint())) {
            // A press on the trigger only closes the menu; any other press
            // outside closes it and still reaches what it was meant for.
            const QPoint global = event->globalPosition().toPoint();
            AppButton* trigger = menu_->trigger();
            const bool onTrigger = QRect(trigger->mapToGlobal(QPoint(0, 0)), trigger->size()).contains(global);
            // Qt can replay a press that closed a pop-up to the widget underneath. On the trigger
            // that would call toggle() with the menu already hidden and open it again. The flag is
            // set on each outside press, so a value from an earlier one does not linger.
            setAttribute(Qt::WA_NoMouseReplay, onTrigger);
        }
        // For a press outside a pop-up window, the base class closes it at once, without the
        // animation.
        QWidget::mousePressEvent(event);
    }

    void hideEvent(QHideEvent* event) override
    {
        // Qt can hide a pop-up without going through PageSizeMenu::close(), so the cleanup hangs
        // on the hide event rather than on the end of the animation.
        QWidget::hideEvent(event);
        menu_->animationFinished();
    }

private:
    PageSizeMenu* menu_;
    QWidget* transition_;
    AppMenuSurface* surface_;
    QScrollArea* scroll_;
    QWidget* list_;
    QList<AppButton*> items_;
    QList<int> sizes_;
    PageSizeMenuPlacement placement_;
};

PageSizeMenu::PageSizeMenu(const PageSizeMenuParams& params, QWidget* parent)
    : QWidget(parent), trigger_(AppButton::textButton(QString(), this)), states_(new ButtonStatesController(this)),
      animation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("table-page-size-box"));
    setFixedSize(128, 40);
    trigger_->setObjectName(QStringLiteral("table-page-size"));
    trigger_->setGeometry(0, 0, 128, 40);
    trigger_->setStatesController(states_);
    trigger_->setOnPressed([this] { toggle(); });
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The window origin is read again for each frame, as placement_ is relative to the window.
        // Values that arrive while the pop-up is hidden are ignored.
        if (popup_ != nullptr && popup_->isVisible()) {
            popup_->reveal(value.toReal(), window()->mapToGlobal(QPoint(0, 0)));
        }
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        // Both directions end here; only a closing run may hide the pop-up.
        if (closing_ && popup_ != nullptr && popup_->isVisible()) {
            popup_->hide();
        }
    });
    setParams(params);
}

PageSizeMenu::~PageSizeMenu() = default;

QList<int> PageSizeMenu::sizesFor(int pageSize)
{
    QList<int> sizes{10, 20, 30, 50, 100};
    // The current size is added if it is not a standard one, so the list always has an entry to
    // mark: 25 gives 10, 20, 25, 30, 50, 100.
    if (!sizes.contains(pageSize)) {
        sizes.append(pageSize);
        std::sort(sizes.begin(), sizes.end());
    }
    return sizes;
}

void PageSizeMenu::setParams(const PageSizeMenuParams& params)
{
    params_ = params;
    trigger_->setText(sizeLabel(params.pageSize));
    // A busy trigger gets an empty handler. A menu that is already open is closed as well, since
    // its items were built with working handlers.
    trigger_->setOnPressed(params.busy ? std::function<void()>() : [this] { toggle(); });
    if (params.busy && isOpen()) {
        close();
    }
    syncTrigger();
}

void PageSizeMenu::syncTrigger()
{
    // Colours are read when painting, so the look follows the appearance the
    // menu sits in, whenever it was built.
    const QPointer<PageSizeMenu> self(this);
    ButtonStyle look;
    look.textStyle = [](InteractionStates) { return bodyMedium(); };
    look.foreground = [self](InteractionStates s) {
        const AppTheme& theme = AppTheme::forWidget(self);
        return s.testFlag(InteractionState::Disabled) ? theme.disabledText() : theme.text();
    };
    look.background = [self](InteractionStates s) {
        // The trigger stays lit while the menu is open, even without the pointer on it. This is
        // why opening and hiding the menu both call trigger_->update().
        const bool lit = self != nullptr && (self->isOpen() || s.testFlag(InteractionState::Hovered));
        return lit && !s.testFlag(InteractionState::Disabled) ? AppMenuStyle::of(self).hoverBackground()
                                                              : QColor(Qt::transparent);
    };
    look.overlay = ButtonStyle::all(Qt::transparent);
    look.side = [](InteractionStates) -> std::optional<BorderSide> { return std::nullopt; };
    look.shape = ButtonShape{ButtonShape::Rounded, 5};
    look.padding = QMargins(12, 0, 12, 0);
    look.fixedSize = QSize(128, 40);
    look.alignment = Qt::AlignCenter;
    look.animationDuration = 0;
    trigger_->setStyleOverride(look);
    trigger_->update();
}

bool PageSizeMenu::isOpen() const { return popup_ != nullptr && popup_->isVisible(); }

void PageSizeMenu::toggle()
{
    // isOpen() is still true during the closing run, so a toggle then lands in close(), which
    // returns because closing_ is set.
    if (isOpen()) {
        close();
    } else {
        open();
    }
}

void PageSizeMenu::open()
{
    if (params_.busy || isOpen()) {
        return;
    }
    if (popup_ == nullptr) {
        popup_ = new PageSizeMenuPopup(this);
    }
    QWidget* overlay = window();
    const QRect anchor(trigger_->mapTo(overlay, QPoint(0, 0)), trigger_->size());
    // Rebuilt each time, because the page size, the busy flag, the window size or the appearance
    // may have changed since the last opening.
    popup_->build(params_, anchor, overlay->size());
    closing_ = false;
    const int duration = animationsDisabled() ? 0 : animationMs;
    animation_->stop();
    animation_->setDuration(duration);
    animation_->setDirection(QAbstractAnimation::Forward);
    // Fast at first, then settling: halfway through the time the menu is at 1 - 0.5³ = 0.875 of
    // its height.
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    // The first state is set before show(), so the menu does not flash at an old size and opacity.
    // Without animation this call already shows it complete.
    popup_->reveal(duration == 0 ? 1.0 : 0.0, overlay->mapToGlobal(QPoint(0, 0)));
    popup_->show();
    popup_->focusSelected(params_.pageSize);
    if (duration > 0) {
        animation_->start();
    }
    trigger_->update();
}

void PageSizeMenu::close()
{
    // The closing_ check keeps a second call from restarting the animation that is already running
    // backwards.
    if (!isOpen() || closing_) {
        return;
    }
    closing_ = true;
    if (animation_->duration() == 0 || animationsDisabled()) {
        animation_->stop();
        popup_->hide();
        return;
    }
    animation_->stop();
    // Run backwards, the in-curve is also fast at first: halfway through, 0.5³ = 0.125 of the menu
    // is left.
    animation_->setEasingCurve(QEasingCurve::InCubic);
    animation_->setDirection(QAbstractAnimation::Backward);
    animation_->start();
}

void PageSizeMenu::pick(int size)
{
    if (closing_ || !isOpen()) {
        return;  // a closing menu takes no more picks
    }
    // Clears the hover state, which would otherwise keep the trigger's background lit after the
    // menu has gone.
    states_->setHovered(false);
    close();
    // Last, and from a copy: the screen may rebuild the pager in the callback.
    if (size != params_.pageSize && params_.onChanged) {
        // The callback may call setParams(), which replaces params_.onChanged; the copy keeps the
        // running function alive. Nothing after the call may touch this object, as it may be gone
        // by then.
        const auto onChanged = params_.onChanged;
        onChanged(size);
    }
}

// Runs on every hide of the pop-up, including one that cuts an animation short. Stopping the
// animation keeps a leftover run from going on, and clearing closing_ lets the next opening accept
// picks.
void PageSizeMenu::animationFinished()
{
    closing_ = false;
    animation_->stop();
    states_->setHovered(false);
    trigger_->update();
}

} // namespace foundation

#include "moc_page_size_menu.cpp"
