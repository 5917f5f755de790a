// Any bytes: a table or a failure for the caller: a format failure with its
// message, the range failure of a shared-string index beyond the table, or
// the runtime failure of a damaged drawing part, which passes on as it is.
// Anything else escaping is a finding, as is a crash, a hang or an unbounded
// allocation.
#include "finance/data/statement_import/xlsx_reader.h"
#include "foundation/core/format_failure.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)finance::readXlsx(bytes, [](const QString& header) { return header == QStringLiteral("凭证"); }, 10001);
    } catch (const std::runtime_error&) {  // FormatFailure is one of them
    } catch (const std::out_of_range&) {
    }
    return 0;
}
