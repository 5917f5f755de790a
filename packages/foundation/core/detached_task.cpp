/*
 * Writes a failure's message to Qt's warning log as UTF-8 text.
 */
#include "foundation/core/detached_task.h"

#include <QtGlobal>

namespace foundation {

void logDetachedFailure(const QString& message)
{
    qWarning("A background step failed: %s", qUtf8Printable(message));
}

} // namespace foundation
