#include "foundation/core/admin_password.h"

#include "foundation/core/validation.h"

#include <QRegularExpression>

namespace foundation {

bool isAdminPassword(const QString& text)
{
    if (text.size() != 6) {
        return false;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

bool echoesAdminPassword(const QString& message, const QString& password, AdminEcho echo)
{
    if (!password.isEmpty() && message.contains(password)) {
        return true;
    }
    static const QRegularExpression field(QStringLiteral("admin.?password"),
                                          QRegularExpression::CaseInsensitiveOption);
    return echo == AdminEcho::passwordOrField && field.match(message).hasMatch();
}

QString adminFailureText(const QString& message, const QString& password, AdminEcho echo)
{
    if (echoesAdminPassword(message, password, echo)) {
        return QStringLiteral("管理员操作请求未确认，请刷新状态后重试");
    }
    return message;
}

QString adminFailureMessage(const std::exception_ptr& failure, const QString& password, AdminEcho echo)
{
    return adminFailureText(failureMessage(failure), password, echo);
}

} // namespace foundation
