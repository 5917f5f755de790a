#include "foundation/core/dispose_guard.h"

namespace foundation {

DisposeGuard::DisposeGuard(QObject* parent) : QObject(parent) {}

DisposeGuard::~DisposeGuard() = default;

void DisposeGuard::notifyListeners()
{
    if (disposed_ || changePending_) {
        return;
    }
    changePending_ = true;
    // Bound to this object, so a guard deleted meanwhile drops the call.
    QMetaObject::invokeMethod(this, &DisposeGuard::deliverChange, Qt::QueuedConnection);
}

void DisposeGuard::deliverChange()
{
    changePending_ = false;
    if (!disposed_) {
        emit changed();
    }
}

void DisposeGuard::dispose()
{
    disposed_ = true;
    disconnect(this, &DisposeGuard::changed, nullptr, nullptr);
}

} // namespace foundation

#include "moc_dispose_guard.cpp"
