#include "tenancy/models/module_order.h"

#include "foundation/core/pinyin.h"

namespace tenancy {

QChar moduleNameInitial(const QString& name)
{
    const QString trimmed = name.trimmed();
    // The whole name, so that phrase readings come out right (长城 is C).
    const QString reading = foundation::pinyinReading(trimmed);
    if (reading.isEmpty()) {
        return QLatin1Char('~');
    }
    // Other characters are kept: Ä and é are not A or E.
    const QChar initial = reading.at(0).toUpper();
    return initial >= QLatin1Char('A') && initial <= QLatin1Char('Z') ? initial : QLatin1Char('~');
}

} // namespace tenancy
