// Any bytes as the data of an analytics answer (the operating dashboard, the
// product users with their orders, invitees, coupons, refunds and AI balances,
// and the AI records), read by the reader the first byte picks; a
// FormatFailure is the only allowed failure.
#include "analytics/dashboard/dashboard_records.h"
#include "analytics/models/plimo_ai_records.h"
#include "analytics/models/plimo_user_records.h"
#include "record_fuzzing.h"

using namespace fuzzing;
using namespace analytics;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<Reader> readers{
        record<PlimoDashboard>(),
        record<UsersPage>(),
        record<UserOrdersPage>(),
        record<UserRecords<UserInvitee>>(),
        record<UserRecords<UserCoupon>>(),
        record<PlimoUserDetail>(),
        listOf<PaymentSku>(),
        record<UsersOverview>(),
        record<PlimoRefundRecoveryOutcome>(),
        record<PlimoRefundRecoveryBatch>(),
        record<PlimoOrderRefund>(),
        record<PlimoRefundRecoveryPreview>(),
        [](const Json& json) { (void)PlimoAiBalance::listFromJson(json); },
        [](const Json& json) { (void)UserOrder::fromRecordJson(json); },
        record<PlimoAiAvatarsPage>(),
        record<PlimoAiAvatarDetail>(),
        record<PlimoAiTaskHistory>(),
        record<PlimoAiTaskContent>(),
        record<PlimoAiRerunResult>(),
        listOf<PlimoAiModel>(),
    };
    return readRecord(data, size, readers);
}
