/*
 * Builds the overview, trend, import result and job status records from server JSON, and import
 * progress from server events. The JSON side is strict: a refused member ends the whole record
 * with an exception, so no half-filled record reaches a caller. Larger records build their parts
 * through the parts' own fromJson, a trend its points and a job status its result. The event side
 * is lenient: an event that can't be used becomes an empty optional.
 */
#include "finance/models/finance_overview.h"

#include "foundation/core/format_failure.h"

namespace finance {

namespace {

// One item that is not an integer refuses the whole list; order and duplicates are kept.
QList<std::int64_t> readIntegers(const Json& list)
{
    QList<std::int64_t> values;
    for (const Json& item : list) {
        if (!foundation::isJsonInteger(item)) {
            throw foundation::FormatFailure(QStringLiteral("接口列表项必须为整数"));
        }
        values.append(item.get<std::int64_t>());
    }
    return values;
}

// Absent gives 0; present, it must be an integer (null fails).
std::int64_t readIntegerOrZero(const Json& object, std::string_view key)
{
    return hasKey(object, key) ? readInteger(object, key) : 0;
}

} // namespace

FinanceOverview FinanceOverview::fromJson(const Json& object)
{
    if (readText(object, "currency") != QStringLiteral("CNY")) {
        throw foundation::FormatFailure(QStringLiteral("当前财务模块仅支持 CNY"));
    }
    // The two dates are read for the check alone and their values dropped, so an answer without a
    // usable period is refused even though the record doesn't hold it.
    readText(object, "start_date");
    readText(object, "end_date");
    FinanceOverview overview;
    overview.cashIn = readMoney(object, "cash_in_cent");
    overview.cashOut = readMoney(object, "cash_out_cent");
    overview.netCashflow = readMoney(object, "net_cashflow_cent");
    return overview;
}

FinanceTrendPoint FinanceTrendPoint::fromJson(const Json& object)
{
    FinanceTrendPoint point;
    point.bucketDate = readText(object, "bucket_date");
    point.cashIn = readMoney(object, "cash_in_cent");
    point.cashOut = readMoney(object, "cash_out_cent");
    // Checked like the members above but not kept: a malformed net amount or count refuses the
    // point.
    readMoney(object, "net_cashflow_cent");
    readInteger(object, "movement_count");
    return point;
}

FinanceTrend FinanceTrend::fromJson(const Json& object)
{
    FinanceTrend trend;
    trend.startDate = readText(object, "start_date");
    trend.endDate = readText(object, "end_date");
    trend.granularity = readText(object, "granularity");
    for (const Json& point : readList(object, "points")) {
        trend.points.append(FinanceTrendPoint::fromJson(foundation::jsonObject(point)));
    }
    return trend;
}

AlipayImportAccount AlipayImportAccount::fromJson(const Json& object)
{
    AlipayImportAccount account;
    account.loginAccount = readText(object, "login_account");
    account.accountNo = readText(object, "account_no");
    account.updatedAt = readInstant(object, "updated_at");
    return account;
}

FinanceImportResult FinanceImportResult::fromJson(const Json& object)
{
    FinanceImportResult result;
    result.created = readInteger(object, "created");
    // A missing "replaced" or "unlinked" list counts as empty, while "duplicates" has to be there.
    result.replaced = readIntegers(readListOrEmpty(object, "replaced"));
    result.duplicates = readIntegers(readList(object, "duplicates"));
    result.unlinked = readIntegers(readListOrEmpty(object, "unlinked"));
    return result;
}

FinanceImportJobStatus FinanceImportJobStatus::fromJson(const Json& object)
{
    FinanceImportJobStatus status;
    status.state = readText(object, "state");
    status.position = readInteger(object, "position");
    status.proofPosition = readIntegerOrZero(object, "proof_position");
    status.proofTotal = readIntegerOrZero(object, "proof_total");
    status.message = readOptionalText(object, "message");
    const Json& result = foundation::jsonMember(object, "result");
    // An absent result reads as null too and leaves the optional empty; a present one must be a
    // complete import result, or the whole status is refused.
    if (!result.is_null()) {
        status.result = FinanceImportResult::fromJson(foundation::jsonObject(result));
    }
    return status;
}

namespace {

// An event field read as text: strings as they are, integers in decimal,
// any other number as JSON writes it (so it never parses as an integer).
std::optional<QString> eventText(const Json& data, const char* key)
{
    if (!data.is_object()) {
        return std::nullopt;
    }
    const auto found = data.find(key);
    if (found == data.end()) {
        return std::nullopt;
    }
    if (found->is_string()) {
        return QString::fromStdString(found->get<std::string>());
    }
    // The integer 3 becomes "3" and later parses, while 3.0 becomes "3.0", which integerOf turns
    // away.
    if (found->is_number()) {
        return QString::fromStdString(found->dump());
    }
    return std::nullopt;
}

std::optional<std::int64_t> integerOf(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = text->toLongLong(&ok);
    // Text that is empty, not decimal or too large for 64 bits gives none instead of a misleading
    // 0.
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

} // namespace

// The event name picks the counter and sets `proofs`; the data then has to yield all three values.
// For "finance.import.progress" with jobId 7, position "3" and total 10, the result is job "7",
// proofs false, 3 of 10.
std::optional<FinanceImportProgressEvent> FinanceImportProgressEvent::fromEvent(const foundation::SseEvent& event)
{
    const bool rows = event.name == QStringLiteral("finance.import.progress");
    const bool proofs = event.name == QStringLiteral("finance.import.proof.progress");
    if (!rows && !proofs) {
        return std::nullopt;
    }
    const auto jobId = eventText(event.data, "jobId");
    const auto position = integerOf(eventText(event.data, "position"));
    const auto total = integerOf(eventText(event.data, "total"));
    // Only presence is tested here: an empty job id, a negative number or a position beyond the
    // total passes through to the caller.
    if (!jobId || !position || !total) {
        return std::nullopt;
    }
    return FinanceImportProgressEvent{*jobId, proofs, *position, *total};
}

} // namespace finance
