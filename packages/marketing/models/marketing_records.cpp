/*
 * Parses marketing JSON into records and maps sort fields to their wire names. Each fromJson reads
 * member by member and throws on the first one that breaks its rule, so a caller gets a complete
 * record or none. Money passes through readMoney, which turns numbers into two-decimal text
 * without rounding errors of its own. Some members are read only to check them, and their values
 * are dropped.
 */
#include "marketing/models/marketing_records.h"

#include "foundation/core/format_failure.h"

#include <charconv>
#include <cmath>
#include <string>

using foundation::FormatFailure;
using foundation::jsonBool;
using foundation::jsonInt;
using foundation::jsonList;
using foundation::jsonMember;
using foundation::jsonOptionalString;
using foundation::jsonString;

namespace marketing {

namespace {

DomainId readId(const Json& object, std::string_view key)
{
    return DomainId::fromJson(jsonMember(object, key));
}

// Folds a missing text into a null QString, for fields where the difference between absent and
// blank does not matter. Fields that need the difference call jsonOptionalString directly.
QString optionalText(const Json& object, std::string_view key)
{
    return jsonOptionalString(object, key).value_or(QString());
}

// Rounds a decimal magnitude "123.4567…" to two decimals, half up (the digits are exact).
std::string roundToCents(const std::string& magnitude)
{
    // Expects no sign, since the carry below works on digits alone. Example: "99.995" splits into
    // whole "99" and fraction "995".
    const auto point = magnitude.find('.');
    std::string whole = point == std::string::npos ? magnitude : magnitude.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : magnitude.substr(point + 1);
    // Padding to three digits makes the two cent digits and the rounding digit readable in any
    // case: "5" has no fraction and gets "000", so it ends as "5.00".
    fraction.resize(std::max<std::size_t>(fraction.size(), 3), '0');
    std::string cents = whole + fraction.substr(0, 2);
    // The third digit decides alone: whatever follows it, a 5 or more there means the rest is at
    // least half a cent.
    if (fraction[2] >= '5') {
        int i = static_cast<int>(cents.size()) - 1;
        // Carries through trailing nines. "9999" turns into "0000" with i at -1, so a leading 1 is
        // added and the result is "100.00". "0.999" gives "099", where the carry stops at the 0
        // and yields "1.00".
        for (; i >= 0 && cents[static_cast<std::size_t>(i)] == '9'; --i) {
            cents[static_cast<std::size_t>(i)] = '0';
        }
        if (i < 0) {
            cents.insert(cents.begin(), '1');
        } else {
            ++cents[static_cast<std::size_t>(i)];
        }
    }
    return cents.substr(0, cents.size() - 2) + "." + cents.substr(cents.size() - 2);
}

} // namespace

QString readMoney(const Json& object, std::string_view key)
{
    const Json& member = jsonMember(object, key);
    const auto invalid = [&] { return FormatFailure(QStringLiteral("无效金额 ") + QString::fromUtf8(key.data(), qsizetype(key.size()))); };
    // Integers skip the double path, which would lose digits above 2^53: 9007199254740993 keeps
    // its last 3. The unsigned branch covers values too large for std::int64_t.
    if (member.is_number_integer()) {
        return QString::fromStdString(member.is_number_unsigned() ? std::to_string(member.get<std::uint64_t>())
                                                                   : std::to_string(member.get<std::int64_t>())) +
               QStringLiteral(".00");
    }
    // Text, null and booleans end here, so "5" in quotes is refused although it looks like a
    // number.
    if (!member.is_number_float()) {
        throw invalid();
    }
    const double value = member.get<double>();
    if (!std::isfinite(value)) {
        throw invalid();
    }
    // Every double has a finite decimal expansion of at most 1074 fractional
    // digits; with that precision to_chars writes it exactly.
    std::string digits(1500, '\0');
    // The sign is taken off first, because roundToCents wants a bare magnitude. The largest double
    // has 309 digits before the point, so with the point and 1074 decimals 1384 characters are
    // enough and the buffer cannot run out.
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), std::fabs(value),
                                       std::chars_format::fixed, 1074);
    digits.resize(static_cast<std::size_t>(written.ptr - digits.data()));
    std::string rounded = roundToCents(digits);
    // The sign returns only if something is left after rounding: -3.456 gives "-3.46", while
    // -0.001 gives "0.00" and not "-0.00".
    if (std::signbit(value) && rounded != "0.00") {
        rounded.insert(rounded.begin(), '-');
    }
    return QString::fromStdString(rounded);
}

std::optional<Instant> readTime(const Json& object, std::string_view key)
{
    const auto text = jsonOptionalString(object, key);
    if (!text) {
        return std::nullopt;
    }
    // Only a missing time gives none. A text that is no instant throws, so bad data is not
    // mistaken for "not yet".
    return foundation::AppTime::parseInstant(*text);
}

Kol Kol::fromJson(const Json& object)
{
    Kol kol;
    kol.userId = readId(object, "user_id");
    kol.nickname = optionalText(object, "nickname");
    kol.commissionAmount = readMoney(object, "commission_amount");
    kol.withdrawnAmount = readMoney(object, "withdrawn_amount");
    kol.balance = readMoney(object, "balance");
    // A null rate leaves the field empty, which differs from a rate of 0. Any other value must
    // pass jsonInt, which refuses 12.0 as well.
    if (!jsonMember(object, "commission_rate").is_null()) {
        kol.commissionRate = jsonInt(object, "commission_rate");
    }
    kol.invitedUsers = jsonInt(object, "invited_users");
    kol.status = jsonOptionalString(object, "status");
    kol.accountPresent = jsonBool(object, "account_present");
    kol.pendingWithdrawRequests = jsonInt(object, "pending_withdraw_requests");
    return kol;
}

KolCandidate KolCandidate::fromJson(const Json& object)
{
    return {readId(object, "user_id"), optionalText(object, "nickname")};
}

Invitee Invitee::fromJson(const Json& object)
{
    Invitee invitee;
    invitee.userId = readId(object, "user_id");
    invitee.nickname = optionalText(object, "nickname");
    invitee.orderAmount = readMoney(object, "order_amount");
    invitee.commissionAmount = readMoney(object, "commission_amount");
    invitee.materialCode = jsonOptionalString(object, "material_code");
    invitee.materialName = jsonOptionalString(object, "material_name");
    invitee.createdAt = readTime(object, "created_at");
    invitee.orderCount = jsonInt(object, "order_count");
    return invitee;
}

MarketingOrder MarketingOrder::fromJson(const Json& object)
{
    // Read for the check alone: the record has no place for the id, the number or, further down,
    // the creation time, yet a bad one still fails the whole order.
    readId(object, "order_id");
    jsonString(object, "order_no");
    MarketingOrder order;
    order.description = optionalText(object, "description");
    order.price = readMoney(object, "price");
    order.status = jsonString(object, "status");
    readTime(object, "created_at");
    order.paidAt = readTime(object, "paid_at");
    order.refundedAt = readTime(object, "refunded_at");
    order.paidAmount = readMoney(object, "paid_amount");
    order.refundAmount = readMoney(object, "refund_amount");
    order.commissionAmount = readMoney(object, "commission_amount");
    return order;
}

WithdrawRequestStatus withdrawRequestStatusFromJson(const Json& object)
{
    const auto status = jsonOptionalString(object, "status");
    // A request without a status counts as pending, as do the unclaimed and claimed ones; this
    // screen of values does not tell them apart. The null test must come first, as the comparisons
    // dereference `status`.
    if (!status || *status == QLatin1String("PENDING") || *status == QLatin1String("UNCLAIMED") ||
        *status == QLatin1String("CLAIMED")) {
        return WithdrawRequestStatus::pending;
    }
    if (*status == QLatin1String("PAYING")) {
        return WithdrawRequestStatus::paying;
    }
    if (*status == QLatin1String("REJECTED")) {
        return WithdrawRequestStatus::rejected;
    }
    if (*status == QLatin1String("FAILED")) {
        return WithdrawRequestStatus::failed;
    }
    if (*status == QLatin1String("WITHDRAWN")) {
        return WithdrawRequestStatus::withdrawn;
    }
    // An unknown status stops the read instead of falling back to pending, which would present the
    // request as still open.
    throw FormatFailure(QStringLiteral("无效的提现申请状态"));
}

KolWithdrawRequest KolWithdrawRequest::fromJson(const Json& object)
{
    KolWithdrawRequest request;
    request.id = readId(object, "id");
    // The owner's id and nickname are checked and then dropped.
    readId(object, "kol_user_id");
    jsonOptionalString(object, "kol_nickname");
    request.amount = readMoney(object, "amount");
    request.paymentChannel = jsonString(object, "payment_channel");
    request.payeeName = jsonString(object, "payee_name");
    request.payeeAccount = jsonString(object, "payee_account");
    request.payeeNickname = jsonOptionalString(object, "payee_nickname");
    // Unlike the times read through readTime, this one is required: a request without it fails.
    request.requestedAt = foundation::AppTime::parseInstant(jsonString(object, "requested_at"));
    request.status = withdrawRequestStatusFromJson(object);
    request.handlerName = jsonOptionalString(object, "handler_name");
    return request;
}

KolWithdrawalDetail KolWithdrawalDetail::fromJson(const Json& data)
{
    // Takes the raw answer, so it makes the object check that MarketingPage and the repository
    // make for the other records.
    const Json object = foundation::jsonObject(data);
    KolWithdrawalDetail detail;
    detail.channelTransactionNo = jsonOptionalString(object, "channel_transaction_no");
    detail.paidAt = foundation::AppTime::parseInstant(jsonString(object, "paid_at"));
    detail.payerName = jsonOptionalString(object, "payer_name");
    detail.payerAccount = jsonOptionalString(object, "payer_account");
    for (const Json& url : jsonList(jsonMember(object, "screenshot_urls"))) {
        // Tested before get, whose own type error would not be a FormatFailure and would slip past
        // handlers that catch that type.
        if (!url.is_string()) {
            throw FormatFailure(QStringLiteral("接口字段 screenshot_urls 必须为字符串"));
        }
        detail.screenshotUrls.push_back(QString::fromStdString(url.get<std::string>()));
    }
    return detail;
}

QString sortKey(KolSortField field)
{
    // There is no default label, so a compiler that checks enum switches can point out a newly
    // added field. `balance` leaves the switch and takes the final return.
    switch (field) {
    case KolSortField::commissionRate:
        return QStringLiteral("commission_rate");
    case KolSortField::invitedUsers:
        return QStringLiteral("invited_users");
    case KolSortField::commissionAmount:
        return QStringLiteral("commission_amount");
    case KolSortField::withdrawnAmount:
        return QStringLiteral("withdrawn_amount");
    case KolSortField::balance:
        break;
    }
    return QStringLiteral("balance");
}

QString sortKey(InviteeSortField field)
{
    // Everything but orderAmount maps to commission_amount, so a third enum value would need its
    // own branch here.
    return field == InviteeSortField::orderAmount ? QStringLiteral("order_amount") : QStringLiteral("commission_amount");
}

} // namespace marketing
