// How long a 100-row page of Plimo users (with orders and avatars) takes to
// build and paint its table, and what building the rows out of view costs in
// the turns after the first frame. Not a test: run by hand.

#include "bench_timing.h"

#include "analytics/ui/plimo_users_view.h"

#include "foundation/ui/table/management_table.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace analytics;
using foundation::Json;

namespace {

class MemoryRepository final : public PlimoUsersRepository {
public:
    QCoro::Task<UsersPage> users(UsersQuery query) override
    {
        Json data = Json::array();
        for (int i = 0; i < query.pageSize; ++i) {
            Json orders = Json::array();
            for (int k = 0; k < 1 + i % 3; ++k) {
                orders.push_back({{"id", std::to_string(50000 + i * 10 + k)},
                                  {"payable_amount_cent", k == 0 ? 2990 : 990},
                                  {"payment_channel", k % 2 == 0 ? "WXPAY" : "ALIPAY"},
                                  {"items", Json::array({Json{{"sku_name", k == 0 ? "会员季卡" : "会员月卡"}, {"quantity", 1}}})},
                                  {"status", k == 2 ? "PARTIAL_REFUNDED" : "PAID"}});
            }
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
        co_return UsersPage::fromJson(Json{{"total", 1000}, {"current", query.page}, {"page_size", query.pageSize}, {"data", data}});
    }
    QCoro::Task<UsersOverview> overview() override { throw unused(); }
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
    QCoro::Task<std::vector<PaymentSku>> paymentSkus() override { co_return {}; }
    QCoro::Task<PlimoAiRerunResult> rerunAiTask(DomainId, DomainId, QString) override { throw unused(); }
    QCoro::Task<PlimoRefundRecoveryPreview> previewRefundRecovery(DomainId, DomainId, QString) override { throw unused(); }
    QCoro::Task<PlimoOrderRefund> refundOrder(DomainId, DomainId, QString, std::optional<QString>) override { throw unused(); }
    QCoro::Task<void> deleteUser(DomainId, QString) override { co_return; }

private:
    static std::logic_error unused() { return std::logic_error("not in the benchmark"); }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    MemoryRepository repository;
    PlimoUsersViewModel model(repository, true, true, {});
    PlimoAiBalanceViewModel balances(repository, true, true, {});
    QCoro::connect(model.changePageSize(100), &model, [] {});
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    PlimoUsersView view(&model, &balances, new QLabel(QStringLiteral("普丽摩用户")));
    view.resize(1440, 900);
    view.show();
    QCoreApplication::processEvents();
    auto* table = view.table();
    if (table == nullptr || !model.data() || model.data()->data.size() != 100) {
        std::printf("the page did not load\n");
        return 1;
    }
    std::vector<double> times;
    std::vector<double> slowestTurns;
    std::vector<double> wholePages;
    for (int run = 0; run < 15; ++run) {
        // A fresh table for the same page: every row and cell built anew, then painted.
        auto params = table->params();
        params.rowKey = [run](int row) { return QString::number(run) + QLatin1Char('-') + QString::number(row); };
        const auto start = std::chrono::steady_clock::now();
        table->sync(std::move(params));
        QCoreApplication::processEvents();
        table->grab();
        const auto firstFrame = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(firstFrame - start).count());
        // Rows out of view are built in the turns that follow; each turn is a frame the user may see.
        double slowest = 0;
        while (table->pendingRows() > 0) {
            const auto turn = std::chrono::steady_clock::now();
            QCoreApplication::processEvents();
            slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - turn).count());
        }
        slowestTurns.push_back(slowest);
        wholePages.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    using bench::median;
    std::printf("100-row Plimo users page, table built and painted: %.1f ms (median of 15); ratio to a 16 ms frame: %.2f\n",
                median(times), median(times) / 16.0);
    std::printf("rows out of view built in later turns: slowest turn %.1f ms, whole page %.1f ms (medians of 15)\n",
                median(slowestTurns), median(wholePages));
    model.dispose();
    balances.dispose();
    return 0;
}
