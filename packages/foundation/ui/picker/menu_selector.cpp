/*
 * Builds and styles the selector's trigger, works out the menu's measures and opens or closes its
 * pop-up. New data enters through setBase, which stores the labels, selection flags and look,
 * re-syncs the trigger and then rebuilds an open menu in place or closes it a moment later. While
 * it builds, the pop-up asks back here for the order, header, sizes and panel styles, so the
 * stored look drives trigger and menu alike. A pick comes back as an item index through pick and
 * picked, and hiding the pop-up reports through menuClosed, which restores the chevron and the
 * focus.
 */
#include "foundation/ui/picker/menu_selector.h"

#include "foundation/ui/picker/menu_selector_menu.h"

#include "foundation/ui/layout/elided_label.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/kit_accessibility.h"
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

using menu_selector_detail::css;

namespace {

QColor textColor(bool light) { return QColor::fromRgba(light ? 0xFF222222 : 0xFFFFFFFF); }

} // namespace

// ---- chevrons ----

PageMenuChevron::PageMenuChevron(const QColor& color, QWidget* parent) : QWidget(parent), color_(color)
{
    setFixedSize(10, 8);
    // Lets presses on the chevron fall through to the trigger beneath it.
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
    // Moving the origin to the far corner and then rotating by 180 degrees maps (x, y) to (10 - x,
    // 8 - y), so the flipped shape stays in the same box: the rounded tip near y = 7 lands near y
    // = 1.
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
    // The same half turn as the larger chevron, here about the 7 × 5 box: (x, y) becomes (7 - x, 5
    // - y).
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

// ---- the selector ----

MenuSelectorBase::MenuSelectorBase(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    trigger_ = AppButton::textButton(QString(), this);
    setAccessibleRole(trigger_, QAccessible::ComboBox);
    trigger_->setObjectName(QStringLiteral("menu-selector-trigger"));
    // Brings the trigger's key presses to eventFilter, which opens the menu on Down and F4.
    trigger_->installEventFilter(this);
    layout->addWidget(trigger_);
    // The trigger has no text of its own. The label and both chevrons are child widgets in this
    // row, and syncTrigger shows the chevron that fits the look.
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
    // Focus given to the selector lands on the trigger, the widget that handles the keys.
    setFocusProxy(trigger_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Must come last, since it reads the label, the chevrons, the gap and the row made above.
    syncTrigger();
}

MenuSelectorBase::~MenuSelectorBase()
{
    // The pop-up is a child of the trigger and reads the selector's fields, so it goes first,
    // while those fields still exist. The pointer is null when no menu was opened or the last one
    // has already deleted itself.
    if (menu_) {
        delete menu_.data();
    }
}

void MenuSelectorBase::setBase(const QString& label, const QStringList& labels, const QList<bool>& selected,
                               bool canPick, const MenuSelectorLook& look)
{
    // The open state and the comparison with the old values must be taken before the fields below
    // are overwritten.
    const bool wasOpen = isMenuOpen();
    // These changes alter which entries exist, their marks or the number of rows, so the open menu
    // is closed. Other changes, such as a new minWidth or label, keep it open and rebuild it.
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
        // The selector is the timer's context object, so the call is dropped if the selector is
        // destroyed first. The flag is tested again because openMenu clears it: a menu opened in
        // the meantime is not closed by this older request.
        QTimer::singleShot(0, this, [this] {
            if (closePending_) {
                closePending_ = false;
                closeMenu();
            }
        });
    } else {
        // build comes before place, which positions the menu by the size build gave it.
        menu_->build();
        menu_->place();
    }
}

// The pointer alone is not enough: a closed menu lives on, hidden, until its deferred deletion
// runs.
bool MenuSelectorBase::isMenuOpen() const { return menu_ && menu_->isVisible(); }

QWidget* MenuSelectorBase::menu() const { return isMenuOpen() ? menu_.data() : nullptr; }

QWidget* MenuSelectorBase::menuContent() const { return isMenuOpen() ? menu_->content() : nullptr; }

// Makes a new pop-up for each opening, as a menu deletes itself once hidden. The order matters:
// build sets the size, place needs that size, and focusInitial runs on a shown window so that
// focus and scrolling take effect.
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

// Only asks the pop-up to close. The chevron and the focus are put back by menuClosed, which the
// pop-up calls when it is hidden, so closing by key, by pick or from here has the same result.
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

// Called by the menu after it has closed itself, so the screen can re-sync the selector from its
// callback without meeting an open menu.
void MenuSelectorBase::pick(int item) { picked(item); }

// Runs from the pop-up's hide event. The focus returns to the trigger only while that is visible,
// as the whole screen may be going away.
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
    // A pinned list moves the choice to the top and keeps the others in order: with three items
    // and the last one selected, the result is 2, 0, 1. The panel keeps the plain order, because
    // its header already shows the choice on top.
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
    // The first selected item wins if several values match, and indexOf gives -1 when none does,
    // which callers read as no header.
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
    // An entry that is not the choice keeps the colour at half opacity. In the fitted look this is
    // the only mark of the choice, since panelFont ignores the selection there.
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
    // Minimum and fixed size are both set, so a panel row keeps exactly the size that geometry
    // worked out.
    s.minimumSize = size;
    s.fixedSize = size;
    s.alignment = Qt::AlignVCenter | Qt::AlignLeft;
    s.animationDuration = 0;
    return s;
}

// Works out the measures that build and place share, from the current look and labels. Later
// branches override earlier ones: a panel replaces the row height and width found for a limited
// list, and the fitted panel replaces those again.
MenuSelectorGeometry MenuSelectorBase::geometry() const
{
    MenuSelectorGeometry g;
    const AppMenuStyle style = AppMenuStyle::of(this);
    const QFont b = baseTextStyle();
    const QList<int> order = entryOrder();
    const int header = headerItem();
    int w = look_.minWidth;
    int h = 32;
    // Labels are measured only when the rows are limited, as those rows have a fixed height.
    // Otherwise the width stays at minWidth and long labels wrap.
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
        // Centres the first row on the trigger, which the panel covers: in the 46 pixel trigger, a
        // row of 20 gets 13 above it.
        p.setTop(std::max(0, ((look_.fitted ? 34 : 46) - h) / 2));
        // Leaves 24 pixels beyond the text and the padding. With the default padding, a widest
        // label of 60 needs 60 + 15 + 5 + 24 = 104, so a minWidth of 200 still decides.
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
            // Text, a gap of 10, the chevron of 7 and 11 of padding on both sides. A text of 60
            // gives 99, against 97 for the trigger, and the offset of (-1, -1) spreads that
            // difference evenly, so the header text sits exactly over the trigger's.
            w = widest.width() + 10 + 7 + 22;
        }
    }
    // The header takes up a row of its own and counts towards the limit: 8 items with a header and
    // a limit of 5 give 5 rows.
    int rows = static_cast<int>(order.size()) + (header >= 0 ? 1 : 0);
    if (look_.maxVisibleItems) {
        rows = std::min(*look_.maxVisibleItems, std::max(1, rows));
    }
    int maxHeight = 360;
    if (look_.panel) {
        // Gaps lie only between rows. Four rows of 20 with spacing 15, 13 above and 15 below make
        // 80 + 45 + 28 = 153.
        maxHeight = rows * h + std::max(rows - 1, 0) * spacing + p.top() + p.bottom();
    } else if (look_.maxVisibleItems) {
        // An upper bound only; build uses less height when there are fewer entries than the limit.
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

// Applies label, look and colours to the trigger. It may run again with any other look, so each
// branch also sets what the other one changed, such as row spacing and minimum label width.
void MenuSelectorBase::syncTrigger()
{
    const AppMenuStyle style = AppMenuStyle::of(this);
    const bool open = canOpen();
    const bool fitted = look_.fitted;
    // An empty handler replaces the old one when the menu may not open, so an earlier toggle does
    // not stay connected.
    trigger_->setOnPressed(open ? std::function<void()>([this] { toggle(); }) : std::function<void()>());
    trigger_->setFocusPolicy(Qt::StrongFocus);
    static_cast<ElidedLabel*>(triggerLabel_)->setFullText(label_);
    // A combo box: the screen's name for the selector, else its choice; the choice is its value.
    trigger_->setAccessibleName(accessibleName().isEmpty() ? label_ : accessibleName());
    setAccessibleValue(trigger_, label_);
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
        // Keeps the elided label from being shortened, since here the trigger follows the text.
        triggerLabel_->setMinimumWidth(text.width());
        // 10 for the gap, 7 for the chevron and 20 for both side paddings. A text of 60 × 19 gives
        // a trigger of 97 × 39; an empty label still leaves room for the 5 pixel chevron.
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
    // The label is a child in this row, so the button's own padding has to be repeated as the
    // row's margins.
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
    // The colours are written into style sheets and button styles as fixed values, so a change of
    // palette shows only after a new sync.
    if (event->type() == QEvent::PaletteChange) {
        syncTrigger();
    }
}

bool MenuSelectorBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == trigger_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // When the menu cannot open, the key is not consumed and goes on to the trigger's normal
        // handling.
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_F4) && canOpen()) {
            openMenu();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace foundation

#include "moc_menu_selector.cpp"
