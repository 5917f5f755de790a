#pragma once

#include "finance/models/finance_reading.h"

#include <QString>

namespace finance {

// An icon of the tenant's category icon library.
struct FinanceIcon {
    DomainId id{QStringLiteral("1")};
    QString url;

    static FinanceIcon fromJson(const Json& object)
    {
        auto id = readId(object, "id");
        return FinanceIcon{std::move(id), readText(object, "url")};
    }

    friend bool operator==(const FinanceIcon&, const FinanceIcon&) = default;
};

} // namespace finance
