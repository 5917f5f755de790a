#pragma once

// Whether a number is a mainland China mobile number, by libphonenumber's
// metadata. libphonenumber (and protobuf under it) weighs more than a megabyte
// once loaded, so the program loads it with the rule's own small library on
// the first check, not at start; tests link the rule in and install it.

#include <QString>

#include <optional>

namespace foundation {

// Eleven ASCII digits, NUL-terminated.
using MobileNumberRule = bool (*)(const char* digits);

// The one entry of the rule's library.
inline constexpr const char* kMobileNumberRuleEntry = "corvaneIsMainlandMobile";
inline constexpr const char* kMobileNumberRuleLibrary = "corvane_mobile_numbers";

// Uses `rule` from now on instead of loading the library.
void setMobileNumberRule(MobileNumberRule rule);

// The rule's answer for eleven ASCII digits; none when the rule's library
// could not be loaded (the reason is logged once).
std::optional<bool> isMainlandMobileNumber(const QString& digits);

} // namespace foundation
