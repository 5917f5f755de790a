/*
 * Converts amounts between integer fen and yuan text without floating point, so no rounding can
 * creep in. JSON input and typed input are both held to maxSafe and both refuse with a
 * FormatFailure, so a caller gets an exact amount or an exception.
 */
#include "finance/models/finance_money.h"

#include "foundation/core/format_failure.h"

#include <QRegularExpression>

namespace finance {

using foundation::FormatFailure;

FinanceMoney FinanceMoney::fromJson(const foundation::Json& value)
{
    if (foundation::isJsonInteger(value)) {
        const auto n = value.get<std::int64_t>();
        if (n >= -maxSafe && n <= maxSafe) {
            return {n};
        }
    }
    throw FormatFailure(QStringLiteral("接口金额必须为安全范围内的整数分"));
}

FinanceMoney FinanceMoney::parseYuan(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)(?:\\.([0-9]{1,2}))?$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        throw FormatFailure(QStringLiteral("请填写相关金额"));
    }
    QString fractionText = match.captured(2);
    // Padding goes on the right: "1.5" means 50 fen, not 5, and a missing fraction becomes "00".
    while (fractionText.size() < 2) {
        fractionText.append(u'0');
    }
    const std::int64_t fraction = fractionText.toLongLong();
    bool ok = false;
    const std::int64_t whole = match.captured(1).toLongLong(&ok);
    // Tested before multiplying, so the check itself cannot overflow.
    if (!ok || whole > (maxSafe - fraction) / 100) {
        throw FormatFailure(QStringLiteral("金额超出可记录范围"));
    }
    // The largest text accepted is 90071992547409.91, which gives exactly maxSafe; with .92 the
    // limit for the whole part drops by one and the text is refused.
    return {whole * 100 + fraction};
}

QString FinanceMoney::yuan() const
{
    // Through unsigned so that the most negative value has an absolute value too.
    const bool negative = cents < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + u'.' +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QChar(u'0'));
}

} // namespace finance
