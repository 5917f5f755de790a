#pragma once

#include "finance/models/finance_reading.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace finance {

// Totals of one period.
struct FinanceOverview {
    FinanceMoney cashIn;
    FinanceMoney cashOut;
    FinanceMoney netCashflow;  // as the server computed it

    static FinanceOverview fromJson(const Json& object);

    friend bool operator==(const FinanceOverview&, const FinanceOverview&) = default;
};

struct FinanceTrendPoint {
    QString bucketDate;  // first day of the bucket
    FinanceMoney cashIn;
    FinanceMoney cashOut;

    static FinanceTrendPoint fromJson(const Json& object);

    friend bool operator==(const FinanceTrendPoint&, const FinanceTrendPoint&) = default;
};

struct FinanceTrend {
    QString startDate;
    QString endDate;
    QString granularity;  // DAY, WEEK or MONTH
    QList<FinanceTrendPoint> points;  // ascending by bucketDate, as the server sent them

    static FinanceTrend fromJson(const Json& object);

    friend bool operator==(const FinanceTrend&, const FinanceTrend&) = default;
};

struct FinanceDashboard {
    FinanceOverview overview;
    FinanceTrend trend;

    friend bool operator==(const FinanceDashboard&, const FinanceDashboard&) = default;
};

// An Alipay login the server knows from an earlier statement.
struct AlipayImportAccount {
    QString loginAccount;
    QString accountNo;
    Instant updatedAt{};

    static AlipayImportAccount fromJson(const Json& object);

    friend bool operator==(const AlipayImportAccount&, const AlipayImportAccount&) = default;
};

struct FinanceImportResult {
    std::int64_t created = 0;
    QList<std::int64_t> duplicates;
    QList<std::int64_t> replaced;
    QList<std::int64_t> unlinked;

    static FinanceImportResult fromJson(const Json& object);

    friend bool operator==(const FinanceImportResult&, const FinanceImportResult&) = default;
};

// The answer of every import-job call.
struct FinanceImportJobStatus {
    QString state;
    std::int64_t position = 0;
    std::int64_t proofPosition = 0;
    std::int64_t proofTotal = 0;
    std::optional<QString> message;
    std::optional<FinanceImportResult> result;

    static FinanceImportJobStatus fromJson(const Json& object);

    friend bool operator==(const FinanceImportJobStatus&, const FinanceImportJobStatus&) = default;
};

} // namespace finance
