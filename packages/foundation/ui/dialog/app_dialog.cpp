#include "foundation/ui/dialog/app_dialog.h"

#include "foundation/ui/dialog/kit_accessibility.h"

#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/dialog/keyboard_focus.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/feedback/app_toast.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace foundation {

namespace {

const QString kHostName = QStringLiteral("app-overlay-host");

// Escape belongs to the innermost layer. While a pop-up (a menu, a
// drop-down) is open, or the focus is in an overlay layer, no shortcut sees
// the key, not even a page's own Escape that covers them: the key goes to the
// pop-up or the layer, which closes alone, and the next Escape reaches what
// lies below.
class PopupEscape : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) {
            return false;
        }
        // The focus widget, as the shortcuts themselves match on it.
        const QWidget* focus = QApplication::focusWidget();
        if (QApplication::activePopupWidget() != nullptr ||
            (focus != nullptr && OverlayLayer::containing(focus) != nullptr)) {
            event->accept();
            return true;
        }
        return false;
    }
};

// The toolkit's usual modal barrier: black at 54 %.
constexpr QRgb defaultBarrier = 0x8A000000;

// Where a window's overlay stack lives: under the toast host's content when
// the window has one (toasts stay above dialogs), else the window itself.
QWidget* overlayParent(QWidget* context)
{
    for (QWidget* w = context; w != nullptr; w = w->parentWidget()) {
        auto* toastHost = qobject_cast<AppToastHost*>(w->parentWidget());
        if (toastHost != nullptr && toastHost->child() == w) {
            return w;
        }
        if (w->isWindow()) {
            return w;
        }
    }
    return context;
}

class DialogCard : public QWidget {
public:
    DialogCard(QWidget* parent, bool bare) : QWidget(parent), bare_(bare)
    {
        setObjectName(QStringLiteral("app-dialog"));
        setFont(AppTheme::font(14));
        if (bare) {
            return;
        }
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 6);
        shadow->setColor(QColor(0, 0, 0, 80));
        setGraphicsEffect(shadow);
    }

    // Content that paints its own surface and shadow gets a bare card.
    void setOwnSurface(bool own)
    {
        if (own) {
            bare_ = true;
            setGraphicsEffect(nullptr);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (bare_) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), AppTheme::cornerRadius, AppTheme::cornerRadius);
        p.fillPath(path, AppTheme::forWidget(this).dialogBackground());
    }

private:
    bool bare_;
};

} // namespace

void routeEscapeToPopups()
{
    static QPointer<PopupEscape> filter;
    if (!filter && qApp) {
        filter = new PopupEscape(qApp);
        qApp->installEventFilter(filter);
    }
    installKeyboardFocusRules();
}

// ----- host -----------------------------------------------------------------

AppOverlayHost::AppOverlayHost(QWidget* window) : QWidget(window)
{
    setObjectName(kHostName);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    window->installEventFilter(this);
    hide();
    routeEscapeToPopups();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { keepFocusInside(now); });
}

AppOverlayHost::~AppOverlayHost()
{
    // The layers going away below move the focus; the host must not hear it.
    disconnect(qApp, nullptr, this, nullptr);
}

AppOverlayHost* AppOverlayHost::of(QWidget* context)
{
    return within(overlayParent(context));
}

AppOverlayHost* AppOverlayHost::within(QWidget* scope)
{
    if (auto* host = scope->findChild<AppOverlayHost*>(kHostName, Qt::FindDirectChildrenOnly)) {
        return host;
    }
    return new AppOverlayHost(scope);
}

OverlayLayer* AppOverlayHost::push(QWidget* content, OverlayOptions options)
{
    auto* layer = new OverlayLayer(this, content, std::move(options));
    layers_.append(layer);
    setGeometry(parentWidget()->rect());
    show();
    raise();
    layer->setGeometry(rect());
    layer->show();
    layer->raise();
    // A dialog that names its opening focus (its focus proxy) gets it there;
    // else its first field, its confirm button, its first control but the
    // close button; else the layer itself, which still hears Esc.
    // Content that took the focus itself on showing keeps it.
    QWidget* chosen = QApplication::focusWidget();
    QWidget* first = chosen != nullptr && layer->card()->isAncestorOf(chosen) ? chosen
                     : content->focusProxy() != nullptr                      ? content
                                                                              : openingFocus(layer->card());
    if (first != chosen) {
        (first != nullptr ? first : static_cast<QWidget*>(layer))->setFocus(Qt::OtherFocusReason);
    }
    layer->awaitingFocus_ = first == nullptr;  // content that comes later (a loaded body) still gets it
    return layer;
}

OverlayLayer* AppOverlayHost::top() const
{
    for (auto it = layers_.crbegin(); it != layers_.crend(); ++it) {
        if (*it != nullptr) {
            return *it;
        }
    }
    return nullptr;
}

void AppOverlayHost::removeLayer(OverlayLayer* layer)
{
    layers_.removeIf([layer](const QPointer<OverlayLayer>& l) { return l == nullptr || l == layer; });
    if (layers_.isEmpty()) {
        hide();
    }
}

bool AppOverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        for (OverlayLayer* layer : std::as_const(layers_)) {
            if (layer != nullptr) {
                layer->setGeometry(rect());
            }
        }
    } else if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible()) {
        QTimer::singleShot(0, this, [this] { raise(); });  // stay above widgets added later
    }
    return QWidget::eventFilter(watched, event);
}

void AppOverlayHost::keepFocusInside(QWidget* now)
{
    OverlayLayer* layer = top();
    // A stack of one page holds the focus only inside that page, and only
    // while the page is shown.
    if (layer == nullptr || now == nullptr || !isVisible() || !parentWidget()->isAncestorOf(now) || now == layer ||
        layer->isAncestorOf(now)) {
        return;
    }
    layer->setFocus(Qt::OtherFocusReason);
}

// ----- layers ---------------------------------------------------------------

OverlayLayer::OverlayLayer(AppOverlayHost* host, QWidget* content, OverlayOptions options)
    : QWidget(host), host_(host), card_(new DialogCard(this, options.bareCard)), content_(content),
      barrier_(options.barrierColor.value_or(QColor::fromRgba(defaultBarrier))),
      dismissible_(options.barrierDismissible), escapeCloses_(options.escapeCloses), place_(std::move(options.place)),
      focusBefore_(QApplication::focusWidget())
{
    installKitAccessibility();  // the layer reports itself as a dialog
    setObjectName(QStringLiteral("app-overlay-layer"));
    // Takes the focus only when given it: a click on the card's empty space
    // or on the barrier leaves the focus where it is.
    setFocusPolicy(Qt::NoFocus);
    // Opened with the focus cleared (a form drops it before saving) or parked
    // on a list or dialog after its control went: the control last used opened it.
    if (focusBefore_ == nullptr) {
        focusBefore_ = host->window()->focusWidget();  // the window's, while it is not the active one
    }
    QWidget* last = lastFocusIn(host->window());
    if (last != nullptr && (focusBefore_ == nullptr || (focusBefore_ == focusHomeOf(focusBefore_) &&
                                                        focusBefore_->isAncestorOf(last)))) {
        focusBefore_ = last;
    }
    if (QWidget* waiting = parkedOpener(focusBefore_)) {
        focusBefore_ = waiting;
    }
    homeBefore_ = focusHomeOf(focusBefore_);
    openerName_ = focusBefore_ != nullptr ? focusBefore_->objectName() : QString();
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    static_cast<DialogCard*>(card_)->setOwnSurface(content->property("appDialogOwnSurface").toBool());
    card_->installEventFilter(this);
}

OverlayLayer::~OverlayLayer()
{
    outcome_.open();
}

bool OverlayLayer::isTop() const
{
    return host_->top() == this;
}

OverlayLayer* OverlayLayer::containing(const QWidget* context)
{
    for (const QWidget* w = context; w != nullptr; w = w->parentWidget()) {
        if (auto* layer = qobject_cast<OverlayLayer*>(const_cast<QWidget*>(w))) {
            return layer;
        }
    }
    return nullptr;
}

void OverlayLayer::close(std::any result)
{
    if (outcome_.isOpen()) {
        return;
    }
    settle(std::move(result));
}

void OverlayLayer::settle(std::any result)
{
    const bool* answer = std::any_cast<bool>(&result);
    const bool confirmed = result.has_value() && (answer == nullptr || *answer);
    outcome_.open(std::move(result));
    host_->removeLayer(this);
    hide();
    // Decided now, before the next key: the control that opened the layer,
    // else its list or dialog, never whatever the toolkit finds next.
    OverlayLayer* below = host_->top();
    auto usable = [below](const QWidget* w) {
        return w != nullptr && w->isVisible() && w->isEnabled() && (below == nullptr || below->isAncestorOf(w));
    };
    QWidget* opener = focusBefore_;
    if (!usable(opener) && usable(homeBefore_) && !openerName_.isEmpty()) {
        // Its row was built again while the layer was open: the new control of the same name.
        for (QWidget* w : homeBefore_->findChildren<QWidget*>(openerName_)) {
            if (usable(w)) {
                opener = w;
                break;
            }
        }
    }
    QWidget* target = usable(opener) ? opener : usable(homeBefore_) ? homeBefore_.data() : below;
    if (target == nullptr) {
        target = outermostFocusHome(host_->parentWidget());  // the page, not the first control of the window
    }
    if (target != nullptr && target == homeBefore_ && opener != nullptr && opener->isVisible() && !opener->isEnabled()) {
        parkFocus(opener, target);  // busy with the action it started: back on it once it is done
    } else if (target != nullptr) {
        target->setFocus(Qt::OtherFocusReason);
    }
    if (confirmed) {
        holdActivationKeys();
    }
    emit closed();
    deleteLater();
}

void OverlayLayer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), barrier_);
}

void OverlayLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();  // the barrier takes every click
    // A form the user changed stays: a stray click must not throw the input away.
    if (dismissible_ && isTop() && !card_->geometry().contains(event->position().toPoint()) &&
        !holdsUserChanges(card_)) {
        close({});
    }
}

void OverlayLayer::keyPressEvent(QKeyEvent* event)
{
    event->accept();  // keys never reach the page under the barrier
    if (event->key() == Qt::Key_Escape && isTop() && escapeCloses_) {
        close({});
    }
}

bool OverlayLayer::focusNextPrevChild(bool next)
{
    if (!moveFocusInReadingOrder(card_, next)) {
        setFocus(Qt::TabFocusReason);
    }
    return true;
}

void OverlayLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == card_ && event->type() == QEvent::LayoutRequest) {
        QTimer::singleShot(0, this, &OverlayLayer::placeCard);
        if (awaitingFocus_) {
            QTimer::singleShot(0, this, [this] {
                if (!awaitingFocus_ || QApplication::focusWidget() != this || !isVisible()) {
                    awaitingFocus_ = awaitingFocus_ && QApplication::focusWidget() == this;
                    return;
                }
                if (QWidget* first = openingFocus(card_)) {
                    awaitingFocus_ = false;
                    first->setFocus(Qt::OtherFocusReason);
                }
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayLayer::placeCard()
{
    if (place_) {
        card_->setGeometry(place_(rect(), card_));
        return;
    }
    const QVariant insetsProperty = content_ ? content_->property("appDialogInsets") : QVariant();
    const QVariant insetProperty = content_ ? content_->property("appDialogInset") : QVariant();
    const int inset = insetProperty.isValid() ? insetProperty.toInt() : 24;
    const QMargins insets =
        insetsProperty.canConvert<QMargins>() ? insetsProperty.value<QMargins>() : QMargins(inset, inset, inset, inset);
    const QRect area = rect().marginsRemoved(insets);
    const QSize room = area.size().expandedTo({0, 0});
    QSize size = card_->sizeHint().expandedTo(card_->minimumSizeHint()).boundedTo(room);
    if (content_ && content_->property("appDialogFill").toBool()) {
        size = room;
    } else if (card_->hasHeightForWidth()) {
        size.setHeight(std::min(room.height(), std::max(size.height(), card_->heightForWidth(size.width()))));
    }
    const QRect target(
        QPoint(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2),
        size);
    const QVariant animated = content_ ? content_->property("appDialogInsetAnimationMs") : QVariant();
    if (!animated.isValid() || !placed_ || card_->geometry() == target) {
        if (insetAnimation_ != nullptr) {
            insetAnimation_->stop();
        }
        card_->setGeometry(target);
        placed_ = true;
        return;
    }
    if (insetAnimation_ == nullptr) {
        insetAnimation_ = new QPropertyAnimation(card_, "geometry", this);
        insetAnimation_->setObjectName(QStringLiteral("app-dialog-inset-animation"));
        insetAnimation_->setEasingCurve(QEasingCurve::OutQuad);
    }
    insetAnimation_->stop();
    insetAnimation_->setDuration(animated.toInt());
    insetAnimation_->setStartValue(card_->geometry());
    insetAnimation_->setEndValue(target);
    insetAnimation_->start();
}

// ----- functions ------------------------------------------------------------

QCoro::Task<std::any> showAppOverlayAny(QWidget* context, AppDialogBuilder builder, OverlayOptions options)
{
    if (context == nullptr || !builder) {
        co_return std::any{};
    }
    QWidget* content = builder();
    if (content == nullptr) {
        co_return std::any{};
    }
    AppOverlayHost* host = options.within != nullptr ? AppOverlayHost::within(options.within) : AppOverlayHost::of(context);
    OverlayLayer* layer = host->push(content, std::move(options));
    co_return co_await layer->finished();
}

QCoro::Task<std::any> showAppDialogAny(QWidget* context, AppDialogBuilder builder, std::optional<QColor> barrierColor,
                                       bool barrierDismissible, bool /*useRootNavigator*/)
{
    return showAppOverlayAny(context, std::move(builder),
                             OverlayOptions{.barrierColor = barrierColor, .barrierDismissible = barrierDismissible,
                                            .bareCard = false, .place = {}});
}

void closeAppDialog(QWidget* context, std::any result)
{
    OverlayLayer* layer = OverlayLayer::containing(context);
    if (layer == nullptr || !layer->isTop()) {
        return;
    }
    layer->close(std::move(result));
}

QCoro::Task<bool> confirmAction(QWidget* context, QString message, QString type)
{
    auto builder = [message, type]() -> QWidget* {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("confirm-action-dialog"));
        box->setMinimumWidth(360);
        box->setMaximumWidth(560);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(16);
        layout->addWidget(new AppDialogHeader(AppDialogHeader::titleText(QStringLiteral("确认操作")), nullptr,
                                              [box] { closeAppDialog(box, false); }));
        auto* text = new QLabel(message);
        text->setObjectName(QStringLiteral("confirm-action-message"));
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        layout->addWidget(text);
        auto* footer = new QHBoxLayout;
        footer->addStretch();
        for (QWidget* action : dialogActions([box] { closeAppDialog(box, true); }, false, type)) {
            footer->addWidget(action);
        }
        layout->addLayout(footer);
        return box;
    };
    const std::optional<bool> confirmed = co_await showAppDialog<bool>(context, builder);
    co_return confirmed.value_or(false);
}

} // namespace foundation

#include "moc_app_dialog.cpp"
