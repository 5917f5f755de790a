/*
 * Stacks an optional header row above the content and paints a rounded frame behind both. The look
 * is cached in light_: applyLook() reads it from the surroundings and sets palette and shadow to
 * match, event() calls that again when the answer has changed, and paintEvent() picks its colours
 * from the cached value.
 */
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/dialog/keyboard_focus.h"

#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace foundation {

namespace {
struct PanelLook {
    QRgb background;
    QRgb border;
};
constexpr PanelLook lightPanel{0xFFF3F3F3, 0xFFDDDDDD};
constexpr PanelLook darkPanel{0xFF2A2A2A, 0xFF444444};
constexpr QRgb darkShadow = 0xCC000000;

// The group is returned without a parent and takes the actions as its children; the layout it is
// added to gives it a parent.
QWidget* actionGroup(const QList<QWidget*>& actions, bool right)
{
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("work-panel-actions"));
    auto* flow = new FlowLayout(group, 12, 12);
    flow->setAlignRight(right);
    for (QWidget* action : actions) {
        flow->addWidget(action);
    }
    return group;
}
} // namespace

WorkPanel::WorkPanel(QWidget* content, QWidget* title, QList<QWidget*> actions, QMargins padding, QWidget* parent)
    : QWidget(parent), content_(content)
{
    setObjectName(QStringLiteral("work-panel"));
    setFocusHome(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding);
    column->setSpacing(0);
    if (title != nullptr && !actions.isEmpty()) {
        // The row wraps as a whole: when the actions do not fit beside the
        // title they move to a line of their own, and wrap there in turn.
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("work-panel-header"));
        auto* flow = new FlowLayout(row, 12, 12);
        // On a shared line the title sits at the left end and the actions at the right; once
        // wrapped, each is alone on its line and starts at the left.
        flow->setLineAlignment(Qt::AlignJustify);
        flow->addWidget(title);
        flow->addWidget(actionGroup(actions, true));
        column->addWidget(row);
        column->addSpacing(20);
    } else if (title != nullptr) {
        column->addWidget(title);
        column->addSpacing(12);
    } else if (!actions.isEmpty()) {
        column->addWidget(actionGroup(actions, false));
        column->addSpacing(20);
    }
    if (content != nullptr) {
        column->addWidget(content, 1);
    }
    applyLook();
}

void WorkPanel::applyLook()
{
    // Stored before setPalette(), which sends a PaletteChange straight back to event(): the
    // comparison there must already find the new look, or it would call this method again.
    light_ = WorkspaceAppearance::isLight(this);
    // The content's default text colour: 0xFF222222 in the light look, white in the dark one.
    QPalette p = palette();
    const QColor text = AppTheme::of(light_).text();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    setPalette(p);
    if (light_) {
        // Clearing the effect also deletes it. The branch below makes a shadow only if none is
        // installed, so a repeated call does not replace it.
        setGraphicsEffect(nullptr);
    } else if (graphicsEffect() == nullptr) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(5);
        shadow->setOffset(0, 0);
        shadow->setColor(QColor::fromRgba(darkShadow));
        setGraphicsEffect(shadow);
    }
    update();
}

bool WorkPanel::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // A panel is often built before it has a parent, so its look can change when it is placed or
    // first polished.
    if ((event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange ||
         event->type() == QEvent::Polish) &&
        WorkspaceAppearance::isLight(this) != light_) {
        applyLook();
    }
    return handled;
}

void WorkPanel::paintEvent(QPaintEvent*)
{
    const PanelLook look = light_ ? lightPanel : darkPanel;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the 1-pixel pen on the outer pixels; on the bare rectangle half
    // the border would fall outside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.fillPath(path, QColor::fromRgba(look.background));
    p.setPen(QPen(QColor::fromRgba(look.border), 1));
    p.drawPath(path);
}

bool WorkPanel::focusNextPrevChild(bool next)
{
    // Qt's own tab order is the fallback when the reading-order move reports that it did nothing.
    return moveFocusInReadingOrder(window(), next) || QWidget::focusNextPrevChild(next);
}

} // namespace foundation

#include "moc_work_panel.cpp"
