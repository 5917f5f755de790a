#include "foundation/ui/theme/workspace_appearance.h"

#include "foundation/ui/theme/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace foundation {

namespace {

constexpr const char* lightProperty = "corvaneWorkspaceLight";

std::optional<bool> nearestLight(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(lightProperty);
        if (value.isValid()) {
            return value.toBool();
        }
    }
    return std::nullopt;
}

void syncPalette(QWidget* widget)
{
    if (const auto light = nearestLight(widget)) {
        widget->setPalette(AppTheme::of(*light).palette());
    }
}

void syncTree(QWidget* root)
{
    syncPalette(root);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        syncPalette(child);
    }
}

// Style sheets stop palette propagation to children, so every widget under an
// appearance gets the palette of its look when it is polished or moved there.
class PaletteKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Polish || event->type() == QEvent::ParentChange) && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (event->type() == QEvent::Polish) {
                syncPalette(widget);
            } else {
                syncTree(widget);
            }
        }
        return false;
    }
};

void keepPalettes()
{
    static PaletteKeeper* keeper = nullptr;
    if (!keeper && qApp) {
        keeper = new PaletteKeeper(qApp);
        qApp->installEventFilter(keeper);
    }
}

} // namespace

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
    keepPalettes();
    if (light) {
        root->setProperty(lightProperty, *light);
        root->setStyleSheet(AppTheme::of(*light).styleSheet());
        syncTree(root);
        return;
    }
    root->setProperty(lightProperty, QVariant());
    root->setStyleSheet(QString());
    // Back to the application's look, or to an appearance further up.
    const QList<QWidget*> tree = QList<QWidget*>{root} + root->findChildren<QWidget*>();
    for (QWidget* w : tree) {
        if (nearestLight(w)) {
            syncPalette(w);
        } else {
            w->setPalette(QPalette());
        }
    }
}

bool WorkspaceAppearance::isLight(const QWidget* context)
{
    return nearestLight(context).value_or(AppTheme::current().isLight());
}

} // namespace foundation
