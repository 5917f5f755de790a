#include "app/desktop/ui/desktop_page_navigation.h"

#include "app/ui/app_navigator.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QShortcut>
#include <QWidget>

namespace app {

DesktopPageNavigation::DesktopPageNavigation(std::function<void(bool forward)> onTraverse, QObject* parent)
    : QObject(parent), onTraverse_(std::move(onTraverse))
{
}

DesktopPageNavigation::~DesktopPageNavigation()
{
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

void DesktopPageNavigation::wrapNavigator(QWidget* wrapper, AppNavigator* navigator)
{
    wrapper_ = wrapper;
    navigator_ = navigator;
    // Window shortcuts: a focused text field claims the arrows first through
    // its shortcut override, so its caret still moves.
    auto* back = new QShortcut(QKeySequence(Qt::Key_Left), wrapper);
    auto* forward = new QShortcut(QKeySequence(Qt::Key_Right), wrapper);
    back->setObjectName(QStringLiteral("page-history-back"));
    forward->setObjectName(QStringLiteral("page-history-forward"));
    connect(back, &QShortcut::activated, this, [this] { navigate(false); });
    connect(forward, &QShortcut::activated, this, [this] { navigate(true); });
    // Buttons that take a press keep it from their parents, so the side
    // buttons are watched before any widget sees them.
    qApp->installEventFilter(this);
}

void DesktopPageNavigation::navigate(bool forward)
{
    if (!navigator_ || QApplication::activePopupWidget() != nullptr || navigator_->hasOpenDialog()) {
        return;
    }
    QWidget* page = navigator_->topPage();
    if (page == nullptr) {
        if (!AppNavigator::blocksLeaving(navigator_->home()) && onTraverse_) {
            onTraverse_(forward);
        }
        return;
    }
    if (!forward) {
        navigator_->maybePop();
    }
}

bool DesktopPageNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !wrapper_ || !watched->isWidgetType()) {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A press that no widget takes travels up to the parents as copies with
    // the same time stamp: act on the first only.
    if (sawPress_ && mouse->timestamp() == lastPressTimestamp_) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != wrapper_ && !wrapper_->isAncestorOf(widget)) {
        return false;
    }
    sawPress_ = true;
    lastPressTimestamp_ = mouse->timestamp();
    const QPointingDevice* device = mouse->pointingDevice();
    if (mouse->source() != Qt::MouseEventNotSynthesized ||
        (device != nullptr && device->type() != QInputDevice::DeviceType::Mouse)) {
        return false;
    }
    if (mouse->buttons() == Qt::BackButton) {
        navigate(false);
    } else if (mouse->buttons() == Qt::ForwardButton) {
        navigate(true);
    }
    return false;
}

} // namespace app

#include "moc_desktop_page_navigation.cpp"
