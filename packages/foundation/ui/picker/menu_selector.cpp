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

namespace {

QColor textColor(bool light) { return QColor::fromRgba(light ? 0xFF222222 : 0xFFFFFFFF); }

QString css(const QColor& color) { return color.name(QColor::HexArgb); }


} // namespace

// ---- chevrons ----

PageMenuChevron::PageMenuChevron(const QColor& color, QWidget* parent) : QWidget(parent), color_(color)
{
    setFixedSize(10, 8);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageMenuChevron::setColor(const QColor& color)
{
    if (color_ != color) {
        color_ = color;
        update(); // repainted only when the colour changes
    }
}

void PageMenuChevron::setTurned(bool turned)
{
    if (turned_ != turned) {
        turned_ = turned;
        update();
    }
}

void PageMenuChevron::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect());
    if (turned_) {
        p.translate(10, 8);
        p.rotate(180);
    }
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.moveTo(4.20171, 6.93333);
    path.cubicTo(4.60171, 7.46667, 5.40171, 7.46667, 5.80171, 6.93333);
    path.lineTo(9.80171, 1.6);
    path.cubicTo(10.2961, 0.940763, 9.82575, 0, 9.00171, 0);
    path.lineTo(1.00171, 0);
    path.cubicTo(0.177664, 0, -0.292718, 0.940764, 0.201709, 1.6);
    path.closeSubpath();
    p.fillPath(path, color_);
}

FittedChevron::FittedChevron(QWidget* parent) : QWidget(parent)
{
    setFixedSize(7, 5);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FittedChevron::setTurned(bool turned)
{
    if (turned_ != turned) {
        turned_ = turned;
        update();
    }
}

void FittedChevron::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (turned_) {
        p.translate(7, 5);
        p.rotate(180);
    }
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.moveTo(3.85088, 4.51196);
    path.cubicTo(3.65072, 4.76216, 3.27018, 4.76216, 3.07001, 4.51196);
    path.lineTo(0.110327, 0.812348);
    path.cubicTo(-0.151578, 0.484966, 0.0815085, 0, 0.500762, 0);
    path.lineTo(6.42014, 0);
    path.cubicTo(6.83939, 0, 7.07248, 0.484966, 6.81057, 0.812348);
    path.lineTo(3.85088, 4.51196);
    path.closeSubpath();
    p.fillPath(path, QColor(QStringLiteral("#666666")));
}

// ---- the open menu ----

class MenuSelectorMenu : public QWidget {
public:
    MenuSelectorMenu(MenuSelectorBase* owner)
        : QWidget(owner->trigger(), Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), owner_(owner)
    {
        setObjectName(QStringLiteral("menu-selector-menu"));
        setAttribute(Qt::WA_TranslucentBackground);
        auto* outer = new QVBoxLayout(this);
        surface_ = new Surface(this);
        outer->addWidget(surface_);
        auto* inner = new QVBoxLayout(surface_);
        inner->setSpacing(0);
        scroll_ = new QScrollArea(surface_);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setWidgetResizable(true);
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
        scroll_->setWidget(content_);
    }

    QWidget* content() const { return content_; }
    QList<AppButton*> entries() const { return entries_; }

    // Builds the entries from the owner's current parameters.
    void build()
    {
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
            surface_->setGraphicsEffect(shadow);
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
                                                            .arg(css(QColor::fromRgba(0x66444444))));
        }

        const QFont b = owner_->baseTextStyle();
        QFont t = b;
        t.setPixelSize(16);
        const QFont fitted = MenuSelectorBase::fittedStyle(owner_);
        const QSize size(g.entryWidth, g.rowHeight);

        const int header = owner_->headerItem();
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
            text->setAttribute(Qt::WA_TransparentForMouseEvents);
            text->setObjectName(QStringLiteral("menu-selector-header-label"));
            const QFont font = MenuSelectorBase::panelFont(look.fitted, true, t, owner_);
            text->setFont(font);
            text->setStyleSheet(QStringLiteral("color: %1;").arg(css(MenuSelectorBase::panelColor(look.fitted, true))));
            text->setFullText(owner_->labels_[header]);
            if (look.fitted) {
                text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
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
                chevron->setTurned(true);
                row->addWidget(chevron, 0, Qt::AlignVCenter);
                row->addSpacing(10);
            }
            header_->setFixedSize(size);
            column_->addWidget(header_);
        }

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
                wrapLabel(entry, s);
            }
            entry->setStyleOverride(s);
            entry->installEventFilter(this);
            entry->setAttribute(Qt::WA_Hover);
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

        const int contentHeight = column_->sizeHint().height();
        const int height = std::min(g.maxHeight, contentHeight + g.padding.top() + g.padding.bottom());
        surface_->setFixedSize(g.width, height);
        adjustSize();
    }

    // Without a row limit a long label wraps onto more lines instead of being cut.
    static void wrapLabel(AppButton* entry, ButtonStyle& style)
    {
        const QFont font = style.textStyle({});
        const QMargins pad = style.padding.value_or(QMargins());
        const int room = entry->width() - pad.left() - pad.right();
        const QString text = entry->text();
        if (QFontMetrics(font).horizontalAdvance(text) <= room) {
            return;
        }
        entry->setText(QString());
        auto* label = new QLabel(text, entry);
        label->setObjectName(QStringLiteral("menu-selector-item-label"));
        label->setWordWrap(true);
        label->setFont(font);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(style.alignment.value_or(Qt::AlignVCenter | Qt::AlignLeft));
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(style.foreground({}))));
        auto* layout = new QVBoxLayout(entry);
        layout->setContentsMargins(pad);
        layout->addWidget(label);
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
        QPoint topLeft = anchor->mapToGlobal(QPoint(0, below ? anchor->height() : 0) + g.offset) -
                         QPoint(m.left(), m.top());
        if (const QScreen* screen = anchor->screen()) {
            // Keep the menu on the screen: no taller than it (the entries
            // scroll), and above the trigger when there is no room below.
            const QRect area = screen->availableGeometry();
            const int room = std::max(0, area.height() - m.top() - m.bottom());
            if (surface_->height() > room) {
                surface_->setFixedHeight(room);
                adjustSize();
            }
            if (topLeft.y() + height() > area.bottom() + 1) {
                const int above = anchor->mapToGlobal(QPoint(0, below ? 0 : anchor->height())).y() - height() +
                                  m.bottom() - (below ? g.offset.y() : 0);
                topLeft.setY(std::max(area.top(), above));
            }
            topLeft.setX(std::clamp(topLeft.x(), area.left() - m.left(),
                                    std::max(area.left(), area.right() + 1 - width() + m.right())));
        }
        move(topLeft);
    }

    void focusInitial()
    {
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
            setFocus(Qt::PopupFocusReason);
        }
        // The current choice opens in view, wherever the focus starts.
        const QList<int> order = owner_->entryOrder();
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
            if (next >= 0) {
                entries_[next]->setFocus(Qt::TabFocusReason);
                scroll_->ensureWidgetVisible(entries_[next], 0, 0);
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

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
                setAttribute(Qt::WA_NoMouseReplay);
            }
        }
        QWidget::mousePressEvent(event);
    }

    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        if (owner_) {
            owner_->menuClosed();
        }
        deleteLater();
    }

private:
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
            const qreal inset = border.width / 2;
            const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
            p.setPen(border.width > 0 && border.color.alpha() > 0 ? QPen(border.color, border.width) : Qt::NoPen);
            p.setBrush(background);
            p.drawRoundedRect(box, radius, radius);
        }
    };

    QPointer<MenuSelectorBase> owner_;
    Surface* surface_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
    AppButton* header_ = nullptr;
    QList<AppButton*> entries_;
};

// ---- the selector ----

MenuSelectorBase::MenuSelectorBase(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    trigger_ = AppButton::textButton(QString(), this);
    trigger_->setObjectName(QStringLiteral("menu-selector-trigger"));
    trigger_->installEventFilter(this);
    layout->addWidget(trigger_);
    auto* row = new QHBoxLayout(trigger_);
    row->setSpacing(0);
    tableGap_ = new QWidget(trigger_);
    tableGap_->setFixedWidth(10);
    tableGap_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(tableGap_);
    triggerLabel_ = new ElidedLabel(trigger_);
    triggerLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    triggerLabel_->setObjectName(QStringLiteral("menu-selector-label"));
    row->addWidget(triggerLabel_, 1);
    chevron_ = new PageMenuChevron(Qt::black, trigger_);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    fittedChevron_ = new FittedChevron(trigger_);
    row->addWidget(fittedChevron_, 0, Qt::AlignVCenter);
    setFocusProxy(trigger_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    syncTrigger();
}

MenuSelectorBase::~MenuSelectorBase()
{
    if (menu_) {
        delete menu_.data();
    }
}

void MenuSelectorBase::setBase(const QString& label, const QStringList& labels, const QList<bool>& selected,
                               bool canPick, const MenuSelectorLook& look)
{
    const bool wasOpen = isMenuOpen();
    const bool closes = labels != labels_ || selected != selected_ || look.maxVisibleItems != look_.maxVisibleItems ||
                        look.pinSelected != look_.pinSelected;
    label_ = label;
    labels_ = labels;
    selected_ = selected;
    canPick_ = canPick;
    look_ = look;
    syncTrigger();
    if (!wasOpen) {
        return;
    }
    if (closes || !canOpen()) {
        // Closed after the current frame, and only if the selector still lives then.
        closePending_ = true;
        QTimer::singleShot(0, this, [this] {
            if (closePending_) {
                closePending_ = false;
                closeMenu();
            }
        });
    } else {
        menu_->build();
        menu_->place();
    }
}

bool MenuSelectorBase::isMenuOpen() const { return menu_ && menu_->isVisible(); }

QWidget* MenuSelectorBase::menu() const { return isMenuOpen() ? menu_.data() : nullptr; }

QWidget* MenuSelectorBase::menuContent() const { return isMenuOpen() ? menu_->content() : nullptr; }

void MenuSelectorBase::openMenu()
{
    if (!canOpen() || isMenuOpen()) {
        return;
    }
    closePending_ = false;
    menu_ = new MenuSelectorMenu(this);
    menu_->build();
    menu_->place();
    menu_->show();
    menu_->focusInitial();
    fittedChevron_->setTurned(true);
}

void MenuSelectorBase::closeMenu()
{
    if (isMenuOpen()) {
        menu_->close();
    }
}

void MenuSelectorBase::toggle()
{
    if (isMenuOpen()) {
        closeMenu();
    } else {
        openMenu();
    }
}

void MenuSelectorBase::pick(int item) { picked(item); }

void MenuSelectorBase::menuClosed()
{
    fittedChevron_->setTurned(false);
    if (trigger_->isVisible()) {
        trigger_->setFocus(Qt::PopupFocusReason);
    }
}

QList<int> MenuSelectorBase::entryOrder() const
{
    QList<int> order;
    if (look_.pinSelected && !look_.panel) {
        for (int i = 0; i < labels_.size(); ++i) {
            if (selected_.value(i)) {
                order.append(i);
            }
        }
        for (int i = 0; i < labels_.size(); ++i) {
            if (!selected_.value(i)) {
                order.append(i);
            }
        }
        return order;
    }
    for (int i = 0; i < labels_.size(); ++i) {
        order.append(i);
    }
    return order;
}

int MenuSelectorBase::headerItem() const
{
    if (!look_.pinSelected || !look_.panel) {
        return -1;
    }
    return static_cast<int>(selected_.indexOf(true));
}

QFont MenuSelectorBase::baseTextStyle() const
{
    const AppMenuStyle style = AppMenuStyle::of(this);
    if (look_.tableStyle) {
        return style.naturalTextStyle(font());
    }
    return style.naturalTextStyle(std::nullopt, 16);
}

QFont MenuSelectorBase::fittedStyle(const QWidget*)
{
    QFont font = AppTheme::font(14, 400);
    return font;
}

QSize MenuSelectorBase::measureLabel(const QString& text, const QFont& style)
{
    QFont regular = style;
    regular.setWeight(QFont::Normal);
    QFont bold = style;
    bold.setWeight(QFont::Bold);
    const QFontMetricsF a(regular);
    const QFontMetricsF c(bold);
    return QSize(static_cast<int>(std::ceil(std::max(a.horizontalAdvance(text), c.horizontalAdvance(text)))),
                 static_cast<int>(std::ceil(std::max(a.height(), c.height()))));
}

QColor MenuSelectorBase::panelColor(bool fitted, bool selected)
{
    const QColor color = QColor::fromRgba(fitted ? 0xFF333333 : 0xFF444444);
    return selected ? color : withAlpha(color, 0.5);
}

QFont MenuSelectorBase::panelFont(bool fitted, bool selected, const QFont& style, const QWidget* context)
{
    if (fitted) {
        return fittedStyle(context);
    }
    QFont font = style;
    font.setPixelSize(16);
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    return font;
}

ButtonStyle MenuSelectorBase::panelItemStyle(bool fitted, bool selected, const QSize& size, const QFont& style,
                                             const QWidget* context)
{
    const QColor color = panelColor(fitted, selected);
    const QFont font = panelFont(fitted, selected, style, context);
    ButtonStyle s;
    s.textStyle = [font](InteractionStates) { return font; };
    s.background = ButtonStyle::all(Qt::transparent);
    s.overlay = ButtonStyle::all(Qt::transparent); // panel entries have no hover or press highlight
    s.foreground = ButtonStyle::all(color);
    s.iconColor = ButtonStyle::all(color);
    s.side = [](InteractionStates) { return std::optional<BorderSide>(); };
    s.shape = ButtonShape{ButtonShape::Rounded, 0};
    s.padding = fitted ? QMargins() : QMargins(0, 0, 4, 0);
    s.minimumSize = size;
    s.fixedSize = size;
    s.alignment = Qt::AlignVCenter | Qt::AlignLeft;
    s.animationDuration = 0;
    return s;
}

MenuSelectorGeometry MenuSelectorBase::geometry() const
{
    MenuSelectorGeometry g;
    const AppMenuStyle style = AppMenuStyle::of(this);
    const QFont b = baseTextStyle();
    const QList<int> order = entryOrder();
    const int header = headerItem();
    int w = look_.minWidth;
    int h = 32;
    if (look_.maxVisibleItems) {
        for (const int item : order) {
            const QSize size = style.measureItem(labels_[item], b);
            h = std::max(h, size.height());
            w = std::max(w, size.width());
        }
    }
    QMargins p(4, 4, 4, 4);
    if (look_.tableStyle) {
        p = QMargins();
    }
    if (look_.panel) {
        p = look_.panel->padding;
    }
    int spacing = look_.panel ? look_.panel->spacing : 0;
    if (look_.panel) {
        QFont t = b;
        t.setPixelSize(16);
        int height = 0;
        int widest = 0;
        for (const int item : order) {
            const QSize size = measureLabel(labels_[item], t);
            height = std::max(height, size.height());
            widest = std::max(widest, size.width());
        }
        h = std::max(height, 16);
        p.setTop(std::max(0, ((look_.fitted ? 34 : 46) - h) / 2));
        w = std::max(look_.minWidth, widest + p.left() + p.right() + 24);
        if (look_.fitted) {
            const QFont fitted = fittedStyle(this);
            QSize widest = measureLabel(label_, fitted);
            for (const int item : order) {
                widest = widest.expandedTo(measureLabel(labels_[item], fitted));
            }
            h = widest.height();
            p = QMargins(11, 11, 11, 11);
            spacing = 15;
            w = widest.width() + 10 + 7 + 22;
        }
    }
    int rows = static_cast<int>(order.size()) + (header >= 0 ? 1 : 0);
    if (look_.maxVisibleItems) {
        rows = std::min(*look_.maxVisibleItems, std::max(1, rows));
    }
    int maxHeight = 360;
    if (look_.panel) {
        maxHeight = rows * h + std::max(rows - 1, 0) * spacing + p.top() + p.bottom();
    } else if (look_.maxVisibleItems) {
        maxHeight = *look_.maxVisibleItems * h + p.top() + p.bottom();
    }
    g.width = w;
    g.rowHeight = h;
    g.padding = p;
    g.spacing = spacing;
    g.maxHeight = maxHeight;
    g.entryWidth = w - p.left() - p.right();
    g.rows = rows;
    if (look_.fitted && look_.panel) {
        g.offset = QPoint(-1, -1);
    } else if (look_.panel || look_.tableStyle) {
        g.offset = QPoint(0, 0);
    } else {
        g.offset = QPoint(0, 4);
    }
    return g;
}

void MenuSelectorBase::syncTrigger()
{
    const AppMenuStyle style = AppMenuStyle::of(this);
    const bool open = canOpen();
    const bool fitted = look_.fitted;
    trigger_->setOnPressed(open ? std::function<void()>([this] { toggle(); }) : std::function<void()>());
    trigger_->setFocusPolicy(Qt::StrongFocus);
    static_cast<ElidedLabel*>(triggerLabel_)->setFullText(label_);
    trigger_->setAccessibleName(label_);
    tableGap_->setVisible(look_.tableStyle && !fitted);
    chevron_->setVisible(!fitted);
    fittedChevron_->setVisible(fitted);
    chevron_->setColor(style.chevronColor(open));
    auto* row = static_cast<QHBoxLayout*>(trigger_->layout());

    if (fitted) {
        ButtonStyle s;
        const QColor fg = QColor::fromRgba(0xFF333333);
        s.foreground = ButtonStyle::all(fg);
        s.background = ButtonStyle::all(Qt::white);
        s.overlay = ButtonStyle::all(Qt::transparent);
        s.side = [](InteractionStates) { return std::optional<BorderSide>(BorderSide{QColor::fromRgba(0xFFCCCCCC), 1}); };
        s.shape = ButtonShape{ButtonShape::Rounded, 4};
        s.padding = QMargins(10, 10, 10, 10);
        s.minimumSize = QSize(0, 0);
        trigger_->setStyleOverride(s);
        const QFont font = fittedStyle(this);
        triggerLabel_->setFont(font);
        triggerLabel_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(fg)));
        triggerLabel_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        const QSize text = measureLabel(label_, font);
        triggerLabel_->setMinimumWidth(text.width());
        trigger_->setFixedSize(text.width() + 10 + 7 + 20, std::max(text.height(), 5) + 20);
        setFixedSize(trigger_->size());
        return;
    }

    ButtonStyle s = style.triggerStyle();
    if (!look_.raised) {
        s.background = ButtonStyle::all(Qt::transparent);
        s.overlay = ButtonStyle::all(Qt::transparent);
    }
    trigger_->setStyleOverride(s);
    const QMargins pad = s.padding.value_or(QMargins(15, 0, 15, 0));
    row->setContentsMargins(pad.left(), pad.top(), pad.right(), pad.bottom());
    row->setSpacing(0);
    // The table look keeps the weight of its cell text (regular when it has none).
    QFont font = baseTextStyle();
    if (!look_.tableStyle) {
        font.setWeight(QFont::DemiBold);
    }
    triggerLabel_->setFont(font);
    triggerLabel_->setMinimumWidth(0);
    triggerLabel_->setAlignment(Qt::AlignVCenter | (look_.tableStyle ? Qt::AlignHCenter : Qt::AlignLeft));
    triggerLabel_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(css(textColor(style.light()))));
    trigger_->setFixedSize(look_.minWidth, 46);
    setFixedSize(trigger_->size());
}

void MenuSelectorBase::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        syncTrigger();
    }
}

bool MenuSelectorBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == trigger_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_F4) && canOpen()) {
            openMenu();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace foundation
