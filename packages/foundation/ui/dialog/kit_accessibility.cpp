#include "foundation/ui/dialog/kit_accessibility.h"

#include "foundation/ui/dialog/app_dialog.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace foundation {

namespace {

constexpr const char* hiddenProperty = "corvaneAccessibleHidden";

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

QAccessibleInterface* kitFactory(const QString& /*className*/, QObject* object)
{
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (qobject_cast<OverlayLayer*>(widget) != nullptr) {
        return new KitAccessible(widget, QAccessible::Dialog, false);
    }
    if (widget->property(hiddenProperty).toBool()) {
        return new KitAccessible(widget, QAccessible::NoRole, true);
    }
    return nullptr;
}

} // namespace

void installKitAccessibility()
{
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
}

} // namespace foundation
