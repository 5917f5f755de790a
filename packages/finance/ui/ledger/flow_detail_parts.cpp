/*
 * Supplies what the flow detail's widgets have in common: a font, a dimmed label colour, a
 * selectable label, a timer and a see-through scroll area. The label works out its colour while
 * painting, so it follows a change of appearance with its next repaint.
 */
#include "finance/ui/ledger/flow_detail_parts.h"

#include "foundation/ui/theme/app_theme.h"

#include <QPalette>

namespace finance::detail {

using foundation::AppTheme;
using foundation::withAlpha;

namespace {

// Text in the label colour of the appearance it is shown in.
class MutedLabel : public QLabel {
public:
    explicit MutedLabel(const QString& text) : QLabel(text) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QColor ink = labelColor(this);
        // Setting a palette can cause another update, so it happens only when the colour really
        // differs.
        if (palette().color(QPalette::WindowText) != ink) {
            QPalette p = palette();
            p.setColor(QPalette::WindowText, ink);
            setPalette(p);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

QFont labelFont() { return AppTheme::font(12); }

QColor labelColor(const QWidget* context) { return withAlpha(AppTheme::forWidget(context).text(), 0.68); }

std::unique_ptr<foundation::OneShotTimer> makeTimer(const TimerFactory& timers)
{
    if (timers) {
        return timers();
    }
    return std::make_unique<foundation::QtOneShotTimer>();
}

QLabel* labelText(const QString& text, QWidget* parent)
{
    auto* label = new MutedLabel(text);
    label->setParent(parent);
    label->setObjectName(QStringLiteral("finance-detail-label"));
    // Plain text keeps markup in a label from being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setFont(labelFont());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void clearScrollBackground(QScrollArea* scroll)
{
    // The second selector reaches past the viewport to the content widget.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
}

} // namespace finance::detail
