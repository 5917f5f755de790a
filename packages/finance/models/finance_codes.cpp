/*
 * Maps payment-channel codes to their current form and display label, and splits and checks the
 * transaction references typed or imported as parents. All functions work on their arguments alone
 * and keep no state.
 */
#include "finance/models/finance_codes.h"

namespace finance {

QString financeChannelCode(const QString& code)
{
    return code == QStringLiteral("WECHAT") ? QStringLiteral("WXPAY") : code;
}

QString financeChannelLabel(const QString& code)
{
    if (code == QStringLiteral("WXPAY")) {
        return QStringLiteral("微信");
    }
    if (code == QStringLiteral("ALIPAY")) {
        return QStringLiteral("支付宝");
    }
    if (code == QStringLiteral("BANK")) {
        return QStringLiteral("银行");
    }
    // An unknown code is its own label.
    return code;
}

QStringList splitFinanceParentNumbers(const QString& text)
{
    QStringList numbers;
    QString piece;
    // Ends the current piece. Blank and repeated pieces are dropped, so "a, b,,a" gives "a" and
    // "b".
    auto flush = [&] {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty() && !numbers.contains(trimmed)) {
            numbers.append(trimmed);
        }
        piece.clear();
    };
    for (QChar c : text) {
        if (c == u',' || c == u'，') {
            flush();
        } else {
            piece.append(c);
        }
    }
    // The last piece has no comma after it and would be lost without this call.
    flush();
    return numbers;
}

bool isFinanceParentReference(const QString& text)
{
    const auto validPart = [](QStringView part) {
        if (part.isEmpty() || part.size() > 128) {
            return false;
        }
        for (QChar c : part) {
            // QChar::isSpace covers Unicode white space, the no-break space included.
            if (c.isSpace() || c == u'\uFEFF' || c == u':') {
                return false;
            }
        }
        return true;
    };
    const QStringView view(text);
    const auto colon = view.indexOf(u':');
    if (colon < 0) {
        return validPart(view);
    }
    // The split is at the first ":", and validPart refuses any further one. "A:B" passes; "A:",
    // ":B" and "A:B:C" fail.
    return validPart(view.left(colon)) && validPart(view.mid(colon + 1));
}

QString financeCompletionProofMessage(const QString& status, const QString& proof)
{
    return status + QStringLiteral("改为已完成前，请先上传") + proof;
}

} // namespace finance
