/*
 * Turns instants, state codes and payment channel codes into the text the marketing screens show.
 * A missing value becomes an empty string, and a code without a label passes through unchanged, so
 * it stays visible on screen.
 */
#include "marketing/ui/marketing_texts.h"

#include <QHash>

namespace marketing {

QString timeText(const std::optional<Instant>& instant)
{
    if (!instant) {
        return {};
    }
    const auto shown = foundation::AppTime::toDisplay(*instant).wall;
    // Month 3 and hour 9 come out as "03" and "09" (width 2, base 10, filled with zeros); the year
    // is written as it is.
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(shown.year)
        .arg(shown.month, 2, 10, QLatin1Char('0'))
        .arg(shown.day, 2, 10, QLatin1Char('0'))
        .arg(shown.hour, 2, 10, QLatin1Char('0'))
        .arg(shown.minute, 2, 10, QLatin1Char('0'))
        .arg(shown.second, 2, 10, QLatin1Char('0'));
}

QString statusText(const std::optional<QString>& status)
{
    if (!status) {
        return {};
    }
    static const QHash<QString, QString> labels = {
        {QStringLiteral("ENABLED"), QStringLiteral("启用")},
        {QStringLiteral("DISABLED"), QStringLiteral("停用")},
        {QStringLiteral("CREATED"), QStringLiteral("已创建")},
        {QStringLiteral("UNPAID"), QStringLiteral("待支付")},
        {QStringLiteral("PAID"), QStringLiteral("已支付")},
        {QStringLiteral("CLOSED"), QStringLiteral("已关闭")},
        {QStringLiteral("PARTIAL_REFUNDED"), QStringLiteral("部分退款")},
        {QStringLiteral("FULLY_REFUNDED"), QStringLiteral("全额退款")},
    };
    // The second argument is the fallback: a code outside the table, say "FOO", comes back as
    // "FOO".
    return labels.value(*status, *status);
}

QString channelText(const QString& channel)
{
    // Two codes share one label; the comparison is case-sensitive.
    if (channel == QLatin1String("WXPAY") || channel == QLatin1String("WECHAT")) {
        return QStringLiteral("微信");
    }
    if (channel == QLatin1String("ALIPAY")) {
        return QStringLiteral("支付宝");
    }
    if (channel == QLatin1String("BANK")) {
        return QStringLiteral("银行");
    }
    return channel;
}

} // namespace marketing
