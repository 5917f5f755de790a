/*
 * Finds the controls of a scope that cannot be seen or clicked at its present size and words them
 * as lines of text. fitProblems() goes over the interactive widgets, then the scroll areas, then
 * the tables. problemOf() climbs from a control towards the scope, testing for clipping and
 * covering on the way, and leaves the answer to shownBand() and reachable() at the first scroll
 * viewport it meets. Positions come from the layout as it stands and possible scrolling from the
 * bars' ranges, so nothing is moved, but the layout must have settled before the call.
 */
#include "fit_check.h"

#include "foundation/ui/table/management_table.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace sweep {

namespace {

constexpr int kSlack = 1;  // anti-aliased edges and rounding

// The climb starts at the parent, so a spin box does not count as inside itself and is still
// checked, while its inner line edit is skipped.
bool insideCompound(const QWidget* widget, const QWidget* scope)
{
    // The parts of a spin box, combo box, calendar or text field are reached through it.
    for (const QWidget* w = widget->parentWidget(); w != nullptr && w != scope; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QCalendarWidget*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w)) {
            return true;
        }
    }
    return false;
}

bool interactive(const QWidget* w)
{
    // A scroll bar is a QAbstractSlider too, so it has to be ruled out before the slider cast
    // below would accept it.
    if (qobject_cast<const QScrollBar*>(w) != nullptr) {
        return false;
    }
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QAbstractSlider*>(w);
}

// The nearest table strictly between the widget and the scope; null when the widget or the scope
// is itself the table and no other lies between.
const foundation::ManagementTable* tableOf(const QWidget* widget, const QWidget* scope)
{
    for (const QWidget* w = widget->parentWidget(); w != nullptr && w != scope; w = w->parentWidget()) {
        if (const auto* table = qobject_cast<const foundation::ManagementTable*>(w)) {
            return table;
        }
    }
    return nullptr;
}

// mapTo() needs `ancestor` to be a real ancestor of the widget. The result is not clipped, so it
// may reach outside the ancestor.
QRect rectIn(const QWidget* widget, const QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// Siblings of `child` drawn after it (above it) that take the pointer.
QList<const QWidget*> above(const QWidget* child)
{
    QList<const QWidget*> out;
    const QWidget* parent = child->parentWidget();
    if (parent == nullptr) {
        return out;
    }
    // Qt keeps children() in stacking order, and raise() moves a widget to the end, so what
    // follows `child` in the list is drawn over it.
    bool after = false;
    for (const QObject* object : parent->children()) {
        if (object == child) {
            after = true;
            continue;
        }
        const auto* sibling = qobject_cast<const QWidget*>(object);
        // A sibling that is a window of its own floats apart from this parent, and hidden, empty
        // or pointer-transparent ones cannot take a click.
        if (!after || sibling == nullptr || sibling->isWindow() || !sibling->isVisible() ||
            sibling->testAttribute(Qt::WA_TransparentForMouseEvents) || sibling->size().isEmpty()) {
            continue;
        }
        out.append(sibling);
    }
    return out;
}

bool covers(const QRect& cover, const QRect& target)
{
    // What lies wholly within a control is a part of it (a field's icon, a
    // button's badge), not something over it.
    if (target.contains(cover)) {
        return false;
    }
    // With a slack of 1 the overlap must be at least 3 px both ways: a neighbour that laps 2 px
    // over a field's edge does not count.
    const QRect overlap = cover.intersected(target);
    return overlap.width() > 2 * kSlack && overlap.height() > 2 * kSlack;
}

// The part of a scroll area's viewport that shows, in the viewport's
// coordinates: clipped by every widget around it and cut by what is drawn
// over its top or bottom (a sticky header, a footer).
QRect shownBand(const QAbstractScrollArea* area, const QWidget* scope)
{
    const QWidget* viewport = area->viewport();
    // The band is kept in the scope's coordinates during the climb, so that ancestors and their
    // siblings at different depths can be compared with it directly.
    QRect band = rectIn(viewport, scope);
    for (const QWidget* child = viewport; child != nullptr && child != scope; child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        if (parent == nullptr) {
            break;
        }
        // Within a scrolled outer body, the outer scrolling brings this one into view.
        const auto* outer = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        if (outer != nullptr && outer->viewport() == parent) {
            break;
        }
        band &= QRect(parent->mapTo(scope, QPoint(0, 0)), parent->size());
        if (child == viewport) {
            continue;  // the area's own scroll bars sit beside its viewport
        }
        for (const QWidget* sibling : above(child)) {
            const QRect r = rectIn(sibling, scope);
            if (!covers(r, band)) {
                continue;
            }
            // With a band of 0 to 399, a header at 0 to 47 moves the top to 48 and a footer at 360
            // to 399 moves the bottom to 359. The strict second comparisons leave at least one row
            // of the band.
            if (r.top() <= band.top() + kSlack && r.bottom() < band.bottom()) {
                band.setTop(r.bottom() + 1);
            } else if (r.bottom() >= band.bottom() - kSlack && r.top() > band.top()) {
                band.setBottom(r.top() - 1);
            }
        }
    }
    // Back to the viewport's coordinates, which the caller's control rectangle uses. The band can
    // be empty here when an ancestor clips the whole viewport away.
    return band.translated(-viewport->mapTo(scope, QPoint(0, 0)));
}

// Whether some scroll position within the bar's range brings [low, high] into [bandLow, bandHigh].
bool reachable(int low, int high, int bandLow, int bandHigh, const QScrollBar* bar)
{
    // The limits are taken relative to the present position, because the control's coordinates
    // already include it. Without a bar both are 0 and the control must fit where it is.
    const int value = bar != nullptr ? bar->value() : 0;
    const int min = bar != nullptr ? bar->minimum() - value : 0;
    const int max = bar != nullptr ? bar->maximum() - value : 0;
    // Scrolling on by d pixels moves the content back by d, so `from` is the least d that brings
    // the far edge in and `to` the most that keeps the near edge in. A control at 500 to 529, a
    // band of 0 to 399 and a bar at 0 of 0 to 200 give 129 to 200: reachable. If the bar ended at
    // 100, 129 to 100 would be an empty range. A control more than 2 px longer than the band fails
    // at any position.
    const int from = std::max(high - bandHigh - kSlack, min);
    const int to = std::min(low - bandLow + kSlack, max);
    return from <= to;
}

// Answers the first problem met on the way up, or nullopt. `r` is the control's rectangle, carried
// along in the coordinates of the parent being looked at.
std::optional<QString> problemOf(const QWidget* widget, const QWidget* scope)
{
    // Cells scroll under a table's pinned columns by design.
    const foundation::ManagementTable* table = tableOf(widget, scope);
    QRect r = widget->rect();
    const QWidget* child = widget;
    for (const QWidget* parent = widget->parentWidget(); parent != nullptr;
         child = parent, parent = parent->parentWidget()) {
        // This must come before the tests below, which compare `r` with the parent's own rectangle
        // and with the geometry of its children.
        r.translate(child->pos());
        const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        if (area != nullptr && area->viewport() == parent) {
            // Inside a viewport, lying outside the parent is normal, so the question becomes
            // whether scrolling can bring the control into the band, in both directions.
            const QRect band = shownBand(area, scope);
            if (band.isEmpty() || !reachable(r.top(), r.bottom(), band.top(), band.bottom(), area->verticalScrollBar()) ||
                !reachable(r.left(), r.right(), band.left(), band.right(), area->horizontalScrollBar())) {
                return QStringLiteral("cannot be scrolled into view in %1 (shown band %2×%3 at %4,%5)")
                    .arg(describeWidget(area))
                    .arg(band.width())
                    .arg(band.height())
                    .arg(band.x())
                    .arg(band.y());
            }
            return std::nullopt;  // the band already accounts for everything around the body
        }
        if (!parent->rect().adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(r)) {
            return QStringLiteral("lies outside %1").arg(describeWidget(parent));
        }
        // Covering is not tested while the parent is the table or inside it; it counts again from
        // the table's own siblings upwards. The clipping test above applies at those levels as
        // well.
        if (table == nullptr || (parent != table && !table->isAncestorOf(parent))) {
            for (const QWidget* sibling : above(child)) {
                if (covers(sibling->geometry(), r)) {
                    return QStringLiteral("is covered by %1").arg(describeWidget(sibling));
                }
            }
        }
        // The scope is tested as a parent before the climb ends; what surrounds it or lies over it
        // from outside is not looked at.
        if (parent == scope) {
            break;
        }
    }
    return std::nullopt;
}

// A page, canvas or dialog body that scrolls sideways hides whatever lies past
// its right edge, controls or not. Tables scroll sideways under their pinned
// columns by design, and text fields scroll their own lines.
std::optional<QString> sidewaysScroll(const QAbstractScrollArea* area, const QWidget* scope)
{
    // Text fields, areas within a table and the inner views of compound controls may scroll
    // sideways; a viewport without width has nothing to measure against.
    if (!area->isVisibleTo(scope) || area->isWindow() || area->viewport()->width() <= 0 ||
        qobject_cast<const QTextEdit*>(area) || qobject_cast<const QPlainTextEdit*>(area) ||
        tableOf(area, scope) != nullptr || insideCompound(area, scope)) {
        return std::nullopt;
    }
    const QScrollBar* bar = area->horizontalScrollBar();
    // The range is the width that does not fit: content of 900 px in a viewport of 860 gives 40.
    // It is read whether or not the bar itself shows, so a body with its bar turned off is found
    // too.
    const int hidden = bar != nullptr ? bar->maximum() - bar->minimum() : 0;
    if (hidden <= kSlack) {
        return std::nullopt;
    }
    return QStringLiteral("%1 scrolls sideways: %2 px of its content lie past a viewport %3 wide")
        .arg(describeWidget(area))
        .arg(hidden)
        .arg(area->viewport()->width());
}

// The action header must match exactly, while a state header needs just the ending: 订单状态 counts,
// 操作人 does not.
bool actionHeader(const QString& header)
{
    return header == QStringLiteral("操作") || header.endsWith(QStringLiteral("状态"));
}

} // namespace

// Builds the name from the object name, or else the class name, and a short text. Null is accepted
// and gives "(none)".
QString describeWidget(const QWidget* widget)
{
    if (widget == nullptr) {
        return QStringLiteral("(none)");
    }
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text = button->text();
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        // The placeholder, not the typed content, so the description stays the same whatever has
        // been entered.
        text = edit->placeholderText();
    } else if (!widget->accessibleName().isEmpty()) {
        text = widget->accessibleName();
    } else if (const QVariant value = widget->property("text"); value.canConvert<QString>()) {
        // Reaches labels and others with a "text" property without naming their types; a widget
        // that lacks it gives an invalid variant, which does not convert.
        text = value.toString();
    }
    // Line breaks become single spaces, which keeps a problem on one line.
    text = text.simplified();
    // The cut text is 24 characters long with its ellipsis: 23 kept and one added.
    if (text.size() > 24) {
        text = text.left(23) + QChar(0x2026);
    }
    QString self = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                  : widget->objectName();
    if (!text.isEmpty()) {
        self += QStringLiteral("「%1」").arg(text);
    }
    // A class name alone would not tell where the widget is, so the nearest named ancestor goes in
    // front. Names starting with "qt_", such as that of a scroll area's viewport, are Qt's own and
    // are passed over.
    if (widget->objectName().isEmpty()) {
        for (const QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
                return w->objectName() + QStringLiteral(" > ") + self;
            }
        }
    }
    return self;
}

// The scope must not be null. It is the frame for the checks and is not itself among the widgets
// found.
QStringList fitProblems(QWidget* scope)
{
    QStringList problems;
    const auto widgets = scope->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        // isVisibleTo() asks whether the widget would show if the scope did, so pages hidden
        // inside the scope are left out.
        if (!interactive(widget) || widget->isWindow() || !widget->isVisibleTo(scope) || widget->size().isEmpty() ||
            insideCompound(widget, scope)) {
            continue;
        }
        // A table's header scrolls with its body; its action columns are checked below.
        const foundation::ManagementTable* table = tableOf(widget, scope);
        if (table != nullptr && widget->parentWidget() == table->header()) {
            continue;
        }
        if (const auto problem = problemOf(widget, scope)) {
            problems.append(describeWidget(widget) + QLatin1Char(' ') + *problem);
        }
    }
    for (const QAbstractScrollArea* area : scope->findChildren<QAbstractScrollArea*>()) {
        if (const auto problem = sidewaysScroll(area, scope)) {
            problems.append(*problem);
        }
    }
    for (const foundation::ManagementTable* table : scope->findChildren<foundation::ManagementTable*>()) {
        if (!table->isVisibleTo(scope)) {
            continue;
        }
        const auto& params = table->params();
        const int first = params.showIndex ? 1 : 0;
        const int count = static_cast<int>(params.columns.size());
        // The last column is checked whatever its header says, the others when actionHeader()
        // accepts theirs.
        for (int b = 0; b < count; ++b) {
            if (b + 1 != count && !actionHeader(params.headers.value(b))) {
                continue;
            }
            // An index column takes header cell 0 and shifts the rest by one: with it, column 4 is
            // cell 5.
            const QWidget* cell = table->headerCell(first + b);
            if (cell == nullptr || cell->isHidden()) {
                continue;
            }
            // Measured as scrolled now, unlike the controls above: in a table 800 wide, a cell at
            // 700 to 819 is reported even if scrolling would reveal it.
            const QRect r = rectIn(cell, table);
            if (r.left() < -kSlack || r.right() > table->width() + kSlack) {
                problems.append(QStringLiteral("%1: column %2 lies outside the table as shown (x %3–%4 of %5)")
                                    .arg(describeWidget(table), params.headers.value(b))
                                    .arg(r.left())
                                    .arg(r.right())
                                    .arg(table->width()));
            }
        }
    }
    return problems;
}

} // namespace sweep
