// Any bytes as the data of a growth-marketing answer (KOLs, candidates,
// invitees, orders, payouts), read by the reader the first byte picks; a
// FormatFailure is the only allowed failure.
#include "marketing/models/marketing_records.h"
#include "record_fuzzing.h"

using namespace fuzzing;
using namespace marketing;

template <typename T> Reader page()
{
    return [](const Json& json) { (void)MarketingPage<T>::fromJson(json, &T::fromJson); };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<Reader> readers{
        page<Kol>(),
        page<KolCandidate>(),
        page<Invitee>(),
        page<MarketingOrder>(),
        listOf<KolWithdrawRequest>(),
        record<KolWithdrawalDetail>(),
    };
    return readRecord(data, size, readers);
}
