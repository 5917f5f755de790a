/*
 * Implements the shared readers for single JSON members. Most follow one pattern: fetch the member
 * through jsonMember, turn null into none, and pass the rest to a strict reader that throws. As
 * jsonMember treats an absent key like null, hasKey is the one to use when that difference
 * matters. The number readers build on each other: optionalTruncated takes integers directly and
 * leaves the rest to optionalNumber.
 */
#include "analytics/models/plimo_json.h"

#include <cmath>

namespace analytics {

using foundation::FormatFailure;
using foundation::jsonMember;

DomainId readId(const Json& object, std::string_view key)
{
    return DomainId::fromJson(jsonMember(object, key));
}

std::optional<DomainId> readOptionalId(const Json& object, std::string_view key)
{
    const Json& member = jsonMember(object, key);
    if (member.is_null()) {
        return std::nullopt;
    }
    return DomainId::fromJson(member);
}

std::optional<std::int64_t> readOptionalInt(const Json& object, std::string_view key)
{
    // The null test must come first, because jsonInt expects a number.
    if (jsonMember(object, key).is_null()) {
        return std::nullopt;
    }
    return foundation::jsonInt(object, key);
}

std::optional<bool> readOptionalBool(const Json& object, std::string_view key)
{
    if (jsonMember(object, key).is_null()) {
        return std::nullopt;
    }
    return foundation::jsonBool(object, key);
}

std::optional<Instant> readTime(const Json& object, std::string_view key)
{
    const auto text = foundation::jsonOptionalString(object, key);
    if (!text) {
        return std::nullopt;
    }
    return foundation::AppTime::parseInstant(*text);
}

bool readFlag(const Json& object, std::string_view key)
{
    const Json& member = jsonMember(object, key);
    // The type test guards get<bool>(), which would throw on a text or a number.
    return member.is_boolean() && member.get<bool>();
}

bool hasKey(const Json& object, std::string_view key)
{
    return foundation::jsonObject(object).contains(key);
}

std::optional<double> optionalNumber(const Json& object, std::string_view key)
{
    const Json& member = jsonMember(object, key);
    if (member.is_null()) {
        return std::nullopt;
    }
    if (member.is_number()) {
        const double value = member.get<double>();
        // A value that is not finite falls through to the same failure as a wrong type.
        if (std::isfinite(value)) {
            return value;
        }
    }
    throw FormatFailure(QStringLiteral("无效的数值字段 ") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
}

std::optional<std::int64_t> optionalTruncated(const Json& object, std::string_view key)
{
    // Integers skip the double path, which is exact only up to 2^53: 9007199254740993 would come
    // back as 9007199254740992.
    if (foundation::isJsonInteger(jsonMember(object, key))) {
        return jsonMember(object, key).get<std::int64_t>();
    }
    const auto value = optionalNumber(object, key);
    if (!value) {
        return std::nullopt;
    }
    // Cuts toward zero: 3.9 gives 3 and -3.9 gives -3. The bounds that follow lie just inside the
    // 64-bit limit of about 9.223e18, because casting a double outside it is undefined.
    const double t = std::trunc(*value);
    // A figure beyond the 64-bit range has no integer to keep.
    if (t < -9.2e18 || t > 9.2e18) {
        throw FormatFailure(QStringLiteral("无效的数值字段 ") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    }
    return static_cast<std::int64_t>(t);
}

bool sameTrimmed(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    // Both sides are known to be alike here, so testing `a` is enough. " x " equals "x", but
    // spaces inside the text still count.
    return !a || a->trimmed() == b->trimmed();
}

} // namespace analytics
