#include "foundation/ui/dialog/kit_accessibility.h"

#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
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
            for (const QLabel* label : header->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    return label->text();
                }
            }
        }
        return QString();
    }
};

QAccessibleInterface* kitFactory(const QString& /*className*/, QObject* object)
{
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (auto* layer = qobject_cast<OverlayLayer*>(widget)) {
        return new DialogAccessible(layer);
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
