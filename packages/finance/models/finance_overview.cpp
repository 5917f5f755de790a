#include "finance/models/finance_overview.h"

#include "foundation/core/format_failure.h"

namespace finance {

namespace {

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
    if (!result.is_null()) {
        status.result = FinanceImportResult::fromJson(foundation::jsonObject(result));
    }
    return status;
}

} // namespace finance
