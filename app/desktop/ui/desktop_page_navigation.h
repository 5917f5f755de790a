#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace app {

class AppNavigator;

// Back and forward on the desktop: the left and right arrow keys and the
// mouse's back and forward buttons. On the first route they walk the
// workspace's sidebar history; on a pushed page back closes it and forward
// does nothing; over a dialog or a pop-up nothing happens.
class DesktopPageNavigation : public QObject {
    Q_OBJECT
public:
    explicit DesktopPageNavigation(std::function<void(bool forward)> onTraverse, QObject* parent = nullptr);
    ~DesktopPageNavigation() override;

    // Binds the keys and buttons over `wrapper`, which holds `navigator`'s
    // routes. Controls that use the arrow keys themselves (text fields) keep
    // them; every mouse event still reaches the control under the pointer.
    void wrapNavigator(QWidget* wrapper, AppNavigator* navigator);

    // One move back (false) or forward (true).
    void navigate(bool forward);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(bool)> onTraverse_;
    QPointer<QWidget> wrapper_;
    QPointer<AppNavigator> navigator_;
    quint64 lastPressTimestamp_ = 0;
    bool sawPress_ = false;
};

} // namespace app
