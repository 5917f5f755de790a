/*
 * Gives the record parsers one reader per kind of member, so that the treatment of missing values
 * is decided here and not in each record. The strict readers hand whatever they find to the parser
 * of that kind, while the optional and OrEmpty readers answer a null with an empty value. An
 * absent key reads as null in those, so code that must tell the two apart asks hasKey first.
 */
#include "finance/models/finance_reading.h"

namespace finance {

DomainId readId(const Json& object, std::string_view key)
{
    return DomainId::fromJson(foundation::jsonMember(object, key));
}

std::optional<DomainId> readOptionalId(const Json& object, std::string_view key)
{
    const Json& member = foundation::jsonMember(object, key);
    if (member.is_null()) {
        return std::nullopt;
    }
    // Only null is excused; any other value has to pass as an id.
    return DomainId::fromJson(member);
}

QString readText(const Json& object, std::string_view key)
{
    return foundation::jsonString(object, key);
}

std::optional<QString> readOptionalText(const Json& object, std::string_view key)
{
    return foundation::jsonOptionalString(object, key);
}

QString readTextOrEmpty(const Json& object, std::string_view key)
{
    return foundation::jsonOptionalString(object, key).value_or(QString());
}

Instant readInstant(const Json& object, std::string_view key)
{
    return foundation::AppTime::parseInstant(foundation::jsonString(object, key));
}

FinanceMoney readMoney(const Json& object, std::string_view key)
{
    return FinanceMoney::fromJson(foundation::jsonMember(object, key));
}

std::int64_t readInteger(const Json& object, std::string_view key)
{
    return foundation::jsonInt(object, key);
}

bool readTrueFlag(const Json& object, std::string_view key)
{
    const Json& member = foundation::jsonMember(object, key);
    // Anything but a JSON true counts as false, including 1 and "true"; a wrong type is not an
    // error here.
    return member.is_boolean() && member.get<bool>();
}

// The list is returned by value, so a caller can loop over the call directly.
Json readList(const Json& object, std::string_view key)
{
    return foundation::jsonList(foundation::jsonMember(object, key));
}

Json readListOrEmpty(const Json& object, std::string_view key)
{
    const Json& member = foundation::jsonMember(object, key);
    if (member.is_null()) {
        return Json::array();
    }
    return foundation::jsonList(member);
}

Json readObject(const Json& object, std::string_view key)
{
    return foundation::jsonObject(foundation::jsonMember(object, key));
}

bool hasKey(const Json& object, std::string_view key)
{
    // Without this check a list or a null would look like an object that merely lacks the key.
    if (!object.is_object()) {
        throw foundation::FormatFailure(QStringLiteral("接口对象格式不正确"));
    }
    return object.contains(key);
}

QList<DomainId> readIds(const Json& list)
{
    QList<DomainId> ids;
    for (const Json& item : foundation::jsonList(list)) {
        ids.append(DomainId::fromJson(item));
    }
    return ids;
}

} // namespace finance
