/*
 * Small helpers for label style and text fitting, which the tile, the row list and the stop
 * question share.
 */
#include "finance/ui/statement_import/import_style.h"

#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_colors.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

namespace finance::import_style {

using foundation::AppTheme;

QColor mutedColor(const QWidget* context) { return foundation::kitColors(context).mutedText; }

void setSheet(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet) {
        widget->setStyleSheet(sheet);
    }
}

// The colour is resolved at the time of the call, so a widget that stays open has to call this
// again after a palette change.
void setMuted(QLabel* label)
{
    label->setFont(AppTheme::font(12));
    // A style sheet, so the application's label colour does not win.
    setSheet(label, QStringLiteral("color: %1;").arg(mutedColor(label).name(QColor::HexArgb)));
}

// The label has no parent; the layout or widget it is added to takes it over. Plain text keeps
// markup in a file name from being rendered.
QLabel* wrapped(const QString& name)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString twoLines(const QString& text, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    // The first line takes what fits; the second ends in the ellipsis.
    int cut = 0;
    // Finds the longest prefix that fits. If ten equal letters fit and the text has 25, cut is 10
    // and the other 15 are elided on the second line. If not even one letter fits, the first line
    // stays empty.
    while (cut < text.size() && metrics.horizontalAdvance(text.left(cut + 1)) <= width) {
        ++cut;
    }
    return text.left(cut) + u'\n' + metrics.elidedText(text.mid(cut), Qt::ElideRight, width);
}

} // namespace finance::import_style
