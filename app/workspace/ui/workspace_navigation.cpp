/*
 * Draws a column of menu entries with count badges and soft shadows. WorkspaceNavigation::sync()
 * takes the whole state, creates or drops entries by menu code, then hands each entry its menu,
 * selection and callback. A click travels the other way: the entry reports its code through the
 * callback, and the selection changes only when a later sync() says so. Badges and shadows belong
 * to the container rather than the entries, so both must follow the entries' geometry; an event
 * filter on the entries takes care of that.
 */
#include "app/workspace/ui/workspace_navigation.h"

#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/feedback/app_count_badge.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/module_icon.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <vector>

namespace app {

namespace {

constexpr int entryHeight = 40;
constexpr int padding = 10;
constexpr int iconSide = 20;
constexpr int iconGap = 10;
// Room kept free to the right of the label. The badge's right edge sits badgeInset (10) from the
// entry's edge, as does the padding, so a badge up to 28 pixels wide does not cover the label.
constexpr int badgeReserve = 28;
constexpr int badgeInset = 10;
constexpr qreal radius = 5;

struct Shadow {
    QColor color;
    QPointF offset;
    qreal blur = 0;
};

// Selection is tested first, so a selected entry has its shadow in both themes; an unselected one
// has a shadow only in the dark theme.
std::optional<Shadow> shadowOf(const NavigationDestination& entry)
{
    if (entry.selected()) {
        return Shadow{QColor::fromRgba(0x33785C90), QPointF(0, 1), 5};
    }
    if (entry.light()) {
        return std::nullopt;
    }
    return Shadow{QColor::fromRgba(0x80000000), QPointF(0, 1), 2};
}

// One pass of a box blur over the alpha of a premultiplied image, along x or y.
void boxBlur(QImage& image, int reach, bool horizontal)
{
    if (reach <= 0) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // The line is copied before it is written, because the running sum still needs the old alpha
    // of pixels that have already been overwritten.
    std::vector<int> alpha(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> QRgb& {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(horizontal ? line : i));
            return row[horizontal ? i : line];
        };
        for (int i = 0; i < length; ++i) {
            alpha[static_cast<size_t>(i)] = qAlpha(at(i));
        }
        // The sum starts as the window around pixel 0. Positions outside the line count as 0,
        // which makes the alpha fall off towards the edges and also covers a reach longer than the
        // line.
        int sum = 0;
        for (int i = -reach; i <= reach; ++i) {
            sum += (i >= 0 && i < length) ? alpha[static_cast<size_t>(i)] : 0;
        }
        const int window = 2 * reach + 1;
        for (int i = 0; i < length; ++i) {
            // With reach 1 the window is 3 pixels, so a lone alpha of 255 becomes 85 on itself and
            // on both neighbours.
            const int a = sum / window;
            // Black with any alpha is a valid premultiplied pixel, so only the alpha has to be
            // computed.
            at(i) = qRgba(0, 0, 0, a);
            // Slides the window one pixel on: the leftmost value leaves and the next one on the
            // right enters, so the cost per pixel does not grow with reach.
            const int out = i - reach;
            const int in = i + reach + 1;
            sum -= (out >= 0) ? alpha[static_cast<size_t>(out)] : 0;
            sum += (in < length) ? alpha[static_cast<size_t>(in)] : 0;
        }
    }
}

// A blurred rounded box of `size`, as an alpha mask with `margin` around it.
QImage shadowMask(QSize size, qreal blur, int margin)
{
    QImage mask(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(margin, margin, size.width(), size.height()), radius, radius);
    }
    // Three box passes come close to the gaussian of a shadow's blur radius
    // (sigma = blur * 0.57735 + 0.5).
    const qreal sigma = blur * 0.57735 + 0.5;
    // The rounding comes before an integer division. Blur 5 gives sigma 3.39, a rounded 6 and
    // reach 3; blur 2 gives sigma 1.65, a rounded 2 and reach 1.
    const int reach = std::max(0, static_cast<int>(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) - 1) / 2));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, reach, true);
        boxBlur(mask, reach, false);
    }
    return mask;
}

void paintShadow(QPainter& painter, const QRect& box, const Shadow& shadow, qreal opacity)
{
    // The margin must hold the spread of three passes, or the shadow would end in a hard edge.
    // Blur 5 gives 12 pixels for a spread of 3 * 3 = 9; blur 2 gives 6 for a spread of 3.
    const int margin = static_cast<int>(std::ceil(shadow.blur * 2)) + 2;
    QImage mask = shadowMask(box.size(), shadow.blur, margin);
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(shadow.color);
    {
        QPainter p(&tinted);
        // DestinationIn keeps the shadow's colour and multiplies its alpha by the mask's, so the
        // colour's own transparency survives.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    painter.save();
    painter.setOpacity(opacity);
    // The image is larger than the box by the margin on every side, so it is moved back by that
    // much to line up with the box.
    painter.drawImage(QPointF(box.topLeft()) + shadow.offset - QPointF(margin, margin), tinted);
    painter.restore();
}

} // namespace

NavigationDestination::NavigationDestination(QWidget* parent)
    : QAbstractButton(parent), icon_(new foundation::ModuleIcon(QString(), iconSide, this)),
      opacity_(new QGraphicsOpacityEffect(this)), spread_(new QVariantAnimation(this)), fade_(new QVariantAnimation(this))
{
    setCheckable(true);
    // A page of the list, selected or not; not a check box.
    foundation::setAccessibleRole(this, QAccessible::ListItem);
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab but not focused by a click.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(entryHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The effect fades the whole entry with its icon child. Shadow and badge are drawn outside the
    // entry, so it does not touch them.
    setGraphicsEffect(opacity_);
    // Lets a press on the icon reach the button beneath it.
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon_->setGeometry(padding, (entryHeight - iconSide) / 2, iconSide, iconSide);

    spread_->setDuration(300);
    spread_->setStartValue(0.0);
    spread_->setEndValue(1.0);
    spread_->setEasingCurve(QEasingCurve::OutCubic);
    connect(spread_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        rippleSpread_ = v.toReal();
        update();
    });
    // No start value is set here: mouseReleaseEvent() sets it to the ripple's alpha at that moment
    // before starting the fade.
    fade_->setDuration(250);
    fade_->setEndValue(0.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        rippleAlpha_ = v.toReal();
        update();
    });
}

void NavigationDestination::sync(const foundation::WorkspaceMenu& menu, bool selected, bool light, bool reserveBadge,
                                 std::function<void(const QString&)> onSelect)
{
    code_ = menu.code;
    label_ = menu.label;
    // Entries are reused between syncs, so a colour from an earlier menu must not remain when the
    // new one has none.
    menuColor_.reset();
    if (menu.color) {
        menuColor_ = QColor::fromRgba(*menu.color);
    }
    light_ = light;
    reserveBadge_ = reserveBadge;
    onSelect_ = std::move(onSelect);
    // Without a callback the entry is disabled.
    setEnabled(static_cast<bool>(onSelect_));
    setObjectName(QStringLiteral("menu-") + menu.code);
    setAccessibleName(menu.label);
    // Must come after light_ is set and before the lines below, because opacity() and foreground()
    // read the checked state. Setting it from code does not go through nextCheckState(), so the
    // callback is not run.
    setChecked(selected);
    opacity_->setOpacity(opacity());

    // The group's own picture when it has one, else the menu's stock icon in the entry's colour.
    icon_->setName(menu.iconSlug ? menu.label : QString());
    icon_->setSelected(selected);
    icon_->setLight(light);
    icon_->setColor(foreground());
    icon_->setVisible(menu.iconSlug.has_value() || menu.icon.has_value());
    update();
}

QColor NavigationDestination::foreground() const
{
    // Uses the opposite condition to background(): only an unselected entry in the dark theme has
    // white text on dark grey, the others dark text on white. Change the two together.
    return QColor::fromRgba(light_ || selected() ? 0xFF222222 : 0xFFFFFFFF);
}

QColor NavigationDestination::background() const
{
    return QColor::fromRgba(!light_ && !selected() ? 0xFF444444 : 0xFFFFFFFF);
}

std::optional<QColor> NavigationDestination::border() const
{
    if (selected() && menuColor_) {
        return menuColor_;
    }
    return std::nullopt;
}

qreal NavigationDestination::opacity() const { return selected() ? 1.0 : 0.5; }

QFont NavigationDestination::labelFont() const
{
    QFont font = foundation::AppTheme::font(14);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    return font;
}

QRect NavigationDestination::labelRect() const
{
    const int left = padding + iconSide + iconGap;
    // At width 240 with a badge the label runs from 40 to 202, thus 162 pixels wide; without one
    // it runs to 230. A very narrow entry gives width 0, never a negative one.
    const int right = width() - padding - (reserveBadge_ ? badgeReserve : 0);
    return QRect(left, 0, std::max(0, right - left), height());
}

QString NavigationDestination::shownLabel() const
{
    // Measures with the font that paintEvent() draws with, letter spacing included; another font
    // would cut the label at the wrong place.
    return QFontMetrics(labelFont()).elidedText(label_, Qt::ElideRight, labelRect().width());
}

QSize NavigationDestination::sizeHint() const
{
    const int text = QFontMetrics(labelFont()).horizontalAdvance(label_);
    return QSize(padding + iconSide + iconGap + text + padding + (reserveBadge_ ? badgeReserve : 0), entryHeight);
}

QSize NavigationDestination::minimumSizeHint() const
{
    // Leaves the label out, so the entry can shrink to 50 pixels, or 78 with a badge, while the
    // label is elided.
    return QSize(padding + iconSide + iconGap + padding + (reserveBadge_ ? badgeReserve : 0), entryHeight);
}

void NavigationDestination::nextCheckState()
{
    // The workspace decides what is selected; a click only reports the code.
    if (onSelect_) {
        // Works on copies, because the callback may lead to sync() on this entry, which replaces
        // onSelect_ and code_ while the call is still running.
        const auto onSelect = onSelect_;
        const QString code = code_;
        onSelect(code);
    }
}

void NavigationDestination::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        rippleCentre_ = event->position();
        rippleAlpha_ = 1;
        // A fade left from the previous click would go on lowering the alpha of the new ripple.
        fade_->stop();
        spread_->stop();
        spread_->start();
    }
    QAbstractButton::mousePressEvent(event);
}

void NavigationDestination::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        fade_->stop();
        // The fade starts on release, so the ripple stays at full strength while the button is
        // held. The spread runs on independently after a short click.
        fade_->setStartValue(rippleAlpha_);
        fade_->start();
    }
    // Called last because the base class runs the click from here, and with it the callback;
    // nothing of this entry is touched afterwards.
    QAbstractButton::mouseReleaseEvent(event);
}

void NavigationDestination::focusInEvent(QFocusEvent* event)
{
    // The focus ring is for keyboard users only.
    const Qt::FocusReason reason = event->reason();
    // Not reset when focus leaves, so paintEvent() also checks hasFocus().
    keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void NavigationDestination::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavigationDestination::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavigationDestination::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);

    // A bottom border follows the rounded corners: the shape in the border's
    // colour, the face drawn over all of it but the last pixel.
    painter.setPen(Qt::NoPen);
    if (const auto line = border()) {
        painter.fillPath(shape, *line);
        QPainterPath face;
        face.addRoundedRect(box.adjusted(0, 0, 0, -1), radius, radius);
        painter.fillPath(face, background());
    } else {
        painter.fillPath(shape, background());
    }

    // Ink on a transparent surface, clipped to the shape.
    painter.setClipPath(shape);
    const QColor ink = foreground();
    if (hovered_ && isEnabled()) {
        painter.fillPath(shape, foundation::withAlpha(ink, 0.04));
    }
    if (rippleAlpha_ > 0) {
        // Distance from the press to the farthest corner, so that a full spread covers the entry.
        // A press at (10, 20) in a 200 by 40 entry gives hypot(190, 20), about 191.
        const qreal reach = std::hypot(std::max(rippleCentre_.x(), width() - rippleCentre_.x()),
                                       std::max(rippleCentre_.y(), height() - rippleCentre_.y()));
        painter.setBrush(foundation::withAlpha(ink, 0.12 * rippleAlpha_));
        painter.drawEllipse(rippleCentre_, reach * rippleSpread_, reach * rippleSpread_);
    }
    painter.setClipping(false);

    painter.setPen(ink);
    painter.setFont(labelFont());
    painter.drawText(labelRect(), Qt::AlignVCenter | Qt::AlignLeft, shownLabel());

    if (hasFocus() && keyboardFocus_) {
        painter.setPen(QPen(foundation::withAlpha(ink, 0.6), 1.5, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // Inset by one pixel so that the 1.5 pixel pen stays within the widget.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    }
}

WorkspaceNavigation::WorkspaceNavigation(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("workspace-navigation"));
    foundation::setAccessibleRole(this, QAccessible::List);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

foundation::AppCountBadge* WorkspaceNavigation::badge(const QString& code) const
{
    foundation::AppCountBadge* badge = badges_.value(code);
    // A badge whose count fell to 0 still exists but is hidden, so it is reported as null.
    return badge && badge->count() >= 1 ? badge : nullptr;
}

void WorkspaceNavigation::sync(const QList<foundation::WorkspaceMenu>& menus, const std::optional<QString>& selectedCode,
                               std::function<void(const QString&)> onSelectMenu, bool light,
                               const QMap<QString, int>& badges)
{
    QStringList codes;
    for (const foundation::WorkspaceMenu& menu : menus) {
        codes << menu.code;
    }
    if (codes != order_) {
        // Another set or order of menus: lay the entries out afresh, keeping
        // those whose code stays.
        while (QLayoutItem* item = column_->takeAt(0)) {
            // Deletes the layout item only; the entry widget stays a child of this widget and is
            // added again below.
            delete item;
        }
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (!codes.contains(it.key())) {
                delete it.value();
                if (auto badge = badges_.take(it.key())) {
                    delete badge.data();
                }
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        for (const QString& code : codes) {
            // A new code inserts a null pointer, which is filled through the reference; a known
            // code yields the existing entry, only moved to its new place.
            NavigationDestination*& entry = entries_[code];
            if (!entry) {
                entry = new NavigationDestination(this);
                entry->installEventFilter(this);
            }
            column_->addWidget(entry);
            // The gap also follows the last entry, so three entries take 3 * (40 + 15) = 165
            // pixels. It leaves room for the lower part of that entry's shadow.
            column_->addSpacing(entryGap);
        }
        order_ = codes;
    }

    for (const foundation::WorkspaceMenu& menu : menus) {
        const int count = badges.value(menu.code, 0);
        // Without a selected code the comparison is false for every menu, so no entry is selected.
        // The callback is copied into each entry.
        entries_.value(menu.code)->sync(menu, selectedCode == menu.code, light, count > 0, onSelectMenu);
        QPointer<foundation::AppCountBadge>& badge = badges_[menu.code];
        // A badge is created at the first count of 1 or more, then kept and hidden at 0 rather
        // than deleted.
        if (count >= 1 && !badge) {
            badge = new foundation::AppCountBadge(this);
            badge->setBadgeHeight(badgeHeight);
            badge->setOffset(QPointF(0, 2));
            badge->setKey(QStringLiteral("menu-badge-") + menu.code);
        }
        if (badge) {
            badge->setCount(count);
            badge->setVisible(count >= 1);
        }
    }
    // Needed even when no entry moves, as a badge may be new or have another count.
    placeBadges();
    update();
}

void WorkspaceNavigation::placeBadges()
{
    for (auto it = badges_.cbegin(); it != badges_.cend(); ++it) {
        NavigationDestination* entry = entries_.value(it.key());
        foundation::AppCountBadge* badge = it.value();
        if (!entry || !badge) {
            continue;
        }
        const QRect box = entry->geometry();
        // QRect::right() is one less than the true edge, hence the + 1. An entry of 240 by 40 at
        // the origin with a badge of 20 by 14 puts it at (210, 13).
        badge->move(box.right() + 1 - badgeInset - badge->width(), box.center().y() + 1 - badge->height() / 2);
        // Entries created later would otherwise lie above older badges.
        badge->raise();
    }
}

bool WorkspaceNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        placeBadges();
        // The shadows are painted by this widget, so they must be redrawn when an entry moves or
        // changes size.
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void WorkspaceNavigation::paintEvent(QPaintEvent*)
{
    // The entries' shadows lie under them, in the gaps between; they fade
    // with their entry.
    QPainter painter(this);
    // A widget paints before its children and cannot paint outside its own area, which is why the
    // shadows are drawn here and not in the entries.
    for (const QString& code : order_) {
        const NavigationDestination* entry = entries_.value(code);
        if (!entry || !entry->isVisible()) {
            continue;
        }
        if (const auto shadow = shadowOf(*entry)) {
            paintShadow(painter, entry->geometry(), *shadow, entry->opacity());
        }
    }
}

} // namespace app

#include "moc_workspace_navigation.cpp"
