// Any bytes as the data of a finance answer (flows and their details,
// categories, icons, channel accounts, bill sync, overview and trend, daily
// targets, import jobs and their results), read by the reader the first byte
// picks; a FormatFailure is the only allowed failure.
#include "finance/data/ledger/finance_targets.h"
#include "finance/models/finance_category.h"
#include "finance/models/finance_channel_account.h"
#include "finance/models/finance_flow.h"
#include "finance/models/finance_icon.h"
#include "finance/models/finance_money.h"
#include "finance/models/finance_overview.h"
#include "finance/models/finance_query.h"
#include "record_fuzzing.h"

using namespace fuzzing;
using namespace finance;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<Reader> readers{
        [](const Json& json) { (void)FinancePage<FinanceFlowSummary>::fromJson(json, &financeFlowSummaryItem); },
        record<FinanceFlow>(),
        record<FinanceChannelRawData>(),
        listOf<FinanceRelatedFlow>(),
        listOf<FinanceRelatedFlowOption>(),
        listOf<FinanceFlowAccount>(),
        listOf<FinanceChannelFilterOption>(),
        record<FinanceProofPreview>(),
        listOf<FinanceIcon>(),
        listOf<FinanceCategory>(),
        listOf<FinanceChannelAccount>(),
        record<PaymentSyncAccount>(),
        record<FinanceOverview>(),
        record<FinanceTrend>(),
        listOf<FinanceDailyTarget>(),
        listOf<AlipayImportAccount>(),
        record<FinanceImportResult>(),
        record<FinanceImportJobStatus>(),
        record<FinanceMoney>(),
    };
    return readRecord(data, size, readers);
}
