#pragma once

#include "foundation/core/json.h"

#include <QHash>
#include <QString>

#include <functional>

namespace foundation {

// A server identifier: a positive signed 64-bit integer kept as its decimal
// text. The client never does arithmetic on it.
class DomainId {
public:
    explicit DomainId(const QString& value);
    static DomainId fromJson(const Json& value);
    static bool isValid(const QString& value);

    const QString& value() const noexcept { return value_; }
    QString toString() const { return value_; }
    Json toJson() const { return value_.toStdString(); }

    friend bool operator==(const DomainId&, const DomainId&) = default;
    friend auto operator<=>(const DomainId& a, const DomainId& b)
    {
        // Equal lengths compare as numbers; shorter is smaller.
        if (a.value_.size() != b.value_.size()) {
            return a.value_.size() <=> b.value_.size();
        }
        const int c = QString::compare(a.value_, b.value_);
        return c <=> 0;
    }

private:
    QString value_;
};

inline size_t qHash(const DomainId& id, size_t seed = 0) noexcept
{
    return qHash(id.value(), seed);
}

} // namespace foundation

template <>
struct std::hash<foundation::DomainId> {
    size_t operator()(const foundation::DomainId& id) const noexcept { return qHash(id.value()); }
};
