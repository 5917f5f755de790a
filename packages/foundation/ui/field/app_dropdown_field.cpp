/*
 * Draws a select-only field and runs its menu by entry index, leaving values and callbacks to the
 * typed subclass. The subclass pushes entries, tints, look and selection in through the protected
 * setters, and syncBox() copies what is to be painted into the box. A click or key on the box
 * emits openRequested, which toggles the menu; a chosen row comes back through picked(). Entries
 * have to be set before the index that selects one of them, because an index outside the list
 * becomes -1, meaning no selection.
 */
#include "foundation/ui/field/app_dropdown_field.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/dialog/keyboard_focus.h"
#include "foundation/ui/theme/app_theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace foundation {

namespace {

QFont titleMedium() { return AppTheme::font(16, 500); }

} // namespace

DropdownBox::DropdownBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app-dropdown-box"));
    setAccessibleRole(this, QAccessible::ComboBox);
    setFocusPolicy(Qt::StrongFocus);
    markInputField(this);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DropdownBox::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    update();
}

void DropdownBox::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    update();
}

// Takes the focus before the signal goes out, so the box already has it when the menu opens.
void DropdownBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        setFocus(Qt::MouseFocusReason);
        emit openRequested();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DropdownBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Alt and the keypad flag are let through, so Alt+Down and the keypad's Enter open the
        // menu. With Ctrl, Shift or Meta held, as in Ctrl+Down, the key goes on to the base class.
        if (event->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier)) {
            break;
        }
        emit openRequested();
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

QSize DropdownBox::sizeHint() const
{
    // Widens the minimum to at least 160 pixels and keeps its height, which the fixed vertical
    // size policy then makes the box's actual height.
    return minimumSizeHint().expandedTo(QSize(160, 0));
}

QSize DropdownBox::minimumSizeHint() const
{
    const auto* field = qobject_cast<const DropdownField*>(parentWidget());
    if (!field) {
        return QSize(80, 46);
    }
    const QFont font = field->textStyle_.font.value_or(titleMedium());
    const QMargins pad = field->decoration_.contentPadding.value_or(
        QMargins(AppTheme::fieldPaddingHorizontal, AppTheme::fieldPaddingVertical, 0, AppTheme::fieldPaddingVertical));
    // With an icon size of 24 the suffix is 36 high and 40 wide. The box is then at least 38 high,
    // and as wide as the left padding plus 40 for the suffix and 40 for text. paintEvent() uses
    // the same 12 and 16, so the two have to change together.
    const int suffixHeight = static_cast<int>(std::ceil(field->iconSize_ + 12));
    const int height = std::max({QFontMetrics(font).height() + pad.top() + pad.bottom() + 2, suffixHeight + 2,
                                 field->decoration_.minHeight.value_or(0)});
    const int suffixWidth = static_cast<int>(std::ceil(field->iconSize_ + 16));
    return QSize(pad.left() + suffixWidth + 40, height);
}

void DropdownBox::paintEvent(QPaintEvent*)
{
    const auto* field = qobject_cast<const DropdownField*>(parentWidget());
    if (!field) {
        return;
    }
    const AppTheme& theme = AppTheme::forWidget(this);
    const InputDecoration& d = field->decoration_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the 1 pixel pen falls on whole pixels and isn't cut off at the
    // widget's edge.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fill = d.filled ? d.fillColor.value_or(theme.inputFill()) : QColor(Qt::transparent);
    QColor border = theme.divider();
    // An error outranks focus and an open menu, so the error colour stays while the user is in the
    // field.
    if (error_) {
        border = theme.colors().error;
    } else if (hasFocus() || open_) {
        border = theme.text();
    }
    p.setPen(d.border ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(outline, AppTheme::cornerRadius, AppTheme::cornerRadius);

    const bool enabled = isEnabled() && field->isFieldEnabled();
    const QMargins pad = d.contentPadding.value_or(
        QMargins(AppTheme::fieldPaddingHorizontal, AppTheme::fieldPaddingVertical, 0, AppTheme::fieldPaddingVertical));
    const int suffixWidth = static_cast<int>(std::ceil(field->iconSize_ + 16));
    const int suffixHeight = static_cast<int>(std::ceil(field->iconSize_ + 12));
    int x = pad.left();
    const QColor textColor = field->textStyle_.color.value_or(theme.text());
    if (!leadingIcon_.isNull()) {
        const int side = 20;
        leadingIcon_.paint(&p, QRect(x, (height() - side) / 2, side, side));
        x += side + 8;
    }
    // The text gets what the icon and suffix leave. In a box 200 wide with left padding 12, an
    // icon and icon size 24, it starts at 12 + 20 + 8 = 40 and is 200 - 40 - 40 = 120 wide; longer
    // labels are elided.
    const QRect textBox(x, 0, width() - x - suffixWidth, height());
    p.setFont(field->textStyle_.font.value_or(titleMedium()));
    const bool showHint = text_.isEmpty();
    QColor shown = showHint ? d.hintColor.value_or(withAlpha(textColor, 0.45)) : textColor;
    if (!enabled) {
        shown = withAlpha(shown, showHint ? 0.25 : 0.38);
    }
    p.setPen(shown);
    const QString label = showHint ? hint_ : text_;
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               p.fontMetrics().elidedText(label, Qt::ElideRight, textBox.width()));

    // The drop-down arrow in its suffix box; it points up while the menu is open.
    const QRectF suffix(width() - suffixWidth, (height() - suffixHeight) / 2.0, suffixWidth, suffixHeight);
    // The arrow is laid out on a 24-unit grid and scaled by the icon size: at 24 it is 10 wide and
    // 5 high, centred in the suffix.
    const qreal s = field->iconSize_;
    const QPointF c = suffix.center();
    QPainterPath arrow;
    if (open_) {
        arrow.moveTo(c.x() - s * 5 / 24, c.y() + s * 2.5 / 24);
        arrow.lineTo(c.x() + s * 5 / 24, c.y() + s * 2.5 / 24);
        arrow.lineTo(c.x(), c.y() - s * 2.5 / 24);
    } else {
        arrow.moveTo(c.x() - s * 5 / 24, c.y() - s * 2.5 / 24);
        arrow.lineTo(c.x() + s * 5 / 24, c.y() - s * 2.5 / 24);
        arrow.lineTo(c.x(), c.y() + s * 2.5 / 24);
    }
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(enabled ? withAlpha(textColor, 0.7) : withAlpha(textColor, 0.25));
    p.drawPath(arrow);
}

DropdownField::DropdownField(QWidget* parent) : InputFeedback(parent)
{
    box_ = new DropdownBox(this);
    setInput(box_);
    connect(box_, &DropdownBox::openRequested, this, [this] {
        if (isMenuOpen()) {
            closeMenu();
        } else {
            openMenu();
        }
    });
}

// Builds the menu on the first call and returns the same one afterwards; menu_ is mutable so that
// this can happen in a const method. The box is its parent.
AppMenu* DropdownField::menu() const
{
    if (menu_ == nullptr) {
        auto* self = const_cast<DropdownField*>(this);
        menu_ = new AppMenu(box_);
        connect(menu_, &AppMenu::triggered, self, [self](int index) {
            // The focus goes back to the box before picked() runs, so a callback that moves the
            // focus elsewhere has the last word.
            self->box_->setFocus(Qt::PopupFocusReason);
            self->picked(index);
        });
        connect(menu_, &AppMenu::closed, self, [self] {
            // Reset from the menu's own signal rather than in closeMenu(), so the arrow also turns
            // back when the menu closes by a pick or by Esc.
            self->box_->open_ = false;
            self->box_->update();
        });
    }
    return menu_;
}

// Does nothing until setFieldEnabled(true) has been called, since enabled_ starts out false. The
// entries are rebuilt on each opening, so the menu shows the labels and styles set last.
void DropdownField::openMenu()
{
    if (!enabled_ || isMenuOpen()) {
        return;
    }
    const AppMenuStyle style = AppMenuStyle::of(this);
    AppMenu* shown = menu();
    shown->setEntries(menuEntries(style));
    // The menu is as wide as the field; its surface lines up with the box.
    shown->setMinimumMenuWidth(box_->width());
    // Set before popup(), so that a closed signal sent from within that call would still leave the
    // flag false.
    box_->open_ = true;
    box_->update();
    shown->popup(4);
}

void DropdownField::closeMenu()
{
    // The check also covers a menu that was never built, where menu_ is null.
    if (isMenuOpen()) {
        menu_->close();
    }
}

bool DropdownField::isMenuOpen() const { return menu_ != nullptr && menu_->isOpen(); }

// Rows have to keep the order of entries_, because the index that triggered reports is handed to
// picked() unchanged.
QList<AppMenuEntry> DropdownField::menuEntries(const AppMenuStyle& menuStyle) const
{
    QList<AppMenuEntry> entries;
    for (int i = 0; i < entries_.size(); ++i) {
        AppMenuEntry entry;
        entry.label = entries_[i].label;
        entry.icon = entries_[i].leadingIcon;
        entry.tintIcon = entries_[i].tintIcon;
        entry.enabled = true; // a caller's disabled flag is not taken over
        entry.selected = i == current_;
        entry.style = itemStyle(menuStyle, i);
        entry.key = QStringLiteral("app-dropdown-item-%1").arg(i);
        entry.content = entries_[i].labelWidget;
        entries.append(entry);
    }
    return entries;
}

// Builds a style whose colours and font are functions that look up the selection each time they
// are called. With entry 1 selected, the style for index 2 answers with the normal look; once 2 is
// picked, the same style answers with the selected one. An index outside the entries or tints
// simply has no own style or tint.
ButtonStyle DropdownField::itemStyle(const AppMenuStyle& menuStyle, int index) const
{
    const std::optional<QFont> textStyle = textStyle_.font;
    const ButtonStyle normal = menuStyle.itemStyle(false, textStyle);
    const ButtonStyle selected = menuStyle.itemStyle(true, textStyle);
    const std::optional<ButtonStyle> own = index >= 0 && index < entries_.size() ? entries_[index].style : std::nullopt;
    const std::optional<QColor> tint = index >= 0 && index < tints_.size() ? tints_[index] : std::nullopt;
    // The style's functions may outlive the field; once it is destroyed the pointer is null and
    // they fall back to the normal look.
    const QPointer<const DropdownField> field(this);
    // Resolved at paint time, so the highlight follows the selection without new entries.
    const auto current = [field, index, normal, selected]() -> const ButtonStyle& {
        return field && field->currentIndex() == index ? selected : normal;
    };

    // Properties not replaced below keep their normal value for the selected entry too.
    ButtonStyle style = normal;
    style.background = [current, tint](InteractionStates states) {
        const QColor base = current().background ? current().background(states) : QColor(Qt::transparent);
        if (tint && !states.testFlag(InteractionState::Disabled)) {
            return blendOver(*tint, base);
        }
        return base;
    };
    // Foreground, icon colour and text style are called without a check, so the menu style has to
    // provide them; background and overlay may be empty and then count as transparent.
    style.foreground = [current](InteractionStates states) { return current().foreground(states); };
    style.iconColor = [current](InteractionStates states) { return current().iconColor(states); };
    style.overlay = [current](InteractionStates states) {
        return current().overlay ? current().overlay(states) : QColor(Qt::transparent);
    };
    const StateProperty<QFont> ownText = own ? own->textStyle : nullptr;
    style.textStyle = [current, ownText, menuStyle](InteractionStates states) {
        const QFont base = current().textStyle(states);
        if (!ownText) {
            return base;
        }
        // The entry's own text style over the current one, at its natural line height.
        QFont merged = ownText(states).resolve(base);
        QFont natural = menuStyle.naturalTextStyle(merged);
        // Restores the merged weight, whatever weight naturalTextStyle() returned, so a selected
        // entry keeps its emphasis.
        natural.setWeight(merged.weight());
        return natural;
    };
    if (own) {
        // Copies only properties that the entry's own style sets. Its colours are not among them:
        // those come from the menu style and the tint.
        const auto take = [](auto& into, const auto& from) {
            if (from) {
                into = from;
            }
        };
        take(style.padding, own->padding);
        take(style.minimumSize, own->minimumSize);
        take(style.maximumSize, own->maximumSize);
        take(style.fixedSize, own->fixedSize);
        take(style.alignment, own->alignment);
        take(style.iconSize, own->iconSize);
    }
    return style;
}

// The validator's error takes precedence over the given one, and it alone decides the result: if
// the validator passes while an error text is given, that text is shown and the method returns
// true.
bool DropdownField::validate()
{
    const std::optional<QString> error = validateCurrent();
    showError(error ? error : givenError());
    return !error.has_value();
}

void DropdownField::setBaseEntries(const QList<DropdownEntry>& entries)
{
    entries_ = entries;
    // syncBox() reads entries_[current_], so an index past the new end has to go first: with index
    // 3 and a new list of 3 entries, it becomes -1. An index still in range is kept, even if
    // another entry now stands there.
    if (current_ >= entries_.size()) {
        current_ = -1;
    }
    syncBox();
}

void DropdownField::setCurrentIndex(int index)
{
    current_ = index >= 0 && index < entries_.size() ? index : -1;
    syncBox();
}

void DropdownField::setFieldEnabled(bool enabled)
{
    enabled_ = enabled;
    box_->setEnabled(enabled);
    // openMenu() only refuses new openings, so a menu that is already open has to be closed here.
    if (!enabled) {
        closeMenu();
    }
    box_->update();
}

void DropdownField::setLook(const InputDecoration& decoration, qreal iconSize, const FieldTextStyle& textStyle)
{
    decoration_ = decoration;
    iconSize_ = iconSize;
    textStyle_ = textStyle;
    setLabelText(decoration.labelText);
    if (decoration.width) {
        setFixedWidth(*decoration.width);
    }
    // The size hints depend on the padding, font, icon size and minimum height just stored, so the
    // layout has to ask for them again.
    box_->updateGeometry();
    syncBox();
}

void DropdownField::syncBox()
{
    box_->text_ = current_ >= 0 ? entries_[current_].label : QString();
    box_->leadingIcon_ = current_ >= 0 ? entries_[current_].leadingIcon : QIcon();
    box_->hint_ = decoration_.hintText;
    // Named by its caption, else its hint, else the name the screen gave the
    // field or its box.
    const QString name = !decoration_.labelText.isEmpty()  ? decoration_.labelText
                         : !decoration_.hintText.isEmpty() ? decoration_.hintText
                                                           : accessibleName();
    // Setting the name only when it differs spares assistive tools a name change on each re-sync.
    if (!name.isEmpty() && box_->accessibleName() != name) {
        box_->setAccessibleName(name);
    }
    setAccessibleValue(box_, box_->text_);
    box_->update();
}

void DropdownField::errorChanged()
{
    // The box keeps only a flag, which paintEvent() uses to choose the border colour.
    box_->error_ = shownError().has_value();
    box_->update();
}

void DropdownField::changeEvent(QEvent* event)
{
    InputFeedback::changeEvent(event);
    // The box takes its colours from the theme while painting, so a repaint is enough to follow a
    // new palette.
    if (event->type() == QEvent::PaletteChange) {
        box_->update();
    }
}

} // namespace foundation

#include "moc_app_dropdown_field.cpp"
