/*
 * Reads users, orders, refunds, overview figures and AI balances from JSON, and formats money and
 * times for display. The readers first collect typed fields and then, for refunds and recovery
 * batches, check that the fields agree with each other before returning. Orders arrive in two
 * layouts that meet in one private-style constructor path, so the refund rules are written once. A
 * failed check throws FormatFailure, so no partly filled record reaches the caller. Values that
 * may be missing either stay none or get a neutral default, depending on the field.
 */
#include "analytics/models/plimo_user_records.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <set>

namespace analytics {

using foundation::AppTime;
using foundation::FormatFailure;
using foundation::jsonBool;
using foundation::jsonInt;
using foundation::jsonList;
using foundation::jsonMember;
using foundation::jsonObject;
using foundation::jsonOptionalString;
using foundation::jsonString;
using foundation::WallTime;

namespace {

// The statuses a refund receipt may carry. The refund_status of an order is not tested against
// this list and is kept as sent.
const QStringList& refundStates()
{
    // A function-local static is built on first use, which avoids depending on the initialisation
    // order of globals.
    static const QStringList states{QStringLiteral("CREATED"),   QStringLiteral("REVIEWING"), QStringLiteral("PROCESSING"),
                                    QStringLiteral("MANUAL"),    QStringLiteral("SUCCEEDED"), QStringLiteral("REJECTED"),
                                    QStringLiteral("CANCELED")};
    return states;
}

std::int64_t optionalIntOrZero(const Json& json, std::string_view key)
{
    // Null and absent become 0, but a value of the wrong type still throws.
    return readOptionalInt(json, key).value_or(0);
}

bool optionalBoolOrFalse(const Json& json, std::string_view key)
{
    return readOptionalBool(json, key).value_or(false);
}

QString optionalTextOrEmpty(const Json& json, std::string_view key)
{
    // Use this only where missing and empty text may look the same to the caller.
    return jsonOptionalString(json, key).value_or(QString());
}

bool holdsTruthValue(const Json& json, std::string_view key)
{
    // Tells a real true or false from a missing value without throwing, which optionalBoolOrFalse
    // can't do.
    return jsonMember(json, key).is_boolean();
}

// The fields as written in the text, before any zone is applied.
struct IsoParts {
    WallTime wall;
    bool hasTime = false;
    // None and 0 differ: 0 means the text says UTC, none leaves the zone for the caller to decide.
    std::optional<int> offsetMinutes;  // none: no zone written
};

// An ISO 8601 date or date-time, with or without a zone; none when it does not parse.
std::optional<IsoParts> parseIso(const QString& text)
{
    // The pattern must match the whole text. Groups 1 to 3 are the date, 4 to 7 the time down to
    // the fraction, and 8 the zone. Seconds are optional, a fraction needs seconds, and a zone may
    // follow a bare date. The object is static so the pattern is built once.
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral(
        "(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?(Z|[+-]\\d{2}(?::?\\d{2})?)?")));
    const auto m = shape.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    IsoParts parts;
    parts.wall.year = m.captured(1).toInt();
    parts.wall.month = m.captured(2).toInt();
    parts.wall.day = m.captured(3).toInt();
    // The pattern checks digits alone, so impossible dates such as 2023-02-29 are caught here.
    if (!QDate(parts.wall.year, parts.wall.month, parts.wall.day).isValid()) {
        return std::nullopt;
    }
    // An optional group that took no part in the match has length 0.
    if (m.capturedLength(4) > 0) {
        parts.hasTime = true;
        parts.wall.hour = m.captured(4).toInt();
        parts.wall.minute = m.captured(5).toInt();
        parts.wall.second = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
        if (m.capturedLength(7) > 0) {
            // Pads or cuts the fraction to six digits. ".5" becomes 500000, so 500 ms and 0 µs;
            // ".1234567" becomes 123456, so 123 ms and 456 µs. Further digits are dropped, not
            // rounded.
            const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
            parts.wall.millisecond = fraction.left(3).toInt();
            parts.wall.microsecond = fraction.mid(3, 3).toInt();
        }
        // 24:00 and a leap second of 60 are refused, not carried over.
        if (parts.wall.hour > 23 || parts.wall.minute > 59 || parts.wall.second > 59) {
            return std::nullopt;
        }
    }
    const QString zone = m.captured(8);
    if (zone == QLatin1String("Z")) {
        parts.offsetMinutes = 0;
    } else if (!zone.isEmpty()) {
        // Removing the sign and colon gives "05:30" and "0530" the same form, while "+08" leaves
        // two digits and no minutes.
        const QString digits = zone.mid(1).remove(u':');
        const int h = digits.left(2).toInt();
        const int min = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (h > 18 || min > 59) {
            return std::nullopt;
        }
        // The sign applies to hours and minutes together: "+05:30" gives 330 and "-05:30" gives
        // -330.
        parts.offsetMinutes = (h * 60 + min) * (zone.front() == u'-' ? -1 : 1);
    }
    return parts;
}

std::optional<QDate> readDate(const Json& json, std::string_view key)
{
    const auto text = jsonOptionalString(json, key);
    if (!text) {
        return std::nullopt;
    }
    // The date is taken as written. "2024-05-01T23:30-08:00" gives 2024-05-01 although it is
    // already 2 May in UTC, but the time and zone must still be valid.
    const auto parts = parseIso(*text);
    if (!parts) {
        throw FormatFailure(QStringLiteral("无效的日期 ") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())), *text);
    }
    return QDate(parts->wall.year, parts->wall.month, parts->wall.day);
}

} // namespace

// ---- orders ----

UserOrder::UserOrder(const Json& json, std::int64_t amount, std::optional<QString> channelText, QString descriptionText)
    : id(readId(json, "id")),
      amountCent(amount),
      description(std::move(descriptionText)),
      channel(std::move(channelText))
{
    // From here on the keys are the same in both order layouts. The amount, channel and
    // description have different names or sources, so the callers pass them in.
    status = jsonString(json, "status");
    thirdTradeNo = jsonOptionalString(json, "third_trade_no");
    refundCent = optionalIntOrZero(json, "refund_cent");
    // A refund_pending of another type already throws here, so pendingKnown below is false just
    // for null or absent.
    refundPending = optionalBoolOrFalse(json, "refund_pending");
    refundStatus = jsonOptionalString(json, "refund_status");
    refundNo = jsonOptionalString(json, "refund_no");
    refundFailureCode = jsonOptionalString(json, "refund_failure_code");
    refundFailureMessage = jsonOptionalString(json, "refund_failure_message");
    refundResolutionHint = jsonOptionalString(json, "refund_resolution_hint");
    refundAttemptStatus = jsonOptionalString(json, "refund_attempt_status");
    refundRecoveryRevision = readOptionalInt(json, "refund_recovery_revision");
    refundCanResume = optionalBoolOrFalse(json, "refund_can_resume");
    const bool pendingKnown = holdsTruthValue(json, "refund_pending");
    // The status and number count as sent even when null; the pending state must be a real true or
    // false.
    refundStateComplete = json.contains("refund_status") && json.contains("refund_no") && pendingKnown;
    const auto allowed = readOptionalBool(json, "can_refund");
    // Refunding needs a clear pending state as well as permission. With can_refund true and
    // refund_pending null, canRefund is false.
    canRefund = allowed.value_or(false) && pendingKnown;
    // True if one of these keys exists, null included, so an answer without refund data can be
    // told from one that says "no refund".
    hasRefundFields = json.contains("can_refund") || json.contains("refund_pending") || json.contains("refund_status") ||
                      json.contains("refund_no") || json.contains("refund_unavailable_reason");
    refundUnavailableReason = jsonOptionalString(json, "refund_unavailable_reason");
    paidAt = readTime(json, "paid_at");
}

UserOrder UserOrder::fromJson(const Json& json)
{
    const std::int64_t amount = jsonInt(json, "payable_amount_cent");
    auto channel = jsonOptionalString(json, "payment_channel");
    QStringList parts;
    for (const Json& item : jsonList(jsonMember(json, "items"))) {
        const Json object = jsonObject(item);
        const QString name = jsonString(object, "sku_name");
        const std::int64_t quantity = jsonInt(object, "quantity");
        // Builds one text from the items: two of A and one of B give "A ×2、B ×1". An empty list
        // gives an empty text.
        parts << name + QStringLiteral(" ×") + QString::number(quantity);
    }
    return UserOrder(json, amount, std::move(channel), parts.join(QStringLiteral("、")));
}

UserOrder UserOrder::fromRecordJson(const Json& json)
{
    const std::int64_t amount = jsonInt(json, "amount_cent");
    auto channel = jsonOptionalString(json, "channel");
    auto description = jsonOptionalString(json, "description");
    auto orderNo = jsonOptionalString(json, "order_no");
    // The description wins, then the order number, then empty text. Both keys are read beforehand,
    // so a malformed order_no fails even if the description is used.
    return UserOrder(json, amount, std::move(channel), description.value_or(orderNo.value_or(QString())));
}

// ---- users ----

PlimoUser PlimoUser::fromJson(const Json& json)
{
    // Identity first: a user without a valid id is refused before anything else is read.
    PlimoUser user(readId(json, "id"));
    user.nickname = optionalTextOrEmpty(json, "nickname");
    // The presence of the key decides, not its value: with "avatar" null, avatar_url is ignored
    // and the user has no picture.
    user.avatar = json.contains("avatar") ? jsonOptionalString(json, "avatar") : jsonOptionalString(json, "avatar_url");
    user.gender = jsonOptionalString(json, "gender");
    user.marriageStatus = jsonOptionalString(json, "marriage_status");
    user.isKol = jsonBool(json, "is_kol");
    user.hasMissingAiContent = readFlag(json, "has_missing_ai_content");
    // Trimmed, so a name made of spaces becomes empty. The user's own nickname is left as sent.
    user.inviterNickname = optionalTextOrEmpty(json, "inviter_nickname").trimmed();
    user.invitedCount = jsonInt(json, "invited_count");
    user.visitCount = jsonInt(json, "visit_count");
    user.progressPercent = jsonInt(json, "progress_percent");
    user.progressText = jsonString(json, "progress_text");
    // The server's count is not compared with the records listed below it.
    user.paymentRecordCount = jsonInt(json, "payment_record_count");
    user.paymentRecords = readObjects(json, "payment_records", [](const Json& e) { return UserOrder::fromJson(e); });
    // Here coupons are plain names; in PlimoUserDetail they are objects with counts.
    for (const Json& coupon : jsonList(jsonMember(json, "coupons"))) {
        if (!coupon.is_string()) {
            throw FormatFailure(QStringLiteral("无效的礼券名称"));
        }
        user.coupons.push_back(QString::fromStdString(coupon.get<std::string>()));
    }
    user.lastVisitTime = readTime(json, "last_visit_time");
    user.registeredAt = readTime(json, "registered_at");
    // Fractions are cut off: an age of 30.7 becomes 30. The commission rate is treated the same
    // way.
    user.age = optionalTruncated(json, "age");
    user.commissionRate = optionalTruncated(json, "commission_rate");
    user.commissionAmountCent = jsonInt(json, "commission_amount_cent");
    return user;
}

PlimoUser PlimoUser::withPayments(std::vector<UserOrder> orders) const
{
    PlimoUser copy = *this;
    // The size has to be taken before the move below, which empties the vector. The count now
    // describes the given orders and replaces the server's figure.
    copy.paymentRecordCount = static_cast<std::int64_t>(orders.size());
    copy.paymentRecords = std::move(orders);
    return copy;
}

UsersPage UsersPage::fromJson(const Json& json)
{
    UsersPage page;
    page.total = jsonInt(json, "total");
    // These two are checked but not kept, unlike in UserOrdersPage.
    jsonInt(json, "current");
    jsonInt(json, "page_size");
    page.data = readObjects(json, "data", [](const Json& e) { return PlimoUser::fromJson(e); });
    return page;
}

UserOrdersPage UserOrdersPage::fromJson(const Json& json)
{
    UserOrdersPage page;
    page.total = jsonInt(json, "total");
    page.current = jsonInt(json, "current");
    page.pageSize = jsonInt(json, "page_size");
    // Rows here use the record layout with amount_cent and order_no, so fromJson would not fit.
    page.data = readObjects(json, "data", [](const Json& e) { return UserOrder::fromRecordJson(e); });
    return page;
}

UserInvitee UserInvitee::fromJson(const Json& json)
{
    // The id must be valid, although the invitee record does not hold it.
    readId(json, "id");
    UserInvitee invitee;
    invitee.nickname = optionalTextOrEmpty(json, "nickname");
    invitee.sourceType = jsonOptionalString(json, "source_type");
    invitee.boundAt = readTime(json, "bound_at");
    return invitee;
}

UserCoupon UserCoupon::fromJson(const Json& json)
{
    // Braces evaluate their elements from left to right, so the keys are checked in the order
    // written.
    return UserCoupon{jsonString(json, "name"), jsonInt(json, "available"), jsonInt(json, "used")};
}

UserMilestone UserMilestone::fromJson(const Json& json)
{
    QString label = jsonString(json, "label");
    return UserMilestone{std::move(label), readTime(json, "occurred_at")};
}

PlimoUserDetail PlimoUserDetail::fromJson(const Json& json)
{
    PlimoUserDetail detail(PlimoUser::fromJson(jsonObject(jsonMember(json, "user"))));
    detail.sourceType = jsonOptionalString(json, "source_type");
    detail.inviterId = readOptionalId(json, "inviter_id");
    // Kept optional and untrimmed, unlike the field of the same name in the nested user.
    detail.inviterNickname = jsonOptionalString(json, "inviter_nickname");
    detail.inviteVisitors = jsonInt(json, "invite_visitors");
    detail.revenueCent = jsonInt(json, "revenue_cent");
    detail.refundCent = jsonInt(json, "refund_cent");
    // A missing cost becomes 0 here, so the record can't tell "unknown" from "free".
    detail.aiCostCent = optionalNumber(json, "ai_cost_cent").value_or(0);
    detail.inputTokens = jsonInt(json, "input_tokens");
    detail.outputTokens = jsonInt(json, "output_tokens");
    detail.unpricedCalls = jsonInt(json, "unpriced_calls");
    detail.coupons = readObjects(json, "coupons", [](const Json& e) { return UserCoupon::fromJson(e); });
    detail.milestones = readObjects(json, "milestones", [](const Json& e) { return UserMilestone::fromJson(e); });
    return detail;
}

PlimoUserDetail PlimoUserDetail::withPayments(std::vector<UserOrder> orders, std::optional<std::int64_t> refund) const
{
    PlimoUserDetail copy = *this;
    // Works on a copy, so the detail it was called on keeps its old orders.
    copy.user = user.withPayments(std::move(orders));
    // None keeps the earlier refund total; an explicit 0 replaces it. The revenue is not
    // recalculated in either case.
    if (refund) {
        copy.refundCent = *refund;
    }
    return copy;
}

PaymentSku PaymentSku::fromJson(const Json& json)
{
    PaymentSku sku{jsonString(json, "code"), jsonString(json, "name")};
    const QString status = jsonString(json, "status");
    // Both states are accepted, so disabled SKUs stay in the list. The status is checked and then
    // dropped.
    if (status != QLatin1String("ENABLED") && status != QLatin1String("DISABLED")) {
        throw FormatFailure(QStringLiteral("无效的商品状态"));
    }
    return sku;
}

UsersOverview UsersOverview::fromJson(const Json& json)
{
    const Json& rawCosts = jsonMember(json, "project_costs");
    // Missing project costs become an empty object, so the figures read from `costs` turn into
    // none instead of failing. A value that is neither null nor an object still throws.
    const Json costs = rawCosts.is_null() ? Json::object() : jsonObject(rawCosts);
    UsersOverview o;
    // Missing figures stay none and are not set to 0, which lets userMoney show "暂无数据" for them.
    o.totalUsers = readOptionalInt(json, "total_users");
    o.promotionEnabledUsers = readOptionalInt(json, "promotion_enabled_users");
    o.promotionEnabledPercent = optionalNumber(json, "promotion_enabled_percent");
    o.promotionCommissionCent = optionalNumber(json, "promotion_commission_cent");
    o.commissionUsers = readOptionalInt(json, "commission_users");
    o.netCommissionPerUserCent = optionalNumber(json, "net_commission_per_user_cent");
    // Checked but not kept in the overview.
    optionalNumber(json, "ai_cost_cent");
    o.technologyCostCent = optionalNumber(costs, "technology_cost_cent");
    o.technologyCostPerUserCent = optionalNumber(costs, "technology_cost_per_user_cent");
    o.teamCostCent = optionalNumber(costs, "team_cost_cent");
    o.teamCostPerUserCent = optionalNumber(costs, "team_cost_per_user_cent");
    o.teamMembers = readOptionalInt(costs, "team_members");
    o.teamHours = optionalNumber(costs, "team_hours");
    o.netRevenueCent = optionalNumber(json, "net_revenue_cent");
    // Gross profit sits in the cost object, while net revenue and the monthly figure sit at the
    // top level.
    o.grossProfitCent = optionalNumber(costs, "gross_profit_cent");
    o.monthlyGrossProfitCent = optionalNumber(json, "monthly_gross_profit_cent");
    o.launchDate = readDate(costs, "launch_date");
    o.operatingMonths = optionalNumber(costs, "operating_months");
    o.teamDividendCent = optionalNumber(json, "team_dividend_cent");
    o.teamDividendPerUserCent = optionalNumber(json, "team_dividend_per_user_cent");
    return o;
}

// ---- refunds and recovery ----

PlimoRefundRecoveryOutcome PlimoRefundRecoveryOutcome::fromJson(const Json& json)
{
    PlimoRefundRecoveryOutcome out(readId(json, "order_id"));
    out.refundNo = jsonString(json, "refund_no");
    out.status = jsonString(json, "status");
    out.outcome = jsonString(json, "outcome");
    out.message = jsonOptionalString(json, "message");
    out.recoveryRevision = readOptionalInt(json, "recovery_revision");
    static const QStringList outcomes{QStringLiteral("RESTORED"), QStringLiteral("SKIPPED"), QStringLiteral("REJECTED")};
    // The trimming is for the test alone; the refund number is stored as sent.
    if (out.refundNo.trimmed().isEmpty() || !outcomes.contains(out.outcome)) {
        throw FormatFailure(QStringLiteral("无效的退款恢复结果"));
    }
    return out;
}

PlimoRefundRecoveryBatch PlimoRefundRecoveryBatch::fromJson(const Json& json)
{
    PlimoRefundRecoveryBatch batch;
    batch.id = jsonString(json, "id");
    batch.restoredCount = jsonInt(json, "restored_count");
    batch.skippedCount = jsonInt(json, "skipped_count");
    batch.rejectedCount = jsonInt(json, "rejected_count");
    // An unknown outcome throws in this call, so the tally below accounts for every result.
    batch.results = readObjects(json, "results", [](const Json& e) { return PlimoRefundRecoveryOutcome::fromJson(e); });
    std::int64_t restored = 0;
    std::int64_t skipped = 0;
    std::int64_t rejected = 0;
    std::set<QString> numbers;
    bool repeated = false;
    for (const auto& r : batch.results) {
        restored += r.outcome == QLatin1String("RESTORED") ? 1 : 0;
        skipped += r.outcome == QLatin1String("SKIPPED") ? 1 : 0;
        rejected += r.outcome == QLatin1String("REJECTED") ? 1 : 0;
        // insert reports false for a number already in the set. Once a repeat is found, the short
        // circuit skips further inserts, as the answer is already decided.
        repeated = repeated || !numbers.insert(r.refundNo).second;
    }
    const auto size = static_cast<std::int64_t>(batch.results.size());
    // The reported counts must match the tally one by one, not just in sum. For one RESTORED and
    // one SKIPPED result, 1/1/0 passes, while 2/0/0 is refused although it also adds up to 2.
    const bool valid = !batch.id.trimmed().isEmpty() && batch.restoredCount >= 0 && batch.skippedCount >= 0 &&
                       batch.rejectedCount >= 0 &&
                       batch.restoredCount + batch.skippedCount + batch.rejectedCount == size &&
                       batch.restoredCount == restored && batch.skippedCount == skipped &&
                       batch.rejectedCount == rejected && !repeated;
    if (!valid) {
        throw FormatFailure(QStringLiteral("无效的退款恢复批次结果"));
    }
    return batch;
}

PlimoOrderRefund PlimoOrderRefund::fromJson(const Json& json)
{
    // Tests both ids before reading either, so a missing, null or numeric id gives the same
    // message.
    if (!jsonMember(json, "refund_id").is_string() || !jsonMember(json, "order_id").is_string()) {
        throw FormatFailure(QStringLiteral("后端 ID 必须字符串化"));
    }
    // Must be a valid id, but the receipt keeps just the order id.
    readId(json, "refund_id");
    PlimoOrderRefund refund(readId(json, "order_id"));
    refund.refundNo = jsonString(json, "refund_no");
    refund.status = jsonString(json, "status");
    refund.amountCent = jsonInt(json, "amount_cent");
    refund.failureCode = jsonOptionalString(json, "failure_code");
    refund.failureMessage = jsonOptionalString(json, "failure_message");
    refund.attemptStatus = jsonOptionalString(json, "attempt_status");
    refund.canResume = optionalBoolOrFalse(json, "can_resume");
    refund.recoveryRevision = readOptionalInt(json, "recovery_revision");
    jsonOptionalString(json, "resolution_hint");
    const Json& batch = jsonMember(json, "recovery_batch");
    // Null means no recovery ran with this refund. A batch that is present must pass its own
    // checks, and its failure is reported before those of the receipt.
    if (!batch.is_null()) {
        refund.recoveryBatch = PlimoRefundRecoveryBatch::fromJson(jsonObject(batch));
    }
    // A receipt for zero or a negative amount is refused, as is a status outside refundStates().
    if (refund.amountCent <= 0 || !refundStates().contains(refund.status)) {
        throw FormatFailure(QStringLiteral("无效的退款回执"));
    }
    return refund;
}

PlimoRefundRecoveryItem PlimoRefundRecoveryItem::fromJson(const Json& json)
{
    PlimoRefundRecoveryItem item(readId(json, "order_id"));
    item.refundNo = jsonString(json, "refund_no");
    item.amountCent = jsonInt(json, "amount_cent");
    // The amount must be positive, so the preview's sum can't be balanced by negative items.
    if (item.refundNo.trimmed().isEmpty() || item.amountCent <= 0) {
        throw FormatFailure(QStringLiteral("无效的退款恢复候选"));
    }
    return item;
}

PlimoRefundRecoveryPreview PlimoRefundRecoveryPreview::fromJson(const Json& json)
{
    // Read into locals first, because the record can't be built before order_id is read.
    QString batchId = jsonString(json, "batch_id");
    QString refundNo = jsonString(json, "refund_no");
    PlimoRefundRecoveryPreview p(readId(json, "order_id"));
    p.batchId = std::move(batchId);
    p.refundNo = std::move(refundNo);
    p.failureCode = jsonOptionalString(json, "failure_code");
    p.failureMessage = jsonOptionalString(json, "failure_message");
    p.count = jsonInt(json, "count");
    p.amountCent = jsonInt(json, "amount_cent");
    // Required, unlike most times here: a preview without an expiry is refused.
    p.expiresAt = AppTime::parseInstant(jsonString(json, "expires_at"));
    p.items = readObjects(json, "items", [](const Json& e) { return PlimoRefundRecoveryItem::fromJson(e); });
    // These three are checked and then dropped.
    jsonString(json, "scope_label");
    jsonBool(json, "truncated");
    jsonOptionalString(json, "resolution_hint");
    std::int64_t sum = 0;
    std::set<QString> numbers;
    bool repeated = false;
    for (const auto& item : p.items) {
        sum += item.amountCent;
        repeated = repeated || !numbers.insert(item.refundNo).second;
    }
    // The totals must agree with the list: items of 500 and 700 need count 2 and amountCent 1200.
    // An empty list passes with both at 0. The same refund number twice is refused, since that
    // order would be counted double.
    const bool valid = !p.batchId.trimmed().isEmpty() && !p.refundNo.trimmed().isEmpty() && p.count >= 0 &&
                       p.count == static_cast<std::int64_t>(p.items.size()) && p.amountCent >= 0 &&
                       p.amountCent == sum && !repeated;
    if (!valid) {
        throw FormatFailure(QStringLiteral("无效的退款恢复批次"));
    }
    return p;
}

// ---- AI balances ----

std::optional<Instant> optionalTime(const Json& value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        throw FormatFailure(QStringLiteral("时间格式无效"));
    }
    const QString text = QString::fromStdString(value.get<std::string>());
    const auto parts = parseIso(text);
    if (!parts) {
        throw FormatFailure(QStringLiteral("时间格式无效"), text);
    }
    if (!parts->offsetMinutes) {
        // Without a zone the fields are handed to AppTime as local wall time, not as UTC.
        return AppTime::fromWallTime(parts->wall);
    }
    // Treats the fields as UTC, then takes the offset away: 08:00 at +08:00 minus 480 minutes is
    // 00:00 UTC. A negative offset moves the time forward.
    return AppTime::fromUtcFields(parts->wall) - std::chrono::minutes(*parts->offsetMinutes);
}

PlimoAiBalance PlimoAiBalance::fromJson(const Json& json)
{
    PlimoAiBalance balance;
    balance.code = jsonString(json, "code");
    balance.name = jsonString(json, "name");
    const Json& cents = jsonMember(json, "balance_cent");
    // Null leaves balanceCent unset, so an unknown balance is not shown as 0.
    if (!cents.is_null()) {
        // Checked before get, which would silently cut 12.5 to 12.
        if (!foundation::isJsonInteger(cents)) {
            throw FormatFailure(QStringLiteral("余额必须是整数分"));
        }
        balance.balanceCent = cents.get<std::int64_t>();
    }
    // The threshold is checked but not used: LOW comes from the server's status and is not worked
    // out here.
    jsonInt(json, "alert_threshold_cent");
    const Json& status = jsonMember(json, "status");
    if (status == "NORMAL") {
        balance.status = AiBalanceStatus::normal;
    } else if (status == "LOW") {
        balance.status = AiBalanceStatus::low;
    } else if (status == "FAILED") {
        balance.status = AiBalanceStatus::failed;
    } else {
        // Null, a number or an unfamiliar text matches none of the names above and ends here.
        throw FormatFailure(QStringLiteral("未知的余额状态"));
    }
    balance.checkedAt = optionalTime(jsonMember(json, "checked_at"));
    // Must be null, absent or a valid time, but is not kept.
    optionalTime(jsonMember(json, "failed_at"));
    return balance;
}

std::vector<PlimoAiBalance> PlimoAiBalance::listFromJson(const Json& answer)
{
    // The outer object is checked here because the service passes this answer on unchecked.
    return readObjects(jsonObject(answer), "items", [](const Json& e) { return PlimoAiBalance::fromJson(e); });
}

// ---- formatting ----

QString userMoney(std::optional<double> cents, int decimals)
{
    if (!cents) {
        return QStringLiteral("暂无数据");
    }
    const double scale = std::pow(10.0, decimals);
    // Converts cents to yuan and rounds halves away from zero: 150 cents with 0 decimals gives 2,
    // and 12345 cents with 2 decimals gives 123.45.
    double yuan = std::round(*cents / 100.0 * scale) / scale;
    // A small negative such as -0.4 cents rounds to -0.0, which compares equal to 0 and is
    // replaced by a plain zero.
    if (yuan == 0) {
        yuan = 0;  // no "-0.00"
    }
    // No thousands separators are added, and a minus sign follows the currency mark: -150 cents
    // gives "¥-1.50".
    return QStringLiteral("¥") + QString::number(yuan, 'f', decimals);
}

QString userTime(std::optional<Instant> instant)
{
    if (!instant) {
        return QStringLiteral("暂无记录");
    }
    // Converts to the display zone first, so the date shown can differ from the UTC date.
    const auto w = AppTime::toDisplay(*instant).wall;
    // Each arg call fills the lowest marker left, so the order of the calls matters. Month, day,
    // hour and minute are padded to two digits, as in "2024-05-01 08:03"; seconds are left out.
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(w.year)
        .arg(w.month, 2, 10, QLatin1Char('0'))
        .arg(w.day, 2, 10, QLatin1Char('0'))
        .arg(w.hour, 2, 10, QLatin1Char('0'))
        .arg(w.minute, 2, 10, QLatin1Char('0'));
}

} // namespace analytics
