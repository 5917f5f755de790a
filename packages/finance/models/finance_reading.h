#pragma once

// The reading rules of every finance record: each JSON member is read by one
// of these, and each refusal carries the rule's fixed message.

#include "finance/models/finance_money.h"
#include "foundation/core/app_time.h"
#include "foundation/core/domain_id.h"
#include "foundation/core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace finance {

using foundation::DomainId;
using foundation::Instant;
using foundation::Json;

DomainId readId(const Json& object, std::string_view key);
std::optional<DomainId> readOptionalId(const Json& object, std::string_view key);
QString readText(const Json& object, std::string_view key);
std::optional<QString> readOptionalText(const Json& object, std::string_view key);
QString readTextOrEmpty(const Json& object, std::string_view key);
Instant readInstant(const Json& object, std::string_view key);
FinanceMoney readMoney(const Json& object, std::string_view key);
std::int64_t readInteger(const Json& object, std::string_view key);
bool readTrueFlag(const Json& object, std::string_view key);
Json readList(const Json& object, std::string_view key);
// Absent or null give an empty list.
Json readListOrEmpty(const Json& object, std::string_view key);
Json readObject(const Json& object, std::string_view key);
// Whether the object has the key at all, null included.
bool hasKey(const Json& object, std::string_view key);

// Every item of a list read as an id.
QList<DomainId> readIds(const Json& list);

} // namespace finance
