#pragma once

// The flows the ledger benchmarks load: a believable mix of channels,
// categories, statuses and refunds, the same for every run.

#include "finance/view_models/ledger/finance_draft_store.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace bench {

using Json = nlohmann::ordered_json;

// The list row of flow `index` on one side ("INCOME" or "OUTCOME").
inline Json flow(int index, const std::string& side)
{
    const char* statuses[] = {"PENDING", "COMPLETED", "NO_NEED", ""};
    return {{"id", std::to_string((side == "INCOME" ? 500000 : 900000) + index)},
            {"finance_type", side},
            {"category_id", index % 7 == 0 ? Json(nullptr) : Json("31")},
            {"category_code", index % 7 == 0 ? Json(nullptr) : Json("SERVER")},
            {"category_name", index % 7 == 0 ? Json(nullptr) : Json("服务器")},
            {"payment_channel", index % 3 == 0   ? "WXPAY"
                                : index % 3 == 1 ? "ALIPAY"
                                                 : "BANK"},
            {"paid_at", "2026-06-01T10:00:00.000Z"},
            {"updated_at", "2026-06-01T10:00:00.000Z"},
            {"title", "云服务器续费 第 " + std::to_string(index) + " 期"},
            {"amount", 100 * index + 37},
            {"has_refund", index % 11 == 0},
            {"invoice_status", statuses[index % 4]},
            {"reimbursement_status", statuses[(index + 1) % 4]},
            {"tax_status", statuses[(index + 2) % 4]},
            {"account_short_name", index % 5 == 0 ? Json(nullptr) : Json("招行基本户")},
            {"own_name", "上海某某科技有限公司"},
            {"own_number", "6222020200112233"}};
}

// The benchmarks keep no drafts.
struct NoDrafts final : finance::FinanceDraftStore {
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
};

} // namespace bench
