#include "foundation/ui/theme/workspace_appearance.h"

#include "foundation/ui/layout/live_children.h"
#include "foundation/ui/theme/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace foundation {

namespace {

// The roots that carry a look of their own. Every widget polished asks for
// its nearest one, so the walk up compares pointers instead of looking up a
// property by name at every level.
QHash<const QWidget*, bool>& appearanceRoots()
{
    static QHash<const QWidget*, bool> roots;
    return roots;
}

std::optional<bool> nearestLight(const QWidget* widget)
{
    const auto& roots = appearanceRoots();
    if (roots.isEmpty()) {
        return std::nullopt;
    }
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const auto found = roots.constFind(w);
        if (found != roots.constEnd()) {
            return *found;
        }
    }
    return std::nullopt;
}

void setRootLight(QWidget* root, std::optional<bool> light)
{
    auto& roots = appearanceRoots();
    if (!light) {
        roots.remove(root);
        return;
    }
    if (!roots.contains(root)) {
        QObject::connect(root, &QObject::destroyed, [root] { appearanceRoots().remove(root); });
    }
    roots.insert(root, *light);
}

void syncPalette(QWidget* widget)
{
    const auto light = nearestLight(widget);
    if (!light) {
        return;
    }
    const QPalette& look = AppTheme::of(*light).palette();
    // A widget that style sheets restyle holds the sheet's colours in its
    // palette, laid over the palette it had when it was polished. Setting the
    // look's over them would drop them, and the next polish would go back to
    // the old look's: so the sheet lets go of the widget, the look's palette
    // goes under, and the sheet lays its colours over it again.
    if (widget->testAttribute(Qt::WA_StyleSheetTarget) && widget->testAttribute(Qt::WA_WState_Polished)) {
        QStyle* style = widget->style();
        style->unpolish(widget);
        widget->setPalette(look);
        style->polish(widget);
        return;
    }
    widget->setPalette(look);
}

// A palette set here can make a kit widget rebuild its children at once, so
// the walk skips the children that an earlier step deleted.
void syncTree(QWidget* root, void (*visit)(QWidget*) = syncPalette)
{
    const QPointer<QWidget> guard(root);
    visit(root);
    if (guard) {
        forEachLiveChild<QWidget>(root, visit);
    }
}

// Kit widgets re-sync their look on a PaletteChange. A widget may already hold
// the new look's palette before the appearance flips (the application's theme
// is installed first, and a style sheet's re-polish hands back palettes), so
// setting it again changes nothing and would tell nothing: the widget then
// gets the change all the same, once the new look is the one it reads.
void syncLook(QWidget* widget)
{
    const QPalette before = widget->palette();
    syncPalette(widget);
    const QPalette& now = widget->palette();
    if (now == before && now.resolveMask() == before.resolveMask()) {
        QEvent change(QEvent::PaletteChange);
        QCoreApplication::sendEvent(widget, &change);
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
    if (widget == nullptr) {
        return WorkspaceAppearance(std::nullopt);
    }
    const auto& roots = appearanceRoots();
    const auto found = roots.constFind(widget);
    return WorkspaceAppearance(found != roots.constEnd() ? std::optional<bool>(*found) : std::nullopt);
}

void WorkspaceAppearance::applyTo(QWidget* root) const
{
    if (!root || !updateShouldNotify(on(root))) {
        return;
    }
    keepPalettes();
    if (light) {
        setRootLight(root, *light);
        root->setStyleSheet(AppTheme::of(*light).styleSheet());
        syncTree(root, syncLook);
        return;
    }
    setRootLight(root, std::nullopt);
    root->setStyleSheet(QString());
    // Back to the application's look, or to an appearance further up.
    const auto restore = [](QWidget* w) {
        if (nearestLight(w)) {
            syncPalette(w);
        } else {
            w->setPalette(QPalette());
        }
    };
    const QPointer<QWidget> guard(root);
    restore(root);
    if (guard) {
        forEachLiveChild<QWidget>(root, restore);
    }
}

bool WorkspaceAppearance::isLight(const QWidget* context)
{
    return nearestLight(context).value_or(AppTheme::current().isLight());
}

} // namespace foundation
