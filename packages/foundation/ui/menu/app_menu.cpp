/*
 * Builds a drop-down menu as a popup window: a painted surface, a scroll area inside it, and a
 * column of buttons inside that. setEntries fills the column and has to run before popup, which
 * measures the entries to choose a side of the anchor, a height and the first focus. items_ and
 * entries_ run in parallel, one button per entry, and the key handling uses one index for both.
 * Picking an entry closes the menu and then emits triggered with its index, while closed is
 * emitted from hideEvent.
 */
#include "foundation/ui/menu/app_menu.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/theme/app_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace foundation {

namespace {
// Marks a caller's content inside an entry, so a re-sync can replace it.
constexpr const char* contentProperty = "corvaneMenuEntryContent";
} // namespace

AppMenuSurface::AppMenuSurface(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    // The theme flag passed here makes no difference, since shadow() gives the same colour for
    // light and dark.
    shadow->setColor(AppMenuStyle(true).shadow());
    setGraphicsEffect(shadow);
}

void AppMenuSurface::setChild(QWidget* child)
{
    if (child_ == child) {
        return;
    }
    if (child_) {
        // This only takes the old child out of the layout. It keeps its parent and is not deleted.
        layout()->removeWidget(child_);
    }
    child_ = child;
    if (child) {
        layout()->addWidget(child);
    }
}

void AppMenuSurface::paintEvent(QPaintEvent*)
{
    const MenuStyle style = AppMenuStyle::of(this).menuStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts a 1-pixel border on whole pixels: in a 100-pixel width the line
    // runs at 0.5 and 99.5 and fills the first and last pixel columns.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(style.shape.border.color, style.shape.border.width));
    p.setBrush(style.background);
    p.drawRoundedRect(box, style.shape.radius, style.shape.radius);
}

AppMenu::AppMenu(QWidget* anchor)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), anchor_(anchor)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    // The margins come to 10, 5, 10 and 14 pixels. The bottom gets more than the top because the
    // surface's shadow is shifted 4 pixels down.
    outer->setContentsMargins(shadowMargin, shadowMargin / 2, shadowMargin, shadowMargin + 4);
    surface_ = new AppMenuSurface(this);
    outer->addWidget(surface_);
    // The entries scroll (the wheel, the keys) when the screen has no room for all of them.
    scroll_ = new QScrollArea(surface_);
    scroll_->setObjectName(QStringLiteral("app-menu-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    // The viewport and the list stay transparent so that the rounded background painted by the
    // surface shows through.
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll_->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("background: transparent;"));
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    // The scroll area takes ownership of list_, which was created without a parent.
    scroll_->setWidget(list_);
    surface_->setChild(scroll_);
}

void AppMenu::setEntries(const QList<AppMenuEntry>& entries)
{
    entries_ = entries;
    // Surplus buttons go from the end, so button i still stands for entry i and keeps its widget.
    while (items_.size() > entries.size()) {
        delete items_.takeLast();
    }
    const AppMenuStyle menuStyle = AppMenuStyle::of(anchor_);
    for (int i = 0; i < entries.size(); ++i) {
        const AppMenuEntry& entry = entries[i];
        if (i == items_.size()) {
            auto* item = AppButton::textButton(entry.label, list_);
            item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The focused button receives the keys, so the menu has to filter them to move the
            // focus or close.
            item->installEventFilter(this);
            listLayout_->addWidget(item);
            items_.append(item);
        }
        AppButton* item = items_[i];
        for (QWidget* old : item->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Only direct children carrying the mark are deleted; whatever else the button holds
            // stays.
            if (old->property(contentProperty).toBool()) {
                delete old;
            }
        }
        item->setText(entry.content ? QString() : entry.label);
        item->setIcon(entry.icon);
        item->setIconTinted(entry.tintIcon);
        item->setObjectName(entry.key.isEmpty() ? QStringLiteral("app-menu-item-%1").arg(i) : entry.key);
        item->setAccessibleName(entry.label);
        ButtonStyle style = entry.style.value_or(menuStyle.itemStyle(entry.selected));
        if (entry.content) {
            // A caller's own content in place of the label, inside the entry's padding.
            QWidget* content = entry.content(item);
            content->setProperty(contentProperty, true);
            content->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The layout is made once and reused when a later sync brings new content.
            if (!item->layout()) {
                new QHBoxLayout(item);
            }
            const QMargins padding = style.padding.value_or(QMargins());
            item->layout()->setContentsMargins(padding);
            item->layout()->addWidget(content);
            const QSize smallest = style.minimumSize.value_or(QSize(0, 0));
            // The button has no text in this case, so the content sets the minimum. A 100x40 hint
            // with padding 11, 5, 11, 5 grows to 122x50, which replaces a minimum of 0x32.
            style.minimumSize = smallest.expandedTo(content->sizeHint().grownBy(padding));
        }
        item->setStyleOverride(style);
        if (entry.enabled) {
            item->setOnPressed([this, i] {
                // Closing first means that closed is emitted before triggered. The handler holds
                // an index, not an entry, and is replaced on the next sync.
                close();
                emit triggered(i);
            });
        } else {
            // A reused button may still hold the handler of an enabled entry from an earlier sync.
            item->setOnPressed(nullptr);
        }
    }
}

AppButton* AppMenu::item(int index) const { return index >= 0 && index < items_.size() ? items_[index] : nullptr; }

void AppMenu::popup(int gap)
{
    const AppMenuStyle style = AppMenuStyle::of(anchor_);
    int width = minimumWidth_;
    for (const AppMenuEntry& entry : entries_) {
        // The 8 extra pixels equal the surface's left and right margins of 4 each.
        width = std::max(width, style.measureItem(entry.label).width() + 8);
    }
    const QMargins margins = layout()->contentsMargins();
    const QMargins inner = surface_->layout()->contentsMargins();
    const int listHeight = list_->sizeHint().height();
    // Everything above and below the viewport: 5 + 14 for the window margins and 4 + 4 for the
    // surface, 27 pixels in all.
    const int chrome = margins.top() + margins.bottom() + inner.top() + inner.bottom();
    int viewportHeight = listHeight;
    const int anchorTop = anchor_->mapToGlobal(QPoint(0, 0)).y();
    const int anchorBottom = anchorTop + anchor_->height();
    bool above = false;
    QRect area;
    // Without a screen, area stays invalid: the menu opens below at full height and its position
    // is not clamped.
    if (const QScreen* screen = anchor_->screen()) {
        area = screen->availableGeometry();
        // Below when all of it fits there, above when only that fits; else
        // the larger side, scrolling. The whole pop-up, shadow included, stays on the screen.
        const int roomBelow =
            area.bottom() + 1 - (anchorBottom + gap) - inner.top() - inner.bottom() - margins.bottom();
        // On a screen from 0 to 1080 with no gap and an anchor from 960 to 1000, there are 1080 -
        // 1000 - 8 - 14 = 58 pixels below and 960 - 8 - 5 = 947 above, so a 200-pixel list opens
        // above. The + 1 for the room below is there because QRect::bottom() is the last row
        // inside.
        const int roomAbove = anchorTop - gap - area.top() - inner.top() - inner.bottom() - margins.top();
        if (listHeight > roomBelow) {
            above = listHeight <= roomAbove || roomAbove > roomBelow;
            viewportHeight = std::max(0, std::min(listHeight, above ? roomAbove : roomBelow));
        }
    }
    const bool scrolls = viewportHeight < listHeight;
    if (scrolls) {
        // The scroll bar takes its width from the viewport, so the window grows by as much to keep
        // the labels' room.
        width += scroll_->verticalScrollBar()->sizeHint().width();
    }
    scroll_->setFixedHeight(viewportHeight);
    adjustSize();
    resize(width + margins.left() + margins.right(), viewportHeight + chrome);
    // Taking off the margins lines up the visible surface with the anchor, not the transparent
    // window edge: an anchor at x 100 puts the window at 90.
    QPoint topLeft(anchor_->mapToGlobal(QPoint(0, 0)).x() - margins.left(), anchorBottom + gap - margins.top());
    if (above) {
        // With the anchor's top at 960 and a window 227 high, y is 960 - 213 = 747, and the
        // surface ends right at 960.
        topLeft.setY(anchorTop - gap - (height() - margins.bottom()));
    }
    if (area.isValid()) {
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires, when the menu is wider than the screen.
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - this->width())));
    }
    move(topLeft);
    show();
    int focus = -1;
    for (int i = 0; i < entries_.size(); ++i) {
        // The first enabled entry is taken, then replaced by an enabled selected one if there is
        // any. A selected but disabled entry is passed over.
        if (entries_[i].enabled && (focus < 0 || entries_[i].selected)) {
            focus = i;
            if (entries_[i].selected) {
                break;
            }
        }
    }
    // A menu opened again may still be scrolled from the last time.
    scroll_->verticalScrollBar()->setValue(0);
    if (focus >= 0) {
        items_[focus]->setFocus(Qt::PopupFocusReason);
        // The current choice opens in view, with a row of its neighbours when there is one.
        scroll_->ensureWidgetVisible(items_[focus], 0, std::min(items_[focus]->height(), viewportHeight / 3));
    } else {
        // With no enabled entry the menu takes the focus itself, so keyPressEvent still gets
        // Escape.
        setFocus(Qt::PopupFocusReason);
    }
}

void AppMenu::moveFocus(int from, int step)
{
    const int n = static_cast<int>(items_.size());
    for (int k = 1; k <= n; ++k) {
        // The second % is needed because C++ keeps the sign: from 0 with step -1 and three
        // entries, -1 % 3 is -1, and adding 3 gives 2, the last entry. Disabled entries are
        // skipped, and if none is enabled the focus stays put.
        const int i = ((from + step * k) % n + n) % n;
        if (entries_[i].enabled) {
            items_[i]->setFocus(Qt::TabFocusReason);
            scroll_->ensureWidgetVisible(items_[i], 0, 0);
            return;
        }
    }
}

bool AppMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The cast pointer is only compared with the list, not used. Keys not handled below, Enter
        // among them, go on to the button.
        const int index = static_cast<int>(items_.indexOf(static_cast<AppButton*>(watched)));
        switch (key->key()) {
        case Qt::Key_Down:
            moveFocus(index, 1);
            return true;
        case Qt::Key_Up:
            moveFocus(index, -1);
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true; // focus stays inside the open menu
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AppMenu::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Down:
        // Used when the menu itself has the focus: starting from -1, Down tries entry 0 first, and
        // Up from 0 wraps round to the last.
        moveFocus(-1, 1);
        return;
    case Qt::Key_Up:
        moveFocus(0, -1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AppMenu::mousePressEvent(QMouseEvent* event)
{
    // A press on the anchor closes the menu and is not replayed there, which
    // would open it again at once.
    if (!rect().contains(event->position().toPoint()) &&
        anchor_->rect().contains(anchor_->mapFromGlobal(event->globalPosition().toPoint()))) {
        setAttribute(Qt::WA_NoMouseReplay);
    }
    // QWidget's handler closes a popup when the press lies outside it, so the attribute has to be
    // set before this call.
    QWidget::mousePressEvent(event);
}

void AppMenu::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit closed();
}

} // namespace foundation

#include "moc_app_menu.cpp"
