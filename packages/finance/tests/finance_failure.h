#pragma once

#include "foundation/core/format_failure.h"
#include "foundation/core/json.h"

#include <QString>

#include <ostream>

namespace finance::testing {

// The format failure's message, or a marker when the call succeeded.
template <typename F>
QString formatMessage(F&& f)
{
    try {
        f();
    } catch (const foundation::FormatFailure& failure) {
        return failure.message();
    }
    return QStringLiteral("<ok>");
}

// A copy of `base` with `key` set to `value`, or removed when `value` is discarded.
inline foundation::Json with(foundation::Json base, const char* key, const foundation::Json& value)
{
    if (value.is_discarded()) {
        base.erase(key);
    } else {
        base[key] = value;
    }
    return base;
}

inline foundation::Json removed() { return foundation::Json(foundation::Json::value_t::discarded); }

} // namespace finance::testing

// Readable QStrings in failure output.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
