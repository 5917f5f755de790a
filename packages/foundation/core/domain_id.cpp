/*
 * Admits an identifier only after isValid has passed its text, so a constructed DomainId holds 1
 * to 19 ASCII digits without a leading zero.
 */
#include "foundation/core/domain_id.h"

namespace foundation {

namespace {
const QString kIdMessage = QStringLiteral("ID 必须为正数 long 的十进制字符串");
}

bool DomainId::isValid(const QString& value)
{
    const auto n = value.size();
    if (n < 1 || n > 19 || value.front() < u'1' || value.front() > u'9') {
        return false;
    }
    for (QChar c : value) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    // Text order equals number order here because both sides have 19 digits: 9223372036854775808
    // is larger in its last digit and is refused.
    return n < 19 || QString::compare(value, QStringLiteral("9223372036854775807")) <= 0;
}

DomainId::DomainId(const QString& value) : value_(value)
{
    if (!isValid(value)) {
        throw FormatFailure(kIdMessage);
    }
}

DomainId DomainId::fromJson(const Json& value)
{
    if (!value.is_string()) {
        throw FormatFailure(QStringLiteral("后端 ID 必须字符串化"));
    }
    return DomainId(QString::fromStdString(value.get_ref<const std::string&>()));
}

} // namespace foundation
