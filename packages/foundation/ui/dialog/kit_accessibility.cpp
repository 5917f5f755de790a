/*
 * Chooses the accessible interface Qt gets for a widget, from marks kept as dynamic properties on
 * the widget itself. Setting the hidden mark or a role also drops an interface made earlier that
 * no longer fits, so the next query passes through the factory again. Selection and value are read
 * from their properties at each query, so their setters only store the new value and send a change
 * event. Key activation stands apart from the marks: it is an event filter that lives as a child
 * of the widget.
 */
#include "foundation/ui/dialog/kit_accessibility.h"

#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

namespace foundation {

namespace {

constexpr const char* hiddenProperty = "corvaneAccessibleHidden";
constexpr const char* roleProperty = "corvaneAccessibleRole";
constexpr const char* selectedProperty = "corvaneAccessibleSelected";
constexpr const char* valueProperty = "corvaneAccessibleValue";

// A kit mark on a widget, if set. Interfaces are made for every widget, so
// widgets without dynamic properties (most) skip the lookup by name.
QVariant mark(const QObject* object, const char* name)
{
    if (object->dynamicPropertyNames().isEmpty()) {
        return QVariant();
    }
    return object->property(name);
}

// Hiding adds the invisible state to whatever Qt reports; the widget keeps an interface. The mark
// is read from the widget alone, so its children are not hidden with it.
class KitAccessible final : public QAccessibleWidget {
public:
    KitAccessible(QWidget* widget, QAccessible::Role role, bool hidden)
        : QAccessibleWidget(widget, role), hidden_(hidden)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = s.invisible || hidden_;
        return s;
    }

private:
    bool hidden_;
};

// A kit control under the role it is used as.
class RoleAccessible final : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role)
    {
        // Only buttons have this signal. Objects connected to it are then reported as controlled
        // by the button.
        if (qobject_cast<QAbstractButton*>(widget) != nullptr) {
            addControllingSignal(QStringLiteral("toggled(bool)"));
        }
    }

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget wins. Without one, a button or label returns its
        // own text, even an empty one, and other widgets fall through to Qt's answer.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) {
                return button->text();
            }
            if (const auto* label = qobject_cast<const QLabel*>(widget())) {
                return label->text();
            }
        }
        // Validity is tested rather than emptiness: an empty value that was set is still reported
        // as the value.
        if (t == QAccessible::Value) {
            const QVariant value = widget()->property(valueProperty);
            if (value.isValid()) {
                return value.toString();
            }
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* button = qobject_cast<const QAbstractButton*>(widget());
        const QVariant selected = widget()->property(selectedProperty);
        // A selection set explicitly wins over the checked state, so a checked button marked false
        // reports as not selected.
        if (selected.isValid()) {
            s.selected = selected.toBool();
        } else if (button != nullptr && button->isCheckable()) {
            s.selected = button->isChecked();
        }
        if (role() == QAccessible::PageTab || role() == QAccessible::ListItem) {
            s.selectable = true;
        }
        if (role() == QAccessible::ComboBox) {
            s.hasPopup = true;
        }
        if (button != nullptr && button->isDown()) {
            s.pressed = true;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Put in front of the actions Qt offers, such as setting the focus. A disabled widget
        // keeps only Qt's list.
        if (widget()->isEnabled()) {
            names.prepend(role() == QAccessible::ComboBox ? showMenuAction() : pressAction());
        }
        return names;
    }

    void doAction(const QString& action) override
    {
        // Both action names are accepted whatever the role, so a combo box also answers to press.
        // Other actions, and any action on a disabled widget, go to Qt.
        if (!widget()->isEnabled() || (action != pressAction() && action != showMenuAction())) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
            button->click();
            return;
        }
        // Sent straight to the widget, which therefore does not need the focus. An event filter on
        // it sees these events too, so a widget set up with activateOnKeys runs its action on this
        // press.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &release);
    }
};

// A dialog names its own node: the layer's own name, else the name its
// content gives itself, else the title of its header.
class DialogAccessible final : public QAccessibleWidget {
public:
    explicit DialogAccessible(OverlayLayer* layer) : QAccessibleWidget(layer, QAccessible::Dialog) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name) {
            return QAccessibleWidget::text(t);
        }
        // The cast holds because the constructor accepts nothing but an OverlayLayer.
        const auto* layer = static_cast<const OverlayLayer*>(widget());
        if (!layer->accessibleName().isEmpty()) {
            return layer->accessibleName();
        }
        const QWidget* content = layer->content();
        if (content == nullptr) {
            return QString();
        }
        if (!content->accessibleName().isEmpty()) {
            return content->accessibleName();
        }
        if (const auto* header = content->findChild<AppDialogHeader*>()) {
            // Labels without text, such as one that shows only a pixmap, are passed over; the
            // first one with text gives the name.
            for (const QLabel* label : header->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    return label->text();
                }
            }
        }
        return QString();
    }
};

// Runs the action on a key press seen by the widget. Being a child of the widget, the filter is
// deleted with it.
class KeyActivation final : public QObject {
public:
    KeyActivation(QWidget* widget, std::function<void()> activate) : QObject(widget), activate_(std::move(activate))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool activates = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that one is let through, while Ctrl+Enter
        // is not taken. Auto-repeat is left out so that a held key runs the action once. Whatever
        // is refused here travels on to the widget.
        if (!activates || (key->modifiers() & ~Qt::KeypadModifier) || key->isAutoRepeat() ||
            !static_cast<QWidget*>(watched)->isEnabled()) {
            return false;
        }
        // A copy: the action may replace this filter's widget.
        const std::function<void()> activate = activate_;
        if (activate) {
            activate();
        }
        // The press is consumed, so the widget's own key handling does not act on it a second
        // time.
        return true;
    }

private:
    std::function<void()> activate_;
};

// Qt may ask once for each class name up the inheritance chain; the name is ignored because the
// marks belong to the object. The order of the tests matters: an overlay layer is a dialog
// whatever its marks, and hidden wins over a role.
QAccessibleInterface* kitFactory(const QString& /*className*/, QObject* object)
{
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (auto* layer = qobject_cast<OverlayLayer*>(widget)) {
        return new DialogAccessible(layer);
    }
    if (mark(widget, hiddenProperty).toBool()) {
        return new KitAccessible(widget, QAccessible::NoRole, true);
    }
    const QVariant role = mark(widget, roleProperty);
    if (role.isValid()) {
        return new RoleAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    // Null makes Qt go on to its other factories, so unmarked widgets keep their usual interface.
    return nullptr;
}

} // namespace

void installKitAccessibility()
{
    // The initialiser of a local static runs on the first call only, so the setters can call this
    // each time.
    static const bool installed = [] {
        QAccessible::installFactory(&kitFactory);
        return true;
    }();
    static_cast<void>(installed);
}

void hideFromAccessibility(QWidget* widget)
{
    installKitAccessibility();
    widget->setProperty(hiddenProperty, true);
    // As for a role: an interface made before would still show the widget.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    // If the query has just made the interface, the mark set above already made it a KitAccessible
    // and there is nothing to drop.
    if (made != nullptr && dynamic_cast<KitAccessible*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    installKitAccessibility();
    widget->setProperty(roleProperty, static_cast<int>(role));
    // An interface made before (setting a name or text makes one) has the
    // old role: the next query makes it anew.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made != nullptr && made->role() != role) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

bool hasAccessibleRole(const QWidget* widget)
{
    // A hidden widget counts as having a role even when none was set.
    return mark(widget, roleProperty).isValid() || mark(widget, hiddenProperty).toBool();
}

void setAccessibleSelected(QWidget* widget, bool selected)
{
    const QVariant before = widget->property(selectedProperty);
    // An unset property is not the same as false: the first call with false still stores it and
    // sends the event, while a second one returns here.
    if (before.isValid() && before.toBool() == selected) {
        return;
    }
    widget->setProperty(selectedProperty, selected);
    QAccessible::State changed;
    // The state in this event tells which flags changed, not their new values, so it is true for
    // deselecting as well. The new value is read from the interface, which is why the property is
    // written first.
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void activateOnKeys(QWidget* widget, std::function<void()> activate)
{
    // The filter has no meta-object of its own: found by its name.
    static const QString key = QStringLiteral("corvane-key-activation");
    // Calling this again replaces the action instead of adding a second filter, which would run
    // both on one press. The search stays with direct children so that a filter on a nested widget
    // is left alone.
    delete widget->findChild<QObject*>(key, Qt::FindDirectChildrenOnly);
    (new KeyActivation(widget, std::move(activate)))->setObjectName(key);
    // A policy that already includes Tab is kept. Others, such as NoFocus or ClickFocus, become
    // StrongFocus, which takes both Tab and click.
    if (!(widget->focusPolicy() & Qt::TabFocus)) {
        widget->setFocusPolicy(Qt::StrongFocus);
    }
}

void setAccessibleValue(QWidget* widget, const QString& value)
{
    const QVariant before = widget->property(valueProperty);
    if (before.isValid() && before.toString() == value) {
        return;
    }
    widget->setProperty(valueProperty, value);
    // Sent after the property is stored, so that a client asking for the value in response gets
    // the new one.
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
}

} // namespace foundation
