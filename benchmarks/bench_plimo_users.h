/*
 * Makes up pages of users in memory, so that code written against the repository interface can be
 * measured without a network. A row depends on nothing but its index, which keeps runs comparable.
 * The summary, the balances and the payment items answer straight away, while calls for the
 * details of one user, and those that refund an order or rerun a task, throw.
 */
#pragma once

// A repository of Plimo users in memory for the benchmark programs: any page
// of users with orders and avatars, and the payment items a benchmark sets.

#include "analytics/data/plimo_users_repository.h"

#include <stdexcept>
#include <string>

namespace bench {

using namespace analytics;
using foundation::Json;

class MemoryRepository final : public PlimoUsersRepository {
public:
    // What the payment filter offers; none unless a benchmark sets it.
    std::vector<PaymentSku> skus;

    // The page number is echoed but does not shift the rows: page 1 and page 2 both start at id
    // 30001. A page size of 0 gives an empty list.
    QCoro::Task<UsersPage> users(UsersQuery query) override
    {
        Json data = Json::array();
        for (int i = 0; i < query.pageSize; ++i) {
            Json orders = Json::array();
            // One to three orders by turns. For i = 2 they are 50020, 50021 and 50022 with 2990,
            // 990 and 990 cents, and the third is partly refunded. Steps of 10 per user keep the
            // order ids unique.
            for (int k = 0; k < 1 + i % 3; ++k) {
                orders.push_back({{"id", std::to_string(50000 + i * 10 + k)},
                                  {"payable_amount_cent", k == 0 ? 2990 : 990},
                                  {"payment_channel", k % 2 == 0 ? "WXPAY" : "ALIPAY"},
                                  {"items", Json::array({Json{{"sku_name", k == 0 ? "会员季卡" : "会员月卡"}, {"quantity", 1}}})},
                                  {"status", k == 2 ? "PARTIAL_REFUNDED" : "PAID"}});
            }
            // The record count can exceed the orders listed: for i = 4 there are two orders, but
            // the count says 4. Progress wraps within 0 to 100, so i = 5 gives 85 and i = 6 gives
            // 102 % 101 = 1.
            data.push_back({{"id", std::to_string(30001 + i)},
                            {"nickname", "用户" + std::to_string(i + 1)},
                            {"avatar_url", "https://img.example/" + std::to_string(i) + ".png"},
                            {"gender", i % 2 == 0 ? "MALE" : "FEMALE"},
                            {"marriage_status", "SINGLE"},
                            {"is_kol", i % 7 == 0},
                            {"has_missing_ai_content", i % 11 == 4},
                            {"inviter_nickname", i % 3 == 0 ? "林小满" : ""},
                            {"invited_count", i % 5},
                            {"visit_count", 3 + i},
                            {"progress_percent", (i * 17) % 101},
                            {"progress_text", "测评进行中"},
                            {"payment_record_count", orders.size() + (i % 4 == 0 ? 2 : 0)},
                            {"payment_records", orders},
                            {"coupons", Json::array()},
                            {"last_visit_time", "2026-03-02T09:00:00Z"},
                            {"registered_at", nullptr},
                            {"age", 25},
                            {"commission_rate", i % 7 == 0 ? Json(20) : Json(nullptr)},
                            {"commission_amount_cent", 12800}});
        }
        // The rows go through the JSON parser of the page type, so the keys above have to match
        // what it reads.
        co_return UsersPage::fromJson(Json{{"total", 1000}, {"current", query.page}, {"page_size", query.pageSize}, {"data", data}});
    }
    QCoro::Task<UsersOverview> overview() override { co_return UsersOverview{}; }
    // Without a co_return or co_await this is a plain function, not a coroutine: the exception
    // leaves the call itself and is not stored in a task. The other throwing overrides behave
    // alike.
    QCoro::Task<PlimoUserDetail> detail(DomainId) override { throw unused(); }
    QCoro::Task<UserOrdersPage> paymentOrders(DomainId, std::int64_t) override { throw unused(); }
    QCoro::Task<UserRecords<UserInvitee>> invitees(DomainId, std::int64_t, int) override { throw unused(); }
    QCoro::Task<PlimoAiAvatarsPage> aiAvatars(DomainId, std::int64_t) override { throw unused(); }
    QCoro::Task<std::optional<PlimoAiAvatarDetail>> latestAiAvatar(DomainId) override { throw unused(); }
    QCoro::Task<PlimoAiAvatarDetail> aiAvatarDetail(DomainId, DomainId) override { throw unused(); }
    QCoro::Task<PlimoAiTaskHistory> aiTaskHistory(DomainId, DomainId, DomainId) override { throw unused(); }
    QCoro::Task<PlimoAiTaskContent> aiTaskContent(DomainId, DomainId, DomainId) override { throw unused(); }
    QCoro::Task<std::int64_t> missingAiContentUsers() override { co_return 0; }
    QCoro::Task<std::vector<PlimoAiBalance>> aiBalances() override { co_return {}; }
    QCoro::Task<std::vector<PaymentSku>> paymentSkus() override { co_return skus; }
    QCoro::Task<PlimoAiRerunResult> rerunAiTask(DomainId, DomainId, QString) override { throw unused(); }
    QCoro::Task<PlimoRefundRecoveryPreview> previewRefundRecovery(DomainId, DomainId, QString) override { throw unused(); }
    QCoro::Task<PlimoOrderRefund> refundOrder(DomainId, DomainId, QString, std::optional<QString>) override { throw unused(); }
    // Completes without removing anything; the next page still holds the user.
    QCoro::Task<void> deleteUser(DomainId, QString) override { co_return; }

private:
    static std::logic_error unused() { return std::logic_error("not in the benchmark"); }
};

} // namespace bench
