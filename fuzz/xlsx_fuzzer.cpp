// Any bytes: a table or a format failure with its message; never a crash, a
// hang or an unbounded allocation.
#include "finance/data/xlsx_reader.h"
#include "foundation/core/format_failure.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)finance::readXlsx(bytes, [](const QString& header) { return header == QStringLiteral("凭证"); }, 10001);
    } catch (const foundation::FormatFailure&) {
    }
    return 0;
}
