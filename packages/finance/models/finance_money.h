#pragma once

#include "foundation/core/json.h"

#include <QString>

#include <compare>
#include <cstdint>

namespace finance {

// An amount of CNY in fen. Amounts from the server or typed by users stay
// within ±(2^53−1), the integers every JSON reader carries exactly.
struct FinanceMoney {
    std::int64_t cents = 0;

    static constexpr std::int64_t maxSafe = 9007199254740991;

    // Only a JSON integer in the safe range; 100.0 is refused.
    static FinanceMoney fromJson(const foundation::Json& value);
    // Yuan as typed: digits with up to two fraction digits, no sign.
    static FinanceMoney parseYuan(const QString& text);

    QString yuan() const;
    QString toString() const { return QString::number(cents); }
    int compareTo(const FinanceMoney& other) const { return cents < other.cents ? -1 : (cents > other.cents ? 1 : 0); }

    friend FinanceMoney operator-(FinanceMoney a, FinanceMoney b) { return {a.cents - b.cents}; }
    friend bool operator==(const FinanceMoney&, const FinanceMoney&) = default;
    friend auto operator<=>(const FinanceMoney&, const FinanceMoney&) = default;
};

} // namespace finance
