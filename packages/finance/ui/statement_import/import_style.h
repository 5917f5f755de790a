#pragma once

// What the import dialog and its parts share: the width of the content and
// the look of secondary text.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace finance::import_style {

inline constexpr int kContentWidth = 440;

QColor mutedColor(const QWidget* context);
// Setting an unchanged sheet still re-polishes the widget; re-syncs skip it.
void setSheet(QWidget* widget, const QString& sheet);
// _muted: the secondary text style.
void setMuted(QLabel* label);
QLabel* wrapped(const QString& name = {});
// Cut to two lines of `width` with an ellipsis.
QString twoLines(const QString& text, const QFont& font, int width);

} // namespace finance::import_style
