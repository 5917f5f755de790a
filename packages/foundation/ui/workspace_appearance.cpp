/*
 * Stores a light or dark choice as a dynamic property on a widget and finds it again by walking up
 * the parents. The nearest widget holding a valid value decides, and the application's theme does
 * when none has one.
 */
#include "foundation/ui/workspace_appearance.h"

#include "foundation/ui/app_theme.h"

#include <QVariant>
#include <QWidget>

namespace foundation {

namespace {
constexpr const char* lightProperty = "corvaneWorkspaceLight";
}

WorkspaceAppearance WorkspaceAppearance::on(const QWidget* widget)
{
    const QVariant value = widget ? widget->property(lightProperty) : QVariant();
    return WorkspaceAppearance(value.isValid() ? std::optional<bool>(value.toBool()) : std::nullopt);
}

void WorkspaceAppearance::applyTo(QWidget* root) const
{
    if (!root || !updateShouldNotify(on(root))) {
        return;
    }
    if (light) {
        const AppTheme& theme = AppTheme::of(*light);
        // Set before the palette, so that code reacting to the palette change already reads the
        // new choice through isLight().
        root->setProperty(lightProperty, *light);
        root->setPalette(theme.palette());
        root->setStyleSheet(theme.styleSheet());
    } else {
        // An invalid QVariant removes a dynamic property, so the walk passes this widget again.
        root->setProperty(lightProperty, QVariant());
        root->setPalette(QPalette());
        root->setStyleSheet(QString());
    }
}

bool WorkspaceAppearance::isLight(const QWidget* context)
{
    for (const QWidget* w = context; w; w = w->parentWidget()) {
        const QVariant value = w->property(lightProperty);
        if (value.isValid()) {
            return value.toBool();
        }
    }
    return AppTheme::current().isLight();
}

} // namespace foundation
