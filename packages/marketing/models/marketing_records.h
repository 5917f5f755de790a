/*
 * Holds the plain value types that the marketing parsers fill, together with the generic page
 * around them. MarketingPage supplies the envelope and leaves each row to a reader passed in,
 * usually the row type's own fromJson. Amounts are kept as finished text, so they are for display
 * and not for arithmetic or numeric comparison. An std::optional field marks a value the server
 * may leave out.
 */
#pragma once

// What the growth-marketing endpoints answer: KOLs, candidates, invitees,
// their orders, withdraw requests and payout records, read strictly.

#include "foundation/core/app_time.h"
#include "foundation/core/domain_id.h"
#include "foundation/core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace marketing {

using foundation::DomainId;
using foundation::Instant;
using foundation::Json;

// A finite JSON number as fixed-point text with two decimals, rounded from
// the number's exact binary value, an exact half away from zero.
QString readMoney(const Json& object, std::string_view key);
// An optional instant: none when absent or null.
std::optional<Instant> readTime(const Json& object, std::string_view key);

// One page of rows plus the server's paging numbers. `total` is taken from the answer and not
// compared with the number of items, since it can count rows on other pages.
template <typename T>
struct MarketingPage {
    QList<T> items;
    std::int64_t total = 0;
    std::int64_t pageNo = 0;
    std::int64_t pageSize = 0;

    // `readItem` gets each element after the object check. If it throws for one row, the whole
    // page is lost, so no row goes missing unnoticed.
    static MarketingPage fromJson(const Json& data, const std::function<T(const Json&)>& readItem)
    {
        const Json object = foundation::jsonObject(data);
        MarketingPage page;
        for (const Json& element : foundation::jsonList(foundation::jsonMember(object, "items"))) {
            page.items.push_back(readItem(foundation::jsonObject(element)));
        }
        page.total = foundation::jsonInt(object, "total");
        page.pageNo = foundation::jsonInt(object, "page_no");
        page.pageSize = foundation::jsonInt(object, "page_size");
        return page;
    }
};

struct Kol {
    DomainId userId{QStringLiteral("1")};
    QString nickname;
    QString commissionAmount;
    QString withdrawnAmount;
    QString balance;
    // Empty when the server sent null. The repository sends it back as null among the expected
    // values of an edit.
    std::optional<std::int64_t> commissionRate;
    std::int64_t invitedUsers = 0;
    std::optional<QString> status;
    bool accountPresent = false;
    std::int64_t pendingWithdrawRequests = 0;

    // Needs both conditions. An empty status compares unequal to the text, so a KOL without a
    // status is not withdrawable, even with an account present.
    bool withdrawable() const { return accountPresent && status == QStringLiteral("ENABLED"); }
    static Kol fromJson(const Json& object);
};

struct KolCandidate {
    DomainId userId{QStringLiteral("1")};
    QString nickname;

    static KolCandidate fromJson(const Json& object);
};

// The material fields and the creation time may be missing; the amounts and the order count must
// be there.
struct Invitee {
    DomainId userId{QStringLiteral("1")};
    QString nickname;
    QString orderAmount;
    QString commissionAmount;
    std::optional<QString> materialCode;
    std::optional<QString> materialName;
    std::optional<Instant> createdAt;
    std::int64_t orderCount = 0;

    static Invitee fromJson(const Json& object);
};

// Carries no order id, so a row cannot be traced back to its order from this record alone.
struct MarketingOrder {
    QString description;
    QString price;
    QString status;
    QString paidAmount;
    QString refundAmount;
    QString commissionAmount;
    std::optional<Instant> paidAt;
    std::optional<Instant> refundedAt;

    static MarketingOrder fromJson(const Json& object);
};

// Coarser than the wire values: three of them, and a missing status, all become `pending`.
enum class WithdrawRequestStatus { pending, withdrawn, paying, rejected, failed };
WithdrawRequestStatus withdrawRequestStatusFromJson(const Json& object);

struct KolWithdrawRequest {
    DomainId id{QStringLiteral("1")};
    QString amount;
    QString paymentChannel;
    QString payeeName;
    QString payeeAccount;
    std::optional<QString> payeeNickname;
    Instant requestedAt{};
    WithdrawRequestStatus status = WithdrawRequestStatus::pending;
    std::optional<QString> handlerName;

    static KolWithdrawRequest fromJson(const Json& object);
};

// `paidAt` and the screenshot list are required, though the list may be empty; the payer and the
// transaction number may be missing.
struct KolWithdrawalDetail {
    std::optional<QString> channelTransactionNo;
    Instant paidAt{};
    std::optional<QString> payerName;
    std::optional<QString> payerAccount;
    QStringList screenshotUrls;

    static KolWithdrawalDetail fromJson(const Json& data);
};

enum class KolSortField { commissionRate, invitedUsers, commissionAmount, withdrawnAmount, balance };
// Gives the wire name of the sort field; the direction is passed separately.
QString sortKey(KolSortField field);

enum class InviteeSortField { orderAmount, commissionAmount };
QString sortKey(InviteeSortField field);

} // namespace marketing
