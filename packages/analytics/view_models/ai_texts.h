#pragma once

// Texts of AI task figures, shared by the AI details and records dialogs.

#include "analytics/models/plimo_ai_records.h"

#include <QString>

#include <optional>

namespace analytics {

// "YYYY-MM-DD HH:MM:SS" in business time; "暂无记录" for none.
QString analysisTime(std::optional<Instant> instant);
// "—" for none, else ¥ with six decimals.
QString aiCost(std::optional<double> cents);
// "正在执行..." while it runs; "—" without both times or when they are reversed;
// else "1h 2m 5s", hours and minutes only when there are any.
QString aiTaskElapsed(const PlimoAiTask& task);

} // namespace analytics
