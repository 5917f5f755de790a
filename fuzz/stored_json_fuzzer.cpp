// Any bytes as a text the client kept on disk, chosen by the first byte: the
// window placement (none for anything unusable; what it accepts encodes back
// to itself and fits onto a display) or a finance draft (a FormatFailure is
// the only allowed failure). Never a crash or a hang.
#include "app/desktop/window_placement.h"
#include "finance/view_models/ledger/finance_flow_editor.h"
#include "foundation/core/format_failure.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        const auto placement = app::WindowPlacement::decode(text);
        if (placement) {
            if (!app::WindowPlacement::validBounds(placement->bounds) ||
                app::WindowPlacement::decode(placement->encode()) != placement) {
                std::abort();
            }
            const QRectF display(0, 0, 1920, 1080);
            const auto fitted = placement->fitToDisplays({display}, display);
            if (!app::WindowPlacement::validBounds(fitted.bounds)) {
                std::abort();
            }
        }
        return 0;
    }
    try {
        (void)finance::FinanceStoredDraft::decode(text);
    } catch (const foundation::FormatFailure&) {
    }
    return 0;
}
