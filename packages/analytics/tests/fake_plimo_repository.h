/*
 * Replaces the remote users repository with one that answers from data and functions held in
 * public members. Answers pass through the fromJson readers, so a test scripts JSON and the model
 * receives typed records. Requests are logged in `calls` as they begin, and a gate can hold a
 * refund open while the test looks at the model. Requests outside the order and refund flow throw.
 */
#pragma once

// A scripted Plimo users repository for model and dialog tests: the detail
// lists no orders, so every order row comes from `rows`, paged by 100, and
// the administrator requests answer what the test scripts.

#include "analytics/data/plimo_users_repository.h"

#include "foundation/core/api_failure.h"

#include "plimo_fixtures.h"
#include "support/deferred.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace plimotest {

using analytics::DomainId;

class FakePlimoRepository final : public analytics::PlimoUsersRepository {
public:
    std::vector<Json> rows;
    // Must be set before a preview is requested, as refundAnswer must before a refund: calling an
    // empty std::function throws std::bad_function_call.
    std::function<Json(const QString& password)> previewAnswer;
    std::function<Json(const QString& password, const std::optional<QString>& batch)> refundAnswer;
    // When set, the refund request waits for it.
    std::shared_ptr<testsupport::Deferred<void>> refundGate;
    std::vector<std::string> calls;  // "pages", "preview:<pw>", "refund:<pw>:<batch or ->"

    QCoro::Task<analytics::PlimoUserDetail> detail(DomainId userId) override
    {
        calls.push_back("detail");
        // The order list is empty, but the total is the real number of rows, so a model can tell
        // that there are pages to fetch.
        co_return analytics::PlimoUserDetail::fromJson(plimotest::detail(userId.value().toStdString(), Json::array(),
                                                                         static_cast<std::int64_t>(rows.size())));
    }
    QCoro::Task<analytics::UserOrdersPage> paymentOrders(DomainId, std::int64_t page) override
    {
        calls.push_back("page" + std::to_string(page));
        Json data = Json::array();
        // Pages count from 1. With 250 rows, page 3 starts at index 200 and holds 50 rows; page 4
        // starts beyond the end and is empty.
        for (std::size_t i = static_cast<std::size_t>(page - 1) * 100; i < rows.size() && data.size() < 100; ++i) {
            data.push_back(rows[i]);
        }
        // The total counts all rows, not those on this page, and stays the same on an empty page.
        co_return analytics::UserOrdersPage::fromJson(
            Json{{"total", rows.size()}, {"current", page}, {"page_size", 100}, {"data", data}});
    }
    QCoro::Task<analytics::PlimoRefundRecoveryPreview> previewRefundRecovery(DomainId, DomainId,
                                                                             QString password) override
    {
        calls.push_back("preview:" + password.toStdString());
        co_return analytics::PlimoRefundRecoveryPreview::fromJson(previewAnswer(password));
    }
    QCoro::Task<analytics::PlimoOrderRefund> refundOrder(DomainId, DomainId, QString password,
                                                         std::optional<QString> batch) override
    {
        // Logged before the gate, so a test can see that the refund was sent while its answer is
        // still held back. A missing batch is written as "-", giving "refund:pw:-".
        calls.push_back("refund:" + password.toStdString() + ":" + (batch ? batch->toStdString() : "-"));
        if (refundGate) {
            // The local copy keeps the Deferred alive while the coroutine is suspended, even if
            // the test resets or replaces refundGate meanwhile.
            auto gate = refundGate;
            co_await *gate;
        }
        // The answer is computed after the gate opens, so a script changed during the wait takes
        // effect.
        co_return analytics::PlimoOrderRefund::fromJson(refundAnswer(password, batch));
    }

    // These overrides contain no co_await or co_return and so are plain functions: the exception
    // leaves the call itself, not the returned task.
    QCoro::Task<analytics::UsersPage> users(analytics::UsersQuery) override { throw unused(); }
    QCoro::Task<analytics::UsersOverview> overview() override { throw unused(); }
    QCoro::Task<analytics::UserRecords<analytics::UserInvitee>> invitees(DomainId, std::int64_t, int) override { throw unused(); }
    QCoro::Task<analytics::PlimoAiAvatarsPage> aiAvatars(DomainId, std::int64_t) override { throw unused(); }
    QCoro::Task<std::optional<analytics::PlimoAiAvatarDetail>> latestAiAvatar(DomainId) override { throw unused(); }
    QCoro::Task<analytics::PlimoAiAvatarDetail> aiAvatarDetail(DomainId, DomainId) override { throw unused(); }
    QCoro::Task<analytics::PlimoAiTaskHistory> aiTaskHistory(DomainId, DomainId, DomainId) override { throw unused(); }
    QCoro::Task<analytics::PlimoAiTaskContent> aiTaskContent(DomainId, DomainId, DomainId) override { throw unused(); }
    QCoro::Task<std::int64_t> missingAiContentUsers() override { throw unused(); }
    QCoro::Task<std::vector<analytics::PlimoAiBalance>> aiBalances() override { throw unused(); }
    QCoro::Task<std::vector<analytics::PaymentSku>> paymentSkus() override { throw unused(); }
    QCoro::Task<analytics::PlimoAiRerunResult> rerunAiTask(DomainId, DomainId, QString) override { throw unused(); }
    QCoro::Task<void> deleteUser(DomainId, QString) override { throw unused(); }

    int pageReads() const
    {
        int n = 0;
        for (const auto& c : calls) {
            // rfind with position 0 tests for a prefix: "page1" and "page2" count, "detail" and
            // "preview:pw" do not.
            n += c.rfind("page", 0) == 0 ? 1 : 0;
        }
        return n;
    }

private:
    static std::logic_error unused() { return std::logic_error("not scripted"); }
};

// An order row of the record form in the given refund state.
inline Json refundRow(const std::string& id, const std::string& status, std::optional<std::string> refundStatus,
                      bool pending, std::int64_t refunded = 0)
{
    Json row = orderRecord(id, 1000, status);
    row["refund_cent"] = refunded;
    row["refund_pending"] = pending;
    // Absent values are written as JSON null, so the key is present in either case.
    row["refund_status"] = refundStatus ? Json(*refundStatus) : Json(nullptr);
    row["refund_no"] = refundStatus ? Json("R" + id) : Json(nullptr);
    // The order is worth 1000 cents. With 400 refunded it can be refunded further; with 1000
    // refunded, or while a refund is pending, it cannot.
    row["can_refund"] = !pending && refunded < 1000;
    return row;
}

} // namespace plimotest
