// Any bytes as a CSV statement: decoded, split and read by the sheet rules.
// The only failures allowed are format failures with their message; row
// problems must stay issues, never a crash, a hang or another exception.
#include "finance/data/statement_import/finance_import_csv.h"
#include "finance/data/statement_import/finance_import_sheet.h"
#include "finance/models/finance_time.h"
#include "foundation/core/format_failure.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const finance::Instant now = finance::parseFinanceWallTime(QStringLiteral("2026-06-01 00:00:00"));
    // Every other login is known, from a fixed instant, so both outcomes are reached.
    const finance::FindLogin findLogin = [](const QString& login) -> std::optional<finance::AlipayImportAccount> {
        if (login.size() % 2 == 0) {
            return std::nullopt;
        }
        return finance::AlipayImportAccount{login, QStringLiteral("2088001"), now - std::chrono::hours(24 * 400)};
    };
    try {
        finance::ImportSheet sheet;
        sheet.rows = finance::csvRows(finance::_decodeCsv(bytes), 10001);
        const QSet<QString> codes{QStringLiteral("RENT")};
        (void)finance::parseFinanceImportSheet(sheet, size % 2 == 0 ? std::optional(codes) : std::nullopt, findLogin, now);
    } catch (const foundation::FormatFailure&) {
    }
    return 0;
}
