/*
 * Shows a selector's entries in a pop-up window and turns keys, hovering and presses into focus
 * moves, a pick or a close. The selector drives it in a fixed order: build creates the rows and
 * sizes the window, place puts it on the screen, and after showing, focusInitial sets the focus
 * and scrolls to the choice. It keeps no copy of the data but reads the owner's labels, flags,
 * look and geometry each time, so build and place can run again on an open menu. Each instance
 * serves one opening: hiding it tells the owner and schedules its deletion.
 */
#pragma once

// The open menu of a MenuSelectorBase: a pop-up of the selector's entries in
// its look, placed by the selector and scrolled to its choice. Private to the
// selector.

#include "foundation/ui/picker/menu_selector.h"

#include "foundation/ui/layout/elided_label.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/menu/app_menu.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace foundation {

namespace menu_selector_detail {

// Writes the colour as #AARRGGBB, so its alpha survives in a style sheet: 0x66444444 becomes
// #66444444.
inline QString css(const QColor& color) { return color.name(QColor::HexArgb); }

} // namespace menu_selector_detail

class MenuSelectorMenu : public QWidget {
public:
    // Being a child of the trigger ties the menu's lifetime to it, while the Popup flag still
    // makes it a window of its own that gets presses from outside its bounds.
    MenuSelectorMenu(MenuSelectorBase* owner)
        : QWidget(owner->trigger(), Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), owner_(owner)
    {
        setObjectName(QStringLiteral("menu-selector-menu"));
        // The window is larger than the visible surface when there is a shadow, and the surface
        // has rounded corners. Both need the rest of the window to be see-through.
        setAttribute(Qt::WA_TranslucentBackground);
        auto* outer = new QVBoxLayout(this);
        surface_ = new Surface(this);
        outer->addWidget(surface_);
        auto* inner = new QVBoxLayout(surface_);
        inner->setSpacing(0);
        scroll_ = new QScrollArea(surface_);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lets the content widget follow the viewport's size, so the column can be taller than the
        // surface and scroll.
        scroll_->setWidgetResizable(true);
        // The scroll area, its viewport and the content all stay transparent, because the
        // background is painted by the surface behind them.
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
        scroll_->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
        inner->addWidget(scroll_);
        content_ = new QWidget;
        content_->setAutoFillBackground(false);
        content_->setAttribute(Qt::WA_StyledBackground, false);
        content_->setStyleSheet(QStringLiteral("background: transparent;"));
        column_ = new QVBoxLayout(content_);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        // The content is made without a parent, as the scroll area takes ownership of it here.
        scroll_->setWidget(content_);
    }

    QWidget* content() const { return content_; }
    QList<AppButton*> entries() const { return entries_; }

    // Builds the entries from the owner's current parameters.
    void build()
    {
        // Clears the rows of an earlier build, since an open menu is rebuilt in place. Deleting a
        // widget also takes it out of the column's layout, and labels inside a button go with it.
        // The list and the header pointer are reset right after, as they would otherwise point to
        // deleted buttons.
        for (QWidget* w : content_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            delete w;
        }
        entries_.clear();
        header_ = nullptr;
        const MenuSelectorLook& look = owner_->look_;
        const MenuSelectorGeometry g = owner_->geometry();
        const AppMenuStyle style = AppMenuStyle::of(owner_);
        const bool panel = look.panel.has_value();
        content_->setObjectName(look.menuKey);
        column_->setSpacing(g.spacing);

        // The surface.
        QMargins outerMargins(0, 0, 0, 0);
        if (panel) {
            surface_->background = look.panel->background;
            surface_->border = look.fitted ? BorderSide{QColor::fromRgba(0xFFCCCCCC), 1} : look.panel->border;
            surface_->radius = look.fitted ? 4 : look.panel->radius;
            // Removes a shadow left from an earlier build, in case the look has changed to a
            // panel.
            surface_->setGraphicsEffect(nullptr);
        } else {
            const MenuStyle menu = style.menuStyle();
            surface_->background = look.tableStyle ? AppTheme::forWidget(owner_).colors().surface : menu.background;
            surface_->border = menu.shape.border;
            surface_->radius = menu.shape.radius;
            auto* shadow = new QGraphicsDropShadowEffect(surface_);
            shadow->setBlurRadius(18);
            shadow->setOffset(0, 4);
            shadow->setColor(menu.shadow);
            // The surface owns its effect and deletes the previous one, so repeated builds do not
            // pile up shadows.
            surface_->setGraphicsEffect(shadow);
            // Room around the surface for the shadow to be drawn in. The bottom gets 4 more
            // because the shadow is shifted down by 4. place subtracts these margins again, so
            // that the surface and not the window lines up with the trigger.
            outerMargins = QMargins(AppMenu::shadowMargin, 0, AppMenu::shadowMargin, AppMenu::shadowMargin + 4);
        }
        layout()->setContentsMargins(outerMargins);
        surface_->layout()->setContentsMargins(g.padding);
        if (panel) {
            scroll_->verticalScrollBar()->setStyleSheet(QStringLiteral(
                "QScrollBar:vertical { background: transparent; width: 4px; margin: 0; }"
                "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 16px; margin: 0; }"
                "QScrollBar::add-line, QScrollBar::sub-line { height: 0; border: none; }"
                "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                                                            .arg(menu_selector_detail::css(QColor::fromRgba(0x66444444))));
        }

        const QFont b = owner_->baseTextStyle();
        QFont t = b;
        t.setPixelSize(16);
        const QFont fitted = MenuSelectorBase::fittedStyle(owner_);
        const QSize size(g.entryWidth, g.rowHeight);

        const int header = owner_->headerItem();
        // The panel's header repeats the choice at the place where the trigger was. Pressing it
        // closes the menu without a pick, and it takes no focus, so the keys move among the
        // entries only.
        if (header >= 0) {
            header_ = AppButton::textButton(QString(), content_);
            header_->setObjectName(QStringLiteral("menu-selector-header"));
            ButtonStyle plain = MenuSelectorBase::panelItemStyle(look.fitted, true, size, look.fitted ? fitted : t, owner_);
            header_->setStyleOverride(plain);
            header_->setFocusPolicy(Qt::NoFocus);
            header_->setOnPressed([this] { close(); });
            auto* row = new QHBoxLayout(header_);
            row->setContentsMargins(0, 0, look.fitted ? 0 : 4, 0);
            row->setSpacing(0);
            auto* text = new ElidedLabel(header_);
            // Presses on the text must reach the header button below it.
            text->setAttribute(Qt::WA_TransparentForMouseEvents);
            text->setObjectName(QStringLiteral("menu-selector-header-label"));
            const QFont font = MenuSelectorBase::panelFont(look.fitted, true, t, owner_);
            text->setFont(font);
            text->setStyleSheet(QStringLiteral("color: %1;").arg(menu_selector_detail::css(MenuSelectorBase::panelColor(look.fitted, true))));
            text->setFullText(owner_->labels_[header]);
            if (look.fitted) {
                text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
                // Together with the gap of 10 and the chevron of 7 this fills a fitted row exactly
                // when the label is the widest: 60 + 10 + 7 = 77, the entry width of a menu 99
                // wide. With a wider label elsewhere, the stretch at the end takes up the rest.
                text->setMinimumWidth(MenuSelectorBase::measureLabel(owner_->labels_[header], font).width());
                row->addWidget(text);
                row->addSpacing(10);
                auto* chevron = new FittedChevron(header_);
                chevron->setTurned(true);
                row->addWidget(chevron, 0, Qt::AlignVCenter);
                row->addStretch();
            } else {
                row->addWidget(text, 1);
                auto* chevron = new PageMenuChevron(QColor::fromRgba(0xFF444444), header_);
                // Points up because the menu is open; the trigger's own chevron is covered by the
                // panel.
                chevron->setTurned(true);
                row->addWidget(chevron, 0, Qt::AlignVCenter);
                row->addSpacing(10);
            }
            header_->setFixedSize(size);
            column_->addWidget(header_);
        }

        // Rows follow entryOrder, while names and picks use the item index. With the last of three
        // items pinned on top, the first row is "menu-selector-item-2".
        for (const int item : owner_->entryOrder()) {
            const bool selected = owner_->selected_.value(item);
            auto* entry = AppButton::textButton(owner_->labels_[item], content_);
            entry->setObjectName(QStringLiteral("menu-selector-item-%1").arg(item));
            entry->setAccessibleName(owner_->labels_[item]);
            ButtonStyle s;
            if (panel) {
                s = MenuSelectorBase::panelItemStyle(look.fitted, selected, size, look.fitted ? fitted : t, owner_);
            } else if (look.tableStyle) {
                s = style.tableItemStyle(AppTheme::forWidget(owner_).colors().surface, selected, b);
                s.alignment = Qt::AlignCenter;
                s.minimumSize = size;
            } else {
                s = style.itemStyle(selected, b);
                s.alignment = Qt::AlignVCenter | Qt::AlignLeft;
                s.minimumSize = size;
            }
            // A limited list and a panel count their height in equal rows, so their entries are
            // fixed in size. Other entries may grow in height only.
            if (look.maxVisibleItems || panel) {
                s.fixedSize = size;
            } else {
                s.minimumSize = size;
                s.maximumSize = QSize(size.width(), QWIDGETSIZE_MAX);
            }
            entry->setFixedWidth(size.width());
            if (look.maxVisibleItems || panel) {
                entry->setFixedHeight(size.height());
            } else {
                // Must run after the entry's width is set, which it reads, and before the style is
                // applied, since it may change the sizes in that style.
                wrapLabel(entry, s);
            }
            entry->setStyleOverride(s);
            entry->installEventFilter(this);
            // Asks for hover events, which eventFilter turns into focus.
            entry->setAttribute(Qt::WA_Hover);
            // Closes first and picks afterwards, so the callback finds the menu already hidden.
            // The guarded copy of the owner is needed because closing runs the owner's code, after
            // which the selector might be gone, and canOpen is asked again in case picking has
            // been turned off meanwhile.
            entry->setOnPressed([this, item] {
                const QPointer<MenuSelectorBase> owner(owner_);
                close();
                if (owner && owner->canOpen()) {
                    owner->pick(item);
                }
            });
            column_->addWidget(entry);
            entries_.append(entry);
        }

        // The surface is as tall as its rows need, up to maxHeight, beyond which they scroll. With
        // a padding of 4, three rows of 32 give 104, while twenty would need 648 and stop at the
        // default 360.
        const int contentHeight = column_->sizeHint().height();
        const int height = std::min(g.maxHeight, contentHeight + g.padding.top() + g.padding.bottom());
        surface_->setFixedSize(g.width, height);
        // Resizes the window to the surface plus the shadow margins; place relies on this size.
        adjustSize();
    }

    // Without a row limit a long label wraps onto more lines instead of being cut.
    static void wrapLabel(AppButton* entry, ButtonStyle& style)
    {
        // Measures with the font of the resting state, the one an entry has with no hover, press
        // or focus.
        const QFont font = style.textStyle({});
        const QMargins pad = style.padding.value_or(QMargins());
        const int room = entry->width() - pad.left() - pad.right();
        const QString text = entry->text();
        // A label that fits on one line stays the button's own text, and the style is left as it
        // was.
        if (QFontMetrics(font).horizontalAdvance(text) <= room) {
            return;
        }
        // The button's text is emptied so that it is not drawn under the wrapping label. The
        // accessible name was set before and still holds the full text.
        entry->setText(QString());
        auto* label = new QLabel(text, entry);
        label->setObjectName(QStringLiteral("menu-selector-item-label"));
        label->setWordWrap(true);
        label->setFont(font);
        // The label covers the entry, so it has to let presses and hovering through.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(style.alignment.value_or(Qt::AlignVCenter | Qt::AlignLeft));
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(menu_selector_detail::css(style.foreground({}))));
        auto* layout = new QVBoxLayout(entry);
        layout->setContentsMargins(pad);
        layout->addWidget(label);
        // Takes the wrapped text's height with its padding, but no less than a normal row: two
        // lines of 19 without padding give 38 instead of 32.
        const int height = std::max(style.minimumSize ? style.minimumSize->height() : 32,
                                    label->heightForWidth(room) + pad.top() + pad.bottom());
        style.minimumSize = QSize(entry->width(), height);
        style.fixedSize = QSize(entry->width(), height);
        entry->setFixedHeight(height);
    }

    void place()
    {
        const MenuSelectorGeometry g = owner_->geometry();
        const QMargins m = layout()->contentsMargins();
        QWidget* anchor = owner_->trigger();
        const bool below = !owner_->look_.panel;
        // Places the surface's corner, not the window's. A list under a trigger at y = 100 that is
        // 46 high starts at 100 + 46 + 4 = 150; a panel starts at the trigger's own top, plus its
        // offset.
        QPoint topLeft = anchor->mapToGlobal(QPoint(0, below ? anchor->height() : 0) + g.offset) -
                         QPoint(m.left(), m.top());
        if (const QScreen* screen = anchor->screen()) {
            // Keep the menu on the screen: no taller than it (the entries
            // scroll), and above the trigger when there is no room below.
            const QRect area = screen->availableGeometry();
            const int room = std::max(0, area.height() - m.top() - m.bottom());
            // Only the surface shrinks, and the scroll area inside it takes up the loss. The
            // window has to be resized before the checks below use its height.
            if (surface_->height() > room) {
                surface_->setFixedHeight(room);
                adjustSize();
            }
            // QRect's bottom is the last row inside the area, hence the + 1.
            if (topLeft.y() + height() > area.bottom() + 1) {
                // Mirrors the position: a list ends 4 pixels above the trigger, a panel ends at
                // the trigger's bottom edge. For a trigger at y = 700 and a surface of 168, the
                // list starts at 528 and ends at 696. The bottom margin is added back because the
                // shadow may overlap the trigger.
                const int above = anchor->mapToGlobal(QPoint(0, below ? 0 : anchor->height())).y() - height() +
                                  m.bottom() - (below ? g.offset.y() : 0);
                // With too little room above as well, the menu starts at the top of the screen and
                // may cover the trigger.
                topLeft.setY(std::max(area.top(), above));
            }
            // The shadow margins may hang over the screen's sides, but the surface may not. The
            // inner max keeps the upper limit from falling below the lower one on a narrow screen,
            // as std::clamp requires.
            topLeft.setX(std::clamp(topLeft.x(), area.left() - m.left(),
                                    std::max(area.left(), area.right() + 1 - width() + m.right())));
        }
        move(topLeft);
    }

    void focusInitial()
    {
        // The focus starts on the first entry, or on the choice when it is pinned. In a pinned
        // list the choice is the first row anyway; in a panel it can be any row.
        int focus = entries_.isEmpty() ? -1 : 0;
        if (owner_->look_.pinSelected) {
            const QList<int> order = owner_->entryOrder();
            for (int i = 0; i < order.size(); ++i) {
                if (owner_->selected_.value(order[i])) {
                    focus = i;
                    break;
                }
            }
        }
        if (focus >= 0) {
            entries_[focus]->setFocus(Qt::PopupFocusReason);
            scroll_->ensureWidgetVisible(entries_[focus], 0, 0);
        } else {
            // Without entries the window itself takes the focus, so that Esc still reaches
            // keyPressEvent.
            setFocus(Qt::PopupFocusReason);
        }
        // The current choice opens in view, wherever the focus starts.
        const QList<int> order = owner_->entryOrder();
        // Row i of entryOrder is entries_[i], because build fills the list in that order and
        // leaves the header out.
        for (int i = 0; i < order.size() && i < entries_.size(); ++i) {
            if (owner_->selected_.value(order[i])) {
                scroll_->ensureWidgetVisible(entries_[i], 0, 0);
                break;
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* entry = qobject_cast<AppButton*>(watched);
        const int index = static_cast<int>(entries_.indexOf(entry));
        // Anything that is not an entry ends here: a failed cast gives a null pointer, which is
        // not in the list.
        if (index < 0) {
            return QWidget::eventFilter(watched, event);
        }
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::Enter) {
            // Every entry takes the focus when the pointer hovers it.
            entry->setFocus(Qt::MouseFocusReason);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int n = static_cast<int>(entries_.size());
            int next = -1;
            switch (key->key()) {
            // Down and Up wrap around. With three entries, Down from 2 gives 3 % 3 = 0, and Up
            // from 0 gives (0 - 1 + 3) % 3 = 2; adding n keeps the remainder from turning
            // negative. n is at least 1, as the watched entry is in the list.
            case Qt::Key_Down: next = (index + 1) % n; break;
            case Qt::Key_Up: next = (index - 1 + n) % n; break;
            case Qt::Key_Home:
            case Qt::Key_PageUp: next = 0; break;
            case Qt::Key_End:
            case Qt::Key_PageDown: next = n - 1; break;
            case Qt::Key_Tab:
            case Qt::Key_Backtab: return true; // the focus stays in the open menu
            case Qt::Key_Escape: close(); return true;
            default: break;
            }
            // The key is consumed, so the button and the scroll area do not act on it too. Keys
            // without a target, such as Enter and Space, go on to the button.
            if (next >= 0) {
                entries_[next]->setFocus(Qt::TabFocusReason);
                scroll_->ensureWidgetVisible(entries_[next], 0, 0);
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    // Handles keys that no entry consumed, mainly while the window itself has the focus. Down then
    // enters the list at the first entry and Up at the last.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && !entries_.isEmpty()) {
            entries_[event->key() == Qt::Key_Down ? 0 : entries_.size() - 1]->setFocus(Qt::TabFocusReason);
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // A press on the trigger closes the menu and is not replayed there,
        // which would open it again at once.
        if (owner_ && !rect().contains(event->position().toPoint())) {
            const QWidget* trigger = owner_->trigger();
            if (trigger->rect().contains(trigger->mapFromGlobal(event->globalPosition().toPoint()))) {
                // Has to be set before the base class call below, which closes a pop-up on a press
                // outside it.
                setAttribute(Qt::WA_NoMouseReplay);
            }
        }
        QWidget::mousePressEvent(event);
    }

    // The common end of a pick, Esc, a press on the header and a press outside, so the owner is
    // told in one place. Deletion is deferred because the hiding often starts inside a handler of
    // one of this menu's own buttons, which must still exist when that handler returns.
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        if (owner_) {
            owner_->menuClosed();
        }
        deleteLater();
    }

private:
    // Paints the menu's rounded background and border from the values that build sets.
    class Surface : public QWidget {
    public:
        using QWidget::QWidget;
        QColor background;
        BorderSide border;
        qreal radius = 0;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // A pen draws half its width on either side of the line, so the box is moved in by
            // that half. A border of 2 on a surface 200 wide gives a box of 198, and the stroke
            // ends right at the edge.
            const qreal inset = border.width / 2;
            const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
            // A border without width or fully transparent gets no pen at all, since a pen of width
            // 0 would still draw a thin line.
            p.setPen(border.width > 0 && border.color.alpha() > 0 ? QPen(border.color, border.width) : Qt::NoPen);
            p.setBrush(background);
            p.drawRoundedRect(box, radius, radius);
        }
    };

    // Becomes null when the selector is destroyed, which hideEvent and mousePressEvent check for.
    QPointer<MenuSelectorBase> owner_;
    Surface* surface_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
    AppButton* header_ = nullptr;
    // In row order, so an index here is a row and not an item index.
    QList<AppButton*> entries_;
};

} // namespace foundation
