// Any bytes as the session's event stream: the events it decodes to, each
// handed to the payload readers of the client (the ended session, the
// announced update, the import jobs' progress). The stream's FormatFailure is
// the only allowed failure; the payload readers answer "not this event" for
// anything they cannot use and never throw.
#include "app/session/session_view_model.h"
#include "app/updates/client_update_controller.h"
#include "finance/models/finance_overview.h"
#include "foundation/core/format_failure.h"
#include "foundation/core/sse/sse_event.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto decoder = foundation::SseEvent::decode([](const foundation::SseEvent& event) {
        (void)app::sessionEndFromEvent(event);
        (void)app::announcesClientUpdate(event.data);
        (void)finance::FinanceImportProgressEvent::fromEvent(event);
    });
    try {
        decoder.feed(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
        decoder.finish();
    } catch (const foundation::FormatFailure&) {
    }
    return 0;
}
