#pragma once

// Strict readers of server answers: a missing member or one of the wrong JSON
// type is a format failure, never a silent default.

#include "foundation/core/format_failure.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace foundation {

// ordered_json keeps the server's key order and tells 200 from 200.0.
using Json = nlohmann::ordered_json;

Json jsonObject(const Json& value);
Json jsonList(const Json& value);
QString jsonString(const Json& object, std::string_view key);
std::optional<QString> jsonOptionalString(const Json& object, std::string_view key);
std::int64_t jsonInt(const Json& object, std::string_view key);
bool jsonBool(const Json& object, std::string_view key);

// The member or null when it is missing; the object must be a JSON object.
const Json& jsonMember(const Json& object, std::string_view key);
// True for numbers the JSON text wrote as integers that fit a signed 64-bit integer.
bool isJsonInteger(const Json& value);

// Parses JSON text; a syntax error is a FormatFailure.
Json parseJson(std::string_view text);

inline std::string toStd(const QString& s) { return s.toStdString(); }
inline QString fromStd(const std::string& s) { return QString::fromStdString(s); }

} // namespace foundation
