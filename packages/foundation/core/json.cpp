/*
 * Turns server text into Json and reads typed values out of it. The keyed readers go through
 * jsonMember, which checks the object and finds the key, then test the member's type before
 * converting it; a mismatch throws FormatFailure with the key in the message.
 */
#include "foundation/core/json.h"

#include <limits>

namespace foundation {

namespace {

QString fieldMessage(std::string_view key, const char* tail)
{
    return QStringLiteral("接口字段 ") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) +
           QString::fromUtf8(tail);
}

const Json& nullJson()
{
    // Lives until the process exits, so jsonMember can return a reference even for a missing key.
    static const Json value = nullptr;
    return value;
}

} // namespace

const Json& jsonMember(const Json& object, std::string_view key)
{
    if (!object.is_object()) {
        throw FormatFailure(QStringLiteral("接口对象格式不正确"));
    }
    auto it = object.find(key);
    // A found member is a reference into object, so it must not outlive it; an explicit null reads
    // the same as a missing key.
    return it == object.end() ? nullJson() : *it;
}

bool isJsonInteger(const Json& value)
{
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return true;
    }
    if (value.is_number_unsigned()) {
        // The parser stores non-negative integers as unsigned, so 9223372036854775807 passes here
        // and 9223372036854775808 is refused; jsonInt could not return it as a signed value.
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    }
    return false;
}

Json jsonObject(const Json& value)
{
    if (!value.is_object()) {
        throw FormatFailure(QStringLiteral("接口对象格式不正确"));
    }
    return value;
}

Json jsonList(const Json& value)
{
    if (!value.is_array()) {
        throw FormatFailure(QStringLiteral("接口列表格式不正确"));
    }
    return value;
}

QString jsonString(const Json& object, std::string_view key)
{
    const Json& member = jsonMember(object, key);
    if (!member.is_string()) {
        throw FormatFailure(fieldMessage(key, " 必须为字符串"));
    }
    return QString::fromStdString(member.get_ref<const std::string&>());
}

std::optional<QString> jsonOptionalString(const Json& object, std::string_view key)
{
    const Json& member = jsonMember(object, key);
    // Only a null or missing member gives none; a number still fails in jsonString.
    if (member.is_null()) {
        return std::nullopt;
    }
    return jsonString(object, key);
}

std::int64_t jsonInt(const Json& object, std::string_view key)
{
    const Json& member = jsonMember(object, key);
    if (!isJsonInteger(member)) {
        throw FormatFailure(fieldMessage(key, " 必须为整数"));
    }
    return member.get<std::int64_t>();
}

bool jsonBool(const Json& object, std::string_view key)
{
    const Json& member = jsonMember(object, key);
    if (!member.is_boolean()) {
        throw FormatFailure(fieldMessage(key, " 必须为布尔值"));
    }
    return member.get<bool>();
}

Json parseJson(std::string_view text)
{
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception&) {
        // Not only syntax errors: a number beyond double's range ("1e999")
        // fails as out_of_range, and the text is no JSON we can read either.
        throw FormatFailure(QStringLiteral("接口返回的不是 JSON"));
    }
}

} // namespace foundation
