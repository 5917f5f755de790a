#include "foundation/ui/table/table_value.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>

#include <array>
#include <memory>
#include <vector>

#include <algorithm>
#include <cmath>
#include <utility>

namespace foundation {

namespace {
constexpr int kLineGap = 4;
constexpr qsizetype kCacheLimit = 20000;
}

namespace {

// Characters whose advances add up to the shaped width where the font shows
// no kerning among them: digits, spaces, ideographs and CJK punctuation.
bool additiveChar(char16_t c)
{
    return c == u' ' || (c >= u'0' && c <= u'9') || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x303F) ||
           (c >= 0xFF01 && c <= 0xFF5E);
}

// Shaping a text with font fallback is what a table's many new texts cost;
// where a font is found to add up, a text of such characters is summed from
// advances measured once per character, kept in pages of 256 characters so
// that summing costs no more than looking the text up.
struct FontAdvances {
    QFontMetricsF metrics;
    bool additive = false;
    std::array<std::unique_ptr<std::array<double, 256>>, 256> pages;

    explicit FontAdvances(const QFont& f) : metrics(f)
    {
        // Every pair of digits, and the junctions of digits, spaces, ideographs and punctuation.
        QString probe;
        for (char16_t a = u'0'; a <= u'9'; ++a) {
            for (char16_t b = u'0'; b <= u'9'; ++b) {
                probe += QChar(a);
                probe += QChar(b);
            }
        }
        probe += QStringLiteral("第1行 2列，（3）。4、5：内容 6日");
        additive = sum(probe) == metrics.horizontalAdvance(probe);
    }

    double advance(char16_t c)
    {
        std::unique_ptr<std::array<double, 256>>& page = pages[c >> 8];
        if (page == nullptr) {
            page = std::make_unique<std::array<double, 256>>();
            page->fill(-1); // not measured yet
        }
        double& width = (*page)[c & 0xFF];
        if (width < 0) {
            width = metrics.horizontalAdvance(QChar(c));
        }
        return width;
    }

    double sum(QStringView text)
    {
        double width = 0;
        for (const QChar c : text) {
            width += advance(c.unicode());
        }
        return width;
    }
};

} // namespace

double cachedTextAdvance(const QFont& font, const QString& text)
{
    // By font first: hashing a font for every text cost as much as a lookup.
    // Texts that add up are summed and not kept. The others are kept in two
    // generations of half the limit each: a full one is retired, still read,
    // and freed a few texts per new text, as freeing thousands at once held
    // up the frame that happened to add one text too many; for the same
    // reason a generation is made as large as it may grow.
    using Widths = QHash<QString, double>;
    struct FontCache {
        QFont font;
        std::unique_ptr<FontAdvances> advances; // made with the first text that may add up
        Widths widths;
        Widths retired;
        Widths::iterator draining;
    };
    static std::vector<FontCache> caches;
    auto found = std::find_if(caches.begin(), caches.end(), [&](const FontCache& c) { return c.font == font; });
    if (found == caches.end()) {
        if (caches.size() >= 16) {
            caches.clear();
        }
        caches.push_back({font, {}, {}, {}, {}});
        found = caches.end() - 1;
        found->widths.reserve(kCacheLimit / 2);
    }
    FontCache& cache = *found;
    const bool simple = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return additiveChar(c.unicode()); });
    if (simple) {
        if (cache.advances == nullptr) {
            cache.advances = std::make_unique<FontAdvances>(font);
        }
        if (cache.advances->additive) {
            return cache.advances->sum(text);
        }
    }
    const auto it = cache.widths.constFind(text);
    if (it != cache.widths.constEnd()) {
        return *it;
    }
    const auto old = cache.retired.constFind(text);
    const double width = old != cache.retired.constEnd() ? *old
                         : simple                        ? cache.advances->metrics.horizontalAdvance(text)
                                                         : QFontMetricsF(font).horizontalAdvance(text);
    for (int i = 0; i < 4 && !cache.retired.isEmpty() && cache.draining != cache.retired.end(); ++i) {
        cache.draining = cache.retired.erase(cache.draining);
    }
    if (cache.widths.size() >= kCacheLimit / 2) {
        cache.retired = std::move(cache.widths); // what is left of the one before is small by now
        cache.widths = Widths();
        cache.widths.reserve(kCacheLimit / 2);
        cache.draining = cache.retired.begin();
    }
    cache.widths.insert(text, width);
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
    if (text == full_ && (fittedWidth_ >= 0 || refitOnShow_)) {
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
    refitWhenShown();
}

void TableLine::refitWhenShown()
{
    // A line of a cell out of sight, as in most rows of a long table, gives
    // its label the text when it is shown: setting a label's text is what a
    // new row cost most, and made an accessible interface for every label.
    if (!isVisible() && parentWidget() != nullptr) {
        refitOnShow_ = true;
        fittedWidth_ = -1;
        return;
    }
    refit(true);
}

int TableLine::lineHeight() const
{
    if (lineHeight_ < 0) {
        lineHeight_ = QFontMetrics(font()).height();
    }
    return lineHeight_;
}

QSize TableLine::sizeHint() const
{
    return {fullWidth() + 1, lineHeight()};
}

QSize TableLine::minimumSizeHint() const
{
    return {0, lineHeight()};
}

void TableLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refit(refitOnShow_);
}

void TableLine::showEvent(QShowEvent* event)
{
    if (refitOnShow_) {
        refit(true);
    }
    QLabel::showEvent(event);
}

void TableLine::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fullWidth_ = -1;
        lineHeight_ = -1;
        updateGeometry();
        refitWhenShown();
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

bool TableLine::fits() const
{
    return !multiLine_ && fullWidth() <= width();
}

bool TableLine::isElided() const
{
    return refitOnShow_ ? !fits() : elided_;
}

void TableLine::refit(bool force)
{
    if (!force && width() == fittedWidth_) {
        return;
    }
    refitOnShow_ = false;
    fittedWidth_ = width();
    const bool fits = this->fits();
    elided_ = !fits;
    if (fits) {
        QLabel::setText(oneLine_);
        if (!toolTip().isEmpty()) {
            setToolTip({});
        }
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
    return !isElided();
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

#include "moc_table_value.cpp"
