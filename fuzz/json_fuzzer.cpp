// Any bytes as a server answer: the envelope, then its data through one of
// the record readers (chosen by the first byte). Strict readers fail only as
// FormatFailure; anything else escaping is a finding, as is a crash or a hang.
#include "authentication/auth_records.h"
#include "authorization/access_snapshot.h"
#include "foundation/core/api_client.h"
#include "foundation/core/domain_id.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/json.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace foundation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        const ApiEnvelope envelope = readEnvelope(body);
        (void)jsonOptionalString(envelope.object, "message");
        const Json& answer = jsonMember(envelope.object, "data");
        switch (data[0] % 5) {
        case 0:
            (void)authentication::LoginResponse::fromJson(answer);
            break;
        case 1:
            (void)authentication::AccountLookup::fromJson(answer);
            break;
        case 2:
            (void)authorization::AccessSnapshot::fromJson(jsonMember(answer, "context"), jsonMember(answer, "modules"));
            break;
        case 3:
            for (const Json& item : jsonList(answer)) {
                (void)authorization::ProductModule::fromJson(item);
            }
            break;
        default:
            (void)DomainId::fromJson(answer);
            break;
        }
    } catch (const FormatFailure&) {
    }
    return 0;
}
