/*
 * Keeps the uncut text apart from QLabel's own text and cuts it anew when the text, the width or
 * the font changes.
 */
#include "foundation/ui/layout/elided_label.h"

#include <QEvent>

#include <algorithm>

namespace foundation {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    // Ignored keeps the shown text from asking for width, which would stop the layout from
    // narrowing the label.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text)
{
    full_ = text;
    setAccessibleName(text);
    sync();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    sync();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        sync();
    }
}

void ElidedLabel::sync()
{
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width()));
    if (text() != shown) {
        setText(shown);
    }
}

} // namespace foundation

#include "moc_elided_label.cpp"
