/*
 * Chooses between toast and log when a failure arrives; context may be null, as
 * startDetachedWithToast passes a QPointer.
 */
#include "foundation/ui/feedback/detached_task_toast.h"

#include "foundation/ui/feedback/app_toast.h"

namespace foundation {

void showFailure(QWidget* context, const QString& message)
{
    if (AppToastHost::above(context) != nullptr) {
        AppToast::error(context, message);
    } else {
        logDetachedFailure(message);
    }
}

} // namespace foundation
