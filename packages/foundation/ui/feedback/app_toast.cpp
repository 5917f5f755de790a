/*
 * Draws the toast, hosts it over a window's content, and turns a view model's error text into
 * toasts. The static AppToast calls walk up the parents to a host, which keeps one toast widget,
 * syncs it to the new text and type, places it and starts a timer that hides it. A type change on
 * a visible toast blends between two looks by one progress value that colours, corners and
 * painting all read. ErrorToastListener compares each text with the last one and queues its toast,
 * using a generation number to drop those overtaken in the meantime.
 */
#include "foundation/ui/feedback/app_toast.h"

#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QAccessible>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <stdexcept>

namespace foundation {

namespace {

// The outlined information and check-in-circle marks of info and success toasts.
class ToastGlyph : public QWidget {
public:
    explicit ToastGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(20, 20); }
    void set(bool check, const QColor& color)
    {
        check_ = check;
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(color_, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawEllipse(QRectF(2.3, 2.3, 15.4, 15.4));
        if (check_) {
            QPainterPath tick;
            tick.moveTo(6.6, 10.2);
            tick.lineTo(9.0, 12.6);
            tick.lineTo(13.6, 7.8);
            p.drawPath(tick);
        } else {
            // The information mark: a stem from 9.2 to 13.8 with a filled dot above it, both on
            // the ring's centre line x = 10.
            p.drawLine(QPointF(10, 9.2), QPointF(10, 13.8));
            p.setPen(Qt::NoPen);
            p.setBrush(color_);
            p.drawEllipse(QPointF(10, 6.6), 1.0, 1.0);
        }
    }

private:
    bool check_ = false;
    QColor color_;
};

AppToastHost* hostAbove(QWidget* context)
{
    // The walk starts at the context itself, so a host passed in finds itself. It follows
    // parentWidget() across window borders too, so a dialog parented below the host still reaches
    // it.
    for (QWidget* w = context; w; w = w->parentWidget()) {
        if (auto* host = qobject_cast<AppToastHost*>(w)) {
            return host;
        }
    }
    return nullptr;
}

// Blends each channel linearly, alpha included: t = 0 gives a, t = 1 gives b. Equal ends give the
// same colour for every t.
QColor mix(const QColor& a, const QColor& b, qreal t)
{
    auto lerp = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    QColor c;
    c.setRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
              lerp(a.alphaF(), b.alphaF()));
    return c;
}

} // namespace

ErrorToastIcon::ErrorToastIcon(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app-toast-error-icon"));
    setFixedSize(16, 16);
}

void ErrorToastIcon::setColor(const QColor& color)
{
    if (color_ != color) { // repaint only for a new colour
        color_ = color;
        update();
    }
}

void ErrorToastIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // The pen is centred on the outline, so half its 1.5 px width is taken off. In the 16 px box
    // the radius is 8 - 0.75 = 7.25, and the ring just touches the edges.
    const qreal radius = std::min(box.width(), box.height()) / 2 - 0.75;
    p.setPen(QPen(color_, 1.5));
    p.drawEllipse(box.center(), radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(box.center(), 2.5, 2.5);
}

const QStringList& AppToast::types()
{
    static const QStringList names{QStringLiteral("info"), QStringLiteral("success"), QStringLiteral("error")};
    return names;
}

void AppToast::show(QWidget* context, const QString& message, Duration duration, const QString& type)
{
    // This comes before the type check, so a blank message returns quietly even with an unknown
    // type.
    if (!context || message.trimmed().isEmpty()) {
        return;
    }
    if (!types().contains(type)) {
        throw std::invalid_argument(QStringLiteral("type: %1%2 (%3)")
                                        .arg(QStringLiteral("支持的 Toast 类型："), types().join(QStringLiteral(", ")), type)
                                        .toStdString());
    }
    AppToastHost* host = hostAbove(context);
    if (!host) {
        throw std::logic_error("AppToast needs an AppToastHost above the widget: mount one over the window's content");
    }
    // Drawn by the host, but in the look of the calling screen.
    host->showToast(message, type, WorkspaceAppearance::isLight(context), duration);
}

void AppToast::error(QWidget* context, const QString& message)
{
    show(context, message, std::chrono::seconds(2), QStringLiteral("error"));
}

void AppToast::success(QWidget* context, const QString& message, Duration duration)
{
    show(context, message, duration, QStringLiteral("success"));
}

void AppToast::info(QWidget* context, const QString& message, Duration duration)
{
    show(context, message, duration, QStringLiteral("info"));
}

void AppToast::dismiss(QWidget* context)
{
    // Unlike show(), a missing host is no error here: there is nothing to hide.
    if (AppToastHost* host = context ? hostAbove(context) : nullptr) {
        host->dismiss();
    }
}

AppToast::AppToast(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app-toast"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto* row = new QHBoxLayout(this);
    row->setSpacing(10);
    // The layout must not force a minimum size on the toast; the host sets its geometry from
    // sizeFor().
    row->setSizeConstraint(QLayout::SetNoConstraint);
    iconBox_ = new ToastGlyph(this);
    errorIcon_ = new ErrorToastIcon(this);
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    label_->setTextFormat(Qt::PlainText); // server texts are never markup
    label_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(iconBox_, 0, Qt::AlignVCenter);
    row->addWidget(errorIcon_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 1);

    animation_ = new QVariantAnimation(this);
    animation_->setDuration(200);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    // Each step recolours the icons and label, which are separate widgets, and repaints the
    // surface, whose colour and radius are worked out from progress_ when read.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        syncColors();
        update();
    });

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(10);
    shadow->setColor(withAlpha(Qt::black, 0.12));
    setGraphicsEffect(shadow);
}

AppToast::Look AppToast::lookFor(const QString& type) const
{
    if (type == QStringLiteral("error")) {
        // Radius 100 is more than half the height of a usual toast; paintEvent cuts it to half the
        // height, which gives round ends.
        return {QColor::fromRgba(0xFFFFDDE9), QColor::fromRgba(0xFF853B3B), 100};
    }
    // Whatever is neither error nor success gets the primary surface. Only show() rejects unknown
    // types, not this function.
    const QRgb surface = type == QStringLiteral("success") ? StatusColors::success : StatusColors::primary;
    return {QColor::fromRgba(surface), QColor(Qt::white), 12};
}

void AppToast::sync(const QString& message, const QString& type, bool light)
{
    // Both flags compare with the old state, so they must be taken before the members are
    // overwritten.
    const bool typeChanged = type != type_;
    const bool first = message_.isEmpty();
    message_ = message;
    light_ = light;
    type_ = type;

    const Look look = lookFor(type);
    if (typeChanged && !first) {
        // The blend starts from what is on screen now, so a type change in mid-animation does not
        // jump. Halfway from radius 12 to 100 the corner is 56, and the next blend starts at 56.
        // This must be read before to_ and progress_ change.
        from_ = {surfaceColor(), textColor(), static_cast<qreal>(cornerRadius())};
        to_ = look;
        progress_ = 0;
        // start() does nothing on a running animation, so it is stopped first to begin again from
        // 0.
        animation_->stop();
        animation_->start();
    } else {
        from_ = to_ = look;
        progress_ = 1;
    }

    const bool error = type == QStringLiteral("error");
    // sizeFor() reads these margins and the label font, so a sync has to come before measuring.
    layout()->setContentsMargins(error ? QMargins(20, 15, 20, 15) : QMargins(16, 12, 16, 12));
    iconBox_->setVisible(!error);
    errorIcon_->setVisible(error);
    label_->setFont(AppTheme::font(error ? 16 : 14, 400));
    syncColors();
    label_->setText(message);
    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
        shadow->setEnabled(!error);
    }

    setAccessibleName(message);
    if (QAccessible::isActive()) {
        QAccessibleEvent announce(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&announce);
    }
    update();
}

QColor AppToast::surfaceColor() const { return mix(from_.surface, to_.surface, progress_); }

QColor AppToast::textColor() const { return mix(from_.text, to_.text, progress_); }

void AppToast::syncColors()
{
    const QColor text = textColor();
    static_cast<ToastGlyph*>(iconBox_)->set(type_ == QStringLiteral("success"), text);
    errorIcon_->setColor(text);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, text);
    label_->setPalette(pal);
}

int AppToast::cornerRadius() const
{
    // The fraction is dropped: between 12 and 100 at progress 0.3 the exact 38.4 becomes 38.
    return static_cast<int>(from_.radius + (to_.radius - from_.radius) * progress_);
}

QSize AppToast::sizeFor(int maxWidth)
{
    const QMargins m = layout()->contentsMargins();
    const bool error = type_ == QStringLiteral("error");
    // The icon sizes and the gap of 10 below repeat the fixed sizes and row spacing set in the
    // constructors; change them together. An info toast has 16 + 16 + 20 + 10 = 62 px around its
    // label, an error toast 20 + 20 + 16 + 10 = 66.
    const int icon = error ? 16 : 20;
    const int chrome = m.left() + m.right() + icon + 10;
    // At a maximum of 480 an info label gets up to 418 px. The floor of 40 wins over maxWidth, so
    // with no room at all the toast can still be up to 102 px wide.
    const int labelRoom = std::max(40, maxWidth - chrome);
    const QFontMetrics metrics(label_->font());
    int natural = 0;
    // Line breaks in the message are kept, so the widest single line decides the natural width,
    // not the whole text.
    for (const QString& line : message_.split(QLatin1Char('\n'))) {
        natural = std::max(natural, metrics.horizontalAdvance(line));
    }
    // Short texts shrink the toast to fit, with 2 px to spare; longer ones take the full room and
    // wrap, and the height follows from that width.
    const int labelWidth = std::min(labelRoom, natural + 2);
    const int labelHeight = label_->heightForWidth(labelWidth);
    const int height = std::max(icon, labelHeight) + m.top() + m.bottom();
    return QSize(labelWidth + chrome, height);
}

void AppToast::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset keeps the 1 px border, which is centred on the outline, inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min<qreal>(cornerRadius(), box.height() / 2);
    p.setBrush(surfaceColor());
    if (type_ == QStringLiteral("error")) {
        p.setPen(Qt::NoPen);
    } else {
        p.setPen(QPen(withAlpha(AppTheme::of(light_).colors().surface, 0.2), 1));
    }
    p.drawRoundedRect(box, radius, radius);
}

AppToastHost* AppToastHost::above(QWidget* context)
{
    return context ? hostAbove(context) : nullptr;
}

AppToastHost::AppToastHost(QWidget* parent) : QWidget(parent)
{
    timerFactory_ = [] { return std::make_unique<QtOneShotTimer>(); };
    // The host over a window's content: its pop-ups and layers get Escape first.
    routeEscapeToPopups();
}

AppToastHost::~AppToastHost()
{
    if (timer_) {
        timer_->cancel();
    }
}

void AppToastHost::setChild(QWidget* child)
{
    if (child_ == child) {
        return;
    }
    child_ = child;
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
        child->show();
    }
    // A newly parented child is stacked on top of its siblings, so the toast is lifted over it
    // again.
    if (toast_) {
        toast_->raise();
    }
}

void AppToastHost::setTimerFactory(TimerFactory factory) { timerFactory_ = std::move(factory); }

void AppToastHost::setSafeInsets(const QMargins& insets)
{
    insets_ = insets;
    place();
}

AppToast* AppToastHost::current() const { return shown_ ? toast_ : nullptr; }

void AppToastHost::showToast(const QString& message, const QString& type, bool light, std::chrono::milliseconds duration)
{
    // Without this the old timer would hide the new toast early: with 2 s toasts shown at 0 s and
    // 1.5 s, the second would go at 2 s instead of 3.5 s.
    if (timer_) {
        timer_->cancel();
    }
    if (!toast_) {
        toast_ = new AppToast(this);
    }
    // A new toast replaces the one on screen; the widget is reused, so a type
    // change animates instead of flashing.
    if (!shown_) {
        // A hidden toast first takes the type with an empty text. The second sync then sees no
        // type change and sets both ends of the blend to the same look, so the toast appears in
        // its final colours. An animation started by the first pass runs on unseen between equal
        // ends.
        toast_->sync(QString(), type, light);
    }
    toast_->sync(message, type, light);
    shown_ = true;
    // Needs shown_ set, or place() returns early, and the new text synced, because the size is
    // measured from it.
    place();
    toast_->show();
    toast_->raise();
    timer_ = timerFactory_();
    // The callback holds a guarded pointer, so a timer that fires after the host is gone does
    // nothing.
    timer_->start(duration, [host = QPointer<AppToastHost>(this)] {
        if (host) {
            host->dismiss();
        }
    });
}

void AppToastHost::dismiss()
{
    // The timer is cancelled but not destroyed: its own callback leads here, and resetting timer_
    // would delete it while that callback runs.
    if (timer_) {
        timer_->cancel();
    }
    if (shown_ && toast_) {
        // The widget is only hidden and stays for the next toast; shown_ is what makes current()
        // answer null.
        shown_ = false;
        toast_->hide();
    }
}

void AppToastHost::place()
{
    // The content follows the host's size whether or not a toast is showing.
    if (child_) {
        child_->setGeometry(rect());
    }
    if (!toast_ || !shown_) {
        return;
    }
    const int left = std::max(sideInset, insets_.left());
    const int right = std::max(sideInset, insets_.right());
    const int top = std::max(topInset, insets_.top());
    // Never negative, even when the insets are wider than the window.
    const int room = std::max(0, std::min(maxToastWidth, width() - left - right));
    const QSize size = toast_->sizeFor(room);
    // Centred between the insets, not in the window. In a 1000 px host a 300 px toast sits at 16 +
    // (968 - 300) / 2 = 350; with a left inset of 100 it moves to 100 + (884 - 300) / 2 = 392.
    const int x = left + (width() - left - right - size.width()) / 2;
    toast_->setGeometry(x, top, size.width(), size.height());
}

void AppToastHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool AppToastHost::event(QEvent* event)
{
    // Overlay layers added later (dialogs, barriers) must not cover the toast.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        if (toast_ && shown_) {
            // ChildAdded can arrive while the new child is still being constructed, so the toast
            // is raised one turn later. With the toast as the timer's context, the call is dropped
            // if the toast is deleted first.
            QTimer::singleShot(0, toast_, [toast = toast_] { toast->raise(); });
        }
    }
    return QWidget::event(event);
}

ErrorToastListener::ErrorToastListener(QWidget* child, QObject* listenable, Message message)
    : QObject(child), child_(child), message_(std::move(message))
{
    subscribe(listenable);
    // An error already present at construction is toasted without waiting for a changed() signal.
    evaluate();
}

void ErrorToastListener::subscribe(QObject* listenable)
{
    disconnect(connection_);
    listenable_ = listenable;
    if (!listenable) {
        return;
    }
    // The signal is looked up by name at run time, so any QObject type that declares changed()
    // without arguments will do. onChanged() must stay a declared slot under that name, since it
    // is looked up the same way below.
    const int index = listenable->metaObject()->indexOfSignal("changed()");
    if (index < 0) {
        throw std::invalid_argument("ErrorToastListener needs a listenable with a changed() signal");
    }
    connection_ = connect(listenable, listenable->metaObject()->method(index), this,
                          metaObject()->method(metaObject()->indexOfSlot("onChanged()")));
}

void ErrorToastListener::onChanged() { evaluate(); }

void ErrorToastListener::rebuild(QObject* listenable, Message message)
{
    message_ = std::move(message);
    // With the same listenable, lastMessage_ stays and an unchanged text is not toasted again. A
    // new one clears it, so even an equal text shows. The generation has to be raised here because
    // evaluate() returns before its own increment when the new listenable has no error.
    if (listenable != listenable_) {
        subscribe(listenable);
        lastMessage_.reset();
        ++generation_; // a toast still waiting for its turn is dropped
    }
    evaluate();
}

void ErrorToastListener::evaluate()
{
    const std::optional<QString> text = message_ ? message_() : std::nullopt;
    // Only a change counts. A cleared error is stored as none, so the same text coming back later
    // is toasted again.
    if (text == lastMessage_) {
        return;
    }
    lastMessage_ = text;
    // Raised for a cleared text too, so an error set and cleared within one turn shows nothing. If
    // "A" and then "B" arrive in one turn as generations 1 and 2, the callback for "A" finds 2 and
    // does nothing, and only "B" shows.
    const int generation = ++generation_;
    if (!text) {
        return;
    }
    // After the current turn of the event loop, like after the next frame:
    // several changes in one turn give one toast of the latest text.
    QMetaObject::invokeMethod(
        this,
        [this, generation, message = *text] {
            // A screen taken out of its window on the way to being deleted
            // has no host any more: nobody would see the toast.
            if (generation == generation_ && child_ && hostAbove(child_) != nullptr) {
                // show() throws when there is no host, which the check above prevents; a blank
                // text is dropped there.
                AppToast::error(child_, message);
            }
        },
        Qt::QueuedConnection);
}

} // namespace foundation

#include "moc_app_toast.cpp"
