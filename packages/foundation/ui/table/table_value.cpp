#include "foundation/ui/table/table_value.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <utility>

namespace foundation {

namespace {
constexpr int kLineGap = 4;
constexpr qsizetype kCacheLimit = 20000;
}

double cachedTextAdvance(const QFont& font, const QString& text)
{
    static QHash<std::pair<QFont, QString>, double> cache;
    auto key = std::make_pair(font, text);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) {
        return *it;
    }
    if (cache.size() >= kCacheLimit) {
        cache.clear();
    }
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    cache.insert(std::move(key), width);
    return width;
}

int TableLine::fullWidth() const
{
    if (fullWidth_ < 0) {
        const QString shown = multiLine_ ? oneLine_ + QChar(0x2026) : oneLine_;
        fullWidth_ = static_cast<int>(std::ceil(cachedTextAdvance(font(), shown)));
    }
    return fullWidth_;
}

TableLine::TableLine(const QString& text, QWidget* parent) : QLabel(parent)
{
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFullText(text);
}

void TableLine::setFullText(const QString& text)
{
    if (text == full_ && fittedWidth_ >= 0) {
        return;
    }
    full_ = text;
    // A text of several lines never fits one line, however wide the cell:
    // it shows its first line cut with an ellipsis.
    const auto lineBreak = std::find_if(text.cbegin(), text.cend(),
                                         [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); });
    multiLine_ = lineBreak != text.cend();
    oneLine_ = text.left(lineBreak - text.cbegin());
    fullWidth_ = -1;
    updateGeometry();
    refit(true);
}

QSize TableLine::sizeHint() const
{
    return {fullWidth() + 1, QFontMetrics(font()).height()};
}

QSize TableLine::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).height()};
}

void TableLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refit(false);
}

void TableLine::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fullWidth_ = -1;
        updateGeometry();
        refit(true);
    }
}

void TableLine::enterEvent(QEnterEvent* event)
{
    // The selection machinery is costly per label; a row page has hundreds.
    if (!elided_ && textInteractionFlags() == Qt::NoTextInteraction) {
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    QLabel::enterEvent(event);
}

void TableLine::refit(bool force)
{
    if (!force && width() == fittedWidth_) {
        return;
    }
    fittedWidth_ = width();
    const bool fits = !multiLine_ && fullWidth() <= width();
    elided_ = !fits;
    if (fits) {
        QLabel::setText(oneLine_);
        setToolTip({});
    } else {
        QString shown;
        if (width() > 0) {  // not placed yet (width 0): nothing to elide to
            const QFontMetrics metrics(font());
            const QString ellipsis(QChar(0x2026));
            if (multiLine_) {
                shown = metrics.elidedText(oneLine_, Qt::ElideRight,
                                           std::max(0, width() - metrics.horizontalAdvance(ellipsis)));
                if (!shown.endsWith(ellipsis)) {
                    shown += ellipsis;
                }
            } else {
                shown = metrics.elidedText(oneLine_, Qt::ElideRight, width());
            }
        }
        QLabel::setText(shown);
        setToolTip(full_);
        setTextInteractionFlags(Qt::NoTextInteraction);
    }
}

bool TableLine::isSelectable() const
{
    return !elided_;
}

TableValue::TableValue(const QString& value, std::optional<QString> secondary, QWidget* parent) : QWidget(parent)
{
    value_ = newLine(QStringLiteral("table-value"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    set(value, std::move(secondary));
}

void TableValue::set(const QString& value, std::optional<QString> secondary)
{
    value_->setFullText(value);
    if (secondary.has_value()) {
        if (secondary_ == nullptr) {
            secondary_ = newLine(QStringLiteral("table-value-secondary"));
            secondary_->setForegroundRole(QPalette::PlaceholderText);  // the table's muted text colour
            secondary_->show();
        }
        secondary_->setFullText(*secondary);
    } else if (secondary_ != nullptr) {
        delete secondary_;
        secondary_ = nullptr;
    }
    updateGeometry();
    place();
}

TableLine* TableValue::newLine(const QString& key)
{
    // Empty and zero wide until place() gives it its width: a child starts
    // 100 pixels wide, and fitting a text to that would lay it out for nothing.
    auto* line = new TableLine(QString(), this);
    line->setFont(font());  // a style sheet keeps the cell's font from reaching it
    line->setObjectName(key);
    line->resize(0, 0);
    return line;
}

QSize TableValue::sizeHint() const
{
    QSize size = value_->sizeHint();
    if (secondary_ != nullptr) {
        const QSize second = secondary_->sizeHint();
        size = {std::max(size.width(), second.width()), size.height() + kLineGap + second.height()};
    }
    return size;
}

QSize TableValue::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void TableValue::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void TableValue::place()
{
    const int lineH = value_->sizeHint().height();
    value_->setGeometry(0, 0, width(), lineH);
    if (secondary_ != nullptr) {
        secondary_->setGeometry(0, lineH + kLineGap, width(), secondary_->sizeHint().height());
    }
}

QWidget* TableValue::reuse(QWidget* previous, const QString& value, std::optional<QString> secondary)
{
    if (auto* cell = qobject_cast<TableValue*>(previous)) {
        cell->set(value, std::move(secondary));
        return cell;
    }
    return new TableValue(value, std::move(secondary));
}

void TableValue::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        for (TableLine* line : {value_, secondary_}) {
            if (line != nullptr) {
                line->setFont(font());
            }
        }
        updateGeometry();
        place();
    }
}

} // namespace foundation
