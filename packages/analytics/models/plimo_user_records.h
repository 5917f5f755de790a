/*
 * Declares the value types that JSON answers about users, orders, refunds and AI balances are read
 * into, with two helpers that format money and times for display. A caller passes a whole answer
 * to a type's static fromJson, which builds the nested records through their own readers. Types
 * that hold a DomainId, directly or through a user, are classes with a private constructor, so
 * outside code gets one from a reader or copies an existing one. The others are plain structs that
 * start empty. Defaulted equality compares each member, so a field added later takes part without
 * further work.
 */
#pragma once

// The records the Plimo user endpoints answer: users, orders with their
// refund state, order pages, invitees, payment items, the overview figures,
// refund receipts and recovery batches, and the AI provider balances. Every
// reader is strict: one bad element fails the whole answer.

#include "analytics/models/plimo_json.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace analytics {

// One order, read from either of two JSON forms. Both readers return the same type, so an order
// doesn't tell afterwards which form it came from; choose the reader by where the JSON was found.
class UserOrder {
public:
    // The form inside a users-list row's `payment_records`.
    static UserOrder fromJson(const Json& json);
    // The form inside a page of a user's orders.
    static UserOrder fromRecordJson(const Json& json);

    DomainId id;
    // Whole cents, so sums and comparisons are exact: 1999 is 19.99 yuan.
    std::int64_t amountCent = 0;
    std::int64_t refundCent = 0;
    // The refund flags start false, so a flag that the reader doesn't set offers no refund and
    // claims no complete refund state.
    bool refundPending = false;
    bool canRefund = false;
    bool hasRefundFields = false;
    bool refundStateComplete = false;
    QString status;
    QString description;
    // From here on nullopt means no value, which equality keeps apart from an empty string.
    std::optional<QString> channel;
    std::optional<QString> thirdTradeNo;
    std::optional<QString> refundUnavailableReason;
    std::optional<QString> refundStatus;
    std::optional<QString> refundNo;
    std::optional<QString> refundFailureCode;
    std::optional<QString> refundFailureMessage;
    std::optional<QString> refundResolutionHint;
    std::optional<QString> refundAttemptStatus;
    std::optional<std::int64_t> refundRecoveryRevision;
    bool refundCanResume = false;
    std::optional<Instant> paidAt;

    friend bool operator==(const UserOrder&, const UserOrder&) = default;

private:
    // Takes the amount, channel and description as arguments next to the JSON, so each factory can
    // obtain these three in its own way while sharing the rest of the construction.
    UserOrder(const Json& json, std::int64_t amountCent, std::optional<QString> channel, QString description);
};

class PlimoUser {
public:
    static PlimoUser fromJson(const Json& json);
    // A copy whose orders are `orders` and whose order count is their number.
    PlimoUser withPayments(std::vector<UserOrder> orders) const;

    DomainId id;
    QString nickname;
    QString inviterNickname;
    QString progressText;
    std::optional<QString> avatar;
    std::optional<QString> gender;
    std::optional<QString> marriageStatus;
    bool isKol = false;
    bool hasMissingAiContent = false;
    std::int64_t invitedCount = 0;
    std::int64_t visitCount = 0;
    std::int64_t progressPercent = 0;
    // Stored beside paymentRecords, not computed from it. withPayments sets both, so three orders
    // give a count of 3; assigning paymentRecords directly leaves the old count standing.
    std::int64_t paymentRecordCount = 0;
    std::int64_t commissionAmountCent = 0;
    std::optional<std::int64_t> age;
    std::optional<std::int64_t> commissionRate;
    std::vector<UserOrder> paymentRecords;
    std::vector<QString> coupons;
    std::optional<Instant> lastVisitTime;
    std::optional<Instant> registeredAt;

    friend bool operator==(const PlimoUser&, const PlimoUser&) = default;

private:
    // In the initializer the outer id is the member and the inner one the parameter, which is
    // moved from. With no default constructor, a user can't exist without an id, and a std::vector
    // of users can't be grown with resize(n).
    explicit PlimoUser(DomainId id) : id(std::move(id)) {}
};

struct UsersPage {
    std::int64_t total = 0;
    std::vector<PlimoUser> data;

    static UsersPage fromJson(const Json& json);
    friend bool operator==(const UsersPage&, const UsersPage&) = default;
};

// Kept apart from UserRecords, which reads its rows with R::fromJson. UserRecords<UserOrder> would
// compile, yet it would apply the users-list form to rows that need fromRecordJson.
struct UserOrdersPage {
    std::int64_t total = 0;
    std::int64_t current = 0;
    std::int64_t pageSize = 0;
    std::vector<UserOrder> data;

    static UserOrdersPage fromJson(const Json& json);
    friend bool operator==(const UserOrdersPage&, const UserOrdersPage&) = default;
};

struct UserInvitee {
    QString nickname;
    std::optional<QString> sourceType;
    std::optional<Instant> boundAt;

    static UserInvitee fromJson(const Json& json);
    friend bool operator==(const UserInvitee&, const UserInvitee&) = default;
};

// One page of records of one type.
template <typename R>
struct UserRecords {
    std::int64_t total = 0;
    std::vector<R> data;

    // R must supply a static fromJson that takes a Json and returns an R. The fields are read in
    // the order total, current, page_size, data, so the first bad one decides which failure the
    // caller sees.
    static UserRecords fromJson(const Json& json)
    {
        UserRecords out;
        out.total = foundation::jsonInt(json, "total");
        // The page position is read and dropped: these two calls serve only to check the fields,
        // and removing them would let through an answer that lacks them.
        foundation::jsonInt(json, "current");
        foundation::jsonInt(json, "page_size");
        out.data = readObjects(json, "data", [](const Json& e) { return R::fromJson(e); });
        return out;
    }
    friend bool operator==(const UserRecords&, const UserRecords&) = default;
};

struct UserCoupon {
    QString name;
    std::int64_t available = 0;
    std::int64_t used = 0;

    static UserCoupon fromJson(const Json& json);
    friend bool operator==(const UserCoupon&, const UserCoupon&) = default;
};

struct UserMilestone {
    QString label;
    std::optional<Instant> occurredAt;

    static UserMilestone fromJson(const Json& json);
    friend bool operator==(const UserMilestone&, const UserMilestone&) = default;
};

class PlimoUserDetail {
public:
    static PlimoUserDetail fromJson(const Json& json);
    // A copy with these orders and, when given, this refunded total.
    PlimoUserDetail withPayments(std::vector<UserOrder> orders, std::optional<std::int64_t> refund = std::nullopt) const;

    PlimoUser user;
    std::optional<DomainId> inviterId;
    std::optional<QString> sourceType;
    // Separate from user.inviterNickname, a plain QString: only this one can say that there is no
    // inviter name, as opposed to an empty one.
    std::optional<QString> inviterNickname;
    std::int64_t inviteVisitors = 0;
    std::int64_t revenueCent = 0;
    // withPayments replaces this when its refund argument holds a value. A 0 is such a value and
    // differs from leaving the argument out.
    std::int64_t refundCent = 0;
    std::int64_t inputTokens = 0;
    std::int64_t outputTokens = 0;
    std::int64_t unpricedCalls = 0;
    // A double, unlike the money fields above, so fractions of a cent survive. Equality compares
    // it exactly, without tolerance.
    double aiCostCent = 0;
    std::vector<UserCoupon> coupons;
    std::vector<UserMilestone> milestones;

    friend bool operator==(const PlimoUserDetail&, const PlimoUserDetail&) = default;

private:
    // Takes a finished PlimoUser, so the user part must be read before the detail can be built.
    explicit PlimoUserDetail(PlimoUser user) : user(std::move(user)) {}
};

struct PaymentSku {
    QString code;
    QString name;

    static PaymentSku fromJson(const Json& json);
    friend bool operator==(const PaymentSku&, const PaymentSku&) = default;
};

// Each figure is optional, so an unknown one stays distinct from a real zero; userMoney shows the
// first as "暂无数据" and the second as an amount.
struct UsersOverview {
    std::optional<std::int64_t> totalUsers;
    std::optional<std::int64_t> promotionEnabledUsers;
    std::optional<std::int64_t> commissionUsers;
    std::optional<std::int64_t> teamMembers;
    std::optional<double> promotionEnabledPercent;
    std::optional<double> promotionCommissionCent;
    std::optional<double> netCommissionPerUserCent;
    std::optional<double> technologyCostCent;
    std::optional<double> technologyCostPerUserCent;
    std::optional<double> teamHours;
    std::optional<double> teamCostCent;
    std::optional<double> teamCostPerUserCent;
    std::optional<double> netRevenueCent;
    std::optional<double> grossProfitCent;
    std::optional<double> monthlyGrossProfitCent;
    std::optional<double> operatingMonths;
    // A calendar day without time or zone, unlike the Instant fields elsewhere.
    std::optional<QDate> launchDate;
    std::optional<double> teamDividendCent;
    std::optional<double> teamDividendPerUserCent;

    static UsersOverview fromJson(const Json& json);
    friend bool operator==(const UsersOverview&, const UsersOverview&) = default;
};

class PlimoRefundRecoveryOutcome {
public:
    static PlimoRefundRecoveryOutcome fromJson(const Json& json);

    DomainId orderId;
    QString refundNo;
    QString status;
    QString outcome;
    std::optional<QString> message;
    std::optional<std::int64_t> recoveryRevision;

    friend bool operator==(const PlimoRefundRecoveryOutcome&, const PlimoRefundRecoveryOutcome&) = default;

private:
    explicit PlimoRefundRecoveryOutcome(DomainId orderId) : orderId(std::move(orderId)) {}
};

// The three counts are stored next to the results and nothing in the type ties them together, so
// code that edits results has to adjust the counts itself.
struct PlimoRefundRecoveryBatch {
    QString id;
    std::int64_t restoredCount = 0;
    std::int64_t skippedCount = 0;
    std::int64_t rejectedCount = 0;
    std::vector<PlimoRefundRecoveryOutcome> results;

    static PlimoRefundRecoveryBatch fromJson(const Json& json);
    friend bool operator==(const PlimoRefundRecoveryBatch&, const PlimoRefundRecoveryBatch&) = default;
};

class PlimoOrderRefund {
public:
    static PlimoOrderRefund fromJson(const Json& json);

    DomainId orderId;
    QString refundNo;
    QString status;
    std::int64_t amountCent = 0;
    std::optional<QString> failureCode;
    std::optional<QString> failureMessage;
    std::optional<QString> attemptStatus;
    bool canResume = false;
    std::optional<std::int64_t> recoveryRevision;
    // Held by value inside an optional, which needs the complete type; the batch therefore has to
    // be declared before this class.
    std::optional<PlimoRefundRecoveryBatch> recoveryBatch;

    friend bool operator==(const PlimoOrderRefund&, const PlimoOrderRefund&) = default;

private:
    explicit PlimoOrderRefund(DomainId orderId) : orderId(std::move(orderId)) {}
};

class PlimoRefundRecoveryItem {
public:
    static PlimoRefundRecoveryItem fromJson(const Json& json);

    DomainId orderId;
    QString refundNo;
    std::int64_t amountCent = 0;

    friend bool operator==(const PlimoRefundRecoveryItem&, const PlimoRefundRecoveryItem&) = default;

private:
    explicit PlimoRefundRecoveryItem(DomainId orderId) : orderId(std::move(orderId)) {}
};

class PlimoRefundRecoveryPreview {
public:
    static PlimoRefundRecoveryPreview fromJson(const Json& json);
    // An expiry equal to now counts as expired.
    bool expired(Instant now) const { return expiresAt <= now; }

    QString batchId;
    QString refundNo;
    DomainId orderId;
    std::optional<QString> failureCode;
    std::optional<QString> failureMessage;
    std::int64_t count = 0;
    std::int64_t amountCent = 0;
    // expired() compares this with the time the caller passes: an expiry of 12:00:00 is still open
    // at 11:59:59 and expired at 12:00:00.
    Instant expiresAt;
    std::vector<PlimoRefundRecoveryItem> items;

    friend bool operator==(const PlimoRefundRecoveryPreview&, const PlimoRefundRecoveryPreview&) = default;

private:
    explicit PlimoRefundRecoveryPreview(DomainId orderId) : orderId(std::move(orderId)) {}
};

enum class AiBalanceStatus { normal, low, failed };

struct PlimoAiBalance {
    QString code;
    QString name;
    // Can be passed straight to userMoney: the optional converts to an optional double and an
    // absent balance stays absent.
    std::optional<std::int64_t> balanceCent;
    // A default-built record already says normal, so this alone doesn't prove that a balance was
    // read.
    AiBalanceStatus status = AiBalanceStatus::normal;
    // optionalTime takes a time without zone as Shanghai time (UTC+8), so 2024-05-01T08:00 is the
    // instant 00:00 UTC that day.
    std::optional<Instant> checkedAt;

    static PlimoAiBalance fromJson(const Json& json);
    // The answer's `items`, in order.
    static std::vector<PlimoAiBalance> listFromJson(const Json& answer);
    friend bool operator==(const PlimoAiBalance&, const PlimoAiBalance&) = default;
};

// A check time: an ISO 8601 date or date-time. One without zone is a business
// (Asia/Shanghai) wall time, so the instant never depends on the workstation.
std::optional<Instant> optionalTime(const Json& value);

// "¥" and the amount in yuan with `decimals` digits; "暂无数据" for none.
QString userMoney(std::optional<double> cents, int decimals = 2);
// "YYYY-MM-DD HH:MM" in business time; "暂无记录" for none.
QString userTime(std::optional<Instant> instant);

} // namespace analytics
