#pragma once

#include "finance/models/finance_reading.h"
#include "foundation/core/sse/sse_event.h"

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

// A progress event of an import job: rows stored ("finance.import.progress")
// or proofs uploaded ("finance.import.proof.progress"). None for any other
// event and for one without a job id, position or total that reads as an
// integer (strings in decimal or JSON integers).
struct FinanceImportProgressEvent {
    QString jobId;
    bool proofs = false;
    std::int64_t position = 0;
    std::int64_t total = 0;

    static std::optional<FinanceImportProgressEvent> fromEvent(const foundation::SseEvent& event);

    friend bool operator==(const FinanceImportProgressEvent&, const FinanceImportProgressEvent&) = default;
};

} // namespace finance
