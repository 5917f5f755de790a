#pragma once

// Payment-channel codes, parent transaction references and the proof
// messages that forms and import rows share.

#include <QString>
#include <QStringList>

namespace finance {

// WECHAT is the older code of WXPAY; every other code stays as it is.
QString financeChannelCode(const QString& code);
QString financeChannelLabel(const QString& code);

// Distinct trimmed numbers split at "," and "，", in order of first appearance.
QStringList splitFinanceParentNumbers(const QString& text);
// An order number, optionally ":" and a refund request number; each part
// 1 to 128 UTF-16 units without white space or ":".
bool isFinanceParentReference(const QString& text);

QString financeCompletionProofMessage(const QString& status, const QString& proof);

} // namespace finance
