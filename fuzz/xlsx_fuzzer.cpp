// Any bytes: a table or a failure for the caller (mostly format failures with
// their message; a damaged drawing part passes on as it is); never a crash, a
// hang or an unbounded allocation.
#include "finance/data/statement_import/xlsx_reader.h"
#include "foundation/core/format_failure.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)finance::readXlsx(bytes, [](const QString& header) { return header == QStringLiteral("凭证"); }, 10001);
    } catch (const foundation::FormatFailure&) {
    } catch (const std::exception&) {
    }
    return 0;
}
