#include "foundation/ui/dialog/keyboard_focus.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/theme/app_theme.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace foundation {

namespace {

constexpr const char* homeProperty = "corvaneFocusHome";
constexpr const char* inputProperty = "corvaneInputField";
constexpr const char* confirmProperty = "corvaneConfirmButton";
constexpr const char* keyboardProperty = "corvaneKeyboardFocus";
constexpr int ringWidth = 2;
constexpr int ringGap = 1;

bool reachable(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled() && w->isVisible() && w->focusProxy() == nullptr;
}

// Children of `parent` as they are read: top to bottom by lines (a child
// whose top lies above the middle of the line's first child joins that
// line), each line left to right.
QList<QWidget*> readingChildren(const QWidget* parent)
{
    QList<QWidget*> kids;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w != nullptr && !w->isWindow() && !w->isHidden()) {
            kids.append(w);
        }
    }
    std::stable_sort(kids.begin(), kids.end(),
                     [](const QWidget* a, const QWidget* b) { return a->geometry().top() < b->geometry().top(); });
    QList<QWidget*> ordered;
    ordered.reserve(kids.size());
    qsizetype start = 0;
    while (start < kids.size()) {
        const int middle = kids[start]->geometry().center().y();
        qsizetype end = start + 1;
        while (end < kids.size() && kids[end]->geometry().top() < middle) {
            ++end;
        }
        QList<QWidget*> line = kids.mid(start, end - start);
        std::stable_sort(line.begin(), line.end(),
                         [](const QWidget* a, const QWidget* b) { return a->geometry().left() < b->geometry().left(); });
        ordered.append(line);
        start = end;
    }
    return ordered;
}

void collect(const QWidget* parent, const QWidget* current, QList<QWidget*>& out)
{
    for (QWidget* child : readingChildren(parent)) {
        if (child == current || reachable(child)) {
            out.append(child);
        }
        collect(child, current, out);
    }
}

// Lays out what is still to be laid out, so a dialog just shown is ordered by
// where its controls will be, not where they were made.
void settleLayouts(QWidget* root)
{
    if (QLayout* layout = root->layout()) {
        layout->activate();
    }
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (QLayout* layout = child->layout(); layout != nullptr && !child->isHidden()) {
            layout->activate();
        }
    }
}

QColor ringColor(const QWidget* w)
{
    return AppTheme::forWidget(w).isLight() ? QColor::fromRgb(0x1F6FD1) : QColor::fromRgb(0x79BBFF);
}

bool wantsRing(const QWidget* w)
{
    return w != nullptr && !w->isWindow() && w->parentWidget() != nullptr && (w->focusPolicy() & Qt::TabFocus) != 0 &&
           !isInputField(w) && qobject_cast<const QAbstractScrollArea*>(w) == nullptr &&
           qobject_cast<const OverlayLayer*>(w) == nullptr;
}

// The ring drawn around the control that holds the keyboard focus: a sibling
// over it, a little larger, so the control's own look stays untouched.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("keyboard-focus-ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hideFromAccessibility(this);
    }

    void follow(QWidget* target)
    {
        target_ = target;
        const int out = ringWidth + ringGap;
        const QRect box = target->geometry().adjusted(-out, -out, out, out).intersected(parentWidget()->rect());
        setGeometry(box);
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!target_) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF target(QRectF(target_->geometry()).translated(-QPointF(pos())));
        qreal radius = 5;
        if (const auto* button = qobject_cast<const AppButton*>(target_.data())) {
            radius = button->effectiveStyle().shape.value_or(ButtonShape{}).radiusFor(target.height());
        }
        const qreal middle = ringGap + ringWidth / 2.0;
        const QRectF ring = target.adjusted(-middle, -middle, middle, middle);
        // Clipped by the parent, the ring falls onto the control's edge; a
        // line of the surface inside it keeps it apart from a filled control.
        const bool clipped = !rect().contains(ring.toAlignedRect());
        const QRectF drawn = clipped ? QRectF(rect()).adjusted(1, 1, -1, -1) : ring;
        const qreal r = std::min(radius + middle, std::min(drawn.width(), drawn.height()) / 2);
        if (clipped) {
            p.setPen(QPen(AppTheme::forWidget(this).colors().surface, ringWidth + 2));
            p.drawRoundedRect(drawn.adjusted(1, 1, -1, -1), r, r);
        }
        p.setPen(QPen(ringColor(this), ringWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(drawn, r, r);
    }

private:
    QPointer<QWidget> target_;
};

class KeyboardFocusRules : public QObject {
public:
    explicit KeyboardFocusRules(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, &KeyboardFocusRules::focusChanged);
    }

    QPointer<QWidget> last;  // the last control focused by the user or the code, not by a redirect
    // A control that was to get the focus back while it was disabled, and
    // the home that holds the focus until it is enabled again.
    QPointer<QWidget> parkedFor;
    QPointer<QWidget> parkedAt;
    bool held = false;
    int holdGeneration = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            keyboardUsed_ = true;
            return keyPress(watched, static_cast<QKeyEvent*>(event));
        case QEvent::ShortcutOverride:
            return shortcutOverride(static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            keyboardUsed_ = false;
            break;
        case QEvent::FocusIn:
            if (watched->isWidgetType()) {
                focusIn(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
            }
            break;
        case QEvent::EnabledChange:
            if (watched == parkedFor && parkedFor->isEnabled()) {
                QWidget* opener = parkedFor;
                parkedFor = nullptr;
                QWidget* now = QApplication::focusWidget();
                if (now == nullptr && parkedAt != nullptr) {
                    now = parkedAt->window()->focusWidget();  // the window is not the active one
                }
                if (parkedAt != nullptr && now == parkedAt && opener->isVisible()) {
                    opener->setFocus(Qt::OtherFocusReason);
                }
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            if (watched == ringTarget_) {
                syncRing();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool keyboardUsed_ = false;
    bool redirecting_ = false;
    QPointer<QWidget> home_;  // the focus home of the focused control
    QPointer<QWidget> ringTarget_;
    QPointer<FocusRing> ring_;

    void focusIn(QWidget* w, Qt::FocusReason reason)
    {
        switch (reason) {
        case Qt::ActiveWindowFocusReason:
            break;  // the window came back: the focus looks as it did
        case Qt::MouseFocusReason:
            w->setProperty(keyboardProperty, false);
            break;
        default:
            // Tab, a shortcut, or placed by the code (a dialog opening, the
            // focus coming back): a ring when the user is at the keyboard,
            // not for the first control a window gives the focus on showing.
            w->setProperty(keyboardProperty, keyboardUsed_);
            break;
        }
        syncRing();
    }

    void syncRing()
    {
        QWidget* focus = QApplication::focusWidget();
        ringTarget_ = focus;  // its moves reach this filter, which sees every object's events
        const bool show = focus != nullptr && focus->isVisible() && wantsRing(focus) && hasKeyboardFocus(focus);
        if (!show) {
            if (ring_) {
                ring_->hide();
            }
            return;
        }
        if (!ring_ || ring_->parentWidget() != focus->parentWidget()) {
            if (ring_) {
                ring_->deleteLater();
            }
            ring_ = new FocusRing(focus->parentWidget());
        }
        ring_->follow(focus);
    }

    void focusChanged(QWidget* old, QWidget* now)
    {
        if (redirecting_) {
            return;
        }
        const QPointer<QWidget> home = home_;
        if (now != nullptr) {
            home_ = focusHomeOf(now);
            if (now->property(homeProperty).toBool() == false && qobject_cast<OverlayLayer*>(now) == nullptr) {
                last = now;
            }
        }
        syncRing();
        if (old == nullptr || home == nullptr || old->window() != QApplication::activeWindow()) {
            return;
        }
        // A home that goes away itself (a list disabled while it reloads) hands on to the one around it.
        QWidget* to = home == old ? focusHomeOf(old->parentWidget()) : home.data();
        while (to != nullptr && (!to->isVisible() || !to->isEnabled())) {
            to = focusHomeOf(to->parentWidget());
        }
        if (to == nullptr || (home != old && !home->isAncestorOf(old))) {
            return;
        }
        // The focused control went away (hidden with its row, disabled while
        // its action runs) and the toolkit moved the focus on to whatever came
        // next, maybe another row's action: it goes to the control's list.
        const bool gone = !old->isVisible() || !old->isEnabled();
        // Cleared inside a dialog: the dialog keeps it, so its keys still work.
        const bool cleared = now == nullptr && qobject_cast<OverlayLayer*>(home.data()) != nullptr;
        if (!gone && !cleared) {
            return;
        }
        if (now != nullptr && !to->isAncestorOf(now) && OverlayLayer::containing(now) != OverlayLayer::containing(old)) {
            return;  // moved to another layer on purpose
        }
        if (home == old && !gone) {
            return;
        }
        redirecting_ = true;
        if (old->isVisible() && !old->isEnabled() && home != old) {
            parkFocus(old, to);  // busy with its own action: back on it once it is done
        } else {
            to->setFocus(Qt::OtherFocusReason);
            if (parkedAt == old) {
                parkedAt = to;
            }
        }
        redirecting_ = false;
        home_ = to;
        syncRing();
    }

    // The top layer of the window, when the focus is nowhere in it.
    static OverlayLayer* topLayerOfActiveWindow()
    {
        QWidget* window = QApplication::activeWindow();
        if (window == nullptr) {
            return nullptr;
        }
        OverlayLayer* found = nullptr;
        for (auto* host : window->findChildren<AppOverlayHost*>()) {
            if (host->isVisible() && host->top() != nullptr) {
                found = host->top();  // the window's own stack comes last: it lies above a page's
            }
        }
        return found;
    }

    bool shortcutOverride(QKeyEvent* event)
    {
        if (event->key() == Qt::Key_Escape && QApplication::focusWidget() == nullptr &&
            QApplication::activePopupWidget() == nullptr && topLayerOfActiveWindow() != nullptr) {
            event->accept();
            return true;
        }
        return false;
    }

    // Tab is left to the widgets (a field may take it first) and reaches
    // moveFocusInReadingOrder through the dialogs and page frames.
    bool keyPress(QObject* watched, QKeyEvent* event)
    {
        QWidget* focus = QApplication::focusWidget();
        const int key = event->key();
        const bool activation = (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space);
        // Only a key that would press a control is held back: Enter in a field
        // the user is typing into submits what they typed.
        const auto* receiver = watched->isWidgetType() ? static_cast<const QWidget*>(watched) : focus;
        if (held && activation && !isInputField(receiver)) {
            return true;
        }
        if (key == Qt::Key_Escape && focus == nullptr && QApplication::activePopupWidget() == nullptr) {
            if (OverlayLayer* layer = topLayerOfActiveWindow(); layer != nullptr && watched != layer) {
                QKeyEvent copy(event->type(), key, event->modifiers());
                QCoreApplication::sendEvent(layer, &copy);
                return true;
            }
            return false;
        }
        return false;
    }
};

QPointer<KeyboardFocusRules>& rules()
{
    static QPointer<KeyboardFocusRules> instance;
    return instance;
}

} // namespace

void installKeyboardFocusRules()
{
    if (!rules() && qApp) {
        rules() = new KeyboardFocusRules(qApp);
        qApp->installEventFilter(rules());
    }
}

void setFocusHome(QWidget* home)
{
    home->setProperty(homeProperty, true);
}

QWidget* focusHomeOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->property(homeProperty).toBool() || qobject_cast<const OverlayLayer*>(w) != nullptr) {
            return const_cast<QWidget*>(w);
        }
    }
    return nullptr;
}

void parkFocus(QWidget* opener, QWidget* home)
{
    home->setFocus(Qt::OtherFocusReason);
    KeyboardFocusRules* r = rules();
    if (r == nullptr || opener == nullptr) {
        return;
    }
    r->parkedFor = opener;
    r->parkedAt = home;
}

QWidget* parkedOpener(const QWidget* home)
{
    KeyboardFocusRules* r = rules();
    return r != nullptr && home != nullptr && r->parkedAt == home ? r->parkedFor.data() : nullptr;
}

QWidget* outermostFocusHome(QWidget* scope)
{
    if (scope == nullptr) {
        return nullptr;
    }
    for (QWidget* w : scope->findChildren<QWidget*>()) {
        if (!w->property(homeProperty).toBool() || !w->isVisible() || OverlayLayer::containing(w) != nullptr) {
            continue;
        }
        const QWidget* outer = w->parentWidget();
        while (outer != nullptr && outer != scope && !outer->property(homeProperty).toBool()) {
            outer = outer->parentWidget();
        }
        if (outer == nullptr || outer == scope || !outer->property(homeProperty).toBool()) {
            return w;
        }
    }
    return nullptr;
}

QWidget* lastFocusIn(const QWidget* window)
{
    QWidget* last = rules() ? rules()->last.data() : nullptr;
    return last != nullptr && last->window() == window ? last : nullptr;
}

bool isInputField(const QWidget* w)
{
    if (w == nullptr) {
        return false;
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        return !edit->isReadOnly();
    }
    if (const auto* edit = qobject_cast<const QTextEdit*>(w)) {
        return !edit->isReadOnly();
    }
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w)) {
        return !edit->isReadOnly();
    }
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr || qobject_cast<const QComboBox*>(w) != nullptr ||
           w->property(inputProperty).toBool();
}

void markInputField(QWidget* widget)
{
    widget->setProperty(inputProperty, true);
}

void markConfirmButton(QWidget* button)
{
    button->setProperty(confirmProperty, true);
}

QList<QWidget*> readingOrder(QWidget* scope, const QWidget* current)
{
    QList<QWidget*> out;
    if (scope != nullptr) {
        collect(scope, current, out);
    }
    return out;
}

QWidget* openingFocus(QWidget* card)
{
    settleLayouts(card);
    QList<QWidget*> stops;
    for (QWidget* w : readingOrder(card)) {
        if (reachable(w)) {
            stops.append(w);
        }
    }
    for (QWidget* w : stops) {
        if (isInputField(w)) {
            return w;
        }
    }
    for (QWidget* w : stops) {
        if (w->property(confirmProperty).toBool()) {
            return w;
        }
    }
    for (QWidget* w : stops) {
        if (const auto* action = qobject_cast<DialogActionButton*>(w); action != nullptr && !action->isPlain()) {
            return w;
        }
    }
    for (QWidget* w : stops) {
        if (w->objectName() != QStringLiteral("app-dialog-close")) {
            return w;
        }
    }
    return nullptr;
}

void holdActivationKeys()
{
    KeyboardFocusRules* r = rules();
    if (r == nullptr) {
        return;
    }
    r->held = true;
    const int generation = ++r->holdGeneration;
    // Two turns: the turn that resumes the confirm's caller, and the one that
    // delivers what its view model changed.
    QMetaObject::invokeMethod(
        r,
        [r, generation] {
            QMetaObject::invokeMethod(
                r,
                [r, generation] {
                    if (r->holdGeneration == generation) {
                        r->held = false;
                    }
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool moveFocusInReadingOrder(QWidget* scope, bool next)
{
    QWidget* focus = QApplication::focusWidget();
    if (scope == nullptr) {
        return false;
    }
    QList<QWidget*> stops;
    for (QWidget* w : readingOrder(scope, focus)) {
        if (w == focus || reachable(w)) {
            stops.append(w);
        }
    }
    const qsizetype at = stops.indexOf(focus);
    const qsizetype n = stops.size();
    if (n == 0 || (n == 1 && at == 0)) {
        return n > 0;  // nothing else to go to
    }
    const qsizetype target = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    QWidget* to = stops[target];
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget* w = to->parentWidget(); w != nullptr && w != scope; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(to, 8, 8);
        }
    }
    return true;
}

bool hasKeyboardFocus(const QWidget* widget)
{
    return widget != nullptr && widget->hasFocus() && widget->property(keyboardProperty).toBool();
}

} // namespace foundation
