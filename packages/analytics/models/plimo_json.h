#pragma once

// Reading rules shared by every Plimo user record: identifiers only from JSON
// strings, optional numbers, optional instants and lists of objects.

#include "foundation/core/app_time.h"
#include "foundation/core/domain_id.h"
#include "foundation/core/json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace analytics {

using foundation::DomainId;
using foundation::Instant;
using foundation::Json;

// A DomainId read from a JSON string ("后端 ID 必须字符串化" for any other value).
DomainId readId(const Json& object, std::string_view key);
// None when absent or null, else as readId.
std::optional<DomainId> readOptionalId(const Json& object, std::string_view key);
// None when absent or null, else a JSON integer.
std::optional<std::int64_t> readOptionalInt(const Json& object, std::string_view key);
// None when absent or null, else a JSON truth value.
std::optional<bool> readOptionalBool(const Json& object, std::string_view key);
// None when absent or null, else a JSON string read by AppTime::parseInstant.
std::optional<Instant> readTime(const Json& object, std::string_view key);
// True only for the JSON true; any other value, present or not, is false.
bool readFlag(const Json& object, std::string_view key);
// Whether the object has the key, null included.
bool hasKey(const Json& object, std::string_view key);

// None when absent or null; a finite JSON number as it is; anything else is
// the format failure "无效的数值字段 " + key.
std::optional<double> optionalNumber(const Json& object, std::string_view key);
// optionalNumber truncated toward zero.
std::optional<std::int64_t> optionalTruncated(const Json& object, std::string_view key);

// Every element of the list at `key` (absent or null fails) read as an object.
template <typename Reader>
auto readObjects(const Json& object, std::string_view key, Reader read)
{
    const Json list = foundation::jsonList(foundation::jsonMember(object, key));
    std::vector<decltype(read(list.front()))> out;
    out.reserve(list.size());
    for (const Json& element : list) {
        out.push_back(read(foundation::jsonObject(element)));
    }
    return out;
}

// Whether the texts agree after trimming; a missing text equals only a missing one.
bool sameTrimmed(const std::optional<QString>& a, const std::optional<QString>& b);

} // namespace analytics
