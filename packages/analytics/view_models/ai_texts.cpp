/*
 * Turns the times, costs and run lengths of AI tasks into display text, with a fixed placeholder
 * where a value is absent.
 */
#include "analytics/view_models/ai_texts.h"

#include "analytics/models/plimo_user_records.h"

#include <QStringList>

#include <chrono>

namespace analytics {

QString analysisTime(std::optional<Instant> instant)
{
    if (!instant) {
        return QStringLiteral("暂无记录");
    }
    const auto wall = foundation::AppTime::toDisplay(*instant).wall;
    // Seconds are padded to two digits, so 5 is appended as ":05".
    return userTime(instant) + QStringLiteral(":%1").arg(wall.second, 2, 10, QLatin1Char('0'));
}

QString aiCost(std::optional<double> cents)
{
    return cents ? userMoney(cents, 6) : QStringLiteral("—");
}

QString aiTaskElapsed(const PlimoAiTask& task)
{
    if (task.isExecuting()) {
        return QStringLiteral("正在执行...");
    }
    if (!task.createdAt || !task.finishedAt || *task.finishedAt < *task.createdAt) {
        return QStringLiteral("—");
    }
    const auto d = std::chrono::duration_cast<std::chrono::seconds>(*task.finishedAt - *task.createdAt).count();
    const auto h = d / 3600;
    // Total minutes, not the remainder: 3725 seconds give h = 1 and m = 62, shown as "1h 2m 5s".
    // For the same reason 3605 seconds keep their zero minutes, "1h 0m 5s".
    const auto m = d / 60;
    QStringList parts;
    if (h > 0) {
        parts << QStringLiteral("%1h").arg(h);
    }
    if (m > 0) {
        parts << QStringLiteral("%1m").arg(m - 60 * h);
    }
    parts << QStringLiteral("%1s").arg(d - 60 * m);
    return parts.join(u' ');
}

} // namespace analytics
